// Resident pages of read-only file mappings.
#pragma once

#include <string_view>

namespace tovrik::platform {

// Lets the system drop this process's pages of `bytes` (a part of a read-only mapping of a file that is never
// written, such as a `MappedFile`'s bytes): the bytes stay readable and unchanged, the next touch mapping them again
// from the file's cached pages, and meanwhile they no longer count in the process's resident memory. Only the
// pages wholly inside `bytes` are dropped. Safe while other tasks read the same bytes.
void ReleaseMappedPages(std::string_view bytes);

}  // namespace tovrik::platform

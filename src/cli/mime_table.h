// The built-in extension-to-MIME table text (mime_table.cpp): one row per line, three blank-padded columns.
#pragma once

#include <cstddef>

namespace tovrik::cli::internal {

extern const char kMimeTableText[];
extern const size_t kMimeTableSize;

}  // namespace tovrik::cli::internal

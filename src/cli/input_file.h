// The one way a file that the caller names on the command line is opened: a regular file, examined without
// following a final link, then opened below its own directory without following any link and without blocking on
// a named pipe, so what was checked is what is read.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fs.h"

namespace tovrik::cli {

// "%s must be a regular file" (with the label) unless `path` itself, not followed when a link, is a regular
// file; the system's error when it cannot be examined.
base::Error requireRegularInput(const std::string& path, const std::string& label);

// requireRegularInput, then the open file. An entry that turned into a directory, a link or another irregular
// file meanwhile fails with "%s must be a regular file without reparse points" (wrapping the platform's
// ErrNotRegular or ErrSymlink), one that is not regular once opened with "%s must be a regular file" (wrapping
// ErrNotRegular).
base::Result<platform::FileHandle> openInputFile(const std::string& path, const std::string& label);

// Whether `bytes` look like a saved profile report, which carries no `kind`: one valid JSON value whose top-level
// `schema_version` and `root` are both non-empty texts. Member names match regardless of letter case and a later
// member wins over an earlier one (a null leaves the earlier text); any other value of either member, invalid
// JSON or trailing data answers no. Other members are not looked at beyond their syntax.
bool isProfileDocument(std::string_view bytes);

}  // namespace tovrik::cli

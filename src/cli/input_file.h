// The one way a file that the caller names on the command line is opened (platform::OpenNamedFile, which words
// every refusal): a regular file, examined without following a final link, then opened below its own directory
// without following any link and without blocking on a named pipe, so what was checked is what is read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/fs.h"
#include "savedreport/savedreport.h"

namespace tovrik::cli {

// The open file: "%s must be a regular file" (with the label) unless `path` itself, not followed when a link, is a
// regular file (a path ending in "/" never is); the system's error ("lstat <path>: <cause>") when it cannot be
// examined. An entry that turned into a directory, a link or another irregular file meanwhile fails with "%s must be
// a regular file without reparse points". `dirs` is the file system as the command's paths name it.
base::Result<platform::FileHandle> openInputFile(const std::string& path, const std::string& label,
                                                 platform::Directories& dirs = *platform::OSDirectories());

// The top-level text members named `fields` of one JSON value, as a lenient reader binds them to a record: names
// matched regardless of letter case, a later member winning over an earlier one (a null leaves the earlier text),
// "" for a member that is absent. None when the value is no object, a bound member is neither text nor null, the
// JSON is invalid or trailing data follows. Other members are not looked at beyond their syntax.
std::optional<std::vector<std::string>> lenientTextMembers(std::string_view bytes,
                                                           std::span<const std::string_view> fields);

// Whether `bytes` look like a saved profile report, which carries no `kind`: one valid JSON value whose top-level
// `schema_version` and `root` are both non-empty texts. Member names match regardless of letter case and a later
// member wins over an earlier one (a null leaves the earlier text); any other value of either member, invalid
// JSON or trailing data answers no. Other members are not looked at beyond their syntax.
bool isProfileDocument(std::string_view bytes);

// The `kind` of a document as the lenient reader above sees it; "" when it has none or does not decode into such
// a record.
std::string documentKind(std::string_view bytes);

}  // namespace tovrik::cli

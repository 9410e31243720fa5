// Helpers shared by the readers of the project inventory (not part of its interface).
#pragma once

#include <string>
#include <string_view>

namespace tovrik::projects::internal {

// The part after the last "/", trailing slashes ignored; "" gives "." and a run of slashes "/".
std::string_view BaseName(std::string_view p);
// The parent directory of a clean slash path: "a/b/c" gives "a/b", "c" gives ".".
std::string DirOf(std::string_view p);
// The project kind of a filename-only manifest name, or empty.
std::string_view FilenameOnlyKind(std::string_view path);
// The lower-cased extension from the last "." after the last "/" ("" when none).
std::string LowerExt(std::string_view path);
// Trims Unicode white space at both ends.
std::string_view Trim(std::string_view s);

}  // namespace tovrik::projects::internal

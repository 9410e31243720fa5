// MIME types of single files, from the built-in extension table.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::cli {

// The extension of a path: from its last dot that comes after the last "/" or "\" to the end, the dot included;
// "" when the last element has no dot. A leading dot counts (".bashrc" has the extension ".bashrc").
std::string_view FileExtension(std::string_view path);

// FileMIME: the MIME type of the path's extension (without its dot), looked up as it is and then lower-cased;
// "text/plain" when neither finds a row or the path has no extension. The table is parsed on the first call
// only (safe from several threads at once) and kept for the life of the process.
std::string FileMIME(std::string_view path);

}  // namespace tovrik::cli

// `map route`: inert analyzer follow-up plans for the components of a saved map, as indented JSON or as one
// tab-separated line per plan. Nothing is looked up, downloaded or run.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::cli {

// One field of a tab-separated line: text that came from a repository can hold the separators, so a backslash,
// tab, line feed and carriage return are written as \\, \t, \n and \r, and every other control or format
// character and every byte that is not valid UTF-8 as its ASCII escape (\x1b, \u202e, \xff); the rest as it is.
// The result never holds a tab, a line break or a control character, and distinct fields stay distinct.
std::string tsvField(std::string_view text);

}  // namespace tovrik::cli

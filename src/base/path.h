// Lexical slash-separated paths with Go `path` package semantics.
//
// These never touch the file system and never treat a backslash as a separator. `Clean` is Go's path.Clean, not
// std::filesystem::path::lexically_normal: "" becomes ".", repeated slashes collapse, "." elements go, ".." removes
// the element before it, ".." at the root is dropped, and no trailing slash remains (except for "/" itself).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::base::path {

std::string Clean(std::string_view p);
// Joins the non-empty elements with "/" and cleans the result; "" when every element is empty.
std::string Join(std::initializer_list<std::string_view> elems);
std::string Join(const std::vector<std::string_view>& elems);
std::string Join(const std::vector<std::string>& elems);
// The last element, trailing slashes removed: "" -> ".", "///" -> "/".
std::string_view Base(std::string_view p);
// Everything but the last element, cleaned: "a/b" -> "a", "a" -> ".", "/a" -> "/".
std::string Dir(std::string_view p);
// The suffix from the final "." of the last element ("" when it has none): "a/b.tar.gz" -> ".gz".
std::string_view Ext(std::string_view p);
inline bool IsAbs(std::string_view p) { return !p.empty() && p[0] == '/'; }
// Splits after the final slash: dir + file == p.
struct SplitResult {
  std::string_view dir;
  std::string_view file;
};
SplitResult Split(std::string_view p);

// Go's path.Match: shell glob of one name ("*" and "?" never match "/", "[...]" classes with "^" negation and
// ranges, "\\" escapes). A malformed pattern gives kErrBadPattern.
Result<bool> Match(std::string_view pattern, std::string_view name);
extern const Error kErrBadPattern;  // "syntax error in pattern"

}  // namespace tovrik::base::path

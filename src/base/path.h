// Lexical slash-separated paths with Go `path` package semantics.
//
// These never touch the file system and never treat a backslash as a separator. `Clean` is Go's path.Clean, not
// std::filesystem::path::lexically_normal: "" becomes ".", repeated slashes collapse, "." elements go, ".." removes
// the element before it, ".." at the root is dropped, and no trailing slash remains (except for "/" itself).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/path.h"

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
// For a path already cleaned: whether it climbs out of the directory it is relative to ("..", "../x").
inline bool ClimbsOut(std::string_view cleaned) { return cleaned == ".." || cleaned.substr(0, 3) == "../"; }
// Whether `path` lies under the directory `dir`: `dir` is ".", equals `path`, or is `path` up to one of its
// slashes. Both are taken as written (clean them first where that matters): "a/b" is within "a", "a/bc" is not.
bool Within(std::string_view path, std::string_view dir);
// Splits after the final slash: dir + file == p.
struct SplitResult {
  std::string_view dir;
  std::string_view file;
};
SplitResult Split(std::string_view p);

// A root-relative path: the form in which every section names a file or directory of the scanned tree, and by
// which the map joins sections. Every rule refuses the empty path, an absolute one ("/..."), one that climbs out
// (".." or "../..."), and one that is not its own Clean: no empty, "." or ".." element and no trailing slash, so
// "a//b", "./a", "a/./b", "a/../b" and "a/" are all refused. What the sections' rules add differs, and is the
// RelativeRule: each section names the rule its report states, so that two sections that meet on a path agree
// on what it is. A backslash is never a separator here: it is refused, or a byte of a name.
struct RelativeRule {
  enum class Controls {
    kNone,              // no byte is refused for being a control
    kNul,               // NUL
    kNulAndLineBreaks,  // NUL, CR and LF
    kAscii,             // the bytes 0x00 to 0x1F and 0x7F
    kUnicode,           // the characters U+0000 to U+001F, U+007F to U+009F and the format characters (Cf); implies
                        // the UTF-8 check
  };
  enum class Colon {
    kAllowed,
    kNoDrive,  // a second byte ":" ("C:", "C:x") is refused, as a drive-letter path
    kRefused,  // any ":"
  };
  size_t max_bytes = 0;    // the longest path; 0: no limit
  bool root = false;       // "." (the root itself) passes
  bool utf8 = false;       // the path must be valid UTF-8
  bool backslash = false;  // a backslash may stand in a name
  Controls controls = Controls::kNone;
  Colon colon = Colon::kAllowed;
};
bool IsRootRelative(std::string_view p, const RelativeRule& rule);

// An external value names something outside the tree and is never a local path, whatever cleaning would make of
// it (Clean turns "s3://b/k" into "s3:/b/k"): a value with a URL scheme of two or more characters followed by
// "//" ("https://h/x", "s3://b/k", "file:///x"; a drive letter "C://x" is not a scheme), a forced getter
// ("git::https://h/x", "s3::b/k"), or the scp-like form user@host: ("git@github.com:o/r.git"), whose user part
// holds no "/" and whose host holds no "/".
bool IsExternal(std::string_view value);
// An external value as a reader reports it: without user information, query and fragment (StripCredentials).
std::string ExternalValue(std::string_view value);

// Go's path.Match: shell glob of one name ("*" and "?" never match "/", "[...]" classes with "^" negation and
// ranges, "\\" escapes). A malformed pattern gives kErrBadPattern.
Result<bool> Match(std::string_view pattern, std::string_view name);
extern const Error kErrBadPattern;  // "syntax error in pattern"

}  // namespace tovrik::base::path

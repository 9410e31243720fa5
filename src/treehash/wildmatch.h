// Git's wildmatch: the glob matcher behind ignore and attribute patterns.
//
// Matching is always case-sensitive and compares bytes as unsigned values. With `pathname` on, "*", "?" and
// bracket expressions never match "/", and a "**" that forms a whole path component matches across "/".
// Callers take every outcome but kMatch as no match; the two abort values only steer the backtracking.
#pragma once

#include <string_view>

namespace tovrik::treehash {

enum class WildResult : int { kMatch = 0, kNoMatch = 1, kAbortAll = -1, kAbortToDoubleStar = -2 };

WildResult dowild(std::string_view pattern, std::string_view text, bool pathname);

// Convenience: dowild(...) == kMatch.
inline bool wildmatch(std::string_view pattern, std::string_view text, bool pathname) {
  return dowild(pattern, text, pathname) == WildResult::kMatch;
}

struct CharClassResult {
  bool member = false;
  bool known = false;
};
// Membership of `byte` in the POSIX class `name` ("alnum", "digit", ...); bytes 0x80 and above are in none.
CharClassResult charClass(std::string_view name, unsigned char byte);

}  // namespace tovrik::treehash

// Unicode character properties (Unicode 15 via utf8proc), with Go `unicode` package meanings.
//
// Runes outside U+0000..U+10FFFF and surrogates have category Cn (unassigned) and no case mapping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace tovrik::base::unicode {

using utf8::Rune;

enum class Category {
  kCn,
  kLu,
  kLl,
  kLt,
  kLm,
  kLo,
  kMn,
  kMc,
  kMe,
  kNd,
  kNl,
  kNo,
  kPc,
  kPd,
  kPs,
  kPe,
  kPi,
  kPf,
  kPo,
  kSm,
  kSc,
  kSk,
  kSo,
  kZs,
  kZl,
  kZp,
  kCc,
  kCf,
  kCs,
  kCo,
};
Category GeneralCategory(Rune r);
// Two-letter name of the category ("Lu", "Cf", ...).
std::string_view CategoryName(Category c);

bool IsLetter(Rune r);   // L
bool IsMark(Rune r);     // M
bool IsNumber(Rune r);   // N
bool IsDigit(Rune r);    // Nd
bool IsPunct(Rune r);    // P
bool IsSymbol(Rune r);   // S
bool IsUpper(Rune r);    // Lu
bool IsLower(Rune r);    // Ll
bool IsControl(Rune r);  // Cc
bool IsFormat(Rune r);   // Cf
// Go's IsPrint (and strconv.IsPrint): L, M, N, P, S and the ASCII space U+0020; no other space is printable.
bool IsPrint(Rune r);
// Go's IsGraphic: L, M, N, P, S and Zs.
bool IsGraphic(Rune r);
// The White_Space property: \t \n \v \f \r, space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
bool IsSpace(Rune r);

// Simple (one-to-one) case mappings.
Rune ToLower(Rune r);
Rune ToUpper(Rune r);
// Simple case folding (the C and S mappings of CaseFolding.txt): the representative that all case variants of r
// share, so that SimpleFold(a) == SimpleFold(b) exactly when Go's EqualFold treats a and b as equal.
Rune SimpleFold(Rune r);

// Lower-cases every rune by the simple mapping; bytes that are not valid UTF-8 are kept as they are.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
// Go's strings.EqualFold: equal under simple case folding, rune by rune (an invalid byte reads as U+FFFD).
bool EqualFold(std::string_view a, std::string_view b);
// Go's strings.TrimSpace and strings.Fields with Unicode white space.
std::string_view TrimSpace(std::string_view s);
std::string_view TrimLeftSpace(std::string_view s);
std::string_view TrimRightSpace(std::string_view s);
std::vector<std::string_view> Fields(std::string_view s);

}  // namespace tovrik::base::unicode

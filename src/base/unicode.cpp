#include "base/unicode.h"

#include <utf8proc.h>

namespace tovrik::base::unicode {
namespace {

bool InRange(Rune r) { return r <= utf8::kMaxRune; }

}  // namespace

Category GeneralCategory(Rune r) {
  if (!InRange(r)) return Category::kCn;
  // utf8proc's category enumeration has the same order as ours.
  return static_cast<Category>(utf8proc_category(static_cast<utf8proc_int32_t>(r)));
}

std::string_view CategoryName(Category c) {
  static constexpr std::string_view kNames[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd",
                                                "Nl", "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm",
                                                "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co"};
  return kNames[static_cast<int>(c)];
}

namespace {
bool Between(Category c, Category lo, Category hi) {
  return static_cast<int>(c) >= static_cast<int>(lo) && static_cast<int>(c) <= static_cast<int>(hi);
}
}  // namespace

bool IsLetter(Rune r) {
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return Between(GeneralCategory(r), Category::kLu, Category::kLo);
}
bool IsMark(Rune r) { return Between(GeneralCategory(r), Category::kMn, Category::kMe); }
bool IsNumber(Rune r) { return Between(GeneralCategory(r), Category::kNd, Category::kNo); }
bool IsDigit(Rune r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return GeneralCategory(r) == Category::kNd;
}
bool IsPunct(Rune r) { return Between(GeneralCategory(r), Category::kPc, Category::kPo); }
bool IsSymbol(Rune r) { return Between(GeneralCategory(r), Category::kSm, Category::kSo); }
bool IsUpper(Rune r) { return GeneralCategory(r) == Category::kLu; }
bool IsLower(Rune r) { return GeneralCategory(r) == Category::kLl; }
bool IsControl(Rune r) { return r < 0x20 || (r >= 0x7F && r <= 0x9F); }
bool IsFormat(Rune r) { return GeneralCategory(r) == Category::kCf; }

bool IsPrint(Rune r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return Between(GeneralCategory(r), Category::kLu, Category::kSo);
}

bool IsGraphic(Rune r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  Category c = GeneralCategory(r);
  return Between(c, Category::kLu, Category::kSo) || c == Category::kZs;
}

bool IsSpace(Rune r) {
  // utf8proc has no White_Space property; the set is small and stable.
  if (r <= 0xFF) return (r >= '\t' && r <= '\r') || r == ' ' || r == 0x85 || r == 0xA0;
  return r == 0x1680 || (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 || r == 0x202F || r == 0x205F ||
         r == 0x3000;
}

Rune ToLower(Rune r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + 32 : r;
  if (!InRange(r)) return r;
  return static_cast<Rune>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r)));
}

Rune ToUpper(Rune r) {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 32 : r;
  // utf8proc maps the sharp s to U+1E9E, which the character data does not: the sharp s has no simple upper case.
  if (!InRange(r) || r == 0xDF) return r;
  return static_cast<Rune>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
}

Rune SimpleFold(Rune r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + 32 : r;
  if (!InRange(r) || (r >= 0xD800 && r <= 0xDFFF)) return r;
  // U+0130 has only a Turkic and a full folding, so it folds to itself.
  if (r == 0x130) return r;
  utf8proc_int32_t buf[8];
  int last_boundclass = 0;
  utf8proc_ssize_t n =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(r), buf, 8, UTF8PROC_CASEFOLD, &last_boundclass);
  if (n == 1) return static_cast<Rune>(buf[0]);
  // A full folding of several characters: the simple folding, where there is one, is the simple lower case
  // (U+1E9E -> U+00DF, U+1F88 -> U+1F80); lower-case letters such as U+00DF fold to themselves.
  return ToLower(r);
}

namespace {
// `map` changes ASCII letters by flipping the case bit (`flip` is 'A' for lower-casing, 'a' for upper-casing):
// the common all-ASCII text is mapped in place in one pass, and only text with other bytes goes rune by rune.
template <typename Map>
std::string MapRunes(std::string_view s, Map map, char flip) {
  std::string out(s);
  std::size_t i = 0;
  for (; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b >= 0x80) break;
    if (static_cast<unsigned char>(b - static_cast<unsigned char>(flip)) < 26) out[i] = static_cast<char>(b ^ 0x20);
  }
  if (i == out.size()) return out;
  out.resize(i);
  for (; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(map(b)));
      ++i;
      continue;
    }
    utf8::Decoded d = utf8::DecodeRune(s.substr(i));
    if (d.rune == utf8::kRuneError && d.width == 1) {
      out.push_back(s[i]);
    } else {
      utf8::AppendRune(&out, map(d.rune));
    }
    i += d.width;
  }
  return out;
}
}  // namespace

std::string ToLower(std::string_view s) {
  return MapRunes(
      s, [](Rune r) { return ToLower(r); }, 'A');
}
std::string ToUpper(std::string_view s) {
  return MapRunes(
      s, [](Rune r) { return ToUpper(r); }, 'a');
}

bool EqualFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    Rune ra, rb;
    if (static_cast<unsigned char>(a[i]) < 0x80) {
      ra = static_cast<unsigned char>(a[i++]);
    } else {
      utf8::Decoded d = utf8::DecodeRune(a.substr(i));
      ra = d.rune;
      i += d.width;
    }
    if (static_cast<unsigned char>(b[j]) < 0x80) {
      rb = static_cast<unsigned char>(b[j++]);
    } else {
      utf8::Decoded d = utf8::DecodeRune(b.substr(j));
      rb = d.rune;
      j += d.width;
    }
    if (ra == rb) continue;
    if (SimpleFold(ra) != SimpleFold(rb)) return false;
  }
  return i == a.size() && j == b.size();
}

std::string_view TrimLeftSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    utf8::Decoded d = utf8::DecodeRune(s.substr(i));
    if ((d.rune == utf8::kRuneError && d.width == 1) || !IsSpace(d.rune)) break;
    i += d.width;
  }
  return s.substr(i);
}

std::string_view TrimRightSpace(std::string_view s) {
  while (!s.empty()) {
    utf8::Decoded d = utf8::DecodeLastRune(s);
    if ((d.rune == utf8::kRuneError && d.width == 1) || !IsSpace(d.rune)) break;
    s.remove_suffix(d.width);
  }
  return s;
}

std::string_view TrimSpace(std::string_view s) { return TrimRightSpace(TrimLeftSpace(s)); }

std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  bool in_field = false;
  while (i < s.size()) {
    utf8::Decoded d = utf8::DecodeRune(s.substr(i));
    bool space = !(d.rune == utf8::kRuneError && d.width == 1) && IsSpace(d.rune);
    if (space) {
      if (in_field) out.push_back(s.substr(start, i - start));
      in_field = false;
    } else if (!in_field) {
      in_field = true;
      start = i;
    }
    i += d.width;
  }
  if (in_field) out.push_back(s.substr(start));
  return out;
}

}  // namespace tovrik::base::unicode

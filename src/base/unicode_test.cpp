#include "base/unicode.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace tovrik::base::unicode {
namespace {

std::string RunPython(const std::string& program) {
  return testsupport::RunCommand("python3 -c " + testsupport::ShellQuote(program)).out;
}

// python3's unicodedata is the oracle for categories and folding. Its Unicode version may be older than ours, so
// only code points it knows as assigned are compared.
TEST(Unicode, CategoriesAgreeWithPython) {
  std::string out = RunPython(
      "import unicodedata as u\n"
      "prev=None\n"
      "start=0\n"
      "for cp in range(0x110001):\n"
      "  c = u.category(chr(cp)) if cp < 0x110000 else None\n"
      "  if c != prev:\n"
      "    if prev is not None: print(start, cp - 1, prev)\n"
      "    prev, start = c, cp\n");
  ASSERT_FALSE(out.empty()) << "python3 is needed as the oracle";
  std::istringstream in(out);
  long lo, hi;
  std::string cat;
  long compared = 0;
  int mismatches = 0;
  while (in >> lo >> hi >> cat) {
    if (cat == "Cn") continue;
    for (long cp = lo; cp <= hi; ++cp) {
      Rune r = static_cast<Rune>(cp);
      ++compared;
      std::string_view ours = CategoryName(GeneralCategory(r));
      if (ours != cat && mismatches++ < 10) ADD_FAILURE() << std::hex << "U+" << cp << " " << ours << " vs " << cat;
      char major = cat[0];
      bool print = major == 'L' || major == 'M' || major == 'N' || major == 'P' || major == 'S' || cp == 0x20;
      bool graphic = print || cat == "Zs";
      if (IsPrint(r) != print && mismatches++ < 10) ADD_FAILURE() << std::hex << "IsPrint U+" << cp;
      if (IsGraphic(r) != graphic && mismatches++ < 10) ADD_FAILURE() << std::hex << "IsGraphic U+" << cp;
      if (IsControl(r) != (cat == "Cc") && mismatches++ < 10) ADD_FAILURE() << std::hex << "IsControl U+" << cp;
      if (IsFormat(r) != (cat == "Cf") && mismatches++ < 10) ADD_FAILURE() << std::hex << "IsFormat U+" << cp;
    }
  }
  EXPECT_GT(compared, 140000);
}

TEST(Unicode, SimpleFoldAgreesWithPythonWhereFoldingIsOneCharacter) {
  std::string out = RunPython(
      "import unicodedata as u\n"
      "for cp in range(0x110000):\n"
      "  c = chr(cp)\n"
      "  if u.category(c) in (\"Cn\", \"Cs\"): continue\n"
      "  f = c.casefold()\n"
      "  if len(f) == 1 and ord(f) != cp: print(cp, ord(f))\n");
  ASSERT_FALSE(out.empty());
  std::istringstream in(out);
  long cp, folded;
  int n = 0;
  while (in >> cp >> folded) {
    ++n;
    EXPECT_EQ(SimpleFold(static_cast<Rune>(cp)), static_cast<Rune>(folded)) << std::hex << "U+" << cp;
    EXPECT_EQ(SimpleFold(static_cast<Rune>(folded)), static_cast<Rune>(folded)) << std::hex << "U+" << folded;
  }
  EXPECT_GT(n, 1400);
}

TEST(Unicode, SimpleCaseMappingsAgreeWithPython) {
  // Python's lower() and upper() apply the full mappings; where they give one character it is the simple one.
  // Python lists every character that changes; every other assigned character must map to itself.
  std::string out = RunPython(
      "import unicodedata as u\n"
      "start = None\n"
      "for cp in range(0x110001):\n"
      "  c = chr(cp) if cp < 0x110000 else None\n"
      "  if c is not None and u.category(c) == \"Cn\":\n"
      "    if start is None: start = cp\n"
      "    continue\n"
      "  if start is not None: print(\"U\", start, cp - 1); start = None\n"
      "  if c is None: break\n"
      "  l, up = c.lower(), c.upper()\n"
      "  if l != c or up != c: print(\"C\", cp, ord(l) if len(l) == 1 else -1, ord(up) if len(up) == 1 else -1)\n");
  ASSERT_FALSE(out.empty());
  std::vector<std::pair<long, long>> want(0x110000);
  for (long cp = 0; cp < 0x110000; ++cp) want[cp] = {cp, cp};
  std::istringstream in(out);
  std::string kind;
  long cp, a, b;
  while (in >> kind >> cp >> a) {
    if (kind == "U") {
      for (long u = cp; u <= a; ++u) want[u] = {-2, -2};
    } else {
      in >> b;
      want[cp] = {a, b};
    }
  }
  int mismatches = 0;
  for (cp = 0; cp < 0x110000; ++cp) {
    auto [l, up] = want[cp];
    if (l == -2) continue;  // unassigned in python's Unicode version
    Rune r = static_cast<Rune>(cp);
    if (l >= 0 && ToLower(r) != static_cast<Rune>(l) && mismatches++ < 20)
      ADD_FAILURE() << std::hex << "ToLower U+" << cp << " gives U+" << static_cast<long>(ToLower(r));
    if (up >= 0 && ToUpper(r) != static_cast<Rune>(up) && mismatches++ < 20)
      ADD_FAILURE() << std::hex << "ToUpper U+" << cp << " gives U+" << static_cast<long>(ToUpper(r));
  }
}

TEST(Unicode, SpacesAndCaseTables) {
  for (Rune r :
       {0x9, 0xA, 0xB, 0xC, 0xD, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(IsSpace(r)) << std::hex << static_cast<long>(r);
  }
  for (Rune r : {0x0, 0x8, 0x1C, 0x1F, 0x7F, 0x180E, 0x200B, 0xFEFF, 0x200B, 0x2060}) {
    EXPECT_FALSE(IsSpace(r)) << std::hex << static_cast<long>(r);
  }
  EXPECT_EQ(ToLower(U'A'), U'a');
  EXPECT_EQ(ToLower(0xC4), 0xE4u);
  EXPECT_EQ(ToLower(0x130), U'i');  // simple lower case of dotted capital I
  EXPECT_EQ(ToLower(0x212A), U'k');
  EXPECT_EQ(ToUpper(0xE9), 0xC9u);
  EXPECT_EQ(ToLower(0x110000), 0x110000u);
  EXPECT_EQ(SimpleFold(0x130), 0x130u);
  EXPECT_EQ(SimpleFold(0x1E9E), 0xDFu);
  EXPECT_EQ(SimpleFold(0x1F88), 0x1F80u);
  EXPECT_EQ(SimpleFold(0xDF), 0xDFu);
  EXPECT_EQ(SimpleFold(0x17F), U's');
  EXPECT_TRUE(IsPrint(0xFFFD));
  EXPECT_FALSE(IsPrint(0xA0));  // no-break space is graphic, not printable
  EXPECT_TRUE(IsGraphic(0xA0));
  EXPECT_FALSE(IsPrint(0xD800));
  EXPECT_FALSE(IsPrint(0x110000));
  EXPECT_EQ(GeneralCategory(0x110000), Category::kCn);
}

TEST(Unicode, EqualFold) {
  struct C {
    std::string a, b;
    bool equal;
  };
  const C cases[] = {
      {"Go", "GO", true},
      {"objectFormat", "objectformat", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"", "", true},
      {"k", "\xe2\x84\xaa", true},  // Kelvin sign
      {"S", "\xc5\xbf", true},      // long s
      {"artifacts", "artifact\xc5\xbf", true},
      {"\xc7\x85", "\xc7\x86", true},  // Dž titlecase and lower case
      {"\xc7\x84", "\xc7\x85", true},
      {"\xe1\xba\x9e", "\xc3\x9f", true},  // capital and small sharp s
      {"Stra\xc3\x9f"
       "e",
       "STRASSE", false},        // simple folding only
      {"\xc4\xb0", "i", false},  // dotted capital I folds to itself
      {"\xc4\xb1", "I", false},
      {"\xc8\xba", "\xe2\xb1\xa5", true},  // U+023A and U+2C65 differ in encoded length
      {"\xce\xa3", "\xcf\x82", true},      // Greek sigma forms
      {"\xff", "\xfe", true},              // both read as U+FFFD
      {"NuGet.Config", "nuget.config", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(Unicode, StringHelpers) {
  EXPECT_EQ(ToLower("\xc3\x84pfel MIT \xc5\xbf"
                    "\xff"),
            "\xc3\xa4pfel mit \xc5\xbf"
            "\xff");
  EXPECT_EQ(ToUpper("stra\xc3\x9f"
                    "e"),
            "STRA\xc3\x9f"
            "E");  // no one-to-one upper case of sharp s
  EXPECT_EQ(TrimSpace("\xe3\x80\x80 \t x y\xc2\xa0\n"), "x y");
  EXPECT_EQ(TrimSpace("\xff "), "\xff");
  EXPECT_EQ(TrimSpace("\xe2\x80\x8b"), "\xe2\x80\x8b");  // U+200B is no white space
  EXPECT_EQ(Fields(" a\xe2\x80\x83"
                   "b  c\xc2\x85"),
            (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(Fields("  ").empty());
}

// Whole strings map as their runes do one by one, wherever the first byte outside ASCII falls (none, first,
// middle, last), with the bytes beside the letter ranges ('@', '[', '`', '{') left alone and invalid bytes kept.
TEST(Unicode, StringCaseMappingsAgreeWithRuneByRune) {
  auto rune_by_rune = [](std::string_view s, Rune (*map)(Rune)) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
      utf8::Decoded d = utf8::DecodeRune(s.substr(i));
      if (d.rune == utf8::kRuneError && d.width == 1) {
        out.push_back(s[i]);
      } else {
        utf8::AppendRune(&out, map(d.rune));
      }
      i += static_cast<std::size_t>(d.width);
    }
    return out;
  };
  const std::string_view cases[] = {
      "",
      "@AZ[`az{09 .MD",
      "README.Md",
      "\xe2\x84\xaa.NETWORK",    // KELVIN SIGN first
      "Docs/\xc4\xb0ndex.Html",  // dotted capital I in the middle
      "MAKEFILE\xc3\x84",        // last
      "A\xff"
      "B\xc3"
      "Z",  // invalid bytes
      "stra\xc3\x9f"
      "e \xc5\xbf XyZ",  // no one-to-one upper case of sharp s; long s
  };
  for (std::string_view c : cases) {
    EXPECT_EQ(ToLower(c), rune_by_rune(c, [](Rune r) { return ToLower(r); })) << c;
    EXPECT_EQ(ToUpper(c), rune_by_rune(c, [](Rune r) { return ToUpper(r); })) << c;
  }
  EXPECT_EQ(ToLower("@AZ[`az{09 .MD"), "@az[`az{09 .md");
  EXPECT_EQ(ToUpper("@AZ[`az{09 .md"), "@AZ[`AZ{09 .MD");
}

}  // namespace
}  // namespace tovrik::base::unicode

#include "json/fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::json {
namespace {

TEST(Fold, EqualFold) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"rollForward", "ROLLFORWARD", true},
      {"rollForward", "rollforward", true},
      {"sdk", "sdks", false},
      {"a-b_c", "A-B_C", true},
      {"[", "{", false},  // 0x5B and 0x7B differ by the ASCII case bit but are no letters
      {"@", "`", false},
      {"kind", "\xe2\x84\xaaind", true},  // U+212A KELVIN SIGN
      {"s", "\xc5\xbf", true},            // U+017F LONG S
      {"\xcf\x83", "\xce\xa3", true},     // sigma, capital sigma
      {"\xcf\x82", "\xcf\x83", true},     // final sigma, sigma
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true},
      {"\xc2\xb5", "\xce\xbc", true},      // MICRO SIGN, mu
      {"i", "\xc4\xb0", false},            // U+0130 folds only to itself
      {"i", "\xc4\xb1", false},            // U+0131 likewise
      {"\xc3\x9f", "\xe1\xba\x9e", true},  // sharp s, capital sharp s
      {"\xc3\x9f", "ss", false},           // simple folding only
      {"\xff", "\xef\xbf\xbd", true},      // an invalid byte folds to U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(EqualFold(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(Fold, BindNamePrefersExactThenFirstFolded) {
  std::vector<std::string_view> fields = {"Name", "name", "Version", "kind"};
  struct Case {
    std::string member;
    size_t field;
  } cases[] = {
      {"Name", 0},
      {"name", 1},
      {"NAME", 0},
      {"nAmE", 0},
      {"version", 2},
      {"VERSION", 2},
      {"\xe2\x84\xaaIND", 3},
      {"names", kNoField},
      {"", kNoField},
  };
  for (const auto& c : cases) EXPECT_EQ(BindName(c.member, fields), c.field) << c.member;
}

}  // namespace
}  // namespace tovrik::json

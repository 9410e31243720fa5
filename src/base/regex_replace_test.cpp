#include "base/regex_replace.h"

#include <gtest/gtest.h>

#include "base/strings.h"

namespace tovrik::base {
namespace {

TEST(ReplaceAllFunc, Cases) {
  struct Row {
    std::string pattern, text, want;
  };
  // The replacement wraps the first group (or the whole match) in brackets.
  const std::vector<Row> rows = {
      {R"(\$\{([A-Za-z_]+)\})", "a ${X} b ${Y_Z}", "a [X] b [Y_Z]"},
      {"x", "", ""},
      {"x", "abc", "abc"},
      {"x*", "abc", "[]a[]b[]c[]"},                     // empty matches, as Go's ReplaceAllStringFunc gives them
      {"a|(b)", "ab", "[a][b]"},                        // a group that did not take part is empty
      {"é", "\xff\xc3\xa9\xff", "\xff[\xc3\xa9]\xff"},  // invalid bytes stay, positions map back
  };
  for (const Row& r : rows) {
    Regex re = Regex::MustCompile(r.pattern);
    std::string got = ReplaceAllFunc(re, r.text, [](const RegexMatch& m) {
      std::string_view g = m.groups->size() > 1 && (*m.groups)[1].matched() ? m.Group(1) : m.Group(0);
      return "[" + std::string(g) + "]";
    });
    EXPECT_EQ(got, r.want) << r.pattern << " on " << r.text;
  }
}

TEST(ReplaceAllFunc, ReplacementIsNotSearchedAgain) {
  Regex re = Regex::MustCompile("a");
  EXPECT_EQ(ReplaceAllFunc(re, "aa", [](const RegexMatch&) { return std::string("aa"); }), "aaaa");
}

}  // namespace
}  // namespace tovrik::base

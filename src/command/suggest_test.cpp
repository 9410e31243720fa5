/*
 * Checks the spelling-suggestion helpers with tables of cases: the one-edit test, the edit
 * distance that gives up past a bound, the choice of one nearby name, and the error text for a
 * value outside a fixed set. The tests loop over their tables with EXPECT_EQ, so a failing row is
 * reported and the rows after it still run.
 */
#include "command/suggest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::command {
namespace {

// A larger pool for the NearbyName cases: "metircs" must find "metrics" among these names, and
// "zzzzzzz" must find nothing.
const std::vector<std::string> kAnalyzeNames = {"all",       "assessment", "availability", "declarations",
                                                "discovery", "ecosystems", "environments", "explain",
                                                "focus",     "formats",    "frameworks",   "graph",
                                                "languages", "lockfiles",  "metrics",      "packages",
                                                "projects",  "registries", "rules",        "structure"};

// A swap of two neighbouring characters counts as a single edit, while equal strings are zero
// edits apart and give false. "abcd" / "badc" needs two swaps and "abcd" / "acbe" a swap and a
// replacement, so both are refused.
TEST(OneEdit, InsertDeleteReplaceSwap) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  };
  const Case cases[] = {
      {"", "", false},
      {"", "a", true},
      {"abc", "abc", false},
      {"abc", "abd", true},
      {"abc", "abcd", true},
      {"abcd", "abc", true},
      {"abc", "ac", true},
      {"abc", "a", false},
      {"ab", "ba", true},
      {"jsno", "json", true},
      {"abcd", "badc", false},
      {"abcd", "acbe", false},
      {"metircs", "metrics", true},
  };
  for (const auto& c : cases) EXPECT_EQ(OneEdit(c.a, c.b), c.want) << c.a << " / " << c.b;
}

// A swap costs 2 here ("ab" / "ba"), unlike in OneEdit. Past the bound the result is bound + 1
// whatever the real distance: "abcdefgh" / "zzzzzzzz" is 8 apart and gives 3 under bound 2.
TEST(BoundedEditDistance, StopsPastTheBound) {
  struct Case {
    const char* a;
    const char* b;
    size_t bound, want;
  };
  const Case cases[] = {
      {"kitten", "sitting", 3, 3},
      {"kitten", "sitting", 2, 3},
      {"abc", "abc", 2, 0},
      {"ab", "ba", 2, 2},
      {"", "abc", 5, 3},
      {"a", "abcd", 2, 3},
      {"strategi", "strategies", 2, 2},
      {"abcdefgh", "zzzzzzzz", 2, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundedEditDistance(c.a, c.b, c.bound), c.want) << c.a << " / " << c.b;
}

// The rows pin an order of preference: an exact match, then a sole name one edit away, then, for
// inputs of at least 6 bytes, a sole nearest name at distance 2. An empty result means no
// suggestion, which is also the answer to a tie.
TEST(NearbyName, SuggestionRules) {
  struct Case {
    std::string input;
    std::vector<std::string> candidates;
    std::string want;
  };
  const std::string long_name(65, 'x');
  const Case cases[] = {
      {"", {"", "a"}, ""},
      {long_name, {long_name}, ""},  // longer than 64 bytes: nothing, not even an exact match
      {"json", {}, ""},
      {"json", {"jsno", "json"}, "json"},              // an exact match wins
      {"jsno", {"breakdown", "json", "rev"}, "json"},  // swap
      {"jsn", {"json"}, "json"},                       // insertion
      {"rev", {"re", "rew"}, ""},                      // two different names one edit away
      {"jsn", {"json", "json"}, "json"},               // the same name twice still counts once
      {"metircs", kAnalyzeNames, "metrics"},
      {"sourc", {"sources"}, ""},          // 5 bytes, 2 edits: too short for the second pass
      {"sourcx", {"sources"}, "sources"},  // 6 bytes, 2 edits
      {"sourcx", {"sourcexx"}, "sourcexx"},
      {"abcxyz", {"abcdef"}, ""},            // 3 edits
      {"abcdxy", {"abcdef", "abcdgh"}, ""},  // a tie at distance 2
      {"strategi", {"strategies"}, "strategies"},
      {"strategi", {"strategies", "strategies"}, ""},  // the same name twice ties in the second pass
      {"xtrats", {"strat"}, ""},                       // candidates below 6 bytes are not measured
      {"zzzzzzz", kAnalyzeNames, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearbyName(c.input, c.candidates), c.want) << c.input;
}

// "contineu" and "fial" are each one swap from an allowed value and get a suggestion; "zzz" is
// near neither, so its message ends after the allowed values.
TEST(EnumValueError, SuggestsOnlyAnotherAllowedValue) {
  struct Case {
    std::string value, want;
  };
  const Case cases[] = {
      {"contineu", "--on-error must be fail or continue; did you mean continue?"},
      {"fial", "--on-error must be fail or continue; did you mean fail?"},
      {"fail", "--on-error must be fail or continue"},  // never the given value itself
      {"zzz", "--on-error must be fail or continue"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnumValueError("--on-error", "fail or continue", c.value, {"fail", "continue"}).message(), c.want);
  }
}

}  // namespace
}  // namespace tovrik::command

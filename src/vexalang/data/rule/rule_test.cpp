/*
 * Checks the four kinds of content rule alone, and then the choice FirstMatch makes from a list of
 * them. Single rules are matched without a filter, which gives their plain meaning. The last test
 * uses that plain matching as its reference: FirstMatch must return the very rule that a simple
 * loop finds, whatever shortcut it takes. Its contents are sized around the 256-byte window in
 * which the first rule is tried alone.
 */
#include "vexalang/data/rule/rule.h"

#include <gtest/gtest.h>

namespace tovrik::vexalang::data::rule {
namespace {

// Patterns are compiled in multiline mode, so "^" also matches after a line feed; the "x\nG04
// comment\n" row relies on it. The caller does not own the result.
const regex::Pattern* P(const char* text) { return regex::MustCompileMultiline(text); }

// The rule keeps a view of the name, not a copy, so pass a string literal or something that
// outlives the rule.
languages L(std::string_view name) { return languages{{name}}; }

TEST(RuleTest, KindsMatchAsDefined) {
  struct Case {
    const char* name;
    // Shared ownership lets several rows use one rule, and the braces of the table copy their
    // elements, which a unique_ptr would not allow.
    std::shared_ptr<const Heuristic> rule;
    const char* content;
    bool want;
  };
  // Conditions are move-only, so the list is filled by push_back instead of from braces.
  std::vector<Condition> perl;
  perl.push_back(MustNotMatch(P(R"(^\s*use\s+v6\b)")));
  perl.push_back(MustMatch(P(R"(\buse\s+strict\b)")));
  std::shared_ptr<const Heuristic> and_rule = std::make_shared<And>(L("Perl"), std::move(perl));
  std::vector<Condition> with_absent;
  // A null slot is passed over, so this And is decided by "x" alone.
  with_absent.push_back(nullptr);
  with_absent.push_back(MustMatch(P("x")));
  std::shared_ptr<const Heuristic> and_absent = std::make_shared<And>(L("X"), std::move(with_absent));
  std::shared_ptr<const Heuristic> or_rule = std::make_shared<Or>(L("Gerber Image"), P("^G0."));
  std::shared_ptr<const Heuristic> or_absent = std::make_shared<Or>(L("Smarty"), nullptr);
  std::shared_ptr<const Heuristic> not_rule =
      std::make_shared<Not>(L("Glimmer TS"), std::vector<const regex::Pattern*>{P("^G0.")});
  std::shared_ptr<const Heuristic> not_absent =
      std::make_shared<Not>(L("X"), std::vector<const regex::Pattern*>{nullptr});
  std::shared_ptr<const Heuristic> and_empty = std::make_shared<And>(L("X"), std::vector<Condition>{});
  std::shared_ptr<const Heuristic> not_empty = std::make_shared<Not>(L("X"), std::vector<const regex::Pattern*>{});
  std::shared_ptr<const Heuristic> always = std::make_shared<Always>(L("Text"));
  // "G0\n" misses because the dot in "^G0." needs a character and does not take the line feed. An
  // empty And or Not holds because its loop finds nothing to refuse.
  const Case cases[] = {
      {"or_matches_anywhere", or_rule, "x\nG04 comment\n", true},
      {"or_misses", or_rule, "G0\n", false},
      {"or_absent_never", or_absent, "anything {{ }}", false},
      {"not_holds_when_nothing_matches", not_rule, "export const x = 1;", true},
      {"not_fails_when_a_pattern_matches", not_rule, "G04", false},
      {"not_skips_absent", not_absent, "x", true},
      {"and_all_conditions", and_rule, "use strict;\n", true},
      {"and_nested_not_fails", and_rule, "use strict;\n  use v6;\n", false},
      {"and_missing_condition", and_rule, "print 1;\n", false},
      {"and_skips_absent_condition", and_absent, "x", true},
      {"and_absent_does_not_hold_alone", and_absent, "y", false},
      {"and_empty_holds", and_empty, "", true},
      {"not_empty_holds", not_empty, "", true},
      {"always", always, "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rule->Match(c.content), c.want) << c.name;
}

TEST(RuleTest, NestedConditionsCarryTheEmptyName) {
  Condition m = MustMatch(P("a"));
  Condition n = MustNotMatch(P("a"));
  // The cast to a reference throws when the type is wrong, so these lines check the kind of rule
  // as well as its name.
  EXPECT_EQ(dynamic_cast<const Or&>(*m).Languages(), std::vector<std::string_view>{""});
  EXPECT_EQ(dynamic_cast<const Not&>(*n).Languages(), std::vector<std::string_view>{""});
  EXPECT_TRUE(runOnRE2AndRegexNotAccepted(nullptr));
  // A nested rule whose own pattern is absent is not itself an absent condition.
  Condition absent_inside = MustMatch(nullptr);
  // Inside an And the two differ: a null slot is skipped, but this Or is evaluated, fails, and
  // makes the And fail.
  EXPECT_FALSE(runOnRE2AndRegexNotAccepted(absent_inside.get()));
  EXPECT_FALSE(absent_inside->Match("x"));
}

TEST(RuleTest, FirstMatchDecides) {
  // The list holds a single pattern, fewer than the two a combined search needs, so FirstMatch
  // tries the rules in turn.
  Heuristics rules;
  rules.push_back(std::make_unique<Or>(L("Gerber Image"), P("^G0.")));
  rules.push_back(std::make_unique<Or>(L("Never"), nullptr));
  rules.push_back(std::make_unique<Always>(languages{{"Linux Kernel Module", "AMPL"}}));
  ASSERT_NE(FirstMatch(rules, "G01"), nullptr);
  EXPECT_EQ(FirstMatch(rules, "G01")->Languages(), std::vector<std::string_view>{"Gerber Image"});
  EXPECT_EQ(FirstMatch(rules, "x")->Languages(), (std::vector<std::string_view>{"Linux Kernel Module", "AMPL"}));
  // Without the Always rule nothing holds for "x". Removing it after the earlier calls does not
  // upset the search data made by them, as it contributes no pattern.
  rules.pop_back();
  EXPECT_EQ(FirstMatch(rules, "x"), nullptr);
}

// The first rule tried alone on the content's start decides exactly as the rules tried one by one: a match in
// the first bytes that the whole content does not hold (an end of text, a word boundary or a character cut at
// the window's edge) and a first match past the window both leave the choice to the later rules.
TEST(RuleTest, FirstRuleTriedOnTheStartAgreesWithRuleByRule) {
  // Two patterns make the combined search available, so the early trial of the first rule is
  // reached.
  Heuristics rules;
  rules.push_back(std::make_unique<Or>(L("First"), P(R"(^#|x\z|ab\b|\xc3\xa9\z)")));
  rules.push_back(std::make_unique<Or>(L("Second"), P("^b")));
  rules.push_back(std::make_unique<Always>(L("Last")));
  const std::string pad(300, ' ');
  // After a leading "b", 254 blanks put the two-byte character at offsets 255 and 256, across the
  // window's edge, and the window shrinks to 255 bytes.
  const std::string cut_pad(254, ' ');
  struct Case {
    std::string content;
    std::string_view want;
  };
  // In the third row "x\z" matches at the window's end, 256, but the "y" after it refutes that in
  // the whole content. "ab\b" fails likewise once "c" follows. In the "b" + pad + "x" row both
  // patterns match, and the first rule wins by its place in the list, not by where its match lies.
  const Case cases[] = {
      {"# title\n" + pad, "First"},
      {pad + "\n# late\n", "First"},
      {std::string(256, 'x') + "y", "Last"},
      {std::string(254, ' ') + "ab" + "c" + pad, "Last"},
      {"b" + cut_pad + "\xc3\xa9" + pad, "Second"},
      {"b" + pad + "x", "First"},
      {"b", "Second"},
      {"#", "First"},
  };
  for (const Case& c : cases) {
    const Heuristic* by_rule = nullptr;
    for (const auto& r : rules) {
      if (r->Match(c.content)) {
        by_rule = r.get();
        break;
      }
    }
    ASSERT_NE(by_rule, nullptr);
    EXPECT_EQ(by_rule->Languages().front(), c.want) << c.content.substr(0, 40);
    // Pointers are compared, so the same rule object is required, not just an equal language name.
    EXPECT_EQ(FirstMatch(rules, c.content), by_rule) << c.content.substr(0, 40);
  }
}

}  // namespace
}  // namespace tovrik::vexalang::data::rule

/*
 * Checks the exact wording of choice lists and refusals, what the contract lists, and how a choice
 * flag behaves in a FlagSet. The first tests build Choices directly and compare whole messages, so
 * a changed comma or quote fails them. The last one runs the full path: register, parse any text,
 * then let Check decide.
 */
#include "command/choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/flag.h"

namespace tovrik::command {
namespace {

enum class Color : uint8_t { kRed, kGreen, kBlue };
constexpr std::string_view kColors[] = {"red", "green", "blue"};
// ChoicesOf calls WordsOf unqualified, so this overload is found through the namespace of Color.
// The words must stand in enumerator order, since ParseWord is expected to turn "blue" into kBlue.
constexpr std::span<const std::string_view> WordsOf(Color) { return kColors; }

TEST(Choices, InWords) {
  struct Case {
    std::vector<std::string> choices;
    Wording wording;
    std::string want;
  };
  // One, two and three choices cover the separate paths for kOr: no separator, "or" without a
  // comma, and commas with a final "or". The two-word kCommas case shows that its comma does not
  // depend on the count.
  const Case cases[] = {
      {{"caller-asserted"}, Wording::kOr, "caller-asserted"},
      {{"fail", "continue"}, Wording::kOr, "fail or continue"},
      {{"auto", "git", "directory"}, Wording::kOr, "auto, git, or directory"},
      {{"balanced", "low-memory", "thorough"}, Wording::kCommas, "balanced, low-memory, thorough"},
      {{"sha1", "sha256"}, Wording::kCommas, "sha1, sha256"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Choices("flag", c.choices, {.wording = c.wording}).InWords(), c.want) << c.want;
  }
}

TEST(Choices, RefusalsByForm) {
  // Longer than the 256 bytes at which cut values end, so the cut and uncut forms give different
  // messages.
  const std::string long_value(300, 'x');
  struct Case {
    Choices choices;
    std::string value;
    std::string want;  // empty: allowed
  };
  const Choices on_error("on-error", {"fail", "continue"});
  const Choices source("source", {"auto", "git", "directory"});
  const Choices format("format", {"text", "markdown"}, {.refusal = Refusal::kUnsupported});
  const Choices on_uncertain("on-uncertain", {"fail", "allow"}, {.refusal = Refusal::kUnsupportedCut});
  const Choices schema("schema", {"map", "profile"}, {.wording = Wording::kCommas, .refusal = Refusal::kUnknown});
  const Choices binding("attach-binding", {"caller-asserted"},
                        {.refusal = Refusal::kSupportsOnly, .empty_allowed = true});
  // The escape byte in "alow\x1b" shows the order of steps: it is first made into the visible text
  // \x1b, then quoting doubles that backslash. In the uncut form the line feed reaches the quoting
  // step unchanged and comes out as \n. The two long_value rows differ in the same way: all 300
  // bytes in one, 256 and "..." in the other.
  const Case cases[] = {
      {on_error, "fail", ""},
      {on_error, "continue", ""},
      {on_error, "contineu", "--on-error must be fail or continue; did you mean continue?"},
      {on_error, "stop", "--on-error must be fail or continue"},
      {on_error, "", "--on-error must be fail or continue"},  // the empty text is no choice unless the form says so
      {on_error, "Fail", "--on-error must be fail or continue; did you mean fail?"},  // case counts
      {source, "gti", "--source must be auto, git, or directory; did you mean git?"},
      {source, "directroy", "--source must be auto, git, or directory; did you mean directory?"},
      {format, "markdown", ""},
      {format, "md\n", "unsupported --format \"md\\n\"; choose text or markdown"},
      {format, long_value, "unsupported --format \"" + long_value + "\"; choose text or markdown"},  // never cut
      {on_uncertain, "alow\x1b", "unsupported --on-uncertain \"alow\\\\x1b\"; choose fail or allow"},
      {on_uncertain, long_value,
       "unsupported --on-uncertain \"" + std::string(256, 'x') + "...\"; choose fail or allow"},
      {schema, "", "unknown schema \"\"; choose: map, profile"},
      {schema, "profil", "unknown schema \"profil\"; choose: map, profile"},  // no suggestion in this form
      {binding, "", ""},
      {binding, "caller-asserted", ""},
      {binding, "verified", "--attach-binding supports only caller-asserted"},
  };
  for (const Case& c : cases) {
    const base::Error err = c.choices.Check(c.value);
    // An empty `want` stands for an allowed value, so Allows and Check are held to the same answer
    // in every row.
    EXPECT_EQ(c.choices.Allows(c.value), c.want.empty()) << c.value;
    EXPECT_EQ(err ? err.message() : "", c.want) << c.value;
  }
}

TEST(Choices, ContractValuesAndVocabularies) {
  EXPECT_EQ(Choices("on-error", {"fail", "continue"}).ContractValues(), (std::vector<std::string>{"fail", "continue"}));
  // Clearing `listed` empties only the contract's list; the choices themselves stay in place for
  // Check and InWords.
  EXPECT_TRUE(Choices("format", {"text", "markdown"}, {.listed = false}).ContractValues().empty());
  EXPECT_EQ(ChoicesOf<Color>(), (std::vector<std::string>{"red", "green", "blue"}));
}

// The flag takes any text when parsed, keeps the string type and names its declaration; other flags name none.
TEST(FlagSetChoice, ParsesAnyTextAndNamesItsChoices) {
  // Must be declared before the set and outlive it, because the flag's value keeps a reference to
  // it.
  const Choices colors("color", ChoicesOf<Color>(), {.refusal = Refusal::kUnsupported});
  std::string color, plain;
  FlagSet set;
  Flag& flag = set.Choice(&color, colors, "c", "red", "Color: red, green, or blue");
  set.String(&plain, "plain", "", "", "plain");
  EXPECT_EQ(color, "red");
  EXPECT_EQ(flag.name, "color");
  EXPECT_EQ(flag.default_text, "red");
  EXPECT_EQ(flag.value->Type(), "string");
  // Compares addresses: the flag has to point at this very declaration, not at an equal copy.
  EXPECT_EQ(flag.value->choices(), &colors);
  EXPECT_EQ(set.Lookup("plain")->value->choices(), nullptr);

  // Parse returns an error that tests false on success, so "purple" is accepted here and refused
  // only by the Check below.
  ASSERT_FALSE(set.Parse({"--color", "purple"}));
  EXPECT_EQ(color, "purple");
  EXPECT_TRUE(set.Changed("color"));
  EXPECT_EQ(colors.Check(color).message(), "unsupported --color \"purple\"; choose red, green, or blue");
  // The shorthand takes its value from the same argument, and this second parse replaces "purple"
  // in the target.
  ASSERT_FALSE(set.Parse({"-cblue"}));
  EXPECT_EQ(base::ParseWord<Color>(color), Color::kBlue);
  EXPECT_FALSE(colors.Check(color));
}

}  // namespace
}  // namespace tovrik::command

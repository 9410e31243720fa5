/*
 * Runs whole command lines in process and compares the captured output and error text, and checks
 * the accuracy text writer directly on hand-made cards. Expected texts are partly literals and
 * partly taken from the libraries the command draws on, such as the schema export and the
 * capability registry, so those cases follow the data when it changes. Each run gets its own
 * string streams, and the tests pass nothing to one another.
 */
#include "cli/capabilities_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "atlas/atlas.h"
#include "base/context.h"
#include "base/strings.h"
#include "capabilities/capabilities.h"
#include "cli/cli.h"
#include "json/writer.h"
#include "schemas/schemas.h"

namespace tovrik::cli {
namespace {

// error holds the message ExecuteAs returned, while err holds what the command wrote to its error
// stream, so the two can be told apart.
struct Outcome {
  std::string out, err, error;
};

// Turns a nil error into an empty string, so comparing error with "" is the test for success.
Outcome Exec(std::string_view name, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  base::Error e = ExecuteAs(base::Context::Background(), name, args, out, err);
  return {out.str(), err.str(), e ? e.message() : ""};
}

Outcome Exec(const std::vector<std::string>& args) { return Exec("tovrik", args); }

// A case that breaks two rules at once pins which check wins, so the order of the checks is part
// of what is tested.
TEST(CapabilitiesCommand, RefusalsComeFirstAndPrintNothing) {
  // Built from the registry, so adding a schema does not break the expected messages.
  const std::string names = base::Join(schemas::Names(), ", ");
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // In the case with the ESC byte, the message must show it as two backslashes followed by x1b in
  // plain characters, never as the raw control byte.
  const Case cases[] = {
      {{"--cli", "--guide"},
       "choose exactly one capabilities view: --cli, --guide, --accuracy, or --schema NAME; omit all for planner "
       "modules"},
      {{"--schema", "map", "--json", "--accuracy"},
       "choose exactly one capabilities view: --cli, --guide, --accuracy, or --schema NAME; omit all for planner "
       "modules"},
      // Counted by presence, whatever the values.
      {{"--cli=false", "--accuracy=false"},
       "choose exactly one capabilities view: --cli, --guide, --accuracy, or --schema NAME; omit all for planner "
       "modules"},
      {{"--cli=false"},
       "capabilities view selectors require true; omit --cli, --guide, or --accuracy for planner modules"},
      {{"--accuracy=false", "--json"},
       "capabilities view selectors require true; omit --cli, --guide, or --accuracy for planner modules"},
      {{"--schema", ""}, "unknown schema \"\"; choose: " + names},
      {{"--schema", "Profile"}, "unknown schema \"Profile\"; choose: " + names},
      {{"--schema", "a\x1b[31m"}, "unknown schema \"a\\\\x1b[31m\"; choose: " + names},
      {{"--json", "--workers", "4"},
       "--workers does not apply to capabilities; set scan options when creating a report with tovrik analyze "
       "discovery --json /checkout"},
      // The scan flags are tested in their fixed order, before the views.
      {{"--tree", "x", "--workers", "4", "--cli", "--guide"},
       "--workers does not apply to capabilities; set scan options when creating a report with tovrik analyze "
       "discovery --json /checkout"},
      {{"--cli", "extra"}, "unknown command \"extra\" for \"tovrik capabilities\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"capabilities"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = Exec(args);
    EXPECT_EQ(o.error, c.want) << base::Join(c.args, " ");
    EXPECT_EQ(o.out, "") << base::Join(c.args, " ");
  }
  // The shorthand is reported by its long name, and the suggested command carries the name the
  // program was run under, here tovk.
  EXPECT_EQ(Exec("tovk", {"capabilities", "-b"}).error,
            "--breakdown does not apply to capabilities; set scan options when creating a report with tovk analyze "
            "discovery --json /checkout");
}

// Covers both spellings of the flag value, as a separate argument and joined with an equals sign.
TEST(CapabilitiesCommand, SchemaViewIsTheExportWithOrWithoutJson) {
  for (const std::string& name : schemas::Names()) {
    auto want = schemas::Export(name);
    ASSERT_TRUE(want.ok()) << name;
    EXPECT_EQ(Exec({"capabilities", "--schema", name}).out, *want) << name;
    EXPECT_EQ(Exec({"capabilities", "--schema=" + name, "--json"}).out, *want) << name;
  }
}

TEST(CapabilitiesCommand, AccuracyViews) {
  Outcome json = Exec({"capabilities", "--accuracy", "--json"});
  EXPECT_EQ(json.error, "");
  EXPECT_EQ(json.out, atlas::CardText());
  // The output equals the card text byte for byte, so the final newline has to be part of that
  // text.
  ASSERT_TRUE(base::HasSuffix(json.out, "}\n"));

  Outcome text = Exec({"capabilities", "--accuracy"});
  ASSERT_EQ(text.error, "");
  auto cards = atlas::Load();
  ASSERT_TRUE(cards.ok()) << cards.error().message();
  std::vector<std::string_view> lines = base::SplitLines(text.out);
  // Heading and scope note, then one line for each of five kinds. A mismatch must stop the test
  // here, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 2u + 5u);
  EXPECT_EQ(lines[0], "Accuracy cards: tovrik-accuracy-cards-0.2 (evaluated repos: " +
                          std::to_string(cards->evaluated_repos) + ")");
  EXPECT_EQ(lines[1], cards->scope_note);
  const char* kinds[] = {"capability", "component", "content", "deployable", "interface"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(base::HasPrefix(lines[2 + i], std::string("  ") + kinds[i] + ": ")) << lines[2 + i];
    EXPECT_TRUE(base::HasSuffix(lines[2 + i], " < 30 labels; results directional only]")) << lines[2 + i];
  }
}

TEST(WriteAccuracyCards, FollowsTheCardsOwnFields) {
  atlas::AccuracyCards cards;
  cards.schema_version = "v";
  cards.evaluated_repos = 2;
  cards.scope_note = "note";
  // With no ci_lower, repo_count or sufficiency set, the line must read N/A and 0 repos and carry
  // no marker.
  atlas::KindScore absent;
  absent.tp = 3;
  absent.label_count = 40;
  atlas::KindScore marked;
  marked.tp = 1;
  marked.label_count = 45;  // the marker follows the field, not the count
  // 0.125 is exact in binary and lies halfway between 0.12 and 0.13; the expected 0.12 pins
  // rounding to the even digit.
  marked.ci_lower = 0.125;
  marked.repo_count = 4;
  marked.sufficiency = "insufficient_labels";
  atlas::KindScore other = marked;
  other.sufficiency = "sufficient";
  // At two decimals this rounds up, so a bound just below one is printed as 1.00.
  other.ci_lower = 0.996;
  // Given as b, a, c, while the expected text lists a, b, c.
  cards.overall = {{"b", marked}, {"a", absent}, {"c", other}};
  std::ostringstream out;
  ASSERT_FALSE(WriteAccuracyCards(out, cards));
  EXPECT_EQ(out.str(),
            "Accuracy cards: v (evaluated repos: 2)\nnote\n"
            "  a: 3/40 correct (95% CI lower=N/A), 0 repos, path-scoped\n"
            "  b: 1/45 correct (95% CI lower=0.12), 4 repos, path-scoped [INSUFFICIENT: 45 < 30 labels; results "
            "directional only]\n"
            "  c: 1/45 correct (95% CI lower=1.00), 4 repos, path-scoped\n");
}

TEST(CapabilitiesCommand, JsonViewsDoNotDependOnTheProgramName) {
  for (const char* view : {"--cli", "--guide"}) {
    Outcome full = Exec("tovrik", {"capabilities", view, "--json"});
    Outcome alias = Exec("tovk", {"capabilities", view, "--json"});
    ASSERT_EQ(full.error, "");
    EXPECT_EQ(full.out, alias.out) << view;
    // The equality above would still pass if both outputs contained the alias, so its absence is
    // checked separately.
    EXPECT_EQ(full.out.find("tovk"), std::string::npos) << view;
    // A single newline shows that the document is not indented over several lines.
    EXPECT_EQ(std::count(full.out.begin(), full.out.end(), '\n'), 1) << view;
  }
  // The text forms do follow the invoked name, and the guide's heading also capitalizes it.
  EXPECT_TRUE(base::HasPrefix(Exec("tovk", {"capabilities", "--cli"}).out,
                              "CLI capabilities: tovk 1.5.0 (contract "
                              "1.0.0)\n"));
  EXPECT_TRUE(base::HasPrefix(Exec("tovk", {"capabilities", "--guide"}).out, "Tovk automation guide\n"));
}

TEST(CapabilitiesCommand, PlannerModulesView) {
  Outcome json = Exec({"capabilities", "--json"});
  ASSERT_EQ(json.error, "");
  // The expected document is rendered here from the registry, so the test checks which data and
  // style the command uses without holding the bytes as a literal.
  json::Writer w(json::Style::kCompact);
  w.Write(capabilities::Tovrik("1.5.0"));
  auto want = w.Document();
  ASSERT_TRUE(want.ok());
  EXPECT_EQ(json.out, *want);

  Outcome text = Exec({"capabilities"});
  ASSERT_EQ(text.error, "");
  std::vector<std::string_view> lines = base::SplitLines(text.out);
  // A heading, then a line per module.
  const size_t modules = capabilities::Tovrik("1.5.0").modules.size();
  ASSERT_EQ(lines.size(), modules + 1);
  EXPECT_EQ(lines[0], "Planner capabilities: 1.5.0 (1.0.0)");
  EXPECT_EQ(lines[1], "  assessment: repository-measurements [metadata-and-bounded-content]");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  structure: source-structure [full-content]"), lines.end());

  // The vocabulary plan's flags accept: never the inputs the planner supplies itself.
  PlannerVocabulary v = BuiltinPlannerVocabulary();
  EXPECT_EQ(v.modules.size(), modules);
  // A bare plan command is enough: FlagAllowedValues goes by the command path, and with no
  // enumerated flag declared it falls back to the vocabulary.
  command::Command root("tovrik");
  command::Command& plan = root.AddCommand(std::make_unique<command::Command>("plan"));
  EXPECT_EQ(FlagAllowedValues(plan, "input", v), std::vector<std::string>{"structural-worker"});
  EXPECT_EQ(FlagAllowedValues(plan, "module", v).front(), "assessment");
  // Duplicates are removed before counting, so equality with the module count requires as many
  // distinct questions as there are modules.
  EXPECT_EQ(FlagAllowedValues(plan, "question", v).size(), modules);
}

TEST(CapabilitiesCommand, HelpUsesTheSavedReportLayout) {
  Outcome o = Exec("tovk", {"capabilities", "--help"});
  ASSERT_EQ(o.error, "");
  EXPECT_NE(o.out.find("Examples:\n  tovk capabilities --json\n  tovk capabilities --cli --json\n  tovk capabilities "
                       "--guide\n  tovk capabilities --accuracy --json\n  tovk capabilities --schema profile --json\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\nGlobal Flags:\n  -j, --json   Emit JSON\n"), std::string::npos) << o.out;
  // The scan flags are refused by this command, so its help must not mention them anywhere.
  EXPECT_EQ(o.out.find("--workers"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace tovrik::cli

/*
 * Checks the guide's content and both of its renderings. Two tests build the real command tree, so
 * they follow its registrations, and one builds a small tree by hand to pin the choice of help
 * text, the sorting and the skipping of hidden commands. The fixed titles are shared as the
 * expected order and as the offset at which reference sections begin.
 */
#include "cli/automation_guide.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/strings.h"
#include "cli/tree.h"

namespace tovrik::cli {
namespace {

// The order matters, because entry i is compared with section i. The size is used too: reference
// sections are expected to start at index 14.
const std::vector<std::string> kFixedTitles = {"Map a directory",
                                               "Choose the source",
                                               "Start with the evidence you need",
                                               "Read output contracts",
                                               "Plan from a saved aggregate report",
                                               "Compare retained evidence",
                                               "Select a trusted structural worker",
                                               "Measure repository populations",
                                               "Inspect passive dependency context",
                                               "Choose detail and understand cost",
                                               "Bound resources explicitly",
                                               "Recover from common mistakes",
                                               "Annotate SARIF locations with map ownership",
                                               "Profiler reference"};

TEST(AutomationGuide, FixedSectionsThenOneSectionPerVisibleSubcommand) {
  std::ostringstream out, err;
  // The streams are declared before the tree and so outlive it.
  std::unique_ptr<command::Command> root = NewRootCommand("tovrik", out, err);
  CLIGuide g = AutomationGuide(*root);
  EXPECT_EQ(g.schema_version, "1.0.0");
  EXPECT_EQ(g.kind, "tovrik-automation-guide");
  // Stops the test before the loop indexes the sections, and being strictly greater it also
  // demands at least one reference section.
  ASSERT_GT(g.sections.size(), kFixedTitles.size());
  for (size_t i = 0; i < kFixedTitles.size(); ++i) {
    EXPECT_EQ(g.sections[i].title, kFixedTitles[i]);
    EXPECT_FALSE(g.sections[i].examples.empty()) << kFixedTitles[i];
    for (const auto& example : g.sections[i].examples) EXPECT_EQ(example.front(), "tovrik") << kFixedTitles[i];
  }
  EXPECT_TRUE(base::Contains(g.sections[3].guidance, "tovrik ignores the broken-pipe signal and exits 141"));
  EXPECT_TRUE(base::HasPrefix(g.sections[12].guidance, "tovrik map locate adds"));

  // The expected titles are collected from the same tree, so a new visible subcommand needs no
  // edit here. The literal group order, analyze before map, is itself part of what is checked.
  std::vector<std::string> want;
  for (const char* group : {"analyze", "map"}) {
    for (const command::Command* c : root->FindChild(group)->SortedCommands()) {
      if (!c->hidden) want.push_back(std::string("tovrik ") + group + " " + c->Name());
    }
  }
  std::vector<std::string> got;
  for (size_t i = kFixedTitles.size(); i < g.sections.size(); ++i) {
    got.push_back(g.sections[i].title);
    EXPECT_TRUE(g.sections[i].examples.empty());
  }
  EXPECT_EQ(got, want);
  // Both lists come from one tree and could shrink together unnoticed; these two literal titles
  // make sure that known subcommands really are present.
  EXPECT_NE(std::find(got.begin(), got.end(), "tovrik analyze languages"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "tovrik map settings"), got.end());
}

TEST(AutomationGuide, ReferenceGuidanceIsTheLongTextOrTheShortOneAndTheExamples) {
  command::Command root("tovk");
  auto analyze = std::make_unique<command::Command>("analyze");
  // The argument hint is not part of the name: the title expected below is "tovk analyze b",
  // without "[path]".
  auto with_long = std::make_unique<command::Command>("b [path]");
  with_long->short_help = "short b";
  with_long->long_help = "long b";
  with_long->example = "  tovk analyze b --json .";
  // Added after b but expected before it, which shows that the sections follow the sorted order.
  auto short_only = std::make_unique<command::Command>("a");
  short_only->short_help = "short a";
  auto hidden = std::make_unique<command::Command>("c");
  hidden->hidden = true;
  analyze->AddCommand(std::move(with_long));
  analyze->AddCommand(std::move(short_only));
  analyze->AddCommand(std::move(hidden));
  root.AddCommand(std::move(analyze));
  // A visible child of a group other than analyze and map, which must not produce a section.
  auto other = std::make_unique<command::Command>("compare");
  other->AddCommand(std::make_unique<command::Command>("inner"));
  root.AddCommand(std::move(other));

  CLIGuide g = AutomationGuide(root);
  // 14 fixed sections plus a and b make 16; the hidden c and compare's inner add nothing. The
  // assertion also protects the indexing of 14 and 15 below.
  ASSERT_EQ(g.sections.size(), kFixedTitles.size() + 2);
  EXPECT_EQ(g.sections[14].title, "tovk analyze a");
  EXPECT_EQ(g.sections[14].guidance, "short a");
  EXPECT_EQ(g.sections[15].title, "tovk analyze b");
  EXPECT_EQ(g.sections[15].guidance, "long b\nExamples:\n  tovk analyze b --json .");

  std::ostringstream text;
  // An error converts to true, so false here means that the write succeeded.
  ASSERT_FALSE(WriteAutomationGuide(text, g, "tovk"));
  const std::string t = text.str();
  EXPECT_TRUE(base::HasPrefix(t,
                              "Tovk automation guide\nExamples use caller-supplied paths and are never executed.\n"
                              "\nMap a directory\n"));
  EXPECT_NE(t.find("\n  tovk map --json /checkout\n  tovk map --summary /content\n"), std::string::npos);
  // The suffix shows that a section with no argument lists ends right after its guidance and one
  // newline.
  EXPECT_TRUE(base::HasSuffix(t, "\ntovk analyze b\nlong b\nExamples:\n  tovk analyze b --json .\n"));
}

TEST(AutomationGuide, JsonIsCompactWithEmptyExampleLists) {
  std::ostringstream out, err;
  std::unique_ptr<command::Command> root = NewRootCommand("tovrik", out, err);
  const std::string json = AutomationGuideJSON(AutomationGuide(*root));
  EXPECT_TRUE(base::HasPrefix(json,
                              "{\"schema_version\":\"1.0.0\",\"kind\":\"tovrik-automation-guide\",\"sections\":"
                              "[{\"title\":\"Map a directory\",\"guidance\":"));
  EXPECT_NE(json.find("\"examples\":[[\"tovrik\",\"map\",\"--json\",\"/checkout\"],"), std::string::npos);
  EXPECT_NE(json.find("\"examples\":[]"), std::string::npos);
  // The guidance of reference sections can contain line breaks, but JSON strings carry them
  // escaped, so the one raw newline is the terminator.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
}

}  // namespace
}  // namespace tovrik::cli

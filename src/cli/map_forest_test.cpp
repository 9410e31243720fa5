/*
 * Checks the forest summary from its smallest helpers up to the whole text, then the JSON form of
 * the same command. Most cases build a document in memory from TestRoot, render it with
 * ForestSummaryText and compare the result with literal text, so a change of column width or
 * wording shows up here. Cells cuts a rendered row back into its path and branch for the
 * truncation cases. The last test needs git: it makes real repositories in a temporary directory,
 * runs the command in process and validates what it prints.
 */
#include "cli/map_forest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/context.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "cli/cli.h"
#include "json/value.h"
#include "maprun/forest_testing.h"
#include "schemas/schemas.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::cli {
namespace {

using maprun::ForestDocument;
using maprun::ForestRoot;
using maprun::ForestTotals;
using maprun::TestRoot;

// The values sit on both sides of the unit borders. Rounding to one decimal comes after the unit
// is chosen: 1048575 / 1024 is 1023.999, hence 1024.0 KiB, and one byte more switches to MiB.
TEST(ForestSummary, CountsAndSizes) {
  const std::pair<int64_t, std::string> counts[] = {{0, "0"},          {999, "999"},
                                                    {1000, "1.0k"},    {999999, "1000.0k"},
                                                    {1000000, "1.0M"}, {2500000, "2.5M"}};
  for (const auto& [n, want] : counts) EXPECT_EQ(formatCount(n), want) << n;
  const std::pair<int64_t, std::string> sizes[] = {
      {0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KiB"},      {1048575, "1024.0 KiB"},
      {1048576, "1.0 MiB"}, {1073741823, "1024.0 MiB"}, {1073741824, "1.0 GiB"}};
  for (const auto& [n, want] : sizes) EXPECT_EQ(formatBytes(n), want) << n;
}

// The local_path kind decides before the URL is looked at, so it gives the same label with a URL
// and without one. A URL with a scheme is cut at the slash and keeps its port; the host:path form
// is cut at its first colon.
TEST(ForestSummary, RemoteLabels) {
  struct Case {
    std::string kind;
    std::optional<std::string> url;
    std::string want;
  };
  const Case cases[] = {
      {"", "https://github.com/o/r.git", "github.com"},
      {"", "ssh://git@example.com:2222/o/r.git", "git@example.com:2222"},
      {"", "https://example.com:8443", "example.com:8443"},
      {"", "git@github.com:o/r.git", "git@github.com"},
      {"", "host:path/r.git", "host"},
      {"", "plainname", "plainname"},
      {"local_path", "sibling/repo", "local"},
      {"local_path", std::nullopt, "local"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(extractRemoteLabel("origin", c.kind, c.url, false), c.want);
}

// The first cell of the row of `root` in the table, and its branch cell.
std::pair<std::string, std::string> Cells(const ForestRoot& root) {
  ForestDocument doc;
  doc.status = mapdoc::CoverageStatus::kComplete;
  doc.roots.push_back(root);
  const std::string text = ForestSummaryText(doc);
  const std::vector<std::string_view> lines = base::SplitLines(text);
  // Index 4 follows the status line, a blank line, the Roots: heading and the column heads; at()
  // throws if the row is not there.
  const std::string row(lines.at(4));
  // Path is 30 characters wide, Kind 14: the branch cell starts after them.
  size_t at = 2;
  // Steps over whole characters: a lead byte plus the continuation bytes after it. Counting bytes
  // would misplace the branch cell as soon as the path holds an é or an ellipsis.
  auto take = [&](size_t runes) {
    std::string cell;
    for (size_t i = 0; i < runes; ++i) {
      size_t len = 1;
      while (at + len < row.size() && !base::utf8::RuneStart(static_cast<unsigned char>(row[at + len]))) ++len;
      cell += row.substr(at, len);
      at += len;
    }
    return cell;
  };
  const std::string path = take(30);
  // Skips a space, the Kind cell and another space as bytes, which works while the kind is ASCII
  // and fits its 14 places.
  at += 1 + 14 + 1;
  const std::string branch = take(9);
  return {std::string(base::TrimRight(path, " ")), std::string(base::TrimRight(branch, " "))};
}

// Path and Branch are cut on character boundaries, after the value has been made terminal-safe.
TEST(ForestSummary, TruncationTable) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  struct Case {
    std::string path, head, want_path, want_branch;
  };
  // The limits are 30 bytes for a path and 9 for a branch, and a longer value keeps at most 29 or
  // 8. Five é are 10 bytes, so four of them remain. The escaped control character makes a
  // seven-character start, which leaves room for 22 x.
  const Case cases[] = {
      {std::string(30, 'a'), "refs/heads/main", std::string(30, 'a'), "main"},
      {std::string(31, 'a'), "refs/heads/" + std::string(9, 'b'), std::string(29, 'a') + "…", std::string(9, 'b')},
      {std::string(40, 'a'), "refs/heads/" + std::string(10, 'b'), std::string(29, 'a') + "…",
       std::string(8, 'b') + "…"},
      // Byte 29 falls inside "é": the cut keeps the 28 bytes before it.
      {std::string(28, 'a') + e + "zz", "refs/heads/" + e + e + e + e + e, std::string(28, 'a') + "…",
       e + e + e + e + "…"},
      // A path of fifteen "é" is 30 bytes: it fits as it is.
      {[&] {
         // The string constructor repeats a single char, so the two-byte é is appended in a loop.
         std::string s;
         for (int i = 0; i < 15; ++i) s += e;
         return s;
       }(),
       "detached",
       [&] {
         std::string s;
         for (int i = 0; i < 15; ++i) s += e;
         return s;
       }(),
       "detached"},
      // A control character is escaped first, and the escaped form is what is cut.
      {"dir\x01" + std::string(30, 'x'), "refs/tags/v1", "dir\\x01" + std::string(22, 'x') + "…", "refs/tag…"},
  };
  for (const Case& c : cases) {
    const auto [path, branch] = Cells(TestRoot(c.path, c.head));
    EXPECT_EQ(path, c.want_path) << c.path;
    EXPECT_EQ(branch, c.want_branch) << c.head;
    EXPECT_TRUE(base::utf8::Valid(path) && base::utf8::Valid(branch));
  }
}

TEST(ForestSummary, WholeText) {
  ForestDocument doc;
  doc.status = mapdoc::CoverageStatus::kPartial;
  ForestRoot app = TestRoot("app", "refs/heads/main");
  app.identity.Commit = "0123456789abcdef0123456789abcdef01234567";
  app.identity.CommitterTime = 1577836800;  // 2020-01-01
  // The origin comes second on purpose of the expected row: its label replaces the one already
  // taken from mirror.
  app.identity.Remotes = {{"mirror", "", std::string("https://mirror.example/app.git"), false},
                          {"origin", "", std::string("git@github.com:o/app.git"), false}};
  app.components = 2;
  app.languages = {"Go", "Shell"};
  ForestRoot bare = TestRoot("store.git", "refs/heads/trunk");
  bare.identity.Kind = "git_bare";
  bare.identity.Remotes = {{"upstream", "local_path", std::nullopt, true}};
  // With no branch, commit, date, language or remote the cells are plain padding, and the expected
  // row ends in spaces. The unknown status also puts this root in the last section.
  ForestRoot empty = TestRoot("empty", "");
  empty.identity.IdentityStatus = "unknown";
  empty.identity.IdentityReason = "head_empty";
  empty.mapStatus.clear();
  doc.roots = {app, bare, empty};
  // The two npm trees share a kind and ecosystem, so they merge into one line: 1500 + 10 entries
  // give 1.5k, and 3145728 + 100 bytes give 3.0 MiB. The pypi tree has the same kind but its own
  // line.
  doc.environmentTrees = {{"app/node_modules", "dependency_tree", "npm", "app/node_modules", "filename_hint", 1500,
                           3 * 1048576, true, false, ""},
                          {"web/node_modules", "dependency_tree", "npm", "web/node_modules", "filename_hint", 10, 100,
                           true, false, ""},
                          {".venv", "dependency_tree", "pypi", ".venv/pyvenv.cfg", "rule_inferred", 5, 2048, true,
                           false, ""}};
  doc.residualTotals = ForestTotals{12, 4096};
  const std::string want =
      "Forest: partial (3 roots, 3 environment trees)\n"
      "\n"
      "Roots:\n"
      "  Path                           Kind           Branch    Commit    Date         Comp  Lang  Top languages / "
      "Remote host\n"
      "  app                            git_worktree   main      01234567  2020-01-01   2     2     Go, Shell · "
      "git@github.com\n"
      "  store.git                      git_bare       trunk                            0     0     local\n"
      "  empty                          git_worktree                                    0     0     \n"
      "\n"
      "Environment trees:\n"
      "  dependency_tree      npm                   2 tree(s), 1.5k entries, 3.0 MiB\n"
      "  dependency_tree      pypi                  1 tree(s), 5 entries, 2.0 KiB\n"
      "\n"
      "Residual (unrooted): 12 files, 4.0 KiB\n"
      "\n"
      "Unknowns:\n"
      "  empty (head_empty)\n";
  EXPECT_EQ(ForestSummaryText(doc), want);
  std::ostringstream out;
  EXPECT_FALSE(writeForestSummary(out, doc));
  EXPECT_EQ(out.str(), want);
}

// Covers the last second of a day and the first of the next, leap days in 2000 and 2024, and the
// end of the four-digit years. The cases start at 1 because a time of 0 prints no date.
TEST(ForestSummary, DatesInUTC) {
  struct Case {
    int64_t seconds;
    std::string want;
  };
  const Case cases[] = {{1, "1970-01-01"},           {86399, "1970-01-01"},      {86400, "1970-01-02"},
                        {951782400, "2000-02-29"},   {1709164800, "2024-02-29"}, {4102444799, "2099-12-31"},
                        {253402300799, "9999-12-31"}};
  for (const Case& c : cases) {
    ForestRoot r = TestRoot("r", "detached");
    r.identity.CommitterTime = c.seconds;
    ForestDocument doc;
    doc.status = mapdoc::CoverageStatus::kComplete;
    doc.roots = {r};
    const std::string text = ForestSummaryText(doc);
    // The spaces around the date make sure that it fills a cell and is not part of a longer text.
    EXPECT_NE(text.find(" " + c.want + " "), std::string::npos) << c.seconds << "\n" << text;
  }
}

// A forest made with git (a work tree with an untracked file, a bare repository, an empty HEAD) gives a document
// that our own validator accepts, maps included, with the documented roots reasons.
TEST(ForestJson, DocumentValidatesAgainstTheBuiltinSchema) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  testsupport::TempDir dir("tovrik-forest-doc");
  const std::string top = dir.path();
  // The variables keep the machine's git configuration out, which is why the commit gets its name
  // and email through -c. The untracked file is written after the commit, so it exists in the work
  // tree alone, and the redirect empties HEAD of the third repository. README.md lies outside the
  // three repositories.
  const auto made = testsupport::RunCommand(
      "cd " + testsupport::ShellQuote(top) +
      " && export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null && mkdir app && cd app && git init -q . &&"
      " echo 'package main' > main.go && git add -A && git -c user.name=t -c user.email=t@e commit -qm a &&"
      " echo u > untracked.txt && cd .. && git clone -q --bare app store.git && mkdir empty && cd empty &&"
      " git init -q . && : > .git/HEAD && cd .. && echo r > README.md");
  ASSERT_EQ(made.status, 0) << made.out;
  std::ostringstream out, err;
  ASSERT_FALSE(ExecuteAs(base::Context::Background(), "tovrik", {"map", "--forest", "--json", top}, out, err))
      << err.str();
  auto value = json::Decode(out.str());
  ASSERT_TRUE(value.ok()) << value.error().message();
  auto forest = schemas::BuiltinValidator("forest");
  ASSERT_TRUE(forest.ok());
  EXPECT_FALSE(forest->Validate(*value)) << out.str();
  // The residual is a map document inside the forest, so it has to pass the map schema on its own.
  auto map = schemas::BuiltinValidator("map");
  ASSERT_TRUE(map.ok());
  const json::Value* residual = value->Find("residual");
  ASSERT_NE(residual, nullptr);
  EXPECT_FALSE(map->Validate(*residual));
  // The search text fixes the order of the reasons as well as the compact spelling of the JSON.
  EXPECT_NE(out.str().find("\"reasons\":[\"working_tree_only_files\",\"identity_unknown\"]"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace tovrik::cli

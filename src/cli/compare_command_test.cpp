/*
 * Exercises the compare command at three levels: decoding composite keys, rendering change ids and
 * the text summary, and running the whole command through Execute. The key tests are tables of
 * input and expected output. TextModule builds synthetic modules for writeComparison, so the line
 * cap can be tested with exact numbers. The command test first writes JSON files to a temporary
 * directory, then checks error text, exit code and output.
 */
#include "cli/compare_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "cli/map_saved_testing.h"
#include "mapdoc/mapdoc.h"
#include "profile/report.h"
#include "testsupport/test_support.h"

namespace tovrik::cli {
namespace {

using testing::Execute;
using testing::Outcome;

// The second column is the number of components the caller expects, and the key must hold exactly
// that many with no bytes left. In the first case 3 takes npm and 12 takes package.json, which
// ends the text; with n = 1 the same text fails.
TEST(CompareKeys, DecodeComparisonKey) {
  struct Case {
    std::string text;
    size_t n;
    std::optional<std::vector<std::string>> want;
  };
  const std::vector<Case> cases = {
      {"3:npm12:package.json", 2, std::vector<std::string>{"npm", "package.json"}},
      {"0:1:a", 2, std::vector<std::string>{"", "a"}},
      {"", 0, std::vector<std::string>{}},
      {"x", 0, std::nullopt},
      {"3:npm12:package.json", 1, std::nullopt},  // bytes left over
      {"3:npm", 2, std::nullopt},
      {"4:npm", 1, std::nullopt},  // declared length past the end
      {":npm", 1, std::nullopt},
      {"+3:npm", 1, std::nullopt},
      {"99999999999999999999999:a", 1, std::nullopt},
  };
  // Comparing the optionals keeps two outcomes apart: an empty text with n = 0 is a valid key of
  // no components, while nullopt means the text is not such a key.
  for (const Case& c : cases) EXPECT_EQ(decodeComparisonKey(c.text, c.n), c.want) << c.text;
}

// Which prefixes are decoded depends on the module, and an id that does not decode exactly is
// quoted whole, as with the x left over after 2:go. In the ambiguous case, splitting at the first
// :language: gives project p with the 14 bytes x:language:1:a and then b; splitting at the second
// gives project p:language:14:x with a and b.
TEST(CompareKeys, TextIDs) {
  struct Case {
    std::string module;
    std::string id;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"metrics", "language:2:Go2:go", R"(language:("Go", "go"))"},
      {"metrics", "language:2:Go2:gox", R"("language:2:Go2:gox")"},
      {"metrics", "totals", R"("totals")"},
      {"ecosystems", "9:ecosystem3:npm1:.9:manifests", R"(("ecosystem", "npm", ".", "manifests"))"},
      {"discovery", "candidate-count:4:file1:b", R"(candidate-count:("file", "b"))"},
      {"discovery", "candidate:1:a8:manifest4:json", R"(candidate:("a", "manifest", "json"))"},
      {"discovery", "inventory", R"("inventory")"},
      {"languages", "C\"#\t", R"("C\"#\t")"},
      {"registries", "5:a\"b\\c3:npm", R"(("a\"b\\c", "npm"))"},
      {"registries",
       "2:\xff\x01"
       "3:npm",
       R"(("\xff\x01", "npm"))"},
      {"focused_metrics_primary", "primary:language:2:Go2:go", R"(primary:language:("Go", "go"))"},
      {"focused_metrics_related", "project:a/b.csproj:language:2:Go2:go",
       R"(project "a/b.csproj" language ("Go", "go"))"},
      // Two occurrences that both decode: ambiguous, so quoted whole.
      {"focused_metrics_related", "project:p:language:14:x:language:1:a1:b",
       R"("project:p:language:14:x:language:1:a1:b")"},
      {"focused_metrics_related", "file:x", R"("file:x")"},
  };
  for (const Case& c : cases) EXPECT_EQ(comparisonTextID(c.module, c.id), c.want) << c.module << " " << c.id;
}

// Builds a module whose changes are id0, id1 and so on, all added, each with two fields that have
// no base value. Passing kUnavailable also marks both sides as unavailable, which is the state the
// summary leaves out.
reportdiff::Module TextModule(const std::string& name, int changes, reportdiff::Compatibility compatibility) {
  reportdiff::Module m;
  m.name = name;
  m.status = changes > 0 ? reportdiff::ModuleStatus::kChanged : reportdiff::ModuleStatus::kUnavailable;
  m.compatibility = compatibility;
  m.base_status = m.head_status = compatibility == reportdiff::Compatibility::kUnavailable ? "unavailable" : "complete";
  m.reasons = {"incomplete_coverage_limits_absence_claims"};
  for (int i = 0; i < changes; ++i) {
    reportdiff::Change c;
    c.id = "id" + std::to_string(i);
    c.status = reportdiff::ChangeStatus::kAdded;
    c.fields = {{"bytes", std::nullopt, reportdiff::Value{}}, {"name", std::nullopt, reportdiff::Value{}}};
    m.changes.push_back(c);
  }
  m.counts.added = changes;
  return m;
}

// The 150 changes in languages leave 50 of the 200 lines for summary, so its last printed change
// is id49 although it has 120. The counts in its heading stay at 120, because the cap limits
// change lines and not totals.
TEST(CompareText, AtMost200ChangeLines) {
  reportdiff::Report r;
  r.base.report_sha256 = std::string(64, 'a');
  r.head.report_sha256 = std::string(64, 'b');
  r.modules = {TextModule("languages", 150, reportdiff::Compatibility::kObservedOnly),
               TextModule("metrics", 0, reportdiff::Compatibility::kUnavailable),
               TextModule("summary", 120, reportdiff::Compatibility::kObservedOnly)};
  r.modules[0].metadata = {{"coverage_or_source.warnings", std::nullopt, std::nullopt}};
  r.modules[2].counts.omitted_changes = 3;
  std::ostringstream out;
  ASSERT_FALSE(writeComparison(out, r));
  const std::string text = out.str();
  EXPECT_TRUE(text.starts_with("Saved-report comparison: complete\nBase: " + std::string(64, 'a') +
                               "\nHead: " + std::string(64, 'b') +
                               "\nSource pairing is caller-selected; repository identity is not verified.\n"));
  EXPECT_NE(text.find("\nlanguages: changed (observed_only) \u2014 150 added, 0 removed, 0 changed, 0 unchanged, "
                      "0 unavailable\n  incomplete coverage limits absence claims\n  metadata changed: "
                      "coverage_or_source.warnings\n  added \"id0\" [bytes, name]\n"),
            std::string::npos);
  EXPECT_EQ(text.find("metrics:"), std::string::npos);  // nothing of a module unavailable on both sides
  EXPECT_NE(text.find("summary: changed (observed_only) \u2014 120 added, 0 removed, 0 changed, 0 unchanged, "
                      "0 unavailable, 3 omitted changes\n"),
            std::string::npos);
  size_t lines = 0;
  // The two leading spaces tell change lines from module headings, which also contain the word
  // added.
  for (std::string_view line : base::SplitLines(text)) lines += line.starts_with("  added ") ? 1 : 0;
  EXPECT_EQ(lines, 200u);
  EXPECT_TRUE(
      text.ends_with("  added \"id49\" [bytes, name]\n\nText output shows at most 200 observations; use "
                     "--json for the bounded structured comparison.\n"));

  // Exactly 200 changes: no note.
  r.modules = {TextModule("languages", 200, reportdiff::Compatibility::kObservedOnly)};
  std::ostringstream exact;
  ASSERT_FALSE(writeComparison(exact, r));
  EXPECT_EQ(exact.str().find("Text output shows"), std::string::npos);
}

TEST(CompareCommand, RefusalsAndErrors) {
  testsupport::TempDir dir("tovrik-compare-cmd");
  profile::Report report = profile::newReport("/r");
  dir.Write("profile.json", *profile::MarshalReport(report));
  dir.Write("map.json", *mapdoc::Marshal(testing::UnboundMap()));
  dir.Write("bad.json", "{\"schema_version\": \"1.0.0\"}");
  const std::string profile_path = dir / "profile.json";
  const std::string map_path = dir / "map.json";
  const std::string bad_path = dir / "bad.json";
  // Writing a file below sub makes sub a directory, so its path exists but is not a regular file.
  dir.Write("sub/x", "");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A missing path and a directory give the same message, which names the side but neither the
  // path nor the cause.
  const std::string open_error =
      "cannot open base report; supply a readable regular aggregate JSON report, for example one saved by: tovrik "
      "analyze discovery --json /checkout";
  // With both --rev and --tree-size given, --rev is reported; it also comes first in
  // kRefusedScanFlags. The map is passed as head and the malformed report as base, so each message
  // must name the right side. The last case compares a report with itself and must succeed.
  const std::vector<Case> cases = {
      {{"compare", profile_path},
       "compare requires two saved aggregate reports; use: tovrik compare base.json "
       "head.json --json"},
      {{"compare", "--workers", "2", profile_path, profile_path},
       "--workers does not apply to saved-report comparison; set scan options when creating a report with tovrik "
       "analyze discovery --json /checkout"},
      {{"compare", "--rev", "x", "--tree-size", "5", profile_path, profile_path},
       "--rev does not apply to saved-report comparison; set scan options when creating a report with tovrik "
       "analyze discovery --json /checkout"},
      {{"compare", dir.path() + "/missing.json", profile_path}, open_error},
      {{"compare", dir.path() + "/sub", profile_path}, open_error},
      {{"compare", profile_path, map_path}, "head report is a map document (kind: \"map\"); use: tovrik map compare"},
      {{"compare", bad_path, profile_path}, "base report: invalid tovrik profile JSON"},
      {{"compare", profile_path, profile_path}, ""},
  };
  for (const Case& c : cases) {
    Outcome o = Execute(c.args);
    EXPECT_EQ(o.err, c.error) << c.args.back();
    EXPECT_EQ(o.code, c.error.empty() ? 0 : 1);
    if (!c.error.empty()) {
      EXPECT_EQ(o.out, "");
    }
  }
  Outcome json = Execute({"compare", "--json", profile_path, profile_path});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_TRUE(json.out.ends_with("}\n"));
  // The first newline being the last byte proves there is no other.
  EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);  // one line
}

}  // namespace
}  // namespace tovrik::cli

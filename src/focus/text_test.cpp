/*
 * Compares the complete output with exact strings, so a change in order, spacing, quoting or line
 * ends fails. One test fills nearly every part of the project role; the other covers the
 * affected-by role and a report with no sections. Both build the sections in memory and hand them
 * to writeFocus through a profile report.
 */
#include "focus/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "focus/accumulator.h"
#include "focus/focus.h"

namespace tovrik::focus {
namespace {

// Builds metrics for one C# file of 10 bytes and 2 lines. The flag decides whether the optional
// file list is set, which is what turns the per-file rows on.
codemetrics::MetricsReport Metrics(bool files) {
  codemetrics::MetricsReport m;
  m.engine = "ucx";
  m.engine_version = "4.1.0";
  m.scope = "source";
  m.status = "partial";
  m.totals = codemetrics::Counts{1, 10, 2, 1, 0, 1, 0};
  m.languages.push_back({"C#", "csharp", m.totals});
  // The absent second value is what the expected table shows as "unknown".
  m.skipped.push_back({"focus_scope_partial", std::nullopt});
  if (files) m.files = std::vector<codemetrics::FileMetrics>{{"a/x.cs", "C#", "csharp", "counted", "", m.totals}};
  return m;
}

TEST(FocusText, ProjectRoleWithMetrics) {
  auto focus = std::make_shared<Report>();
  focus->Status = "partial";
  focus->Scope.Role = "project";
  focus->Scope.ID = std::string(64, 'f');
  // The quotes and the space in the id make the output prove its quoting, both in the primary line
  // and in the context line.
  focus->PrimaryProject = Project{"a/a \"x\".csproj", "a", "dotnet", true};
  focus->Coverage.PrimaryFiles = 2;
  focus->Coverage.PrimaryBytes = 30;
  Context c;
  c.ProjectID = "a/a \"x\".csproj";
  c.Path = "Directory.Build.props";
  c.Basis = "supported-ancestor-configuration-name";
  c.Applicability = "candidate";
  focus->Context.push_back(c);
  focus->Omissions.push_back({"work-limit", 1});
  auto metrics = std::make_shared<FocusedMetrics>();
  // The primary lists its files and the related project does not, so one output shows both forms:
  // the a/x.cs row must follow the first table only.
  metrics->Primary = Metrics(true);
  metrics->Related.push_back({"b/b.csproj", Metrics(false)});
  profile::Report r;
  r.focus = focus;
  r.focused_metrics = metrics;
  std::ostringstream out;
  ASSERT_TRUE(writeFocus(out, r).ok());
  // Both metrics reports have the same totals, so this table is expected twice.
  const std::string table =
      "Language  Files  Bytes  Lines  Code  Comment  Blank  Complexity\n"
      "C#        1      10     2      1     0        1      0\n"
      "Total     1      10     2      1     0        1      0\n"
      "Skipped: unknown (focus_scope_partial)\n";
  EXPECT_EQ(out.str(), "Focus: project (partial)\nScope: " + std::string(64, 'f') +
                           "\nPrimary: \"a/a \\\"x\\\".csproj\"\nPopulation: 2 files, 30 bytes\n"
                           "Context: \"Directory.Build.props\" for \"a/a \\\"x\\\".csproj\" "
                           "(supported-ancestor-configuration-name; candidate)\n"
                           "Omitted: work-limit (1)\n"
                           "Primary metrics:\nucx 4.1.0; scope: source; status: partial\n" +
                           table +
                           "\"a/x.cs\"\tC#\t2 lines\t1 code\t0 comment\t1 blank\t0 complexity\n"
                           "Related metrics: \"b/b.csproj\"\nucx 4.1.0; scope: source; status: partial\n" +
                           table);
}

TEST(FocusText, AffectedByAndAbsentSections) {
  // A report with no sections must succeed and leave the stream empty.
  profile::Report none;
  std::ostringstream empty;
  ASSERT_TRUE(writeFocus(empty, none).ok());
  EXPECT_EQ(empty.str(), "");

  auto focus = std::make_shared<Report>();
  // Status is not set, so the expected "complete" is the report's initial value.
  focus->Scope.Role = "affected-by";
  focus->Scope.ID = "id";
  focus->AffectedProjects = ImpactQuery{"complete",
                                        "Directory.Build.props",
                                        {ProjectImpact{"a/a.csproj", "supported-ancestor-configuration-name",
                                                       "candidate", "Directory.Build.props"}},
                                        0};
  profile::Report r;
  r.focus = focus;
  // These metrics have no primary and no related rows, so only the heading is expected after the
  // candidate line.
  r.focused_metrics = std::make_shared<FocusedMetrics>();
  std::ostringstream out;
  ASSERT_TRUE(writeFocus(out, r).ok());
  EXPECT_EQ(out.str(),
            "Focus: affected-by (complete)\nScope: id\n"
            "Candidate project: \"a/a.csproj\" (supported-ancestor-configuration-name; candidate)\n"
            "Primary metrics:\n");
}

}  // namespace
}  // namespace tovrik::focus

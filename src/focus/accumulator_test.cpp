// The focus accumulator inside a real scan: inventory and barriers, the plan in the report, focused metrics and
// the error policy while measuring.
#include "focus/accumulator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/context.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "focus/focus.h"
#include "platform/fs.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"

namespace tovrik::focus {
namespace {

// The readers a focus scan needs: the declarations prepass and this accumulator.
class FocusReaders : public scanner::SectionReaders {
 public:
  // Declaration manifests are the only content asked for during the walk; the focus section asks
  // for none.
  bool Reads(profile::SectionId id, std::string_view path) const override {
    return id == profile::SectionId::kDeclarations && declarations::IsManifest(path);
  }
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(
      profile::SectionId id, const scanner::CollectorSetup& setup) const override {
    if (id == profile::SectionId::kDeclarations) return declarations::NewScanCollector(setup);
    if (id == profile::SectionId::kFocus) return NewAccumulator(setup);
    // A null collector with no error means the section is not collected in these scans.
    return std::unique_ptr<scanner::Accumulator>();
  }
};

using FaultFs = scanner::testing::FailingOpens;

// Seen from app/, the reference "../lib/lib.csproj" resolves to lib/lib.csproj, which gives the
// tests their one project relation.
const char kProject[] =
    "<Project Sdk=\"Microsoft.NET.Sdk\">\n"
    "  <ItemGroup><ProjectReference Include=\"../lib/lib.csproj\" /></ItemGroup>\n"
    "</Project>\n";

class FocusScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scanner::testing::InitLanguages(); }

  // Writes seven files: three under app/, two under lib/, one under linked/ and the props file at
  // the root. The counts expected below depend on this set.
  void SetUp() override {
    dir_.Write("app/app.csproj", kProject);
    dir_.Write("app/Program.cs", "// entry\nclass P {\n  static void Main() {}\n}\n");
    dir_.Write("app/Util.cs", "class U {}\n");
    dir_.Write("lib/lib.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\" />\n");
    dir_.Write("lib/L.cs", "class L {}\n\n");
    dir_.Write("Directory.Build.props", "<Project />\n");
    dir_.Write("linked/x.js", "let x = 1;\n");
    // The wrapper lets a test make the opening of a chosen path fail through open_errors, while
    // other files are read from the temporary directory.
    fs_ = std::make_shared<FaultFs>(*platform::NewOSFileSystem(dir_.path()));
  }

  // Runs a whole scan with these readers, so walk, declarations prepass, planning and measuring
  // happen in their real order.
  base::Result<profile::Report> Scan(std::shared_ptr<const Request> request, bool metrics,
                                     std::string policy = "fail") {
    scanner::Options o;
    o.Focus = std::move(request);
    o.ErrorPolicy = *profile::ParseErrorPolicy(policy);
    if (metrics) o.Metrics = scanner::MetricsOptions{"", 0, true};
    return scanner::internal::ScanFileSystem(base::Context(), "/root", fs_, o, readers_);
  }

  // The request always has app/app.csproj as its primary project and no affected-by path.
  static std::shared_ptr<const Request> Project(std::vector<std::string> related = {}) {
    return std::make_shared<const Request>(Request{"app/app.csproj", std::move(related), ""});
  }

  // A link named like a manifest: an ownership barrier for linked/, and an omitted manifest of the declarations.
  void AddLink() { dir_.Symlink("../app/app.csproj", "linked/package.json"); }

  scanner::testing::TempDir dir_;
  std::shared_ptr<FaultFs> fs_;
  FocusReaders readers_;
};

TEST_F(FocusScan, PlansAndMeasuresThePopulations) {
  // The repeated name exercises the removal of duplicates before measuring.
  auto r = Scan(Project({"lib/lib.csproj", "lib/lib.csproj"}), true);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->schema_version, "1.6.0");
  const Report* focus = profile::SectionAs<Report>(r->focus);
  ASSERT_NE(focus, nullptr);
  // app.csproj, Program.cs and Util.cs: the project file belongs to the population although it
  // adds nothing to the metrics.
  EXPECT_EQ(focus->Coverage.PrimaryFiles, 3);
  EXPECT_EQ(focus->Coverage.InventoryFiles, 7);
  // The link that would act as a barrier is not created in this test, so the plan can be complete.
  EXPECT_EQ(focus->Coverage.OwnershipBarriers, 0);
  EXPECT_EQ(focus->Status, "complete");
  ASSERT_EQ(focus->Relations.size(), 1u);
  EXPECT_EQ(focus->Relations[0].Target, "lib/lib.csproj");
  const FocusedMetrics* m = profile::SectionAs<FocusedMetrics>(r->focused_metrics);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ScopeID, focus->Scope.ID);
  ASSERT_TRUE(m->Primary.has_value());
  EXPECT_EQ(m->Primary->status, "complete");
  EXPECT_EQ(m->Primary->totals.files, 2);  // the two C# files; the project file is not source
  // Program.cs has three code lines after its comment line and Util.cs has one, which makes 4.
  EXPECT_EQ(m->Primary->totals.code, 4);
  ASSERT_EQ(m->Related.size(), 1u);  // named twice, measured once
  EXPECT_EQ(m->Related[0].Project, "lib/lib.csproj");
  EXPECT_EQ(m->Related[0].Metrics.totals.files, 1);
  // L.cs ends with an empty line after its class, and that is the one blank line.
  EXPECT_EQ(m->Related[0].Metrics.totals.blank, 1);
  // The ordinary metrics section stays absent, since a focus scan reports its measurements
  // separately.
  EXPECT_FALSE(r->metrics.has_value());
}

TEST_F(FocusScan, MeasuringFollowsTheRunsErrorPolicy) {
  // The fault hits only while measuring, because the walk does not read C# content.
  fs_->open_errors["app/Util.cs"] = base::Wrap(platform::ErrPermission, "open app/Util.cs");
  auto failed = Scan(Project(), true, "fail");
  ASSERT_FALSE(failed.ok());
  // Finish puts the project in front of the file's own error. The injected error already names the
  // file, which is why "open app/Util.cs" appears twice.
  EXPECT_EQ(failed.error().message(),
            "measure primary project \"app/app.csproj\": open app/Util.cs: open app/Util.cs: permission denied");

  // Under "continue" the file is an omission with a warning, as in any other scan.
  auto kept = Scan(Project(), true, "continue");
  ASSERT_TRUE(kept.ok()) << kept.error().message();
  const FocusedMetrics* m = profile::SectionAs<FocusedMetrics>(kept->focused_metrics);
  ASSERT_NE(m, nullptr);
  // Only Program.cs is counted in the totals; the loop below checks that the unreadable file still
  // has a row in the file list.
  EXPECT_EQ(m->Primary->totals.files, 1);
  ASSERT_TRUE(m->Primary->files.has_value());
  bool listed = false;
  for (const codemetrics::FileMetrics& f : *m->Primary->files) listed = listed || f.path == "app/Util.cs";
  EXPECT_TRUE(listed);
  // Exactly one warning shows that the failure reached the scan report once, although it is also
  // recorded as an omission.
  ASSERT_EQ(kept->warnings.size(), 1u);
  EXPECT_EQ(kept->warnings[0].path, "app/Util.cs");
  EXPECT_EQ(kept->warnings[0].code, "file_read_error");
}

TEST_F(FocusScan, IncompleteSelectionQualifiesTheMetrics) {
  // A root project: the link is a barrier, not an inventory entry, and the directory it cuts off touches the
  // selection, so the metrics are partial.
  AddLink();
  // A project at the root can own files anywhere below it, so linked/x.js would be a candidate if
  // the link did not block it.
  dir_.Write("root.csproj", "<Project />\n");
  auto r = Scan(std::make_shared<const Request>(Request{"root.csproj", {}, ""}), true);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Report* focus = profile::SectionAs<Report>(r->focus);
  EXPECT_EQ(focus->Coverage.OwnershipBarriers, 1);
  // The seven files from SetUp plus root.csproj; the link is counted as a barrier instead.
  EXPECT_EQ(focus->Coverage.InventoryFiles, 8);
  ASSERT_EQ(focus->Boundaries.size(), 1u);
  EXPECT_EQ(focus->Boundaries[0].Path, "linked/x.js");
  EXPECT_EQ(focus->Boundaries[0].Candidates, (std::vector<std::string>{"linked/package.json"}));
  const FocusedMetrics* m = profile::SectionAs<FocusedMetrics>(r->focused_metrics);
  EXPECT_EQ(m->Primary->status, "partial");
  int marks = 0;
  for (const codemetrics::MetricSkip& s : m->Primary->skipped) {
    if (s.reason != "focus_scope_partial") continue;
    ++marks;
    // The mark has no file count, because the number of files missing from the selection is not
    // known.
    EXPECT_FALSE(s.files.has_value());
  }
  EXPECT_EQ(marks, 1);
}

TEST_F(FocusScan, AffectedByPlansWithoutMetrics) {
  // The primary project is empty here; the query starts from the changed path alone.
  auto r = Scan(std::make_shared<const Request>(Request{"", {}, "lib/lib.csproj"}), false);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Report* focus = profile::SectionAs<Report>(r->focus);
  ASSERT_TRUE(focus->AffectedProjects.has_value());
  // lib is affected as the owner of the path and app through its reference to lib.
  ASSERT_EQ(focus->AffectedProjects->Projects.size(), 2u);
  EXPECT_EQ(focus->AffectedProjects->Projects[0].ProjectID, "app/app.csproj");
  EXPECT_EQ(focus->AffectedProjects->Projects[1].ProjectID, "lib/lib.csproj");
  // Without metrics Finish returns right after storing the plan, so this section is never created.
  EXPECT_EQ(r->focused_metrics, nullptr);
}

TEST(FocusAccumulator, CreationRefusals) {
  scanner::Options o;
  scanner::CollectorSetup setup;
  setup.options = &o;
  setup.source.mode = "directory";
  auto none = NewAccumulator(setup);
  ASSERT_TRUE(none.ok());
  // No focus request is a normal case: the result is a null accumulator, not an error.
  EXPECT_EQ(*none, nullptr);

  o.Focus = std::make_shared<const Request>(Request{"a.csproj", {}, ""});
  // One above the maximum is refused, and the exact maximum set further down is accepted.
  o.MaxTreeSize = 200001;
  auto big = NewAccumulator(setup);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message(), "focus tree size limit must not exceed 200000");
  o.MaxTreeSize = 200000;
  EXPECT_TRUE(NewAccumulator(setup).ok());

  o.Focus = std::make_shared<const Request>(Request{"", {}, "x"});
  // The tree limit is still 200000 and passes, so the refusal comes from combining affected-by
  // with metrics.
  o.Metrics = scanner::MetricsOptions{};
  auto metrics = NewAccumulator(setup);
  ASSERT_FALSE(metrics.ok());
  EXPECT_EQ(metrics.error().message(), "affected-by focus does not support metrics");
}

TEST(FocusAccumulator, QualifyIncompleteMetricsOnce) {
  codemetrics::MetricsReport m;
  m.status = "complete";
  m.skipped = {{"binary", 2}, {"unsupported_language", 1}};
  qualifyIncompleteFocusMetrics(&m);
  // The second call must find the row of the first and add nothing, hence three rows below and not
  // four.
  qualifyIncompleteFocusMetrics(&m);
  EXPECT_EQ(m.status, "partial");
  ASSERT_EQ(m.skipped.size(), 3u);
  // The middle position shows that the list was sorted again after the row was appended.
  EXPECT_EQ(m.skipped[1].reason, "focus_scope_partial");
  codemetrics::MetricsReport skipped;
  skipped.status = "skipped";
  qualifyIncompleteFocusMetrics(&skipped);
  EXPECT_EQ(skipped.status, "skipped");
  // A skipped report gets neither the new status nor the extra row.
  EXPECT_TRUE(skipped.skipped.empty());
  qualifyIncompleteFocusMetrics(nullptr);
}

}  // namespace
}  // namespace tovrik::focus

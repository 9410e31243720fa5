/*
 * Scans small temporary directories with the assessment and a deployment collector, then runs the
 * entry-point enrichment on the resulting report. The tests compare the entry-point rows and their
 * coverage row before and after, with a working map build, with one that fails, with a cancelled
 * context and through CompleteAssessment. ScanAssessment supplies the report and the deployment
 * findings together, and EntryCoverage and Kinds turn the section into short strings to compare.
 */
#include "assessment/enrichment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assessment/collector.h"
#include "assessment/report.h"
#include "base/strings.h"
#include "componentmap/test_scan.h"
#include "deployables/collector.h"
#include "discovery/census.h"
#include "lockfiles/accumulator.h"
#include "scanner/scan.h"
#include "testsupport/test_support.h"

namespace tovrik::assessment {
namespace {

using testsupport::TempDir;

// The collectors of the assessment and of the sections it reads.
class AssessmentReaders : public componentmap::testing::DeclarationsReaders {
 public:
  // Three sections get their collectors here and the rest fall through to the base class, so a
  // section added to the scan needs a case only if the base does not provide it.
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(
      profile::SectionId id, const scanner::CollectorSetup& setup) const override {
    switch (id) {
      case profile::SectionId::kAssessment: return NewScanCollector(setup);
      case profile::SectionId::kDiscovery: return discovery::NewCensus(setup);
      case profile::SectionId::kLockfiles: return lockfiles::NewAccumulator(setup);
      default: return DeclarationsReaders::NewCollector(id, setup);
    }
  }
};

// A directory scanned with the assessment and the deployment collector, as `analyze assessment` scans it.
struct Scanned {
  profile::Report report;
  deployables::Report deployed;
};

Scanned ScanAssessment(const TempDir& dir) {
  // The same collector is given to the scan and kept here, so its findings can be read once the
  // scan has passed over the files.
  auto collector = deployables::NewCollector();
  scanner::Options o;
  o.Sections.Add(profile::SectionId::kAssessment);
  o.Source = "directory";
  o.Detectors = {collector};
  base::Result<profile::Report> r = scanner::Scan(base::Context::Background(), dir.path(), o, AssessmentReaders());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  // A failed scan is recorded as a test failure but still returns, with an empty report. The
  // callers assert that the assessment is there before they use it.
  return {r.ok() ? std::move(r).value() : profile::Report(), collector->Finish()};
}

// A Cargo project with a binary and a Dockerfile beside it.
void WriteCargoService(const TempDir& dir) {
  dir.Write("Cargo.toml",
            "[package]\nname = \"app\"\nversion = \"0.1.0\"\n\n[[bin]]\nname = \"app\"\npath = "
            "\"src/main.rs\"\n");
  dir.Write("src/main.rs", "fn main() {}\n");
  dir.Write("Dockerfile", "FROM rust:1.75\nCOPY . .\nRUN cargo build --release\n");
}

// The Dockerfile is co-located with the Cargo project, an association that stays qualified.
constexpr std::string_view kEnriched =
    "partial entry_point_associations_qualified manifest_and_deployment_entry_point_catalog "
    "source_entry_points_not_inspected";

// Dereferences the section and its structure without a check, so call it only on a report known to
// have both.
const StructureReport& StructureOf(const profile::Report& r) {
  return *profile::SectionAs<Report>(r.assessment)->structure;
}

// Gives the status and the reasons joined by spaces, or an empty string when there is no such row.
std::string EntryCoverage(const profile::Report& r) {
  for (const StructureCoverage& c : StructureOf(r).coverage) {
    if (c.scope == "entry_points" && c.ecosystem == "all") return c.status + " " + base::Join(c.reasons, " ");
  }
  return "";
}

// Rows keep the order of the section, so a comparison with a whole list checks order and count
// too.
std::vector<std::string> Kinds(const profile::Report& r) {
  std::vector<std::string> out;
  for (const StructureEntryPoint& e : StructureOf(r).entry_points) out.push_back(e.kind + " " + e.state);
  return out;
}

TEST(AssessmentEntryPointsTest, ManifestAndDeploymentRows) {
  TempDir dir("tovrik-entry-points");
  WriteCargoService(dir);
  Scanned s = ScanAssessment(dir);
  ASSERT_TRUE(s.report.assessment);
  // The scan alone leaves this placeholder reason. The later tests use the same string to show
  // that the section was not touched.
  EXPECT_EQ(EntryCoverage(s.report), "partial entry_point_observer_not_run");
  ASSERT_FALSE(EnrichAssessmentEntryPoints(base::Context::Background(), s.report, &s.deployed));
  const std::vector<std::string> kinds = Kinds(s.report);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "manifest_interface:cargo-bin declared"), kinds.end());
  // The kind is searched for rather than compared, because an owned row carries an edge prefix and
  // the string ends with the state, as in builds:deployment:dockerfile:container_build qualified.
  EXPECT_EQ(std::count_if(kinds.begin(), kinds.end(),
                          [](const std::string& k) {
                            return k.find("dockerfile:container_build") != std::string::npos;
                          }),
            1);
  // The expected string has no reason about incomplete observations, so this also shows that
  // declarations and deployments were both read completely.
  EXPECT_EQ(EntryCoverage(s.report), kEnriched);
}

TEST(AssessmentEntryPointsTest, AFailedMapBuildKeepsTheManifestRows) {
  TempDir dir("tovrik-entry-points-unavailable");
  WriteCargoService(dir);
  Scanned s = ScanAssessment(dir);
  ASSERT_TRUE(s.report.assessment);
  // Without the discovery inventory no map can be built.
  s.report.discovery.reset();
  ASSERT_FALSE(EnrichAssessmentEntryPoints(base::Context::Background(), s.report, &s.deployed));
  // The Dockerfile is still in the deployment report, but without a map its row is not added.
  EXPECT_EQ(Kinds(s.report), std::vector<std::string>{"manifest_interface:cargo-bin declared"});
  EXPECT_EQ(EntryCoverage(s.report), "partial entry_point_association_unavailable source_entry_points_not_inspected");
  EXPECT_TRUE(StructureOf(s.report).excluded_non_entry_kinds.empty());
}

TEST(AssessmentEntryPointsTest, NothingToFillAndCancellation) {
  profile::Report empty;
  // A false error means success: the missing section is not a failure, and the next line shows
  // that none was created.
  EXPECT_FALSE(EnrichAssessmentEntryPoints(base::Context::Background(), empty, nullptr));
  EXPECT_FALSE(empty.assessment);

  TempDir dir("tovrik-entry-points-cancel");
  WriteCargoService(dir);
  Scanned s = ScanAssessment(dir);
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  const base::Error err = EnrichAssessmentEntryPoints(ctx, s.report, &s.deployed);
  EXPECT_TRUE(err);
  // Nothing was installed before the context was looked at.
  EXPECT_EQ(EntryCoverage(s.report), "partial entry_point_observer_not_run");

  // The completion finds the collector among the detectors, and does nothing without one.
  std::vector<std::shared_ptr<profile::Detector>> detectors;
  EXPECT_FALSE(CompleteAssessment(base::Context::Background(), s.report, detectors));
  EXPECT_EQ(EntryCoverage(s.report), "partial entry_point_observer_not_run");
  // A new collector is used on purpose. It was not part of the scan, so it brings no definitions
  // and the result depends on the declarations alone.
  detectors.push_back(deployables::NewCollector());
  EXPECT_FALSE(CompleteAssessment(base::Context::Background(), s.report, detectors));
  // That collector saw no file: the Cargo binary is the one row, declared, so nothing is qualified.
  EXPECT_EQ(Kinds(s.report), std::vector<std::string>{"manifest_interface:cargo-bin declared"});
  // Compared with the first test only the qualified reason is gone. A collector that saw nothing
  // still counts as complete, so no deployment reason appears.
  EXPECT_EQ(EntryCoverage(s.report),
            "partial manifest_and_deployment_entry_point_catalog source_entry_points_not_inspected");
}

}  // namespace
}  // namespace tovrik::assessment

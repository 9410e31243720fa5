/*
 * Fills one assessment section by hand and checks the module record CompareModule makes of it. The
 * first test pins the identities, policy and metadata of a fully measured section. The second
 * weakens single measurements or the structural coverage and follows the effect into status, flags
 * and reasons. The third covers a report without the section and a repeated identity. Records are
 * also passed through reportdiff::compareTables, so the tests show what a reader of the comparison
 * gets as well as what the builder returns. Every test starts from a fresh Section(), so edits in
 * one do not reach another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assessment/compare_module.h"
#include "assessment/report.h"
#include "comparison/module_data.h"
#include "json/value.h"
#include "json/writer.h"
#include "reportdiff/internal.h"

namespace tovrik::assessment {
namespace {

using comparison::Entity;
using comparison::key;
using comparison::ModuleData;
using comparison::ModuleTable;

// Without arguments beyond the count the metric is complete, so a test names a completeness only
// where it weakens one.
assessment::Metric M(int64_t count, std::string completeness = "complete", std::vector<std::string> reasons = {}) {
  return assessment::Metric{count, "counted things", std::move(completeness), std::move(reasons)};
}

assessment::StructureCoverage Coverage(std::string scope, std::string ecosystem,
                                       std::vector<std::string> reasons = {}) {
  // The status follows from the reasons: none makes the row complete, one or more makes it
  // partial. A test therefore cannot build a partial row that lacks a reason.
  return assessment::StructureCoverage{std::move(scope), std::move(ecosystem), reasons.empty() ? "complete" : "partial",
                                       reasons};
}

// A structured section: every metric complete, two npm roles and one NuGet role, a structural summary whose
// coverage rows are all complete.
assessment::Report Section() {
  assessment::Report r;
  r.version = std::string(assessment::kVersionStructured);
  r.source.mode = "git";
  r.source.tree = "t1";
  r.source.consistency = "selected_git_tree";
  r.inventory = {M(10), M(100), M(0), M(0)};
  r.manifest_candidates = {{"package.json", "manifest", "npm", 2, 40}};
  r.filename_candidates = {{"lockfile", 1, 7}};
  r.projects_by_role = {{"primary", 2}};
  r.project_roots_by_role = {{"primary", 2}};
  r.workspace_by_kind = {{"npm-workspace", 1}};
  r.local_dependency_by_kind = {{"project-reference", 1}};
  r.lockfiles_overall.ecosystem = "all";
  // The overall row is the sum of the two ecosystem rows below: 2 + 1, 2 + 1, 1 + 1 and 1 + 0 give
  // 3, 3, 2, 1. Keep the three rows in step when changing one.
  r.lockfiles_overall.by_role = {{"primary", 3, 3, 2, 1, 0, 0, 0}};
  r.lockfiles_overall.outcome_reasons = {{"missing", "no-lockfile", 1}};
  assessment::LockfileEcosystem npm;
  npm.ecosystem = "npm";
  npm.by_role = {{"primary", 2, 2, 1, 1, 0, 0, 0}};
  npm.causes = {{"no-lockfile", "web/package.json", 1}};
  assessment::LockfileEcosystem nuget;
  nuget.ecosystem = "nuget";
  nuget.by_role = {{"primary", 1, 1, 1, 0, 0, 0, 0}};
  // Only the NuGet ecosystem gets checks and presence. The npm one leaves them unset, which is
  // what the test for the missing npm checks identity relies on.
  nuget.checks = assessment::LockfileChecks{1, 0, 0, 0, std::vector<assessment::ReasonCount>()};
  nuget.nuget_presence = assessment::LockfilePresence{1, 0, 0, std::vector<assessment::ReasonCount>()};
  r.lockfiles = {npm, nuget};
  r.definitions = assessment::Glossary();
  // The summary is held by a shared pointer, so copies of a report share it. Allocating a new one
  // per call keeps a test that edits coverage through the pointer from changing another test's
  // section.
  auto s = std::make_shared<assessment::StructureReport>();
  s->coverage = {Coverage("entry_points", "all"), Coverage("project_dependencies", "npm"),
                 Coverage("solution_membership", "nuget"), Coverage("workspace_membership", "npm")};
  s->workspace_group_count = 1;
  // The totals 4, 5, 3 and 6 are all different, so a record that took one total for another would
  // show the wrong number.
  s->entry_point_count = 4;
  s->entry_point_row_count = 5;
  s->entry_point_association_count = 3;
  s->dependencies.qualified_reference_count = 6;
  r.structure = s;
  return r;
}

// The record built from the section as the report holds it.
ModuleData Record(const assessment::Report& section) { return CompareModule(section); }

TEST(AssessmentModule, CompleteSectionIdentitiesPolicyAndMetadata) {
  const assessment::Report section = Section();
  const ModuleData d = Record(section);
  EXPECT_TRUE(d.present);
  EXPECT_EQ(d.status, "complete");
  EXPECT_TRUE(d.complete);
  EXPECT_FALSE(d.observed_only);
  EXPECT_FALSE(d.duplicate);
  EXPECT_TRUE(d.reasons.empty());
  std::vector<std::string> policy;
  for (const auto& [name, v] : d.policy) policy.push_back(name);
  // The names come out in map order, which is alphabetical, and the list is exact: a policy entry
  // added to the module fails here until it is listed.
  EXPECT_EQ(policy, (std::vector<std::string>{"definitions", "source_mode", "version"}));
  // Section() takes its version from kVersionStructured, so this literal also pins the spelling of
  // that constant.
  EXPECT_EQ(d.policy.at("version").string_value(), "1.1.0");
  EXPECT_EQ(d.metadata.at("tree").string_value(), "t1");
  // Only the npm row has causes.
  const json::Value& causes = d.metadata.at("lockfile_causes");
  ASSERT_EQ(causes.members().size(), 1u);
  EXPECT_EQ(causes.members()[0].name, "npm");
  EXPECT_EQ(causes.members()[0].value.Find("omitted_causes")->number_text(), "0");
  const json::Value& samples = d.metadata.at("structural_samples");
  // The nine members are present although the fixture gives the structure only coverage rows and
  // totals and no sample rows.
  EXPECT_EQ(samples.members().size(), 9u);

  // Every entry of the flat metric list, lockfile rows keyed by ecosystem, then the tables and the structure.
  size_t metrics = assessment::Metrics(section).size();
  // The middle term is seven lockfile metrics for each of three ecosystems, all, npm and nuget;
  // with the 12 and the 4 structural ones the list has 37 entries.
  EXPECT_EQ(metrics, 12u + 7u * 3u + 4u);
  // Composite identities write each part after its length: 12:package.json, 8:manifest, 3:npm. The
  // lengths mark where a part ends, so a colon inside a part cannot make two different rows look
  // the same.
  for (const char* id :
       {"inventory:files", "unsupported_ecosystem_projects", "structure:definite_edges",
        "manifest:12:package.json8:manifest3:npm", "filename_kind:lockfile", "workspace_kind:npm-workspace",
        "local_kind:project-reference", "project_role:primary", "project_root_role:primary",
        "lockfile_reason:3:all7:missing11:no-lockfile", "lockfile_checks:nuget", "lockfile_presence:nuget",
        "structure:coverage:12:entry_points3:all"}) {
    EXPECT_EQ(d.entities.count(id), 1u) << id;
  }
  // One role name in three rows: three identities.
  for (const char* eco : {"all", "npm", "nuget"}) {
    EXPECT_EQ(d.entities.count("lockfile_role:" + key({eco, "primary"})), 1u) << eco;
    EXPECT_EQ(d.entities.count("lockfiles:" + key({eco, "covered"})), 1u) << eco;
  }
  // An ecosystem without checks gets no identity at all, rather than one filled with zeros.
  EXPECT_EQ(d.entities.count("lockfile_checks:npm"), 0u);
  const Entity& files = d.entities.at("inventory:files");
  EXPECT_EQ(files.fields.at("count").number_text(), "10");
  EXPECT_EQ(files.fields.at("scope").string_value(), "counted things");
  const Entity& role = d.entities.at("lockfile_role:" + key({"npm", "primary"}));
  EXPECT_EQ(role.fields.at("missing").number_text(), "1");
  // The exact size makes a field added to or dropped from the role row fail the test, where
  // looking up single names would miss it.
  EXPECT_EQ(role.fields.size(), 8u);
  const Entity& total = d.entities.at("structure:entry_point_row_total");
  EXPECT_EQ(total.fields.at("count").number_text(), "5");
  EXPECT_EQ(total.fields.at("completeness").string_value(), "complete");
  EXPECT_EQ(total.fields.at("scope").string_value(),
            "entry-point rows, including unassociated declarations; observer coverage is reported separately");
  EXPECT_EQ(d.entities.at("structure:qualified_reference_total").fields.at("count").number_text(), "6");

  // Two identical sections compare unchanged and compatible.
  ModuleTable base{{"assessment", d}};
  ModuleTable head{{"assessment", d}};
  const reportdiff::Report r = reportdiff::compareTables(base, head);
  // The module is taken by position, as the last of the report. The name is asserted first, so a
  // change of order stops the test before the other checks read the wrong module.
  const reportdiff::Module& m = r.modules.back();
  ASSERT_EQ(m.name, "assessment");
  EXPECT_EQ(m.status, reportdiff::ModuleStatus::kUnchanged);
  EXPECT_EQ(m.compatibility, reportdiff::Compatibility::kCompatible);
  // Every identity must be counted as unchanged, which shows that none was skipped on the way
  // through the comparison.
  EXPECT_EQ(m.counts.unchanged, static_cast<int64_t>(d.entities.size()));
}

TEST(AssessmentModule, WeakenedMeasurements) {
  struct Case {
    std::string name;
    // The edits are lambdas that capture nothing, so they convert to plain function pointers. An
    // edit that needs a capture would need another member type here.
    void (*edit)(assessment::Report&);
    std::string status;
    bool complete;
    bool observed_only;
    std::vector<std::string> reasons;
  };
  const std::vector<Case> cases = {
      {"upper and lower bounds, each reason once",
       [](assessment::Report& r) {
         // Three metrics are weakened but only two reasons are expected, because bytes and
         // projects are both lower bounds. The metrics' own reasons x, y and z do not appear among
         // the record's reasons.
         r.inventory.files = M(1, "upper_bound", {"x"});
         r.inventory.bytes = M(1, "lower_bound", {"y"});
         r.projects = M(1, "lower_bound", {"z"});
       },
       "partial",
       false,
       false,
       {"assessment_measurement_is_upper_bound", "assessment_measurement_is_lower_bound"}},
      {"observed only",
       [](assessment::Report& r) { r.lockfiles[0].covered = M(0, "observed_only", {"x"}); },
       "partial",
       false,
       false,
       {"assessment_measurement_is_observed_only"}},
      {"a version without a structural summary",
       [](assessment::Report& r) {
         // Status and completeness part ways here: the status stays complete since no metric is
         // weakened, while the complete flag is false because the structure was not measured.
         r.version = std::string(assessment::kVersionLegacy);
         r.structure.reset();
       },
       "complete",
       false,
       true,
       {"structural_assessment_not_measured"}},
      {"a partial coverage row is a reason but leaves the record complete",
       [](assessment::Report& r) {
         // The record's reason names the scope and ecosystem of the partial row; the row's own
         // reasons b and a are not repeated in it.
         r.structure->coverage[1] = Coverage("project_dependencies", "npm", {"b", "a"});
       },
       "complete",
       true,
       false,
       {"structural_coverage_partial:project_dependencies:npm"}},
  };
  for (const Case& c : cases) {
    assessment::Report section = Section();
    c.edit(section);
    const ModuleData d = Record(section);
    EXPECT_EQ(d.status, c.status) << c.name;
    EXPECT_EQ(d.complete, c.complete) << c.name;
    EXPECT_EQ(d.observed_only, c.observed_only) << c.name;
    EXPECT_EQ(d.reasons, c.reasons) << c.name;
  }

  // No entry-point coverage row: the three entry-point totals are lower bounds for want of one; two partial
  // workspace rows give their reasons joined and sorted, repeats kept.
  assessment::Report section = Section();
  // The new list replaces all four rows of the fixture. Besides the entry-point row, the
  // solution_membership row is gone, so the solution total is checked with the entry-point totals
  // below.
  section.structure->coverage = {Coverage("project_dependencies", "npm"),
                                 Coverage("workspace_membership", "npm", {"z", "a"}),
                                 Coverage("workspace_membership", "cargo", {"a"})};
  const ModuleData d = Record(section);
  for (const char* id : {"structure:entry_point_total", "structure:entry_point_association_total",
                         "structure:entry_point_row_total", "structure:solution_group_total"}) {
    const Entity& e = d.entities.at(id);
    EXPECT_EQ(e.fields.at("completeness").string_value(), "lower_bound") << id;
    ASSERT_EQ(e.fields.at("reasons").items().size(), 1u) << id;
    EXPECT_EQ(e.fields.at("reasons").items()[0].string_value(), "coverage_row_unavailable") << id;
  }
  const json::Value& reasons = d.entities.at("structure:workspace_group_total").fields.at("reasons");
  std::vector<std::string> got;
  for (const json::Value& v : reasons.items()) got.push_back(v.string_value());
  // The two workspace rows give z, a and a; sorted without removing repeats that is a, a, z.
  EXPECT_EQ(got, (std::vector<std::string>{"a", "a", "z"}));
  EXPECT_EQ(d.entities.at("structure:qualified_reference_total").fields.at("completeness").string_value(), "complete");
  // Lower-bound structural totals do not clear the complete flag of the record, in contrast to
  // lower-bound inventory metrics, which do.
  EXPECT_TRUE(d.complete);
}

TEST(AssessmentModule, AbsentAndRepeatedIdentities) {
  // No section: a fresh record, and against a report that has one the module is unavailable.
  ModuleTable none = reportdiff::moduleInputs(profile::newReport("/r"));
  EXPECT_FALSE(none["assessment"].present);
  EXPECT_EQ(none["assessment"].status, "unavailable");
  ModuleTable some{{"assessment", Record(Section())}};
  const reportdiff::Report r = reportdiff::compareTables(none, some);
  const reportdiff::Module& m = r.modules.back();
  ASSERT_EQ(m.name, "assessment");
  EXPECT_EQ(m.status, reportdiff::ModuleStatus::kUnavailable);
  EXPECT_EQ(m.reasons, (std::vector<std::string>{"module_not_present_in_both_reports"}));

  // Two population rows of one population, ecosystem and role: a repeated identity, so incomparable.
  assessment::Report section = Section();
  // The counts 1 and 2 differ, yet the rows clash: the identity is made from population, ecosystem
  // and role, and the measured value takes no part in it.
  section.structure->populations = {{"projects", "npm", "primary", M(1)}, {"projects", "npm", "primary", M(2)}};
  const ModuleData d = Record(section);
  EXPECT_TRUE(d.duplicate);
  ModuleTable base{{"assessment", d}};
  // Both sides are the very same table. Equal content does not rescue the module, since a repeated
  // identity leaves no unique row to match against.
  const reportdiff::Report dup = reportdiff::compareTables(base, base);
  EXPECT_EQ(dup.modules.back().status, reportdiff::ModuleStatus::kIncomparable);
  EXPECT_EQ(dup.modules.back().reasons, (std::vector<std::string>{"duplicate_or_invalid_matching_identity"}));
}

}  // namespace
}  // namespace tovrik::assessment

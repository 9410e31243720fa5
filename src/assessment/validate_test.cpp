/*
 * Exercises the section validator, the evidence budget and the text form on one small section
 * built by Collector. Base() feeds four files and three project records through it, then strips
 * the result to the legacy form, so a test that needs a section starts from a valid one and
 * changes its own copy. The refusal table compares whole messages, which pins both the rule that
 * fired and the member prefix. Expected figures further down, such as 33 metrics, 40 bytes or 2
 * roots, follow from that input, so a change to Base() shifts them.
 */
#include "assessment/validate.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "assessment/collector.h"
#include "assessment/internal.h"
#include "assessment/text.h"
#include "json/writer.h"
#include "scanner/scan_test_util.h"

namespace tovrik::assessment {
namespace {

// The tests fill the inherited populations and dependencies as they need; the JSON is an empty
// object, which is still a complete value inside a serialized section.
class StructureStub : public StructureReport {
 public:
  void WriteJson(json::Writer& w) const override {
    w.BeginObject();
    w.EndObject();
  }
};

class ValidateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scanner::testing::InitLanguages(); }

  // A section with groups, evidence, roots, one workspace relationship and two lockfile rows.
  static Report Base() {
    Collector c("directory", "");
    // Ten bytes apiece give an inventory of 4 files and 40 bytes: three manifest candidates, one
    // go and two npm, and one lockfile candidate.
    for (std::string p : {"package.json", "a/package.json", "go.mod", "package-lock.json"}) {
      discovery::File f;
      f.Path = p;
      f.Size = 10;
      c.Add(f);
    }
    declarations::Report d;
    d.Source = "directory";
    FinishInputs in;
    in.declarations = &d;
    auto record = [](std::string id, std::string root, std::string kind) {
      declarations::ProjectRecord r;
      r.Project.ID = std::move(id);
      r.Project.Root = std::move(root);
      r.Project.Kind = std::move(kind);
      r.Parsed = r.Complete = true;
      return r;
    };
    // The ids are the paths of the manifests added above. Two records share the root ".", so 3
    // projects yield 2 distinct roots.
    in.records = {record("package.json", ".", "npm"), record("a/package.json", "a", "npm"),
                  record("go.mod", ".", "go")};
    // The target repeats the id of the second record, so this reference from the root package
    // becomes the one workspace membership.
    declarations::Reference ref;
    ref.Kind = "npm-workspace-member";
    ref.Target = "a/package.json";
    ref.State = "declared";
    in.records[0].Project.References.push_back(ref);
    auto r = c.Finish(in);
    EXPECT_TRUE(r.ok()) << r.error().message();
    // The cases below start from the saved "1.0.0" form and add a summary where they need one.
    Report out = **r;
    out.version = std::string(kVersionLegacy);
    out.structure.reset();
    // The lambda runs once and gathers the overall row and the ecosystem rows, so the same
    // stripping covers them. Its pointers hold because the loop does not resize out.lockfiles.
    for (LockfileEcosystem* row : [&] {
           std::vector<LockfileEcosystem*> rows{&out.lockfiles_overall};
           for (LockfileEcosystem& e : out.lockfiles) rows.push_back(&e);
           return rows;
         }()) {
      // A legacy row that still carried checks would be refused as containing newer evidence; the
      // go row case in the refusal table shows it.
      row->checks.reset();
      row->nuget_presence.reset();
      row->causes.clear();
      row->omitted_causes = 0;
    }
    return out;
  }
};

TEST_F(ValidateTest, BaseSectionValidatesAndListsItsMetrics) {
  Report r = Base();
  EXPECT_FALSE(ValidateReport(&r)) << ValidateReport(&r).message();
  const std::vector<NamedMetric> m = Metrics(r);
  ASSERT_EQ(m.size(), 12u + 7u * 3u);  // overall, go, npm
  // The section's own metrics take indexes 0 to 11, the overall row 12 to 18, go 19 to 25 and npm
  // 26 to 32.
  EXPECT_EQ(m[11].Name, "unsupported_ecosystem_projects");
  EXPECT_EQ(m[12].Name, "projects");
  EXPECT_EQ(m[12].Ecosystem, "all");
  EXPECT_EQ(m[19].Ecosystem, "go");
  EXPECT_EQ(m.back().Name, "unknown");
  EXPECT_EQ(m.back().Ecosystem, "npm");

  Report empty;
  empty.lockfiles_overall.ecosystem = "all";
  EXPECT_EQ(Metrics(empty).size(), 19u);

  // The summary's metrics follow the lockfile rows: populations at 33 and 34, then four dependency
  // metrics at 35 to 38. Metrics() does not judge the section, so the legacy version can stay,
  // although ValidateReport refuses it beside a summary.
  auto s = std::make_shared<StructureStub>();
  s->populations.push_back({"parsed_projects", "npm", "test", {}});
  // An empty ecosystem keeps its place in the name as an empty segment, hence the two colons in a
  // row.
  s->populations.push_back({"parsed_projects", "", "primary", {}});
  r.structure = s;
  const std::vector<NamedMetric> with = Metrics(r);
  ASSERT_EQ(with.size(), 33u + 2u + 4u);
  EXPECT_EQ(with[33].Name, "structure:population:parsed_projects:npm:test");
  EXPECT_EQ(with[34].Name, "structure:population:parsed_projects::primary");
  EXPECT_EQ(with.back().Name, "structure:connected_groups_with_qualified");
}

// The validator stops at the first broken rule, so a mutation must leave the rules checked before
// its own intact; some cases adjust extra fields for that reason.
TEST_F(ValidateTest, RefusesMutatedSections) {
  struct Case {
    std::string message;
    std::function<void(Report&)> mutate;
  };
  const Case cases[] = {
      {"unsupported assessment version \"1.2.0\"", [](Report& r) { r.version = "1.2.0"; }},
      {"legacy assessment version cannot contain structural summary",
       [](Report& r) { r.structure = std::make_shared<StructureStub>(); }},
      {"assessment structural summary is required", [](Report& r) { r.version = "1.1.0"; }},
      {"assessment source identity is invalid",
       [](Report& r) {
         r.source.mode = "git";
         r.source.tree = std::string(40, 'A');
       }},
      {"assessment source commit is invalid for its source mode",
       [](Report& r) { r.source.commit = std::string(40, 'a'); }},
      {"assessment source consistency does not match source mode",
       [](Report& r) { r.source.consistency = "selected_git_tree"; }},
      {"inventory:files: metric reasons must be non-empty, sorted, and unique",
       [](Report& r) {
         // The metric stops being complete because a complete one with reasons is refused under
         // another message; what remains wrong is "b" before "a".
         r.inventory.files.completeness = "lower_bound";
         r.inventory.files.reasons = {"b", "a"};
       }},
      {"inventory:bytes: complete metric cannot carry omission reasons",
       [](Report& r) { r.inventory.bytes.reasons = {"x"}; }},
      {"projects: metric has a negative count or empty scope", [](Report& r) { r.projects.scope = "  "; }},
      {"projects: non-complete metric has no reason", [](Report& r) { r.projects.completeness = "upper_bound"; }},
      {"local_dependencies: metric completeness must be complete, lower_bound, upper_bound, or observed_only",
       [](Report& r) { r.local_dependencies.completeness = "exact"; }},
      {"vendored inventory exceeds the selected inventory",
       [](Report& r) { r.inventory.vendored_bytes.count = r.inventory.bytes.count + 1; }},
      {"project total does not match overall lockfile project population", [](Report& r) { r.projects.count += 1; }},
      {"manifest candidate groups exceed the schema limit",
       [](Report& r) { r.manifest_candidates.resize(129, r.manifest_candidates[0]); }},
      {"manifest candidate group is invalid", [](Report& r) { r.manifest_candidates[0].kind = "lockfile"; }},
      {"manifest candidate groups are not strictly sorted",
       [](Report& r) { r.manifest_candidates.push_back(r.manifest_candidates.back()); }},
      {"manifest candidate bytes overflow without matching inventory overflow",
       [](Report& r) { r.manifest_candidates[0].bytes = INT64_MAX; }},
      {"manifest candidate groups do not reconcile with their population metric",
       [](Report& r) { r.manifest_candidate_population.count += 1; }},
      {"unparsed manifest candidates exceed the manifest candidate population",
       [](Report& r) { r.unparsed_manifest_candidates.count = 4; }},
      {"filename candidate groups are not strictly sorted",
       [](Report& r) { r.filename_candidates.push_back(r.filename_candidates.back()); }},
      {"filename candidate groups do not reconcile with their population metric",
       [](Report& r) { r.filename_candidates[0].bytes = r.inventory.bytes.count + 1; }},
      {"candidate evidence entry is invalid", [](Report& r) { r.candidate_evidence[0].root = "x"; }},
      {"candidate evidence is not strictly sorted",
       [](Report& r) { std::swap(r.candidate_evidence[0], r.candidate_evidence[1]); }},
      {"omitted candidate evidence count is invalid", [](Report& r) { r.omitted_candidate_evidence["manifest"] = 0; }},
      {"omitted evidence names an unknown candidate kind",
       [](Report& r) { r.omitted_candidate_evidence["artifact"] = 1; }},
      {"candidate evidence for \"manifest\" does not reconcile",
       [](Report& r) { r.candidate_evidence.erase(r.candidate_evidence.begin() + 1); }},
      {"project root evidence does not reconcile with the root metric",
       [](Report& r) { r.omitted_project_root_evidence = 1; }},
      {"project root evidence contains an invalid root", [](Report& r) { r.project_root_evidence[0] = "../x"; }},
      {"project root evidence is not strictly sorted",
       [](Report& r) { std::swap(r.project_root_evidence[0], r.project_root_evidence[1]); }},
      {"projects by role: role groups are invalid or unsorted", [](Report& r) { r.projects_by_role[0].role = "core"; }},
      {"project roots by role: role groups do not partition their metric",
       [](Report& r) { r.project_roots_by_role.clear(); }},
      {"workspace membership: relationship counts or evidence do not reconcile",
       [](Report& r) { r.omitted_workspace_evidence = -1; }},
      {"workspace membership: relationship evidence is duplicate or unsorted",
       [](Report& r) {
         // A repeated row alone would upset the count check, where evidence plus omissions must
         // match the totals. Raising both the kind count and the metric to 2 satisfies it, so the
         // duplicate reaches the order check.
         r.workspace_evidence.push_back(r.workspace_evidence[0]);
         r.workspace_by_kind[0].count = 2;
         r.workspace_membership.count = 2;
       }},
      {"workspace membership: relationship evidence is invalid",
       [](Report& r) { r.workspace_evidence[0].source_root = "a"; }},
      {"local dependencies: relationship kind groups are invalid or unsorted",
       [](Report& r) {
         // The metric still says 0, so this group would not reconcile either; the expected message
         // shows that the empty kind is caught first.
         r.local_dependency_by_kind.push_back({"", 1});
       }},
      {"lockfile row \"npm\": lockfile states do not partition project totals",
       [](Report& r) { r.lockfiles[1].unknown.count += 1; }},
      {"lockfile row \"go\": legacy lockfile row contains newer evidence",
       [](Report& r) { r.lockfiles[0].checks = LockfileChecks(); }},
      {"lockfile ecosystem rows are invalid or unsorted", [](Report& r) { std::swap(r.lockfiles[0], r.lockfiles[1]); }},
      {"overall lockfile row is not named all", [](Report& r) { r.lockfiles_overall.ecosystem = "any"; }},
      {"unsupported ecosystem metric does not reconcile with ecosystem rows",
       [](Report& r) { r.unsupported_ecosystem_projects.count = 0; }},
      {"assessment JSON exceeds its serialized size limit",
       [](Report& r) {
         // The padding by itself fills the whole section limit, so the JSON around it is enough to
         // exceed it.
         r.definitions.push_back({"pad", std::string(kSectionBytes, 'x')});
       }},
  };
  for (const Case& c : cases) {
    Report r = Base();
    c.mutate(r);
    base::Error err = ValidateReport(&r);
    EXPECT_EQ(err ? err.message() : "(valid)", c.message);
  }
  EXPECT_EQ(ValidateReport(nullptr).message(), "assessment report is nil");
}

// The general metric rule lists lower_bound among the allowed values, and here it carries a reason
// as required, so the refusal comes from a rule particular to connected groups.
TEST_F(ValidateTest, ConnectedGroupsMayNotBeALowerBound) {
  Report r = Base();
  r.version = "1.1.0";
  auto s = std::make_shared<StructureStub>();
  // A metric without a scope is refused under another message, so the four dependency metrics get
  // one to let the rule under test answer.
  for (Metric* m : {&s->dependencies.projects, &s->dependencies.definite_edges, &s->dependencies.connected_groups,
                    &s->dependencies.connected_groups_with_qualified}) {
    m->scope = "s";
  }
  s->dependencies.connected_groups = {0, "s", "lower_bound", {"x"}};
  r.structure = s;
  EXPECT_EQ(ValidateReport(&r).message(),
            "structure:connected_groups: lower_bound completeness is not valid; use upper_bound or observed_only");
}

TEST_F(ValidateTest, MetricRulesInOrder) {
  EXPECT_EQ(validateMetric({-1, "s", "complete", {}}).message(), "metric has a negative count or empty scope");
  EXPECT_FALSE(validateMetric({0, "s", "observed_only", {"a"}}));
  EXPECT_EQ(validateMetric({0, "s", "lower_bound", {"a", "a"}}).message(),
            "metric reasons must be non-empty, sorted, and unique");
  EXPECT_EQ(validateMetric({0, "s", "lower_bound", {""}}).message(),
            "metric reasons must be non-empty, sorted, and unique");
  // No groups and a total of 0 agree, but a group with count 0 is refused even though its sum
  // would match: a role without members has to be left out.
  EXPECT_FALSE(validateRoleCounts({}, 0));
  EXPECT_EQ(validateRoleCounts({{"primary", 0}}, 0).message(), "role groups are invalid or unsorted");
  // INT64_MAX + 1 does not fit in an int64_t, and that is reported instead of a mismatch with the
  // total of 0.
  EXPECT_EQ(validateRoleCounts({{"primary", INT64_MAX}, {"test", 1}}, 0).message(), "role totals overflow");
}

// boundEvidence trims the samples to a budget measured in compact JSON length and returns what is
// left. An item that does not fit is counted as omitted, and the walk goes on with the next.
TEST_F(ValidateTest, EvidenceBudgetKeepsOrderAndCounts) {
  Report r = Base();
  r.candidate_evidence.clear();
  r.omitted_candidate_evidence.clear();
  // One long candidate and one short one after it: with a nearly spent budget the long one moves into the
  // omitted count and the short one still fits.
  discovery::Candidate lng{std::string(3000, 'a'), ".", "manifest", "npm", "filename", 1};
  discovery::Candidate shrt{"b", ".", "manifest", "npm", "filename", 1};
  const int64_t total = CompactLength(lng) + CompactLength(shrt);
  EXPECT_EQ(internal::boundEvidence(r), kEvidenceBudget - CompactLength(r.project_root_evidence[0]) -
                                            CompactLength(r.project_root_evidence[1]) -
                                            CompactLength(r.workspace_evidence[0]));
  // Enough short items to leave between one and two short lengths of the budget, then the long one, then a
  // short one: the long one is dropped and the short one after it still fits.
  const int64_t l = CompactLength(shrt);
  // Example with l = 100 and a budget of 1050: (1050 - 100) / 100 gives 9 items, 900 are spent and
  // 150 remain. The long candidate, over 3000, does not fit; the last short one does and leaves
  // 50. Repeated items would break ValidateReport's strict order, but this test only trims.
  r.candidate_evidence.assign(static_cast<size_t>((kEvidenceBudget - l) / l), shrt);
  r.candidate_evidence.push_back(lng);
  r.candidate_evidence.push_back(shrt);
  const size_t offered = r.candidate_evidence.size();
  r.omitted_project_root_evidence = 0;
  r.omitted_workspace_evidence = 0;
  const int64_t left = internal::boundEvidence(r);
  EXPECT_GE(left, 0);
  EXPECT_LT(left, total);
  EXPECT_EQ(r.candidate_evidence.size(), offered - 1);
  EXPECT_EQ(r.omitted_candidate_evidence["manifest"], 1);
  EXPECT_EQ(r.candidate_evidence.back().path, "b");
  // The candidates may have used up what the roots need; whichever way it falls, kept plus omitted
  // must still be 2.
  EXPECT_EQ(r.project_root_evidence.size() + static_cast<size_t>(r.omitted_project_root_evidence), 2u);
}

TEST_F(ValidateTest, ZeroEvidenceBudgetStillValidates) {
  Report r = Base();
  // Nothing fits into a budget of 0, so the samples turn into counts: four candidates split by
  // kind, two roots and one workspace row.
  EXPECT_EQ(internal::boundEvidence(r, 0), 0);
  EXPECT_TRUE(r.candidate_evidence.empty());
  EXPECT_TRUE(r.project_root_evidence.empty());
  EXPECT_TRUE(r.workspace_evidence.empty());
  EXPECT_EQ(r.omitted_candidate_evidence, (std::map<std::string, int64_t>{{"lockfile", 1}, {"manifest", 3}}));
  EXPECT_EQ(r.omitted_project_root_evidence, 2);
  EXPECT_EQ(r.omitted_workspace_evidence, 1);
  // The validator reconciles totals with samples plus omissions, so a section stripped of its
  // samples stays valid as long as the omissions were counted.
  EXPECT_FALSE(ValidateReport(&r)) << ValidateReport(&r).message();
}

TEST_F(ValidateTest, TextForm) {
  Report r = Base();
  std::ostringstream out;
  ASSERT_FALSE(writeAssessment(out, &r));
  // The figures trace back to Base(): 4 files of 10 bytes make 40, the two package.json files 20.
  // In a lockfile line the states add up to the projects: 1 unsupported for go, 2 unknown for npm.
  EXPECT_EQ(out.str(),
            "Repository measurements; source: directory\n"
            "Selected regular files: 4 (complete); logical bytes: 40 (complete); Linguist-vendored: 0 files, 0 bytes\n"
            "Declared projects: 3 (complete); distinct project roots: 2 (complete)\n"
            "Workspace memberships: 1 (complete); local dependency references: 0 (complete)\n"
            "Manifest filename candidates: 3 (complete); unparsed documents: 0 (complete)\n"
            "  go.mod [go manifest]: 1 files; 10 logical bytes\n"
            "  package.json [npm manifest]: 2 files; 20 logical bytes\n"
            "go lockfile associations: 1 projects; 0 eligible; 0 covered; 0 missing; 0 not applicable; 1 unsupported; "
            "0 unknown (complete)\n"
            "  unsupported: ecosystem-outside-association-scope 1\n"
            "npm lockfile associations: 2 projects; 2 eligible; 0 covered; 0 missing; 0 not applicable; 0 unsupported; "
            "2 unknown (complete)\n"
            "  unknown: lockfiles-not-run 2\n"
            "Counts describe selected evidence only. Use --json for scopes, definitions, roles, evidence, and "
            "omissions.\n");
  EXPECT_EQ(roleSummary({{"primary", 3}}), "");
  EXPECT_EQ(roleSummary({{"primary", 3}, {"test", 2}}), " [primary 3, test 2]");

  // Causes beyond five are summarised; checks show only with covered projects.
  LockfileEcosystem& npm = r.lockfiles[1];
  npm.checks = LockfileChecks();
  // Seven causes, p0 to p6: the first five are printed, ending with p4. The remaining 2 plus the 3
  // already omitted give the 5 in the summary line.
  for (int i = 0; i < 7; ++i) npm.causes.push_back({"r", "p" + std::to_string(i), 1});
  npm.omitted_causes = 3;
  std::ostringstream more;
  ASSERT_FALSE(writeAssessment(more, &r));
  EXPECT_NE(more.str().find("  cause: r p4 (1 projects)\n  5 more cause(s) in --json\n"), std::string::npos);
  EXPECT_EQ(more.str().find("covered checks"), std::string::npos);
  std::ostringstream none;
  EXPECT_FALSE(writeAssessment(none, nullptr));
  EXPECT_EQ(none.str(), "");
}

}  // namespace
}  // namespace tovrik::assessment

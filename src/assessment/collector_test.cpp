/*
 * Feeds hand-built files, records and reports to a Collector, finishes it, and checks the
 * section's counts, reasons, evidence samples and status. The fixture owns one declarations report
 * and one FinishInputs. A test fills these first, and the fixture's Finish then points the inputs
 * at the report and calls the collector. Finish is const and adds nothing to the collector, so
 * some tests change the inputs and finish the same collector again. The table of refused inputs
 * builds its own inputs and calls the collector directly, because the fixture's helper would
 * overwrite the declarations pointer.
 */
#include "assessment/collector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assessment/validate.h"
#include "lockfiles/lockfiles.h"
#include "scanner/scan_test_util.h"

namespace tovrik::assessment {
namespace {

// A well-formed tree id: forty lower-case hex digits. The refusal cases below change its letter
// case or its length to get an invalid one.
const std::string kTree(40, 'a');

// The defaults describe a plain declared reference whose target is present, so a call spells out
// state or status only where the test depends on it.
declarations::Reference Ref(std::string kind, std::string target, std::string state = "declared",
                            std::string status = "present") {
  declarations::Reference r;
  r.Kind = std::move(kind);
  r.Target = std::move(target);
  r.State = std::move(state);
  r.TargetStatus = std::move(status);
  return r;
}

declarations::Requirement Req(std::string kind, std::string state) {
  declarations::Requirement r;
  r.Kind = std::move(kind);
  r.State = std::move(state);
  return r;
}

declarations::Diagnostic Diag(std::string path, std::string code) {
  declarations::Diagnostic d;
  d.Path = std::move(path);
  d.Code = std::move(code);
  return d;
}

class AssessmentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scanner::testing::InitLanguages(); }

  // Sets only path and size. The default size suits tests that look at names alone; tests that
  // check byte totals pass their own.
  static discovery::File F(std::string path, int64_t size = 10) {
    discovery::File f;
    f.Path = std::move(path);
    f.Size = size;
    return f;
  }

  // Derives Root from the id, because Finish refuses a project whose root is not the parent of its
  // path. "svc/pyproject.toml" gives "svc", and an id without a slash, such as "package.json",
  // gives ".".
  static declarations::Project P(const std::string& id, const std::string& kind) {
    declarations::Project p;
    p.ID = id;
    const size_t slash = id.rfind('/');
    p.Root = slash == std::string::npos ? "." : id.substr(0, slash);
    p.Kind = kind;
    return p;
  }

  static declarations::ProjectRecord R(declarations::Project p, bool complete = true) {
    declarations::ProjectRecord r;
    r.Project = std::move(p);
    r.Parsed = true;
    r.Complete = complete;
    return r;
  }

  // Sets the pointer at each call, so changes a test makes to `decl` between two calls are seen by
  // the second one.
  base::Result<std::shared_ptr<Report>> Finish(const Collector& c) {
    in.declarations = &decl;
    return c.Finish(in);
  }

  // Uses EXPECT because ASSERT needs a function that returns void. A failure therefore comes back
  // as null, and callers must check the pointer before they read the section.
  std::shared_ptr<Report> MustFinish(const Collector& c) {
    auto r = Finish(c);
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? *r : nullptr;
  }

  // The source has to agree with the "directory" mode most tests give their collector, since
  // Finish compares the two identities.
  declarations::Report decl = [] {
    declarations::Report d;
    d.Source = "directory";
    return d;
  }();
  FinishInputs in;
};

TEST_F(AssessmentTest, AddCountsAndRecordsReasons) {
  Collector c("directory", "");
  c.Add(F("package.json", 5));
  // A negative size still counts as a file but adds no bytes, and leaves the reason
  // "invalid_file_size".
  c.Add(F("bad-size.txt", -1));
  // A path with a ".." element is counted with its 7 bytes, yet leaves the reason
  // "invalid_selected_path".
  c.Add(F("a/../b", 7));
  c.Add(F("node_modules/x/package.json", 3));
  c.Add(F("node_modules/x/lerna.json", 1));
  c.Add(F("tools/lerna.json", 1));
  c.Add(F("pnpm-lock.yaml", 4));
  in.interpreted_paths = {"package.json"};
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->inventory.files.count, 7);
  // 5 + 0 + 7 + 3 + 1 + 1 + 4 = 21, with the negative size taken as zero.
  EXPECT_EQ(r->inventory.bytes.count, 21);
  EXPECT_EQ(r->inventory.vendored_files.count, 2);  // the two node_modules files
  EXPECT_EQ(r->inventory.files.completeness, "lower_bound");
  EXPECT_EQ(r->inventory.files.reasons, (std::vector<std::string>{"invalid_file_size", "invalid_selected_path"}));
  EXPECT_EQ(c.status(), "partial");
  // The node_modules manifest is no manifest candidate but still a filename candidate.
  ASSERT_EQ(r->manifest_candidates.size(), 1u);
  EXPECT_EQ(r->manifest_candidates[0].filename, "package.json");
  EXPECT_EQ(r->manifest_candidate_population.count, 1);
  std::map<std::string, int64_t> kinds;
  // Indexing the map yields zero for a kind that has no row, so a missing row shows up below as a
  // failed comparison.
  for (const CandidateKindCount& k : r->filename_candidates) kinds[k.kind] = k.files;
  EXPECT_EQ(kinds["lockfile"], 1);
  EXPECT_EQ(kinds["manifest"], 2);
  // The reason comes from tools/lerna.json. The lerna.json under node_modules raises none, which
  // the next test checks path by path.
  EXPECT_EQ(r->workspace_membership.reasons, (std::vector<std::string>{"lerna_workspace_unparsed"}));
  EXPECT_EQ(r->local_dependencies.completeness, "lower_bound");
}

// Uses lerna.json as a probe: it leaves an unparsed-workspace reason only when its path is not
// under a node_modules directory.
TEST_F(AssessmentTest, NodeModulesIsAWholePathElement) {
  struct Case {
    std::string path;
    bool under;
  };
  // The cases aim at matches that stop at part of a name. In
  // "a/xnode_modules/node_modules/lerna.json" the first occurrence of the text is the tail of a
  // longer name, so a search that gave up there would miss the real directory after it. In
  // "node_modulesnode_modules/lerna.json" neither occurrence is a whole element.
  const Case cases[] = {
      {"node_modules/lerna.json", true},
      {"a/node_modules/b/lerna.json", true},
      {"a/node_modules/lerna.json", true},
      {"my_node_modules/lerna.json", false},
      {"node_modules_old/lerna.json", false},
      {"a/xnode_modules/node_modules/lerna.json", true},
      {"node_modulesnode_modules/lerna.json", false},
      {"lerna.json", false},
  };
  for (const Case& k : cases) {
    // Each case needs its own collector, because reasons accumulate and would carry over to later
    // paths.
    Collector c("directory", "");
    c.Add(F(k.path, 1));
    auto r = MustFinish(c);
    ASSERT_TRUE(r) << k.path;
    const bool unparsed = !r->workspace_membership.reasons.empty();
    EXPECT_EQ(unparsed, !k.under) << k.path;
  }
}

TEST_F(AssessmentTest, CandidateSampleKeepsTheSmallestPaths) {
  Collector c("directory", "");
  // Paths arrive in descending order, p1299 down to p1000, so the sample fills with large paths
  // first and must evict them as smaller ones come. Four-digit numbers make text order equal
  // numeric order.
  for (int i = 299; i >= 0; --i) c.Add(F("p" + std::to_string(1000 + i) + "/package.json", 1));
  // A path too long to be kept as evidence. It is still a candidate, so it has to appear in the
  // omitted count.
  c.Add(F(std::string(3073, 'x') + "/package.json", 1));
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->candidate_evidence.size(), 256u);
  EXPECT_EQ(r->candidate_evidence.front().path, "p1000/package.json");
  // The 256 smallest of the 300 short paths run from p1000 to p1255.
  EXPECT_EQ(r->candidate_evidence.back().path, "p1255/package.json");
  EXPECT_EQ(r->omitted_candidate_evidence.at("manifest"), 45);  // 44 beyond the sample and the long path
  // Leaving candidates out of the bounded sample does not make the counts partial; the omitted
  // count alone reports it.
  EXPECT_EQ(c.status(), "complete");
  EXPECT_EQ(r->inventory.files.completeness, "complete");
}

TEST_F(AssessmentTest, FinishRefusesInconsistentInputs) {
  struct Inputs {
    declarations::Report decl;
    FinishInputs in;
  };
  struct Case {
    std::string name, mode, tree;
    std::function<void(Inputs&)> mutate;
    std::string message;
  };
  // Captured by reference in a case below, so it must outlive the loop that runs the cases. Its
  // "git" source conflicts with that case's directory scan.
  lockfiles::Report other;
  other.Source = "git";
  // Each case names the exact message, so an input refused for another reason fails the test. The
  // over-long id subtracts 13 for the length of "/package.json", which makes the whole id 8193
  // characters.
  const Case cases[] = {
      {"no declarations", "directory", "", [](Inputs& t) { t.in.declarations = nullptr; },
       "assessment requires a declaration report"},
      {"directory with a tree", "directory", kTree, nullptr, "assessment source identity is invalid"},
      {"upper-case tree", "git", std::string(40, 'A'), nullptr, "assessment source identity is invalid"},
      {"short tree", "git", std::string(39, 'a'), nullptr, "assessment source identity is invalid"},
      {"declarations of another tree", "git", kTree,
       [](Inputs& t) {
         t.decl.Source = "git";
         t.decl.Tree = std::string(40, 'b');
       },
       "assessment and declaration source identities do not match"},
      {"lockfiles of another snapshot", "directory", "", [&other](Inputs& t) { t.in.lockfiles = &other; },
       "assessment and lockfile source identities do not match"},
      {"root not the parent", "directory", "",
       [](Inputs& t) {
         declarations::Project p = P("a/package.json", "npm");
         p.Root = "b";
         t.decl.Projects.push_back(p);
       },
       "declaration report contains a project path outside the selected root"},
      {"id too long", "directory", "",
       [](Inputs& t) { t.decl.Projects.push_back(P(std::string(8193 - 13, 'a') + "/package.json", "npm")); },
       "declaration report contains a project path outside the selected root"},
      {"bad reference target", "directory", "",
       [](Inputs& t) {
         // Id and root are valid here, which leaves the "../x" target as the only thing to refuse.
         declarations::Project p = P("package.json", "npm");
         p.References.push_back(Ref("npm-local-dependency", "../x"));
         t.in.records.push_back(R(p));
       },
       "declaration report contains a reference target outside the selected root"},
      {"projects without records", "directory", "",
       [](Inputs& t) { t.decl.Projects.push_back(P("package.json", "npm")); },
       "assessment requires declaration project records to distinguish parsed projects from configuration and "
       "invalid documents"},
  };
  for (const Case& c : cases) {
    // Fresh inputs for each case keep one mutation from leaking into the next.
    Inputs t;
    t.in.declarations = &t.decl;
    t.decl.Source = c.mode;
    // The report starts out matching the collector, so that a mutation is the only fault.
    // "directory with a tree" is the exception: its report has no tree, and the expected message
    // shows that the collector's own identity is checked before the two are compared.
    t.decl.Tree = c.mode == "git" ? c.tree : "";
    if (c.mutate) c.mutate(t);
    Collector col(c.mode, c.tree);
    auto r = col.Finish(t.in);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
}

TEST_F(AssessmentTest, ProjectSelectionRolesAndRoots) {
  Collector c("directory", "");
  c.Add(F("App.csproj"));
  c.Add(F("App.Tests.csproj"));
  c.Add(F("app.sln"));
  c.Add(F("svc/pyproject.toml"));
  c.Add(F("tool/pyproject.toml"));
  // Makes "svc" a directory with a Python lockfile. This alone separates the svc project from the
  // otherwise equal tool project.
  c.Add(F("svc/uv.lock"));
  c.Add(F("crates/x/Cargo.toml"));
  c.Add(F("broken/package.json"));
  in.records.push_back(R(P("App.csproj", "dotnet")));
  in.records.push_back(R(P("App.Tests.csproj", "dotnet")));
  in.records.push_back(R(P("App.csproj", "dotnet")));  // a second record of the same id
  in.records.push_back(R(P("app.sln", "solution")));
  declarations::Project tool = P("tool/pyproject.toml", "python");
  // Without a project table the file is taken as tool settings and not counted as a project,
  // unless a Python lockfile lies beside it.
  tool.Requirements.push_back(Req("python-project-table", "missing"));
  in.records.push_back(R(tool));
  declarations::Project svc = tool;
  // Id and root must change together, or the copy would be refused for a root that is not its
  // parent.
  svc.ID = "svc/pyproject.toml";
  svc.Root = "svc";
  in.records.push_back(R(svc));  // a tool-settings file beside a Python lockfile still counts
  in.records.push_back(R(P("crates/x/Cargo.toml", "cargo")));
  // This diagnostic keeps the Cargo manifest out of the project count, although its record is
  // parsed and complete.
  decl.Diagnostics.push_back(Diag("crates/x/Cargo.toml", "cargo-missing-project"));
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->projects.count, 3);  // App, App.Tests, svc
  EXPECT_EQ(r->projects.reasons,
            (std::vector<std::string>{"manifest_candidates_unparsed", "parsed_project_observations_incomplete"}));
  EXPECT_EQ(r->unparsed_manifest_candidates.count, 1);  // broken/package.json
  // The manifest nobody parsed lowers the project measurement only; the file inventory stays
  // complete.
  EXPECT_EQ(r->inventory.files.completeness, "complete");
  EXPECT_EQ(r->projects_by_role, (std::vector<RoleCount>{{"primary", 2}, {"test", 1}}));
  EXPECT_EQ(r->project_roots.count, 2);
  // A root is counted once. "." holds both App and App.Tests and counts as test, while "svc"
  // supplies the primary one.
  EXPECT_EQ(r->project_roots_by_role, (std::vector<RoleCount>{{"primary", 1}, {"test", 1}}));
  EXPECT_EQ(r->project_root_evidence, (std::vector<std::string>{".", "svc"}));
  ASSERT_EQ(r->lockfiles.size(), 2u);
  EXPECT_EQ(r->lockfiles[0].ecosystem, "nuget");
  EXPECT_EQ(r->lockfiles[1].ecosystem, "python");
  // The svc project, whose ecosystem is Python.
  EXPECT_EQ(r->unsupported_ecosystem_projects.count, 1);
  // No lockfiles report was given, so both dotnet projects are unknown, with "lockfiles-not-run"
  // as the shared reason.
  EXPECT_EQ(r->lockfiles[0].unknown.count, 2);
  ASSERT_EQ(r->lockfiles[0].outcome_reasons.size(), 1u);
  EXPECT_EQ(r->lockfiles[0].outcome_reasons[0].reason, "lockfiles-not-run");
}

TEST_F(AssessmentTest, UnclassifiedKindAndRootEvidenceBound) {
  Collector c("directory", "");
  for (int i = 0; i < 300; ++i) in.records.push_back(R(P("r" + std::to_string(100 + i) + "/go.mod", "go")));
  in.records.push_back(R(P(std::string(3073, 'z') + "/go.mod", "go")));
  // A kind with no classification adds a reason but no root. Its root "m" would sort before
  // "r100", so the check on the first evidence entry would expose it.
  in.records.push_back(R(P("m/x.mystery", "mystery")));
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->project_roots.count, 301);
  EXPECT_EQ(r->project_root_evidence.size(), 256u);
  EXPECT_EQ(r->project_root_evidence.front(), "r100");
  // 301 roots less the 256 sampled: 44 short ones beyond the bound and the one whose name is too
  // long to keep.
  EXPECT_EQ(r->omitted_project_root_evidence, 45);
  EXPECT_EQ(r->projects.reasons, (std::vector<std::string>{"unclassified_declaration_kind"}));
}

TEST_F(AssessmentTest, RelationshipsCountOncePerIdentity) {
  Collector c("directory", "");
  declarations::Project root = P("package.json", "npm");
  // Three of these count as membership: a/package.json declared (its repeat is dropped), the same
  // target as conditional, and "b". State is thus part of a relationship's identity. The external
  // dependency, the default member and the empty target add nothing to either count.
  root.References = {Ref("npm-workspace-member", "a/package.json", "declared"),
                     Ref("npm-workspace-member", "a/package.json", "declared"),
                     Ref("npm-workspace-member", "a/package.json", "conditional"),
                     Ref("npm-workspace-member", "b", "declared"),
                     Ref("npm-local-dependency", "c", "declared", "external"),
                     Ref("cargo-default-member", "a/package.json", "declared"),
                     Ref("project-reference", "", "declared")};
  declarations::Project a = P("a/package.json", "npm");
  a.References = {Ref("npm-local-dependency", "package.json", "declared")};
  in.records = {R(root), R(a)};
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->workspace_membership.count, 3);
  ASSERT_EQ(r->workspace_by_kind.size(), 1u);
  EXPECT_EQ(r->workspace_evidence.size(), 3u);
  EXPECT_EQ(r->workspace_evidence[0].target_root, "a");
  EXPECT_EQ(r->workspace_evidence[2].target_path, "b");
  // No record has the id "b", so the target has no known root. An empty string says so, which
  // differs from "." for a project at the top directory.
  EXPECT_EQ(r->workspace_evidence[2].target_root, "");
  EXPECT_EQ(r->local_dependencies.count, 1);
  EXPECT_EQ(r->local_dependency_evidence[0].target_root, ".");
  EXPECT_EQ(r->workspace_membership.completeness, "complete");

  // 65 relationships: the 64 smallest keys are sampled; a declaring path over the bound is counted only.
  declarations::Project many = P("package.json", "npm");
  // Adding 10 keeps every name at two digits, m10 to m74, so that text order follows the numbers.
  for (int i = 0; i < 65; ++i)
    many.References.push_back(Ref("npm-workspace-member", "m" + std::to_string(i + 10), "declared"));
  declarations::Project lng = P(std::string(3073, 'l') + "/package.json", "npm");
  lng.References.push_back(Ref("npm-workspace-member", "z", "declared"));
  in.records = {R(many), R(lng)};
  // A diagnostic of this code turns the relationship count into an incomplete one, even though its
  // path matches no record.
  decl.Diagnostics.push_back(Diag("x", "invalid-npm-manifest"));
  auto big = MustFinish(c);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->workspace_membership.count, 66);
  EXPECT_EQ(big->workspace_evidence.size(), 64u);
  // One relationship beyond the 64 sampled, and the one declared from the over-long path.
  EXPECT_EQ(big->omitted_workspace_evidence, 2);
  EXPECT_EQ(big->workspace_membership.reasons, (std::vector<std::string>{"declaration_diagnostics_present"}));
}

TEST_F(AssessmentTest, LockfileOutcomes) {
  Collector c("directory", "");
  lockfiles::Report lf;
  lf.Source = "directory";
  auto ctx = [](std::string id, std::string eco, std::string state, std::vector<std::string> reasons) {
    lockfiles::Context x;
    x.ProjectID = std::move(id);
    x.Ecosystem = std::move(eco);
    x.AssociationState = std::move(state);
    for (std::string& r : reasons) {
      lockfiles::Boundary b;
      b.Path = "p";
      b.Reason = r;
      x.Boundaries.push_back(b);
    }
    return x;
  };
  // Project b has two boundaries, and "no-lockfile" is the one reported. Project c has only the
  // shrinkwrap boundary, which is not reported as a cause, so its reason becomes "unspecified".
  // For d the boundary "x" is ignored in favour of "no-direct-declarations".
  lf.Contexts = {ctx("a/package.json", "npm", "observed", {}),
                 ctx("b/package.json", "npm", "missing", {"npm-v11-shrinkwrap-selection", "no-lockfile"}),
                 ctx("c/package.json", "npm", "missing", {"npm-v11-shrinkwrap-selection"}),
                 ctx("d/package.json", "npm", "not_applicable", {"x"}),
                 ctx("e/package.json", "npm", "indeterminate", {"ancestor-lockfile"})};
  // Creates a to f. No context exists for f, which makes it unknown with the reason
  // "no-lockfile-context".
  for (char id : std::string("abcdef")) in.records.push_back(R(P(std::string(1, id) + "/package.json", "npm")));
  in.records.push_back(R(P("test/go.mod", "go")));
  in.lockfiles = &lf;
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->lockfiles.size(), 2u);
  // Rows are ordered by ecosystem, so "go" comes first and "npm" second.
  const LockfileEcosystem& npm = r->lockfiles[1];
  EXPECT_EQ(npm.ecosystem, "npm");
  EXPECT_EQ(npm.covered.count, 1);
  EXPECT_EQ(npm.missing.count, 2);
  EXPECT_EQ(npm.not_applicable.count, 1);
  EXPECT_EQ(npm.unknown.count, 2);
  // The six npm projects less the one that is not applicable: 1 covered + 2 missing + 2 unknown.
  EXPECT_EQ(npm.eligible.count, 5);
  std::vector<std::string> reasons;
  for (const OutcomeReason& o : npm.outcome_reasons)
    reasons.push_back(o.state + ":" + o.reason + ":" + std::to_string(o.count));
  EXPECT_EQ(reasons, (std::vector<std::string>{"missing:no-lockfile:1", "missing:unspecified:1",
                                               "not_applicable:no-direct-declarations:1", "unknown:ancestor-lockfile:1",
                                               "unknown:no-lockfile-context:1"}));
  // A built section is "1.1.0": its rows carry their check statuses.
  EXPECT_EQ(r->version, "1.1.0");
  EXPECT_TRUE(npm.checks.has_value());
  EXPECT_EQ(r->lockfiles[0].eligible.scope, "not in npm/NuGet static association scope");
  EXPECT_EQ(r->lockfiles_overall.projects.count, 7);
  EXPECT_EQ(r->lockfiles_overall.by_role,
            (std::vector<LockfileRole>{{"primary", 6, 5, 1, 2, 1, 0, 2}, {"test", 1, 0, 0, 0, 0, 1, 0}}));
  // `in.lockfiles` still points at this report, so the next call sees the new status without
  // further setup.
  lf.Status = "skipped";
  auto skipped = MustFinish(c);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->lockfiles[1].outcome_reasons.back().reason, "lockfiles-skipped");
}

TEST_F(AssessmentTest, TreeLimitSkipAndEvidenceBudget) {
  Collector c("git", kTree);
  c.SkipTree();
  auto r = MustFinish(c);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source.mode, "directory");
  EXPECT_EQ(r->inventory.files.reasons, (std::vector<std::string>{"tree_size_limit"}));
  EXPECT_EQ(c.status(), "skipped");
  // Recording another reason would normally make the status partial, but a skipped scan must stay
  // skipped.
  c.Record("file_too_large");
  EXPECT_EQ(c.status(), "skipped");
}

TEST_F(AssessmentTest, DegradedSectionValidates) {
  Collector c("directory", "");
  c.Add(F("package.json", 5));
  c.Record("file_too_large");
  std::shared_ptr<Report> r = c.Degraded("section_validation_failed");
  // A validation result that tests false means success; its message is printed only when the check
  // fails.
  EXPECT_FALSE(ValidateReport(r.get())) << ValidateReport(r.get()).message();
  EXPECT_EQ(r->inventory.files.count, 1);
  // The reason passed in joins those already recorded and does not replace them.
  EXPECT_EQ(r->inventory.files.reasons, (std::vector<std::string>{"file_too_large", "section_validation_failed"}));
  EXPECT_EQ(r->projects.completeness, "lower_bound");
}

}  // namespace
}  // namespace tovrik::assessment

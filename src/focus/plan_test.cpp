// The plan: request checks, bounding, ownership by the nearest manifest directory, boundaries, limits and the
// affected-by role.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "focus/focus.h"
#include "focus/test_util.h"

namespace tovrik::focus {
namespace {

using testing::DotnetRef;
using testing::InputOf;
using testing::Rec;

// Keeps the report's order, so comparing the result with a literal list checks the sorting as well
// as the contents.
std::vector<std::string> Paths(const std::vector<PopulationFile>& files) {
  std::vector<std::string> out;
  for (const PopulationFile& f : files) out.push_back(f.Path);
  return out;
}

// Leaves AffectedBy empty, so it covers project requests; tests of the other role and of invalid
// requests call Build directly.
base::Result<Result> Plan(const Input& in, std::string project, std::vector<std::string> related = {}) {
  return Build(base::Context::Background(), Request{std::move(project), std::move(related), ""}, in);
}

TEST(FocusPlan, PrimaryPopulationIsTheNearestManifestDirectory) {
  // app/src/x.cs finds no manifest in app/src and moves up to app. app/tests/t.cs stops at
  // tests.csproj, an eligible project that was not asked for. README.md and other/o.txt meet no
  // manifest at all and add to no counter, so the two files in lib/ alone make UnresolvedFiles 2.
  const Input in = InputOf({"README.md", "app/app.csproj", "app/src/x.cs", "app/tests/tests.csproj", "app/tests/t.cs",
                            "lib/lib.csproj", "lib/l.cs", "other/o.txt"},
                           {Rec("app/app.csproj", "dotnet"), Rec("app/tests/tests.csproj", "dotnet")});
  auto built = Plan(in, "app/app.csproj");
  ASSERT_TRUE(built.ok()) << built.error().message();
  const Report& r = *built->Report;
  // The manifest itself is primary; the nested project keeps its files and leaves no boundary; lib/ has an
  // unparsed manifest outside the selected root: unresolved, but no trace in the section.
  EXPECT_EQ(Paths(r.Primary), (std::vector<std::string>{"app/app.csproj", "app/src/x.cs"}));
  EXPECT_EQ(built->PrimaryPathList(), (std::vector<std::string>{"app/app.csproj", "app/src/x.cs"}));
  EXPECT_EQ(r.Coverage.PrimaryFiles, 2);
  // Two primary files of the helper's fixed size; the nested project's bytes must not be added.
  EXPECT_EQ(r.Coverage.PrimaryBytes, 2 * testing::kFileSize);
  EXPECT_EQ(r.Coverage.InventoryFiles, 8);
  EXPECT_EQ(r.Coverage.UnresolvedFiles, 2);
  EXPECT_EQ(r.Coverage.AmbiguousFiles, 0);
  EXPECT_TRUE(r.Boundaries.empty());
  // Unresolved files outside the selected root do not spoil completeness. The selection would be
  // incomplete only if one of them touched it.
  EXPECT_TRUE(built->SelectionComplete);
  EXPECT_EQ(r.Status, "complete");
  ASSERT_TRUE(r.PrimaryProject.has_value());
  EXPECT_EQ(r.PrimaryProject->ID, "app/app.csproj");
  EXPECT_EQ(r.PrimaryProject->Root, "app");
  EXPECT_EQ(r.PrimaryProject->Kind, "dotnet");
  EXPECT_EQ(r.Scope.Role, "project");
  EXPECT_EQ(r.Scope.Rule, "nearest-project-manifest-directory-v1");
  // Evidence is added for the selected project, so the nested tests.csproj contributes no manifest
  // entry even though it has a parsed record.
  ASSERT_EQ(r.Context.size(), 1u);
  EXPECT_EQ(r.Context[0].Kind, "project-manifest");
  // The field is optional and is filled in the affected-by role, so here it has to be absent
  // rather than empty.
  EXPECT_FALSE(r.AffectedProjects.has_value());
  EXPECT_EQ(r.Primary[0].Ownership, "qualified");
  EXPECT_EQ(r.Primary[0].Basis, "nearest-project-manifest-directory-v1");
  EXPECT_EQ(r.Primary[0].ProjectID, "app/app.csproj");
}

TEST(FocusPlan, BoundariesTouchingTheSelection) {
  // A primary project rooted at ".": an unparsed manifest below it is an ineligible boundary; a directory with a
  // .NET and a Python project is ambiguous; a link named package.json (a barrier) cuts app/sub/ off.
  Input in =
      InputOf({"root.csproj", "a.cs", "lib/lib.csproj", "lib/l.cs", "svc/svc.csproj", "svc/pyproject.toml", "svc/a.cs",
               "app/sub/x.cs"},
              {Rec("root.csproj", "dotnet"), Rec("svc/svc.csproj", "dotnet"), Rec("svc/pyproject.toml", "python")});
  // The first barrier claims app/sub, so x.cs stops there instead of reaching the root project.
  // The second does not name a manifest and is dropped, which shows up below as one omitted file
  // and one remaining barrier.
  in.OwnershipBarriers = {"app/sub/package.json", "app/sub/notes.txt"};
  auto built = Plan(in, "root.csproj");
  ASSERT_TRUE(built.ok()) << built.error().message();
  const Report& r = *built->Report;
  // Of the eight files just these two have root.csproj as their nearest manifest. The rest sit
  // below another claim, and since the primary's root is "." they all become boundaries.
  EXPECT_EQ(Paths(r.Primary), (std::vector<std::string>{"a.cs", "root.csproj"}));
  ASSERT_EQ(r.Boundaries.size(), 6u);
  // Candidates come out in id order, and "svc/pyproject.toml" sorts before "svc/svc.csproj". Both
  // records are eligible on their own; it is their sharing a directory that makes its files
  // ambiguous.
  const std::vector<std::string> both{"svc/pyproject.toml", "svc/svc.csproj"};
  struct Want {
    std::string path, reason;
    std::vector<std::string> candidates;
  };
  // Listed in path order because the loop compares by position. The ASSERT on the size above keeps
  // the indexing within bounds.
  const Want want[] = {
      {"app/sub/x.cs", "ineligible-project-boundary", {"app/sub/package.json"}},
      {"lib/l.cs", "ineligible-project-boundary", {"lib/lib.csproj"}},
      {"lib/lib.csproj", "ineligible-project-boundary", {"lib/lib.csproj"}},
      {"svc/a.cs", "ambiguous-project-ownership", both},
      {"svc/pyproject.toml", "ambiguous-project-ownership", both},
      {"svc/svc.csproj", "ambiguous-project-ownership", both},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(r.Boundaries[i].Path, want[i].path);
    EXPECT_EQ(r.Boundaries[i].Reason, want[i].reason);
    EXPECT_EQ(r.Boundaries[i].Candidates, want[i].candidates);
    // A boundary has no settled owner, so its project id stays empty and the possible owners
    // appear in Candidates.
    EXPECT_EQ(r.Boundaries[i].ProjectID, "");
  }
  EXPECT_EQ(r.Coverage.OwnershipBarriers, 1);
  EXPECT_EQ(r.Coverage.OmittedFiles, 1);  // the barrier that names no manifest
  // The three files in svc/ are ambiguous. The other three, x.cs behind the barrier and the two in
  // lib/, have one ineligible candidate each and count as unresolved.
  EXPECT_EQ(r.Coverage.AmbiguousFiles, 3);
  EXPECT_EQ(r.Coverage.UnresolvedFiles, 3);
  EXPECT_FALSE(built->SelectionComplete);
  EXPECT_EQ(r.Status, "partial");

  // Selecting the .NET project of the ambiguous directory: every file there, the manifest included, is a
  // boundary and none is primary.
  auto svc = Plan(in, "svc/svc.csproj");
  ASSERT_TRUE(svc.ok()) << svc.error().message();
  EXPECT_TRUE(svc->Report->Primary.empty());
  // The same input gives three boundaries instead of six: the files in lib/ and app/sub/ are
  // outside the svc root and do not name the selected project as a candidate.
  EXPECT_EQ(svc->Report->Boundaries.size(), 3u);
  EXPECT_FALSE(svc->SelectionComplete);
}

TEST(FocusPlan, RelatedPopulationsAreReportedSeparately) {
  const Input in = InputOf({"a/a.csproj", "a/x.cs", "b/b.csproj", "b/y.cs", "b/z.cs", "c/c.csproj"},
                           {Rec("a/a.csproj", "dotnet"), Rec("b/b.csproj", "dotnet"), Rec("c/c.csproj", "dotnet")});
  // Asked for out of order and with c/c.csproj twice; the scope and the related populations must
  // both come back as b, then c.
  auto built = Plan(in, "a/a.csproj", {"c/c.csproj", "b/b.csproj", "c/c.csproj"});
  ASSERT_TRUE(built.ok()) << built.error().message();
  const Report& r = *built->Report;
  EXPECT_EQ(r.Scope.RelatedProjects, (std::vector<std::string>{"b/b.csproj", "c/c.csproj"}));
  ASSERT_EQ(r.Related.size(), 2u);
  EXPECT_EQ(r.Related[0].Project.ID, "b/b.csproj");
  // b's files include its manifest, which belongs to its own project like the other files in the
  // directory.
  EXPECT_EQ(Paths(r.Related[0].Files), (std::vector<std::string>{"b/b.csproj", "b/y.cs", "b/z.cs"}));
  EXPECT_EQ(Paths(r.Related[1].Files), (std::vector<std::string>{"c/c.csproj"}));
  // Three files from b and one from c; the primary's two files are counted apart.
  EXPECT_EQ(r.Coverage.RelatedFiles, 4);
  // The path set in the result must agree with the file list in the report, since Build fills both
  // at the same step.
  EXPECT_EQ(built->RelatedPaths.at("b/b.csproj").size(), 3u);
  EXPECT_EQ(Paths(r.Primary), (std::vector<std::string>{"a/a.csproj", "a/x.cs"}));
  // Evidence is collected for the primary and each related project.
  EXPECT_EQ(r.Context.size(), 3u);
  // The same selection in another order and with duplicates names the same scope.
  auto again = Plan(in, "a/a.csproj", {"b/b.csproj", "c/c.csproj"});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->Report->Scope.ID, r.Scope.ID);
  auto fewer = Plan(in, "a/a.csproj", {"b/b.csproj"});
  ASSERT_TRUE(fewer.ok());
  // Leaving out one related project is a different selection, so the scope id must change with it.
  EXPECT_NE(fewer->Report->Scope.ID, r.Scope.ID);
}

TEST(FocusPlan, RequestAndInputChecks) {
  // Each odd entry trips one check: dup has two records for one id, web has an unsupported kind,
  // raw is unparsed, py has no project name, and away has a record but no file in the inventory.
  // app is the valid project that the other cases start from.
  const Input base =
      InputOf({"app/app.csproj", "dup/d.csproj", "web/package.json", "raw/raw.csproj", "py/pyproject.toml"},
              {Rec("app/app.csproj", "dotnet"), Rec("dup/d.csproj", "dotnet"), Rec("dup/d.csproj", "other"),
               Rec("web/package.json", "npm"), Rec("raw/raw.csproj", "dotnet", false),
               Rec("py/pyproject.toml", "python", true, {}, ""), Rec("away/away.csproj", "dotnet")});
  // An empty change means the shared input is used as it is, so that case fails on the request
  // alone. want is the full message, so a case that trips a different check is noticed.
  struct Case {
    std::string name;
    Request request;
    std::function<void(Input&)> change;
    std::string want;
  };
  // The oversized lists hold one entry more than the ceiling and are filled with default entries.
  // That works because Build checks the counts before it looks at an entry.
  const std::vector<Case> cases = {
      {"work limit -1",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Limits.Work = -1; },
       "focus limits are outside supported bounds"},
      {"output limit 4095",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Limits.OutputBytes = 4095; },
       "focus limits are outside supported bounds"},
      {"record limit 4097",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Limits.ProjectRecords = 4097; },
       "focus limits are outside supported bounds"},
      {"inventory",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Inventory.resize(200001); },
       "focus inventory exceeds hard limit 200000"},
      {"barriers",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.OwnershipBarriers.resize(200001); },
       "focus ownership barriers exceed hard limit 200000"},
      {"records",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Records.resize(4097); },
       "focus project records exceed hard limit 4096"},
      {"source",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Source = "svn"; },
       "focus source must be directory or git"},
      {"git tree",
       {"app/app.csproj", {}, ""},
       [](Input& in) { in.Source = "git"; },
       "git focus source requires a selected tree"},
      {"neither", {"", {}, ""}, nullptr, "focus requires exactly one of project or affected-by"},
      {"both", {"app/app.csproj", {}, "x"}, nullptr, "focus requires exactly one of project or affected-by"},
      {"affected related", {"", {"app/app.csproj"}, "x"}, nullptr, "affected-by focus cannot select related projects"},
      {"affected path", {"", {}, "../x"}, nullptr, "affected-by path must be a clean root-relative path"},
      {"affected path dot", {"", {}, "a/./b"}, nullptr, "affected-by path must be a clean root-relative path"},
      {"not retained",
       {"nope/nope.csproj", {}, ""},
       nullptr,
       "project \"nope/nope.csproj\" was not retained from the selected declarations"},
      {"ambiguous",
       {"dup/d.csproj", {}, ""},
       nullptr,
       "project \"dup/d.csproj\" is ambiguous across 2 declaration records"},
      {"npm",
       {"web/package.json", {}, ""},
       nullptr,
       "project \"web/package.json\" is not an eligible parsed .NET or Python/uv project"},
      {"unparsed",
       {"raw/raw.csproj", {}, ""},
       nullptr,
       "project \"raw/raw.csproj\" is not an eligible parsed .NET or Python/uv project"},
      {"python without name",
       {"py/pyproject.toml", {}, ""},
       nullptr,
       "project \"py/pyproject.toml\" is not an eligible parsed .NET or Python/uv project"},
      {"outside inventory",
       {"away/away.csproj", {}, ""},
       nullptr,
       "selected project \"away/away.csproj\" is outside the retained inventory"},
      {"primary as related",
       {"app/app.csproj", {"app/app.csproj"}, ""},
       nullptr,
       "primary project must not also be requested as related"},
      {"related not retained",
       {"app/app.csproj", {"zz.csproj"}, ""},
       nullptr,
       "related project \"zz.csproj\" was not retained from the selected declarations"},
      {"related ineligible",
       {"app/app.csproj", {"web/package.json"}, ""},
       nullptr,
       "related project \"web/package.json\" is not an eligible parsed .NET or Python/uv project"},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, so a changed source or a huge inventory does not leak into the next
    // one.
    Input in = base;
    if (c.change) c.change(in);
    // The local variable called base does not hide the namespace here, because the lookup of a
    // name before :: ignores variables.
    auto built = Build(base::Context::Background(), c.request, in);
    // ASSERT rather than EXPECT, because the next line reads the error, which needs a failed
    // result. An unexpected success ends the test with the case's name.
    ASSERT_FALSE(built.ok()) << c.name;
    EXPECT_EQ(built.error().message(), c.want) << c.name;
  }
  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  // The request and input are valid, so the failure can come from nothing but the cancelled
  // context. The error is matched by identity and not by its text.
  auto stopped = Build(cancelled, Request{"app/app.csproj", {}, ""}, base);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled));
}

TEST(FocusPlan, LimitsAndTheirOmissions) {
  Input in = InputOf({"app/app.csproj", "app/x.cs"}, {Rec("app/app.csproj", "dotnet")});
  auto built = Plan(in, "app/app.csproj");
  ASSERT_TRUE(built.ok());
  // The report holds the limits Build worked with after normalizeLimits, so this checks the
  // defaults, given that the test sets none itself.
  const Limits& l = built->Report->Limits;
  EXPECT_EQ(l.InventoryPaths, 200000);
  EXPECT_EQ(l.ProjectRecords, 4096);
  EXPECT_EQ(l.Relations, 65536);
  EXPECT_EQ(l.Work, 4194304);
  EXPECT_EQ(l.OutputBytes, 16777216);

  // 12 records under a limit of 10: the last two by id are dropped and counted.
  std::vector<std::string> files{"app/app.csproj"};
  std::vector<ProjectRecord> recs{Rec("app/app.csproj", "dotnet")};
  // Gives ids p10 to p20 after app. Sorted, app comes first, so a limit of 10 keeps app and p10 to
  // p18 and drops p19 and p20. The two-digit numbers keep text order and numeric order the same.
  for (int i = 0; i < 11; ++i) recs.push_back(Rec("p" + std::to_string(10 + i) + "/p.csproj", "dotnet"));
  Input many = InputOf(files, recs);
  many.Limits.ProjectRecords = 10;
  auto limited = Plan(many, "app/app.csproj");
  ASSERT_TRUE(limited.ok()) << limited.error().message();
  const Report& r = *limited->Report;
  EXPECT_EQ(r.Coverage.OmittedRecords, 2);
  EXPECT_EQ(r.Coverage.ProjectRecords, 10);
  // The p records have no files in the inventory, and that by itself is not an omission; the
  // record limit is the one thing reported.
  ASSERT_EQ(r.Omissions.size(), 1u);
  EXPECT_EQ(r.Omissions[0].Reason, "project-record-limit");
  EXPECT_EQ(r.Omissions[0].Count, 2);
  EXPECT_FALSE(limited->SelectionComplete);

  // An incomplete inventory and incomplete declarations: one omission each, counted as 1 when nothing was
  // dropped; the selection can no longer be trusted.
  Input partial = in;
  partial.InventoryComplete = false;
  partial.DeclarationsComplete = false;
  // One entry has an empty path segment and the other a negative size. Both are dropped, so the
  // inventory omission carries the real count of 2 instead of the fallback of 1.
  partial.Inventory.push_back(File{"bad//path", 1});
  partial.Inventory.push_back(File{"neg", -1});
  auto qualified = Plan(partial, "app/app.csproj");
  ASSERT_TRUE(qualified.ok());
  const Report& q = *qualified->Report;
  ASSERT_EQ(q.Omissions.size(), 2u);
  // Build records the inventory omission first, yet declarations are expected first: the report's
  // final sort puts omissions in order of reason.
  EXPECT_EQ(q.Omissions[0].Reason, "incomplete-declarations");
  EXPECT_EQ(q.Omissions[0].Count, 1);
  EXPECT_EQ(q.Omissions[1].Reason, "incomplete-inventory");
  EXPECT_EQ(q.Omissions[1].Count, 2);
  EXPECT_EQ(q.Coverage.OmittedFiles, 2);
  EXPECT_EQ(q.Status, "partial");
  EXPECT_FALSE(qualified->SelectionComplete);
}

TEST(FocusPlan, ExhaustedWorkIsRecordedNotFatal) {
  Input in =
      InputOf({"app/app.csproj", "app/a.cs", "app/b.cs", "app/c/d.cs", "e.txt"}, {Rec("app/app.csproj", "dotnet")});
  // Too little even for the evidence index, which takes one step for the record and five for the
  // files. Nothing is left for the candidate map, so no file gets an owner.
  in.Limits.Work = 3;
  auto built = Plan(in, "app/app.csproj");
  ASSERT_TRUE(built.ok()) << built.error().message();
  const Report& r = *built->Report;
  // Exactly 3: the budget is used up but not overrun.
  EXPECT_EQ(r.Coverage.Work, 3);
  EXPECT_FALSE(built->SelectionComplete);
  EXPECT_EQ(r.Status, "partial");
  // Both the index and the ownership steps run out, but the report must show one work-limit entry
  // and not two.
  ASSERT_EQ(r.Omissions.size(), 1u);
  EXPECT_EQ(r.Omissions[0].Reason, "work-limit");
  EXPECT_EQ(r.Omissions[0].Count, 1);
  EXPECT_EQ(r.Coverage.UnresolvedFiles, 5);  // the candidate map was cut short too
  EXPECT_TRUE(r.Primary.empty());
  EXPECT_EQ(r.Context.size(), 1u);  // the manifest costs nothing

  // Enough for the index and the candidate map, not for every directory walk.
  in.Limits.Work = 1 + 5 + 5 + 2;
  // The index takes 1 + 5 steps and the candidate map 5, which leaves 2 for walking up from the
  // files' directories.
  auto walks = Plan(in, "app/app.csproj");
  ASSERT_TRUE(walks.ok());
  EXPECT_EQ(walks->Report->Coverage.Work, in.Limits.Work);
  EXPECT_GT(walks->Report->Coverage.UnresolvedFiles, 0);
  // The bounds are loose on purpose: some files must get an answer and some must not, without
  // fixing which ones.
  EXPECT_LT(walks->Report->Coverage.UnresolvedFiles, 5);
  EXPECT_FALSE(walks->SelectionComplete);
}

TEST(FocusPlan, AffectedByNamesTheProjectsWithThatContext) {
  // Directory.Build.props lies above both .NET projects, and b refers to a. The npm record is not
  // a supported project, so it gives no evidence and must not appear in the answers.
  Input in = InputOf({"Directory.Build.props", "a/a.csproj", "a/x.cs", "b/b.csproj", "web/package.json"},
                     {Rec("a/a.csproj", "dotnet"),
                      Rec("b/b.csproj", "dotnet", true,
                          {DotnetRef("project-reference", "../a/a.csproj", "a/a.csproj", "b/b.csproj")}),
                      Rec("web/package.json", "npm")});
  // Captures the input by reference, so the later change to DeclarationsComplete reaches the
  // queries made after it.
  auto query = [&in](const std::string& path) { return Build(base::Context::Background(), Request{"", {}, path}, in); };
  auto props = query("Directory.Build.props");
  ASSERT_TRUE(props.ok()) << props.error().message();
  const Report& r = *props->Report;
  EXPECT_EQ(r.Scope.Role, "affected-by");
  EXPECT_EQ(r.Scope.Rule, "direct-context-impact-v1");
  EXPECT_EQ(r.Scope.AffectedBy, "Directory.Build.props");
  // This role returns before selection and ownership, so the project fields of the report stay
  // empty.
  EXPECT_TRUE(r.Scope.RelatedProjects.empty());
  EXPECT_FALSE(r.PrimaryProject.has_value());
  EXPECT_TRUE(r.Primary.empty());
  EXPECT_TRUE(r.Related.empty());
  // Must be an ASSERT, since the optional is dereferenced on the next line.
  ASSERT_TRUE(r.AffectedProjects.has_value());
  const ImpactQuery& a = *r.AffectedProjects;
  EXPECT_EQ(a.Status, "complete");
  EXPECT_EQ(a.Omitted, 0);
  ASSERT_EQ(a.Projects.size(), 2u);
  EXPECT_EQ(a.Projects[0], (ProjectImpact{"a/a.csproj", "supported-ancestor-configuration-name", "candidate",
                                          "Directory.Build.props"}));
  EXPECT_EQ(a.Projects[1].ProjectID, "b/b.csproj");

  // A project manifest names its owner and the projects that reference it.
  auto manifest = query("a/a.csproj");
  ASSERT_TRUE(manifest.ok());
  const ImpactQuery& m = *manifest->Report->AffectedProjects;
  ASSERT_EQ(m.Projects.size(), 2u);
  // a matches through its own manifest and b through its reference to a, so the two entries differ
  // in reason although the query named one path.
  EXPECT_EQ(m.Projects[0], (ProjectImpact{"a/a.csproj", "selected-project", "selected", "a/a.csproj"}));
  EXPECT_EQ(m.Projects[1], (ProjectImpact{"b/b.csproj", "project-reference", "declared", "b/b.csproj"}));

  // A path no context names: complete and empty, unless the evidence was incomplete.
  auto none = query("a/x.cs");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->Report->AffectedProjects->Status, "complete");
  EXPECT_TRUE(none->Report->AffectedProjects->Projects.empty());
  EXPECT_EQ(none->Report->AffectedProjects->Omitted, 0);
  // The same query with incomplete declarations finds the same empty list, but a project might
  // have been missed. The status turns partial and Omitted becomes 1, so the empty answer is not
  // taken as final.
  in.DeclarationsComplete = false;
  auto unsure = query("a/x.cs");
  ASSERT_TRUE(unsure.ok());
  EXPECT_EQ(unsure->Report->AffectedProjects->Status, "partial");
  EXPECT_EQ(unsure->Report->AffectedProjects->Omitted, 1);

  // The query operation itself.
  EXPECT_EQ(props->AffectedProjects(base::Context::Background(), "Directory.Build.props", 1)->Omitted, 1);
  // Two projects match, so a limit of 1 leaves one out; it is counted and the answer becomes
  // partial.
  EXPECT_EQ(props->AffectedProjects(base::Context::Background(), "Directory.Build.props", 1)->Status, "partial");
  // A limit of 0 does not mean an empty answer: both matches come back.
  EXPECT_EQ(props->AffectedProjects(base::Context::Background(), "Directory.Build.props", 0)->Projects.size(), 2u);
  // One step outside the range at each end: 0 is accepted above, and 65536 is the default
  // relations limit that Build itself passes to this query.
  for (int64_t bad : {-1, 65537}) {
    auto refused = props->AffectedProjects(base::Context::Background(), "x", bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "focus query limit is outside supported bounds");
  }
}

}  // namespace
}  // namespace tovrik::focus

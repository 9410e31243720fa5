// Context evidence, relations and the query index, through Build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/context.h"
#include "focus/focus.h"
#include "focus/internal.h"
#include "focus/test_util.h"

namespace tovrik::focus {
namespace {

using testing::DotnetRef;
using testing::InputOf;
using testing::Rec;

// Checks context, relations and the query index by running small hand-made inventories and records
// through Build. Plan makes the Result for one primary project, and Lines reduces its context to
// rows that can be compared as a whole. The expected rows stand in report order, so these cases
// also pin the sorting. Counters and status are checked beside the rows, because a limit shows up
// there and not as an error.
Result Plan(const Input& in, const std::string& project) {
  auto built = Build(base::Context::Background(), Request{project, {}, ""}, in);
  EXPECT_TRUE(built.ok()) << built.error().message();
  return built.ok() ? std::move(built).value() : Result();
}

// Leaves out ProjectID, Evidence and Condition, so a difference in those does not fail a row
// comparison; cases that depend on them need their own check.
struct Line {
  std::string path, kind, basis, applicability, state;
  bool parsed;
  bool operator==(const Line&) const = default;
};

// Keeps the report's order. Within one project that is path order, then kind and evidence.
std::vector<Line> Lines(const Report& r, const std::string& project) {
  std::vector<Line> out;
  for (const Context& c : r.Context) {
    if (c.ProjectID == project) out.push_back({c.Path, c.Kind, c.Basis, c.Applicability, c.State, c.Parsed});
  }
  return out;
}

// The project sits in "src/app", so the walk covers "src/app", "src" and the tree root.
// "other/global.json" lies on no ancestor, and "src/packages.config" is above the project's own
// directory, so neither may appear.
TEST(FocusEvidence, DotnetConfigurationByNameAndLocation) {
  const Input in =
      InputOf({"Directory.Build.props", "src/Directory.Build.props", "src/packages.config", "src/app/packages.config",
               "src/app/NuGet.Config", "src/app/app.csproj", "src/app/directory.build.targets", "other/global.json"},
              {Rec("src/app/app.csproj", "dotnet"), Rec("Directory.Build.props", "dotnet-configuration")});
  Result built = Plan(in, "src/app/app.csproj");
  // Paths compare bytewise, so upper case goes first: "src/app/NuGet.Config" stands before
  // "src/app/app.csproj". Only the root Directory.Build.props has a record, which makes it the one
  // configuration file marked as parsed.
  const std::vector<Line> want = {
      {"Directory.Build.props", "dotnet-configuration", "supported-ancestor-configuration-name", "candidate", "parsed",
       true},
      {"src/Directory.Build.props", "dotnet-configuration", "supported-ancestor-configuration-name", "candidate",
       "unparsed", false},
      {"src/app/NuGet.Config", "dotnet-configuration", "supported-ancestor-configuration-name", "candidate", "unparsed",
       false},
      {"src/app/app.csproj", "project-manifest", "selected-project", "selected", "declared", true},
      {"src/app/directory.build.targets", "dotnet-configuration", "supported-ancestor-configuration-name", "candidate",
       "unparsed", false},
      {"src/app/packages.config", "dotnet-configuration", "supported-project-local-configuration-name", "candidate",
       "unparsed", false},
  };
  EXPECT_EQ(Lines(*built.Report, "src/app/app.csproj"), want);
  // The manifest plus five configuration files.
  EXPECT_EQ(built.Report->Coverage.ContextInputs, 6);
  // For manifests and configuration files found by name the evidence is the file itself; entries
  // from references carry the reference's evidence instead.
  for (const Context& c : built.Report->Context) EXPECT_EQ(c.Evidence, c.Path);
}

TEST(FocusEvidence, UvWorkspaceMembership) {
  declarations::Reference member =
      DotnetRef("uv-workspace-member", "packages/*", "packages/a/pyproject.toml", "pyproject.toml");
  const Input in =
      InputOf({"pyproject.toml", "packages/a/pyproject.toml", "packages/a/a.py"},
              {Rec("pyproject.toml", "python-workspace", true, {member}), Rec("packages/a/pyproject.toml", "python")});
  // The member's record has no references, so the relation below can come only from the lookup of
  // workspace parents.
  Result a = Plan(in, "packages/a/pyproject.toml");
  const Report& r = *a.Report;
  ASSERT_EQ(r.Relations.size(), 1u);
  EXPECT_EQ(r.Relations[0].SourceProject, "pyproject.toml");
  EXPECT_EQ(r.Relations[0].Target, "packages/a/pyproject.toml");
  EXPECT_EQ(r.Relations[0].Class, "declaration");
  EXPECT_EQ(r.Relations[0].Kind, "uv-workspace-member");
  EXPECT_EQ(Lines(r, "packages/a/pyproject.toml"),
            (std::vector<Line>{
                {"packages/a/pyproject.toml", "project-manifest", "selected-project", "selected", "declared", true},
                {"pyproject.toml", "workspace-declaration", "uv-workspace-member", "declared", "present", true}}));
  // The workspace itself declares the member as a project.
  Result ws = Plan(in, "pyproject.toml");
  // The same relation now comes from the workspace's own references. The parent lookup is for kind
  // "python" alone, so it adds no second copy.
  ASSERT_EQ(ws.Report->Relations.size(), 1u);
  EXPECT_EQ(ws.Report->Relations[0].SourceProject, "pyproject.toml");
  EXPECT_EQ(Lines(*ws.Report, "pyproject.toml"),
            (std::vector<Line>{
                {"packages/a/pyproject.toml", "declared-project", "uv-workspace-member", "declared", "present", true},
                {"pyproject.toml", "project-manifest", "selected-project", "selected", "declared", true}}));
  // The member's files belong to the member, not to the workspace.
  EXPECT_EQ(ws.Report->Coverage.PrimaryFiles, 1);
}

TEST(FocusEvidence, ReferenceClassesByProjectKind) {
  // Two of the four survive: uv-lockfile needs a Python project, and relationClass has no branch
  // for package-reference, so both get an empty class.
  const std::vector<declarations::Reference> dotnetRefs = {
      DotnetRef("uv-lockfile", "uv.lock", "uv.lock", "app/app.csproj"),
      DotnetRef("import", "../Shared.props", "Shared.props", "app/app.csproj", "conditional"),
      DotnetRef("project-reference", "$(X)", "", "app/app.csproj"),
      DotnetRef("package-reference", "Newtonsoft.Json", "", "app/app.csproj"),
  };
  // Here import is the one that falls away, since it has a class for .NET projects only. The git
  // source has no target, and the local dependency is in state "declared" but carries a condition.
  const std::vector<declarations::Reference> pythonRefs = {
      DotnetRef("import", "x", "x.props", "py/pyproject.toml"),
      DotnetRef("uv-source-git", "https://example.invalid/r.git", "", "py/pyproject.toml"),
      DotnetRef("uv-local-dependency", "../lib", "lib/pyproject.toml", "py/pyproject.toml", "declared", "extra=='x'"),
  };
  const Input in = InputOf({"app/app.csproj", "py/pyproject.toml", "Shared.props"},
                           {Rec("app/app.csproj", "dotnet", true, dotnetRefs),
                            Rec("py/pyproject.toml", "python", true, pythonRefs)});
  Result dotnet = Plan(in, "app/app.csproj");
  ASSERT_EQ(dotnet.Report->Relations.size(), 2u);
  std::vector<std::string> classes;
  for (const Relation& rel : dotnet.Report->Relations) classes.push_back(rel.Kind + ":" + rel.Class);
  // Sorted so that the check does not depend on the order of relations in the report.
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ(classes, (std::vector<std::string>{"import:configuration", "project-reference:declaration"}));
  // An empty target gives a relation but no context; a conditional state makes the input conditional.
  EXPECT_EQ(Lines(*dotnet.Report, "app/app.csproj"),
            (std::vector<Line>{{"Shared.props", "declared-configuration", "import", "conditional", "present", false},
                               {"app/app.csproj", "project-manifest", "selected-project", "selected", "declared",
                                true}}));

  Result python = Plan(in, "py/pyproject.toml");
  ASSERT_EQ(python.Report->Relations.size(), 2u);
  // Two relations but one row besides the manifest, as the git source adds no context.
  // "lib/pyproject.toml" is not in the inventory: "present" is copied from the reference's target
  // status.
  EXPECT_EQ(Lines(*python.Report, "py/pyproject.toml"),
            (std::vector<Line>{
                {"lib/pyproject.toml", "declared-project", "uv-local-dependency", "conditional", "present", false},
                {"py/pyproject.toml", "project-manifest", "selected-project", "selected", "declared", true}}));
  // Called directly because no input above combines a uv source with these two project kinds.
  EXPECT_EQ(internal::relationClass("uv-source-path", "python-workspace"), "declaration");
  EXPECT_EQ(internal::relationClass("uv-source-path", "dotnet"), "");
}

TEST(FocusEvidence, RelationsLimitCountsWhatItDrops) {
  const std::vector<declarations::Reference> refs = {
      DotnetRef("import", "a.props", "a.props", "app/app.csproj"),
      DotnetRef("project-reference", "../b/b.csproj", "b/b.csproj", "app/app.csproj"),
      DotnetRef("uv-lockfile", "uv.lock", "uv.lock", "app/app.csproj"),
  };
  Input in = InputOf({"app/app.csproj", "global.json"}, {Rec("app/app.csproj", "dotnet", true, refs)});
  // One entry fits in the context and, separately, one in the relations; the other limits stay
  // zero and take their defaults.
  in.Limits.Relations = 1;
  Result built = Plan(in, "app/app.csproj");
  const Report& r = *built.Report;
  ASSERT_EQ(r.Context.size(), 1u);
  // The manifest is appended before anything else, so it takes the only slot.
  EXPECT_EQ(r.Context[0].Kind, "project-manifest");
  ASSERT_EQ(r.Relations.size(), 1u);
  // The import is the first reference and finds the relation list still empty, so its relation is
  // kept while its context entry is dropped.
  EXPECT_EQ(r.Relations[0].Kind, "import");
  // global.json and a.props as context entries, then the two later references.
  EXPECT_EQ(r.Coverage.OmittedRelations, 4);
  EXPECT_EQ(r.Status, "partial");
  // Dropped evidence makes the report partial but does not touch which files were selected.
  EXPECT_TRUE(built.SelectionComplete);
}

TEST(FocusEvidence, QueryIndexRemovesEqualImpacts) {
  const std::vector<declarations::Reference> twice = {
      DotnetRef("project-reference", "../lib/lib.csproj", "lib/lib.csproj", "app/app.csproj"),
      DotnetRef("project-reference", "../lib/lib.csproj", "lib/lib.csproj", "app/app.csproj"),
  };
  std::vector<declarations::Reference> conditional = twice;
  // Only the condition is set, yet that turns the second reference's applicability to
  // "conditional", so the two impacts are no longer equal.
  conditional[1].Condition = "'$(Os)'=='x'";
  // Each pair holds the references and the number of impacts expected: 1 for identical references,
  // 2 when their applicability differs.
  for (const auto& [refs, impacts] : {std::pair{twice, size_t{1}}, std::pair{conditional, size_t{2}}}) {
    const Input in = InputOf({"app/app.csproj", "lib/lib.csproj"},
                             {Rec("app/app.csproj", "dotnet", true, refs), Rec("lib/lib.csproj", "dotnet")});
    Result built = Plan(in, "app/app.csproj");
    // Duplicates are removed in the query index alone: both relations stay, and the context keeps
    // the manifest plus two rows.
    EXPECT_EQ(built.Report->Relations.size(), 2u);
    EXPECT_EQ(Lines(*built.Report, "app/app.csproj").size(), 3u);
    // A limit of 0 asks for the default of 1024. lib.csproj is not the selected project, so it
    // adds no manifest impact of its own.
    auto q = built.AffectedProjects(base::Context::Background(), "lib/lib.csproj", 0);
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->Projects.size(), impacts);
  }
}

}  // namespace
}  // namespace tovrik::focus

/*
 * Tests the resolver that decides which lockfile an npm project uses, working on built records and
 * path strings rather than on files. A World turns its records and paths into the resolver's
 * inputs and asks for the association of one record, and Check compares four fields of the answer
 * with an Expect. The first test stays within a project's own directory; the second covers
 * workspace members and files in ancestor directories. The inputs are built anew on each query, so
 * a test can change a World and ask again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lockfiles/internal.h"
#include "lockfiles/test_util.h"

namespace tovrik::lockfiles::internal {
namespace {

using test::NPMRecord;

// Within this namespace the plain name Requirement means this function, so the type it returns has
// to be written with its declarations qualifier.
declarations::Requirement Requirement(std::string kind, std::string value) {
  declarations::Requirement r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = "declared";
  return r;
}

// The association of the project at `id` among `records`, over the given lock and marker paths.
struct World {
  std::vector<ProjectRecord> records;
  std::vector<std::string> paths;
  bool workspace = false;
  std::vector<declarations::Diagnostic> diagnostics;
  std::vector<std::string> omitted;

  // Builds locks, markers, input, scope and resolver from the current fields, then associates the
  // record whose project ID equals `id`.
  Association Of(const std::string& id) {
    DirectoryLists locks, markers;
    // The base name alone decides whether a path is a marker or a lock; both kinds are grouped by
    // directory, so the same name in two directories gives two lists.
    for (const std::string& p : paths) {
      (IsAlternativeNPMMarker(baseName(p)) ? markers : locks)[dirName(p)].push_back(p);
    }
    // Sorting makes the order in which a case lists its paths irrelevant: package-lock.json before
    // npm-shrinkwrap.json reaches the resolver the other way round.
    for (auto* lists : {&locks, &markers}) {
      for (auto& [d, l] : *lists) std::sort(l.begin(), l.end());
    }
    LockfileInput in;
    in.WorkspaceLocks = workspace;
    auto d = std::make_shared<declarations::Report>();
    d->Status = "complete";
    d->Diagnostics = diagnostics;
    // The count and the list of omitted manifests come from the same vector, so they agree.
    d->Coverage.OmittedFiles = static_cast<int64_t>(omitted.size());
    in.Declarations = d;
    in.OmittedManifests = omitted;
    in.OmissionsComplete = true;
    // The scope is derived from the input, so the input's fields must be filled in before this
    // call.
    OmissionScope scope = newOmissionScope(in);
    NPMResolver resolver(records, locks, markers, in, scope);
    for (const ProjectRecord& r : records) {
      if (r.Project.ID == id) return resolver.associate(r);
    }
    // An unknown id is a mistake in the test itself. ADD_FAILURE records it without leaving the
    // function, which still has to return a value.
    ADD_FAILURE() << "no record " << id;
    return Association();
  }
};

// The cases fill this by position: {"missing", "lockfile-not-present", "", ""} expects a state and
// a reason but neither path.
struct Expect {
  std::string state, reason, reason_path, lockfile;
};

void Check(const Association& a, const Expect& e, const std::string& name) {
  // EXPECT rather than ASSERT, so one run reports each field that differs, labelled with the case
  // name.
  EXPECT_EQ(a.State, e.state) << name;
  EXPECT_EQ(a.Reason, e.reason) << name;
  EXPECT_EQ(a.ReasonPath, e.reason_path) << name;
  EXPECT_EQ(a.LockfilePath, e.lockfile) << name;
}

TEST(NPMAssociation, OwnDirectory) {
  const ProjectRecord dep = NPMRecord("package.json", {{"dependencies", "a", "1"}});
  // Rows with two files pin the precedence between them. An unsupported lockfile is expected in
  // the lockfile field, while pnpm-workspace.yaml, a marker and not a lock, is expected as the
  // reason path.
  const std::tuple<std::string, std::vector<std::string>, Expect> cases[] = {
      {"shrinkwrap first", {"package-lock.json", "npm-shrinkwrap.json"}, {"observed", "", "", "npm-shrinkwrap.json"}},
      {"npm lock over yarn", {"package-lock.json", "yarn.lock"}, {"observed", "", "", "package-lock.json"}},
      {"yarn alone", {"yarn.lock"}, {"unsupported", "npm-alternative-lockfile-format", "", "yarn.lock"}},
      {"bun before yarn",
       {"yarn.lock", "bun.lock"},
       {"unsupported", "npm-alternative-lockfile-format", "", "bun.lock"}},
      {"pnpm workspace marker",
       {"pnpm-workspace.yaml"},
       {"unsupported", "npm-alternative-package-manager", "pnpm-workspace.yaml", ""}},
      {"nothing", {}, {"missing", "lockfile-not-present", "", ""}},
      {"NuGet lock ignored", {"packages.lock.json"}, {"missing", "lockfile-not-present", "", ""}},
  };
  for (const auto& [name, paths, want] : cases) {
    World w;
    w.records = {dep};
    w.paths = paths;
    Check(w.Of("package.json"), want, name);
  }
  World empty;
  empty.records = {NPMRecord("package.json", {})};
  Check(empty.Of("package.json"), {"not_applicable", "", "", ""}, "no dependency");
  // The same project without dependencies turns from not_applicable to indeterminate, because an
  // invalid field in its manifest leaves open what it declares.
  empty.diagnostics = {{"package.json", "invalid-npm-field", "x"}};
  Check(empty.Of("package.json"), {"indeterminate", "npm-manifest-declarations-unresolved", "package.json", ""},
        "field diagnostic");

  World pnpm;
  pnpm.records = {dep};
  // The later write to Requirements[0] reaches this entry only as long as NPMRecord adds no
  // requirement of its own.
  pnpm.records[0].Project.Requirements.push_back(Requirement("package-manager", "pnpm@9.1.0"));
  Association a = pnpm.Of("package.json");
  Check(a, {"unsupported", "npm-alternative-package-manager", "package.json", ""}, "pnpm");
  EXPECT_EQ(a.Detail, "The project declares packageManager pnpm.");
  pnpm.records[0].Project.Requirements[0].Value = "npm@10.0.0";
  Check(pnpm.Of("package.json"), {"missing", "lockfile-not-present", "", ""}, "npm package manager");

  World incomplete;
  incomplete.records = {dep};
  incomplete.records[0].Complete = false;
  Check(incomplete.Of("package.json"), {"indeterminate", "project-declarations-incomplete", "", ""}, "incomplete");
}

TEST(NPMAssociation, Workspaces) {
  // The root declares packages/a as a member but not other, and both of those depend on x, so they
  // differ only in membership. The case table relies on the record order: 0 is the root, 1 the
  // member.
  auto world = [](bool workspace) {
    World w;
    w.workspace = workspace;
    ProjectRecord root = NPMRecord("package.json", {});
    test::AddMembers(root, {"packages/a/package.json"});
    w.records = {root, NPMRecord("packages/a/package.json", {{"dependencies", "x", "1"}}),
                 NPMRecord("other/package.json", {{"dependencies", "x", "1"}})};
    w.paths = {"package-lock.json"};
    return w;
  };
  // Without the switch the lock above the member is neither used nor ignored: the owner stays
  // unresolved.
  Check(world(false).Of("packages/a/package.json"), {"indeterminate", "workspace-lockfile-owner-unresolved", "", ""},
        "without the switch");
  Association member = world(true).Of("packages/a/package.json");
  Check(member, {"observed", "", "", "package-lock.json"}, "member");
  EXPECT_EQ(member.OwnerRoot, ".");

  Association unclaimed = world(true).Of("other/package.json");
  Check(unclaimed, {"missing", "lockfile-not-present", "", ""}, "unclaimed");
  // ASSERT stops the test here if the list is empty, so the index below is not read out of range.
  ASSERT_EQ(unclaimed.Boundaries.size(), 1u);
  // The ancestor lock is not used for an unclaimed project, but it is still reported as a boundary
  // with the reason.
  EXPECT_EQ(unclaimed.Boundaries[0], (Boundary{"package-lock.json", "npm-ancestor-lock-not-shared", ""}));

  // Each case changes one thing in the working workspace. The first expects the reference made by
  // AddMembers to be the last one of the root.
  const std::pair<std::function<void(World&)>, Expect> cases[] = {
      {[](World& w) { w.records[0].Project.References.back().State = "unresolved"; },
       {"indeterminate", "npm-workspace-lock-membership-unresolved", "", ""}},
      {[](World& w) {
         w.diagnostics = {{"package.json", "duplicate-npm-workspace-name", "x"}};
       },
       {"indeterminate", "npm-workspace-lock-owner-incomplete", "", ""}},
      {[](World& w) { w.omitted = {"tools/x/package.json"}; },
       {"indeterminate", "npm-workspace-lock-owner-incomplete", "", ""}},
      {[](World& w) { w.records[1].Project.Requirements.push_back(Requirement("npm-workspace-root", "")); },
       {"indeterminate", "nested-npm-workspace-owner-unresolved", "package.json", ""}},
      {[](World& w) { w.records[0].Project.Requirements.push_back(Requirement("package-manager", "yarn@4.0.0")); },
       {"unsupported", "npm-alternative-package-manager", "package.json", ""}},
      {[](World& w) { w.paths = {}; }, {"missing", "npm-workspace-root-lockfile-not-present", "package.json", ""}},
      {[](World& w) { w.paths = {"pnpm-lock.yaml"}; },
       {"unsupported", "npm-alternative-lockfile-format", "", "pnpm-lock.yaml"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A fresh World per case keeps one change from leaking into the next.
    World w = world(true);
    cases[i].first(w);
    Check(w.Of("packages/a/package.json"), cases[i].second, "workspace case " + std::to_string(i));
  }

  // An ancestor marker without the switch: any marker counts; with it, only workspace markers do.
  World ancestor;
  ancestor.records = {NPMRecord("web/package.json", {{"dependencies", "x", "1"}})};
  ancestor.paths = {"yarn.lock"};
  Check(ancestor.Of("web/package.json"), {"indeterminate", "npm-ancestor-alternative-package-manager", "yarn.lock", ""},
        "ancestor yarn");
  // Only the switch changes between the two checks, so it alone accounts for the different result.
  ancestor.workspace = true;
  Check(ancestor.Of("web/package.json"), {"missing", "lockfile-not-present", "", ""}, "ancestor yarn, switch");
}

}  // namespace
}  // namespace tovrik::lockfiles::internal

/*
 * Runs Analyze on small in-memory projects and checks the report it gives back. A Fixture holds
 * the project records and file contents; its Input() turns them into the analyzer's input, which
 * some tests alter before the call. The tests then look up a context by manifest path and compare
 * its state, boundaries and checks with the expected ones, along with the report's coverage counts
 * and diagnostics. Limits are tested on both sides of their value, so one extra byte, name or path
 * must change the outcome. Expected messages and reason codes are compared as exact text, so
 * rewording one in the analyzer means changing it here too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/context.h"
#include "lockfiles/internal.h"
#include "lockfiles/test_util.h"

namespace tovrik::lockfiles {
namespace {

using test::Fixture;
using test::Lock;
using test::NPMRecord;
using ::testing::HasSubstr;

// Records a failed analysis with EXPECT and returns null, since gtest's ASSERT macros need a
// function that returns void. The calling test therefore goes on running after a failure and has
// to expect a null pointer.
std::shared_ptr<Report> Analyzed(Fixture& f, Limits limits = Limits{}) {
  const base::Context ctx;
  auto r = Analyze(ctx, limits, f.Input());
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : nullptr;
}

// The pointer leads into r.Contexts, so it is valid only while the report lives and is not
// changed. A manifest without a context gives null; with several contexts for one path, the first
// is returned.
const Context* Find(const Report& r, std::string_view manifest) {
  for (const Context& c : r.Contexts) {
    if (c.ManifestPath == manifest) return &c;
  }
  return nullptr;
}

// Keeps the order and any duplicates of the boundaries, so comparing with a whole vector also
// proves that no further boundary was added.
std::vector<std::string> Reasons(const Context& c) {
  std::vector<std::string> out;
  for (const Boundary& b : c.Boundaries) out.push_back(b.Reason);
  return out;
}

TEST(LockfileAnalyze, InputRefusals) {
  // A case changes an otherwise acceptable input in one respect and names the message it must
  // produce. The inventory size 200001 is one past the default inventory_paths of 200000.
  const std::pair<std::function<void(LockfileInput&)>, std::string> cases[] = {
      {[](LockfileInput& in) { in.OmittedFiles = -1; }, "lockfile input omission counts cannot be negative"},
      {[](LockfileInput& in) { in.Files.resize(200001); }, "lockfile input exceeds the supported inventory maximum"},
      {[](LockfileInput& in) { in.Tree = std::string(40, 'a'); }, "lockfile input source identity is invalid"},
      {[](LockfileInput& in) {
         // The identity has 39 + 1 = 40 characters, the same length as the accepted one further
         // down, so the upper-case letter alone causes the refusal.
         in.Source = "git";
         in.Tree = std::string(39, 'a') + "A";
       },
       "lockfile input source identity is invalid"},
      {[](LockfileInput& in) {
         // This identity is well formed, so the input gets past the previous check and is refused
         // because the declarations carry a different source identity.
         in.Source = "git";
         in.Tree = std::string(40, 'a');
       },
       "lockfile declaration source identity does not match selected input"},
  };
  Fixture f;
  f.records = {NPMRecord("package.json", {})};
  const base::Context ctx;
  for (const auto& [mutate, message] : cases) {
    // Builds a new input for the case, so that an earlier mutation cannot be the cause of a later
    // refusal.
    LockfileInput in = f.Input();
    mutate(in);
    auto r = Analyze(ctx, Limits{}, in);
    ASSERT_FALSE(r.ok()) << message;
    EXPECT_EQ(r.error().message(), message);
  }
  // Declarations without an identity pass whatever the input's source.
  LockfileInput in = f.Input();
  // Clears Source on a copy, which leaves the declarations report that the input pointed to
  // unchanged.
  auto anonymous = std::make_shared<declarations::Report>(*in.Declarations);
  anonymous->Source.clear();
  in.Declarations = anonymous;
  in.Source = "git";
  in.Tree = std::string(40, 'b');
  auto r = Analyze(ctx, Limits{}, in);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ((*r)->Tree, std::string(40, 'b'));

  // A context cancelled before the call must surface as the cancellation error, even though the
  // input itself is acceptable.
  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  EXPECT_TRUE(base::Is(Analyze(cancelled, Limits{}, f.Input()).error(), base::kErrCanceled));
}

// Each limit accepted at its maximum and refused one past it; 0 and negative requests take the default.
TEST(LockfileAnalyze, LimitMaxima) {
  Fixture f;
  f.records = {NPMRecord("package.json", {})};
  const base::Context ctx;
  // Pointers to members let one loop test the fields one at a time. A field added to Limits is not
  // covered until it is listed here.
  int64_t Limits::*fields[] = {&Limits::InventoryPaths, &Limits::Lockfiles, &Limits::FileBytes,  &Limits::InputBytes,
                               &Limits::PackageNames,   &Limits::Contexts,  &Limits::OutputBytes};
  // The defaults are also the maxima, which is why one value serves both as the largest accepted
  // request and as the expected result of a negative one.
  const Limits max = DefaultLimits();
  for (auto field : fields) {
    Limits at;
    at.*field = max.*field;
    auto ok = Analyze(ctx, at, f.Input());
    ASSERT_TRUE(ok.ok()) << ok.error().message();
    // The report holds the resolved limits, not the requested ones. The fields this request did
    // not set must have taken their defaults, so the whole struct equals max.
    EXPECT_EQ((*ok)->Limits, max);
    Limits past;
    past.*field = max.*field + 1;
    EXPECT_EQ(Analyze(ctx, past, f.Input()).error().message(), "lockfile limits exceed the supported maximum");
    Limits negative;
    negative.*field = -5;
    EXPECT_EQ((*Analyze(ctx, negative, f.Input()))->Limits, max);
  }
}

// Each bound at its value and one past it, with small limits.
TEST(LockfileAnalyze, LimitBehaviour) {
  const std::string lock = Lock(R"("dependencies":{"a":"1"})");
  // Returns a new fixture per call: one project declaring "a" at "1", with a lockfile that agrees.
  // Anything other than a complete report then comes from the limit under test.
  auto base = [&]() {
    Fixture f;
    f.records = {NPMRecord("package.json", {{"dependencies", "a", "1"}})};
    f.files = {{"package-lock.json", lock}, {"package.json", "{}"}};
    return f;
  };
  // Measured from the lockfile text, so the byte limits below stay exact if Lock's output changes.
  const int64_t size = static_cast<int64_t>(lock.size());
  struct Case {
    std::string name;
    Limits limits;
    std::string state;   // of the root context
    std::string reason;  // its first boundary, or empty
  };
  // Limits is filled by position: inventory paths, lockfiles, file bytes, input bytes, package
  // names, contexts, output bytes. Zero leaves a limit at its default. A package name budget of 1
  // is enough here because "a", both declared and locked, counts once.
  const Case cases[] = {
      {"file bytes at", Limits{0, 0, size, 0, 0, 0, 0}, "observed", ""},
      {"file bytes past", Limits{0, 0, size - 1, 0, 0, 0, 0}, "indeterminate", "lockfile-unreadable"},
      {"input bytes at", Limits{0, 0, 0, size, 0, 0, 0}, "observed", ""},
      {"input bytes past", Limits{0, 0, 0, size - 1, 0, 0, 0}, "indeterminate", "lockfile-unreadable"},
      {"package names at", Limits{0, 0, 0, 0, 1, 0, 0}, "observed", ""},
      {"lockfiles at", Limits{0, 1, 0, 0, 0, 0, 0}, "observed", ""},
  };
  for (const Case& c : cases) {
    Fixture f = base();
    auto r = Analyzed(f, c.limits);
    ASSERT_NE(r, nullptr) << c.name;
    const Context* x = Find(*r, "package.json");
    ASSERT_NE(x, nullptr) << c.name;
    EXPECT_EQ(x->AssociationState, c.state) << c.name;
    EXPECT_EQ(x->OutcomeReason(), c.reason) << c.name;
    EXPECT_EQ(r->Status, c.reason.empty() ? "complete" : "partial") << c.name;
  }

  // Package names one past: two declared names and a budget of one.
  Fixture names = base();
  // The lockfile still lists just "a", so the names to count are "a" and "b". With a budget of 1
  // the count stops at 1 and the check is indeterminate, not different, although "b" is absent
  // from the lockfile.
  names.records = {NPMRecord("package.json", {{"dependencies", "a", "1"}, {"dependencies", "b", "1"}})};
  auto r = Analyzed(names, Limits{0, 0, 0, 0, 1, 0, 0});
  ASSERT_EQ(r->Contexts.size(), 1u);
  EXPECT_EQ(r->Contexts[0].Checks[0].Status, "indeterminate");
  EXPECT_EQ(r->Coverage.PackageNames, 1);
  EXPECT_EQ(Reasons(r->Contexts[0]), (std::vector<std::string>{"package-name-limit"}));

  // Lockfiles one past: the first candidate in path order is admitted, the second counted and omitted.
  Fixture two = base();
  // "package-lock.json" sorts before "web/package-lock.json", so the root project keeps its
  // lockfile and the web project loses its own.
  two.records.push_back(NPMRecord("web/package.json", {{"dependencies", "a", "1"}}));
  two.files["web/package-lock.json"] = lock;
  r = Analyzed(two, Limits{0, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(r->Coverage.LockCandidates, 2);
  EXPECT_EQ(r->Coverage.OmittedFiles, 1);
  EXPECT_EQ(r->Status, "partial");
  EXPECT_EQ(Find(*r, "package.json")->AssociationState, "observed");  // the inventory stayed complete
  EXPECT_EQ(Find(*r, "web/package.json")->OutcomeReason(), "lockfile-limit");

  // Contexts at and one past.
  r = Analyzed(two, Limits{0, 0, 0, 0, 0, 2, 0});
  EXPECT_EQ(r->Contexts.size(), 2u);
  EXPECT_EQ(r->Coverage.OmittedContexts, 0);
  // A dropped context is counted in the coverage, so a shortened report can be told from one for a
  // smaller repository.
  r = Analyzed(two, Limits{0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(r->Contexts.size(), 1u);
  EXPECT_EQ(r->Coverage.OmittedContexts, 1);
  EXPECT_EQ(r->Status, "partial");

  // Inventory paths at and one past: a path beyond the limit leaves the inventory incomplete.
  r = Analyzed(two, Limits{2, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r->Status, "complete");
  r = Analyzed(two, Limits{1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r->Coverage.InventoryPaths, 1);
  EXPECT_EQ(r->Coverage.OmittedFiles, 1);
  // The root lockfile may well be the path that was admitted, but with part of the inventory
  // unseen the association is no longer stated as observed.
  EXPECT_EQ(Find(*r, "package.json")->OutcomeReason(), "inventory-incomplete-association");

  // Output bytes at the report's own size and one below it.
  // (The limit is part of the report, so its size is measured with a limit of as many digits.)
  Fixture plain = base();
  // The first pass prints the limit as 9999 and the second prints the size just measured. For a
  // size of 1500, say, both numbers take four digits, so the second measurement equals the first
  // and the report is exactly as long as the limit it states.
  int64_t exact = static_cast<int64_t>(CompactSize(*Analyzed(plain, Limits{0, 0, 0, 0, 0, 0, 9999})));
  exact = static_cast<int64_t>(CompactSize(*Analyzed(plain, Limits{0, 0, 0, 0, 0, 0, exact})));
  r = Analyzed(plain, Limits{0, 0, 0, 0, 0, 0, exact});
  EXPECT_EQ(r->Status, "complete");
  // One byte less costs the report its only context. What remains, including the diagnostic that
  // tells of the cut, must itself fit the smaller limit.
  r = Analyzed(plain, Limits{0, 0, 0, 0, 0, 0, exact - 1});
  EXPECT_EQ(r->Status, "partial");
  EXPECT_LE(CompactSize(*r), static_cast<size_t>(exact - 1));
  EXPECT_EQ(r->Coverage.OmittedContexts, 1);
  ASSERT_EQ(r->Diagnostics.size(), 1u);
  EXPECT_EQ(r->Diagnostics.back().Code, "lockfile-output-limit");
}

TEST(LockfileAnalyze, DirectTableOutcomes) {
  Fixture f;
  f.records = {
      NPMRecord("match/package.json", {{"dependencies", "a", "^1.0.0"}}),
      NPMRecord("stale/package.json", {{"dependencies", "a", "^1.0.1"}, {"devDependencies", "b", "2"}}),
      NPMRecord("shrink/package.json", {{"dependencies", "a", "1"}}),
      NPMRecord("yarn/package.json", {{"dependencies", "a", "1"}}),
      NPMRecord("none/package.json", {{"dependencies", "a", "1"}}),
      NPMRecord("empty/package.json", {}),
      NPMRecord("v1/package.json", {{"dependencies", "a", "1"}}),
  };
  // The "none" and "empty" projects have no lockfile on purpose: the first declares a dependency
  // and is "missing" one, the second declares nothing and is "not_applicable".
  f.files = {
      {"match/package-lock.json", Lock(R"("dependencies":{"a":"^1.0.0"})")},
      {"stale/package-lock.json", Lock(R"("dependencies":{"a":"^1.0.0","c":"3"})")},
      {"shrink/package-lock.json", Lock(R"("dependencies":{"a":"2"})")},
      {"shrink/npm-shrinkwrap.json", Lock(R"("dependencies":{"a":"1"})")},
      {"yarn/yarn.lock", "# yarn\n"},
      {"v1/package-lock.json", R"({"lockfileVersion":1,"dependencies":{}})"},
  };
  auto r = Analyzed(f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Status, "partial");

  const Context* match = Find(*r, "match/package.json");
  EXPECT_EQ(match->AssociationState, "observed");
  EXPECT_EQ(match->LockfileVersion, "3");
  EXPECT_EQ(match->Checks[0].Status, "match");

  // "a" is declared as ^1.0.1 but locked as ^1.0.0. The two ranges overlap, yet the entry is
  // mismatched, since the declared specifiers are compared and not the versions they allow. "b"
  // comes from devDependencies, which shows that more than one table takes part.
  const Context* stale = Find(*r, "stale/package.json");
  EXPECT_EQ(stale->Checks[0].Status, "different");
  EXPECT_EQ(stale->Checks[0].Mismatched, (std::vector<std::string>{"a"}));
  EXPECT_EQ(stale->Checks[0].Missing, (std::vector<std::string>{"b"}));
  EXPECT_EQ(stale->Checks[0].Unexpected, (std::vector<std::string>{"c"}));

  // The two lockfiles disagree: package-lock.json has "a" at "2" and npm-shrinkwrap.json has it at
  // "1", as declared. The match therefore proves which one was used.
  const Context* shrink = Find(*r, "shrink/package.json");
  EXPECT_EQ(shrink->LockfilePath, "shrink/npm-shrinkwrap.json");
  EXPECT_EQ(shrink->Checks[0].Status, "match");
  EXPECT_EQ(Reasons(*shrink), (std::vector<std::string>{"npm-v11-shrinkwrap-selection"}));
  // The selection is recorded as a boundary but is informational, so it does not become the
  // outcome reason of an observed context.
  EXPECT_EQ(shrink->OutcomeReason(), "");
  EXPECT_THAT(shrink->Checks[0].Explanation, HasSubstr("npm v12 ignores project npm-shrinkwrap.json"));

  const Context* yarn = Find(*r, "yarn/package.json");
  EXPECT_EQ(yarn->AssociationState, "unsupported");
  EXPECT_EQ(yarn->LockfilePath, "yarn/yarn.lock");
  EXPECT_EQ(yarn->OutcomeReason(), "npm-alternative-lockfile-format");

  EXPECT_EQ(Find(*r, "none/package.json")->AssociationState, "missing");
  EXPECT_EQ(Find(*r, "none/package.json")->OutcomeReason(), "lockfile-not-present");
  EXPECT_EQ(Find(*r, "empty/package.json")->AssociationState, "not_applicable");

  const Context* v1 = Find(*r, "v1/package.json");
  EXPECT_EQ(v1->AssociationState, "unsupported");
  // The version stays empty although the file says 1; the field is not filled from an unsupported
  // lockfile.
  EXPECT_EQ(v1->LockfileVersion, "");
  EXPECT_EQ(v1->OutcomeReason(), "unsupported-npm-lockfile-version");
  EXPECT_EQ(v1->Checks[0].Explanation,
            "Only npm lockfile versions 2 and 3 are supported; no dependency-resolution claim is made.");
  // The four are those of match, stale, shrink and v1. The yarn.lock is recognised without being
  // read, and so is the package-lock.json that lost to the shrinkwrap file.
  EXPECT_EQ(r->Coverage.LockfilesRead, 4);
  EXPECT_TRUE(ValidateReport(r.get()).ok());
}

TEST(LockfileAnalyze, WorkspaceMembers) {
  // The workspace pattern covers both members, but the lockfile has an entry for packages/a alone.
  // That difference separates the outcomes of the two members below.
  const std::string lock = Lock(R"("workspaces":["packages/*"],"dependencies":{"x":"1"})",
                                R"("packages/a":{"version":"1.0.0","dependencies":{"y":"^2.0.0"}})");
  auto fixture = [&](bool workspace) {
    Fixture f;
    f.workspace = workspace;
    declarations::ProjectRecord root = NPMRecord("package.json", {{"dependencies", "x", "1"}});
    test::AddMembers(root, {"packages/a/package.json", "packages/b/package.json"});
    f.records = {root, NPMRecord("packages/a/package.json", {{"dependencies", "y", "^2.0.0"}}),
                 NPMRecord("packages/b/package.json", {{"dependencies", "z", "1"}})};
    f.files = {{"package-lock.json", lock}};
    return f;
  };
  // With the switch off, a member's link to the root lockfile is not followed and the report names
  // two semantics. Switching it on adds a third.
  Fixture off = fixture(false);
  auto r = Analyzed(off);
  EXPECT_EQ(r->Semantics.size(), 2u);
  EXPECT_EQ(Find(*r, "packages/a/package.json")->OutcomeReason(), "workspace-lockfile-owner-unresolved");

  Fixture on = fixture(true);
  r = Analyzed(on);
  ASSERT_EQ(r->Semantics.size(), 3u);
  const Context* a = Find(*r, "packages/a/package.json");
  EXPECT_EQ(a->AssociationState, "observed");
  EXPECT_EQ(a->LockfilePath, "package-lock.json");
  EXPECT_EQ(a->Checks[0].Status, "match");
  EXPECT_THAT(a->Checks[0].Explanation, HasSubstr("the selected workspace member package entry's direct tables"));
  ASSERT_EQ(a->Boundaries.size(), 1u);
  EXPECT_EQ(a->Boundaries[0].Detail, "Workspace owner package.json declares member packages/a/package.json.");
  // The owner and its lockfile are known for this member, so the result is indeterminate with a
  // reason of its own, not a missing lockfile.
  const Context* b = Find(*r, "packages/b/package.json");
  EXPECT_EQ(b->AssociationState, "indeterminate");
  EXPECT_EQ(b->OutcomeReason(), "npm-workspace-lock-member-entry-missing");
  EXPECT_THAT(b->Checks[0].Explanation, HasSubstr("no package descriptor for this member path"));
  EXPECT_EQ(r->Coverage.LockfilesRead, 1);  // one read for the three projects
  EXPECT_EQ(on.reads, 1);

  // Membership listed twice, and an owner with a workspace diagnostic.
  Fixture twice = fixture(true);
  // records[0] is the root, which now lists packages/a two times. Even a repeated listing by the
  // same owner leaves the membership unresolved.
  test::AddMembers(twice.records[0], {"packages/a/package.json"});
  // The report is a temporary that lasts to the end of the full expression, so the pointer from
  // Find may be used inside it but not stored.
  EXPECT_EQ(Find(*Analyzed(twice), "packages/a/package.json")->OutcomeReason(),
            "npm-workspace-lock-membership-unresolved");
}

TEST(LockfileAnalyze, DuplicateRecordsAndReadFailures) {
  Fixture f;
  // The three records are identical, and still none is preferred: one indeterminate context
  // remains, the other 3 - 1 = 2 count as omitted, and the path gets a single diagnostic.
  f.records = {NPMRecord("package.json", {{"dependencies", "a", "1"}}),
               NPMRecord("package.json", {{"dependencies", "a", "1"}}),
               NPMRecord("package.json", {{"dependencies", "a", "1"}})};
  f.files = {{"package-lock.json", Lock(R"("dependencies":{"a":"1"})")}};
  auto r = Analyzed(f);
  ASSERT_EQ(r->Contexts.size(), 1u);
  EXPECT_EQ(r->Contexts[0].AssociationState, "indeterminate");
  EXPECT_EQ(r->Contexts[0].OutcomeReason(), "project-declarations-incomplete");
  EXPECT_EQ(r->Coverage.OmittedContexts, 2);
  ASSERT_EQ(r->Diagnostics.size(), 1u);
  EXPECT_EQ(r->Diagnostics[0].Code, "duplicate-project-record");

  Fixture failing;
  failing.records = {NPMRecord("package.json", {{"dependencies", "a", "1"}})};
  failing.files = {{"package-lock.json", Lock(R"("dependencies":{"a":"1"})")}};
  failing.failing["package-lock.json"] = base::NewError("disk on fire");
  const base::Context ctx;
  // Under the fixture's initial policy a read error ends the whole analysis, with the path put in
  // front of the cause. Under "continue" the same error becomes a boundary, a diagnostic and an
  // omitted file.
  auto fatal = Analyze(ctx, Limits{}, failing.Input());
  ASSERT_FALSE(fatal.ok());
  EXPECT_EQ(fatal.error().message(), "read selected lockfile \"package-lock.json\": disk on fire");
  failing.policy = "continue";
  r = Analyzed(failing);
  EXPECT_EQ(r->Contexts[0].OutcomeReason(), "file-read-error");
  EXPECT_EQ(r->Coverage.OmittedFiles, 1);
  EXPECT_EQ(r->Diagnostics[0].Code, "file-read-error");

  // A lockfile that changed between the inventory and the read.
  Fixture grown;
  // Copies the records and files but not the injected error, so this read succeeds.
  grown.records = failing.records;
  grown.files = failing.files;
  LockfileInput in = grown.Input();
  // Lowers the size in both lists, so they agree with each other and the file appears to have
  // grown by one byte before it was read.
  in.Files[0].Size -= 1;
  in.Selected[0].Size -= 1;
  auto changed = Analyze(ctx, Limits{}, in);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ((*changed)->Contexts[0].OutcomeReason(), "incomplete-lockfile-read");
  // Unlike the failed read above, a file whose size has changed is not counted as omitted; the
  // diagnostic alone reports it.
  EXPECT_EQ((*changed)->Coverage.OmittedFiles, 0);
  EXPECT_EQ((*changed)->Diagnostics[0].Code, "incomplete-lockfile-read");
}

// Without the workspace switch backslashes are read as separators, but the file is read by the name it was
// handed in under.
TEST(LockfileAnalyze, BackslashedPathsAreReadAsGiven) {
  Fixture f;
  f.records = {NPMRecord("web/package.json", {{"dependencies", "a", "1"}})};
  const std::string lock = Lock(R"("dependencies":{"a":"1"})");
  f.files = {{"web\\package-lock.json", lock}};
  LockfileInput in = f.Input();
  // The size has to be that of the real text, because a difference would end in
  // "incomplete-lockfile-read" as in the test above.
  in.Files.push_back(File{"web\\package-lock.json", static_cast<int64_t>(lock.size()), false});
  const base::Context ctx;
  auto analyzed = Analyze(ctx, Limits{}, in);
  ASSERT_TRUE(analyzed.ok()) << analyzed.error().message();
  const std::shared_ptr<Report>& r = *analyzed;
  ASSERT_EQ(r->Contexts.size(), 1u);
  // The report shows the path with forward slashes, while the match below shows that the content
  // was found under the backslashed name.
  EXPECT_EQ(r->Contexts[0].LockfilePath, "web/package-lock.json");
  EXPECT_EQ(r->Contexts[0].Checks[0].Status, "match");
}

TEST(LockfileAnalyze, NuGetProjectsAreAssociatedStatically) {
  Fixture f;
  // Made by the same helper as the .NET record and then given another kind, so Project.Kind has to
  // be what keeps it out.
  declarations::ProjectRecord jvm = test::DotnetRecord("pom.xml");
  jvm.Project.Kind = "maven";
  f.records = {test::DotnetRecord("src/App.csproj"), jvm};
  f.files = {{"src/App.csproj",
              R"(<Project Sdk="Microsoft.NET.Sdk"><ItemGroup><PackageReference Include="Newtonsoft.Json" />)"
              R"(<PackageReference Include="Serilog" /></ItemGroup></Project>)"},
             {"src/packages.lock.json", test::NuGetLock({"net8.0"}, {"Newtonsoft.Json"})}};
  auto r = Analyzed(f);
  ASSERT_EQ(r->Contexts.size(), 1u);  // the Maven project takes no part
  const Context& c = r->Contexts[0];
  EXPECT_EQ(c.Ecosystem, "nuget");
  EXPECT_EQ(c.AssociationState, "observed");
  EXPECT_EQ(c.LockfilePath, "src/packages.lock.json");
  ASSERT_EQ(c.Checks.size(), 1u);
  EXPECT_EQ(c.Checks[0].Status, "different");
  // Two packages are referenced and the lockfile has one of them, so two are compared and one is
  // missing. It is reported as "serilog", in lower case, because NuGet package IDs ignore case.
  EXPECT_EQ(c.Checks[0].Compared, 2);
  EXPECT_EQ(c.Checks[0].Missing, std::vector<std::string>{"serilog"});
  ASSERT_TRUE(c.Evidence);
  EXPECT_EQ(c.Evidence->PresenceState, "observed");
  EXPECT_EQ(c.Evidence->LockPathBasis, "conventional");
  EXPECT_EQ(c.Evidence->CheckState, "different");
  // A difference is a finished result and not a gap in coverage, so the report is still complete.
  EXPECT_EQ(r->Status, "complete");
  // The project file and the lockfile are each read and charged once.
  EXPECT_EQ(r->Coverage.InputBytes,
            static_cast<int64_t>(f.files["src/App.csproj"].size() + f.files["src/packages.lock.json"].size()));
}

TEST(LockfileAnalyze, SkipReport) {
  auto r = Skip("directory", "", "tree_size_limit");
  EXPECT_EQ(r->Status, "skipped");
  EXPECT_EQ(r->Semantics.size(), 2u);
  EXPECT_EQ(r->Limits, DefaultLimits());
  // Pins the serialized form byte for byte, key order included. The empty tree has no key at all,
  // while the empty contexts list is written as [].
  EXPECT_EQ(CompactJSON(*r),
            R"({"provider":"tovrik","provider_version":"1.1.0","status":"skipped","source":"directory",)"
            R"("semantics":["npm-package-lock-direct-tables-v1","nuget-packages-lock-direct-presence-v1"],)"
            R"("limits":{"inventory_paths":200000,"lockfiles":256,"file_bytes":1048576,"input_bytes":16777216,)"
            R"("package_names":65536,"contexts":4096,"output_bytes":16777216},)"
            R"("coverage":{"inventory_paths":0,"project_records":0,"lock_candidates":0,"lockfiles_read":0,)"
            R"("input_bytes":0,"package_names":0,"omitted_files":0,"omitted_contexts":0},"contexts":[],)"
            R"("diagnostics":[{"path":".","code":"tree_size_limit","message":"Lockfile observations were omitted )"
            R"(because the selected source traversal did not complete."}]})");
  EXPECT_TRUE(ValidateReport(r.get()).ok());
}

// Repository content alone can pass the 16 MiB output limit: three projects whose 1 MiB lockfiles list about
// 4,000 unexpected names of 256 bytes written with "<" (six bytes each in JSON). The report completes, trimmed
// and partial, and validates.
TEST(LockfileAnalyze, OversizedReportIsTrimmedNotFatal) {
  Fixture f;
  for (const char* dir : {"a", "b", "c"}) {
    std::string deps;
    for (int i = 0; i < 3900; ++i) {
      // The index makes the name unique and the resize pads it: "7" plus 250 characters is 251,
      // "3899" plus 250 is 254, and both end at 256. In the lockfile an entry takes 263 bytes with
      // its comma, so 3,900 of them come to about 1,025,700 bytes, below the 1,048,576 allowed.
      std::string name = std::to_string(i) + std::string(250, '<');
      name.resize(256, '<');
      if (i > 0) deps += ",";
      deps += "\"" + name + "\":\"1\"";
    }
    f.files[std::string(dir) + "/package-lock.json"] = Lock("\"dependencies\":{" + deps + "}");
    f.records.push_back(NPMRecord(std::string(dir) + "/package.json", {{"dependencies", "declared", "1"}}));
  }
  // Above the file limit the lockfiles would be refused as unreadable, and the report would stay
  // too small to need trimming.
  ASSERT_LT(f.files["a/package-lock.json"].size(), static_cast<size_t>(kMaxFileBytes));
  auto r = Analyzed(f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Status, "partial");
  EXPECT_LE(CompactSize(*r), static_cast<size_t>(kMaxOutputBytes));
  // Here the trimming shortens the lists of names and keeps all three contexts, unlike the tiny
  // limit in LimitBehaviour, which costs the context itself.
  EXPECT_EQ(r->Contexts.size(), 3u);
  // A project has 3,900 locked names plus "declared". The three projects use the same names, so
  // the total of 11,703 shows that names are counted per project and not once per report.
  EXPECT_EQ(r->Coverage.PackageNames, 3 * 3901);
  for (const Context& c : r->Contexts) {
    EXPECT_EQ(c.Checks[0].Status, "indeterminate");
    EXPECT_LT(c.Checks[0].Unexpected.size(), 3900u);
    // A name takes roughly 1,520 bytes in the report, so about 3,680 per project would fit in 16
    // MiB. The bound of 2,000 leaves room for overhead but fails if far more is cut than needed.
    EXPECT_GT(c.Checks[0].Unexpected.size(), 2000u);
    EXPECT_THAT(c.Checks[0].Explanation, HasSubstr("cut to keep the report within its output limit"));
  }
  ASSERT_FALSE(r->Diagnostics.empty());
  EXPECT_EQ(r->Diagnostics.back().Code, "lockfile-output-limit");
  EXPECT_TRUE(ValidateReport(r.get()).ok());
  // The same input gives the same report.
  EXPECT_EQ(CompactJSON(*Analyzed(f)), CompactJSON(*r));
}

}  // namespace
}  // namespace tovrik::lockfiles

/*
 * Checks how NuGet lockfiles are tied to .NET projects: which file is chosen, why a choice stays
 * open, and what evidence goes with it. The report tests put file text and project records into a
 * fixture, analyze it and compare one project's context with a short summary string. The claim
 * tests skip the report: they evaluate projects from a snapshot and ask NuGetClaims who else may
 * use a file. One further test builds the evidence record directly to reach its limits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/context.h"
#include "lockfiles/nuget.h"
#include "lockfiles/nuget_test_util.h"
#include "lockfiles/test_util.h"

namespace tovrik::lockfiles {
namespace {

using test::DotnetRecord;
using test::Fixture;
using test::NuGetLock;
using test::SdkProject;
using ::testing::ElementsAre;

const std::string kRefs = "<ItemGroup><PackageReference Include=\"A\"/></ItemGroup>";

std::shared_ptr<Report> Analyzed(Fixture& f) {
  const base::Context ctx;
  auto r = Analyze(ctx, Limits{}, f.Input());
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : nullptr;
}

// Finds the context by exact manifest path. The result refers into the report, which must stay
// alive as long as it is used. Without a match the test fails, but the static empty context still
// gives the caller a valid reference.
const Context& At(const Report& r, std::string_view manifest) {
  for (const Context& c : r.Contexts) {
    if (c.ManifestPath == manifest) return c;
  }
  static const Context kNone;
  ADD_FAILURE() << "no context for " << manifest;
  return kNone;
}

// Only the first boundary is shown. An empty lockfile path leaves two spaces in a row: state
// indeterminate, no path and a boundary r at p give "indeterminate  [r p]", which is why the
// expected strings have that gap.
std::string Summary(const Context& c) {
  std::string s = c.AssociationState + " " + c.LockfilePath;
  if (!c.Boundaries.empty()) s += " [" + c.Boundaries.front().Reason + " " + c.Boundaries.front().Path + "]";
  return s;
}

// A project needs both halves: its text in files, for the evaluator to read, and a record, for the
// analysis to see it as a .NET project.
void AddProjects(Fixture& f, const std::map<std::string, std::string>& projects) {
  for (const auto& [path, body] : projects) {
    f.files[path] = body;
    f.records.push_back(DotnetRecord(path));
  }
}

TEST(NuGetAssociation, ConventionalLocations) {
  const std::string lock = NuGetLock({"net8.0"}, {"A"});
  struct Case {
    std::map<std::string, std::string> locks;
    std::string want;
  };
  // The project is src/App.csproj, so packages.App.lock.json and packages.lock.json are both names
  // it would use by convention. Two spellings that differ only in case, or a file carrying another
  // project's name, leave the path empty and the state indeterminate.
  const Case cases[] = {
      {{{"src/packages.App.lock.json", lock}}, "observed src/packages.App.lock.json"},
      {{{"src/packages.lock.json", lock}}, "observed src/packages.lock.json"},
      {{{"src/packages.lock.json", lock}, {"src/Packages.lock.json", lock}},
       "indeterminate  [nuget-lockfile-case-unresolved src/Packages.lock.json]"},
      {{{"src/packages.Other.lock.json", lock}},
       "indeterminate  [nuget-lockfile-owner-unresolved src/packages.Other.lock.json]"},
      {{}, "missing  [lockfile-not-present ]"},
  };
  for (const Case& c : cases) {
    Fixture f;
    AddProjects(f, {{"src/App.csproj", SdkProject(kRefs)}});
    for (const auto& [p, d] : c.locks) f.files[p] = d;
    auto r = Analyzed(f);
    const Context& ctx = At(*r, "src/App.csproj");
    EXPECT_EQ(Summary(ctx), c.want);
    ASSERT_TRUE(ctx.Evidence);
    EXPECT_EQ(ctx.Evidence->LockPathBasis, "conventional");
    // Files in doubt are still counted: the case-variant row expects 2 candidates, the
    // packages.Other row 1 and the row without lockfiles 0.
    EXPECT_EQ(static_cast<size_t>(ctx.Evidence->CandidateCount), c.locks.size());
    if (c.want.rfind("observed", 0) == 0) {
      EXPECT_EQ(ctx.Checks[0].Status, "match");
      EXPECT_EQ(r->Status, "complete");
    }
  }
}

// With neither package references nor a lockfile there is no gap to report: the state is
// not_applicable rather than missing, and the report still counts as complete.
TEST(NuGetAssociation, NothingToLock) {
  Fixture f;
  AddProjects(f, {{"src/App.csproj", SdkProject("")}});
  auto r = Analyzed(f);
  const Context& c = At(*r, "src/App.csproj");
  EXPECT_EQ(c.AssociationState, "not_applicable");
  ASSERT_TRUE(c.Evidence);
  EXPECT_EQ(c.Evidence->PresenceState, "not_observed");
  EXPECT_EQ(c.Evidence->CheckState, "not_compared");
  EXPECT_THAT(c.Evidence->CheckReasons, ElementsAre("no-direct-declarations"));
  EXPECT_EQ(r->Status, "complete");
}

// The custom value is relative to the project's directory: ../locks/app.json seen from
// src/App.csproj is locks/app.json. Finding that file is enough only when the selection is
// complete; otherwise the same path moves into a boundary and the state becomes indeterminate.
TEST(NuGetAssociation, CustomLiteralNeedsTheWholeInventory) {
  const std::string body =
      "<PropertyGroup><NuGetLockFilePath>../locks/app.json</NuGetLockFilePath></PropertyGroup>" + kRefs;
  for (const bool whole : {true, false}) {
    Fixture f;
    AddProjects(f, {{"src/App.csproj", SdkProject(body)}});
    f.files["locks/app.json"] = NuGetLock({"net8.0"}, {"A"});
    LockfileInput in = f.Input();
    in.SelectedComplete = whole;
    in.Files.push_back(File{"locks/app.json", static_cast<int64_t>(f.files["locks/app.json"].size()), false});
    const base::Context ctx;
    auto r = Analyze(ctx, Limits{}, in);
    ASSERT_TRUE(r.ok()) << r.error().message();
    const Context& c = At(**r, "src/App.csproj");
    EXPECT_EQ(c.Evidence->LockPathBasis, "custom_literal");
    EXPECT_EQ(Summary(c), whole ? "observed locks/app.json"
                                : "indeterminate  [project-inventory-incomplete-association locks/app.json]");
  }
}

// Project B names packages.A.lock.json outright, while project A would use that file by
// convention. Neither wins: both become indeterminate, each boundary names the other project, and
// the shared path stays filled in.
TEST(NuGetAssociation, SharedLockfileOwners) {
  Fixture f;
  AddProjects(f, {{"a/A.csproj", SdkProject(kRefs)},
                  {"a/B.csproj", SdkProject("<PropertyGroup><NuGetLockFilePath>packages.A.lock.json"
                                            "</NuGetLockFilePath></PropertyGroup>" +
                                            kRefs)}});
  f.files["a/packages.A.lock.json"] = NuGetLock({"net8.0"}, {"A"});
  auto r = Analyzed(f);
  const Context& a = At(*r, "a/A.csproj");
  EXPECT_EQ(Summary(a), "indeterminate a/packages.A.lock.json [ambiguous-nuget-lockfile-owner a/B.csproj]");
  EXPECT_EQ(a.Boundaries[0].Detail, "1 other MSBuild project(s) may use a/packages.A.lock.json, including a/B.csproj");
  EXPECT_EQ(Summary(At(*r, "a/B.csproj")),
            "indeterminate a/packages.A.lock.json [ambiguous-nuget-lockfile-owner a/A.csproj]");
}

// A sibling whose configuration is invalid may still use the shared lockfile: the other project is not its
// unambiguous owner.
TEST(NuGetAssociation, InvalidSiblingKeepsAnOpenClaim) {
  Fixture f;
  // Bogus is not an element the evaluator accepts beneath Project, so B gets an invalid cause
  // although its XML is well formed.
  AddProjects(f, {{"a/A.csproj", SdkProject(kRefs)}, {"a/B.csproj", SdkProject("<Bogus/>" + kRefs)}});
  f.files["a/packages.lock.json"] = NuGetLock({"net8.0"}, {"A"});
  auto r = Analyzed(f);
  EXPECT_EQ(Summary(At(*r, "a/A.csproj")),
            "indeterminate a/packages.lock.json [ambiguous-nuget-lockfile-owner a/B.csproj]");
  const Context& b = At(*r, "a/B.csproj");
  EXPECT_EQ(Summary(b), "indeterminate  [nuget-project-config-unresolved a/B.csproj]");
  EXPECT_EQ(b.Evidence->LockPathBasis, "unresolved");
  EXPECT_EQ(b.Evidence->PresenceState, "observed");
  EXPECT_THAT(b.Evidence->CandidatePaths, ElementsAre("a/packages.lock.json"));
}

// Two ways a path can stay undecided: an expression that cannot be expanded, and a literal under a
// condition that is not evaluated. No file is chosen, so {} will do as lockfile text.
TEST(NuGetAssociation, OpenAndConditionalPaths) {
  Fixture f;
  AddProjects(f, {{"open/App.csproj", SdkProject("<PropertyGroup><NuGetLockFilePath>$(MSBuildProjectDirectory)/obj/"
                                                 "$(Configuration)/packages.lock.json</NuGetLockFilePath>"
                                                 "</PropertyGroup>" +
                                                 kRefs)},
                  {"cond/App.csproj", SdkProject("<PropertyGroup Condition=\"'$(Configuration)'=='Release'\">"
                                                 "<NuGetLockFilePath>release.json</NuGetLockFilePath>"
                                                 "</PropertyGroup>" +
                                                 kRefs)}});
  f.files["open/obj/Debug/packages.lock.json"] = "{}";
  f.files["open/packages.x.lock.json"] = "{}";
  f.files["cond/packages.lock.json"] = "{}";
  auto r = Analyzed(f);
  const Context& open = At(*r, "open/App.csproj");
  EXPECT_EQ(Summary(open), "indeterminate  [nuget-custom-lock-path-unresolved open/App.csproj]");
  EXPECT_EQ(open.Evidence->LockPathBasis, "open_evidence");
  // The first candidate fits the open path with $(Configuration) standing for Debug. The second
  // has a conventional lockfile name beside the project and is listed as well.
  EXPECT_THAT(open.Evidence->CandidatePaths,
              ElementsAre("open/obj/Debug/packages.lock.json", "open/packages.x.lock.json"));
  const Context& cond = At(*r, "cond/App.csproj");
  EXPECT_EQ(Summary(cond), "indeterminate  [nuget-lock-path-conditional cond/App.csproj]");
  // release.json is not in the fixture, and its condition may be false, in which case the
  // conventional packages.lock.json applies. That leaves one existing file to name.
  EXPECT_EQ(cond.Boundaries[0].Detail, "1 existing possible lockfile(s), including cond/packages.lock.json");
  EXPECT_EQ(cond.Evidence->LockPathBasis, "conditional");
  EXPECT_EQ(r->Status, "partial");
}

// $(SolutionDir) has no known value, so the import cannot be followed and might set the lock path
// itself. The lockfile beside the project is therefore seen but not assigned.
TEST(NuGetAssociation, UnmodelledInput) {
  Fixture f;
  AddProjects(f, {{"App.csproj", SdkProject("<Import Project=\"$(SolutionDir)x.props\"/>" + kRefs)}});
  f.files["packages.lock.json"] = NuGetLock({"net8.0"}, {"A"});
  auto r = Analyzed(f);
  const Context& c = At(*r, "App.csproj");
  EXPECT_EQ(Summary(c), "indeterminate  [nuget-msbuild-input-unmodeled App.csproj]");
  EXPECT_EQ(c.Boundaries[0].Detail, "Import $(SolutionDir)x.props");
  EXPECT_EQ(c.Evidence->LockPathBasis, "open_unmodeled");
  EXPECT_EQ(c.Evidence->PresenceState, "observed");
}

// The project declares A and B throughout and the rows vary the lock. With A alone, b is missing,
// in lower case because ids are stored that way; two target frameworks leave the comparison
// indeterminate; an entry of type Project adds a reason but does not spoil the match.
TEST(NuGetAssociation, Checks) {
  struct Case {
    std::string lock;
    std::string status;
    std::vector<std::string> missing;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {NuGetLock({"net8.0"}, {"A", "B"}), "match", {}, {}},
      {NuGetLock({"net8.0"}, {"A"}), "different", {"b"}, {}},
      {NuGetLock({"net8.0", "net48"}, {"A", "B"}), "indeterminate", {}, {"multiple-target-frameworks"}},
      {R"({"version":2,"dependencies":{"net8.0":{"A":{"type":"Direct"},"B":{"type":"Direct"},)"
       R"("P":{"type":"Project"}}}})",
       "match",
       {},
       {"nuget-project-or-central-transitive-unexamined"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    AddProjects(f, {{"App.csproj", SdkProject("<ItemGroup><PackageReference Include=\"A;B\"/></ItemGroup>")}});
    f.files["packages.lock.json"] = c.lock;
    auto r = Analyzed(f);
    const Context& ctx = At(*r, "App.csproj");
    ASSERT_EQ(ctx.Checks.size(), 1u) << c.lock;
    EXPECT_EQ(ctx.Checks[0].Status, c.status) << c.lock;
    EXPECT_EQ(ctx.Checks[0].Missing, c.missing);
    EXPECT_EQ(ctx.Evidence->CheckReasons, c.reasons) << c.lock;
    EXPECT_EQ(ctx.Evidence->CheckState, c.status);
  }
}

// $(X) leaves the whole lock path open, so the 20 lockfiles beside the project become candidates.
// The list stops at 16 and the rest is counted: 16 + 4 = 20.
TEST(NuGetAssociation, EvidenceListsAreBounded) {
  Fixture f;
  std::string body = "<PropertyGroup><NuGetLockFilePath>$(X)</NuGetLockFilePath></PropertyGroup><ItemGroup>";
  for (int i = 0; i < 11; ++i) body += "<PackageReference Include=\"$(P" + std::to_string(i) + ")\"/>";
  AddProjects(f, {{"App.csproj", SdkProject(body + "</ItemGroup>")}});
  for (int i = 0; i < 20; ++i) f.files["packages.p" + std::to_string(100 + i) + ".lock.json"] = "{}";
  auto r = Analyzed(f);
  const Context& c = At(*r, "App.csproj");
  EXPECT_EQ(c.Evidence->CandidateCount, 20);
  EXPECT_EQ(c.Evidence->CandidatePaths.size(), 16u);
  EXPECT_EQ(c.Evidence->OmittedCandidatePaths, 4);
  // Causes: the open lock value only (the package causes join only after a check).
  EXPECT_EQ(c.Evidence->Causes.size(), 1u);
}

// Calls the evidence builder directly with eleven causes: 8 are kept and 3 counted as omitted.
// With null as first and last argument and an empty index, presence is unknown, and the boundary's
// reason is repeated for presence, ownership and check.
TEST(NuGetAssociation, EvidenceCausesAreBounded) {
  std::vector<NuGetCause> causes;
  for (int i = 0; i < 11; ++i) causes.push_back(NuGetCause{"r", "p" + std::to_string(10 + i), ""});
  internal::NuGetFileIndex index({}, true);
  const declarations::ProjectRecord rec = DotnetRecord("App.csproj");
  Context c;
  c.AssociationState = "indeterminate";
  c.Boundaries.push_back(Boundary{"App.csproj", "nuget-project-config-unresolved", ""});
  NuGetEvidence e = internal::makeNuGetEvidence(nullptr, index, "indeterminate", "", causes, rec, c, nullptr);
  EXPECT_EQ(e.Causes.size(), 8u);
  EXPECT_EQ(e.OmittedCauses, 3);
  EXPECT_EQ(e.LockPathBasis, "unresolved");
  EXPECT_EQ(e.PresenceState, "unknown");
  EXPECT_THAT(e.PresenceReasons, ElementsAre("nuget-project-config-unresolved"));
  EXPECT_THAT(e.OwnershipReasons, ElementsAre("nuget-project-config-unresolved"));
  EXPECT_THAT(e.CheckReasons, ElementsAre("nuget-project-config-unresolved"));
}

// Whatever a global.json holds, the report it ends up in stays valid.
TEST(NuGetAssociation, OddGlobalJSONTextStaysReportable) {
  Fixture f;
  AddProjects(f, {{"App.csproj", SdkProject(kRefs)}});
  // The raw string passes the escapes through to the JSON parser. Both the NUL and the lone
  // surrogate must come out as U+FFFD, bytes EF BF BD, while <x> stays as it is.
  f.files["global.json"] = R"({"msbuild-sdks":{"Microsoft.NET.Sdk":"1\u0000<x>\ud800"}})";
  auto r = Analyzed(f);
  ASSERT_NE(r, nullptr);
  const Context& c = At(*r, "App.csproj");
  EXPECT_EQ(c.Boundaries[0].Reason, "nuget-msbuild-input-unmodeled");
  EXPECT_EQ(c.Boundaries[0].Detail,
            "global.json selects project SDK Microsoft.NET.Sdk version 1\xEF\xBF\xBD<x>\xEF\xBF\xBD");
}

// Without an end tag the text of B is not well formed, so B has no tree at all. It still keeps A
// from being the clear owner, and it shows up as a diagnostic and an omitted file.
TEST(NuGetAssociation, UnreadableProjectIsReportedAndOpen) {
  Fixture f;
  AddProjects(f, {{"a/A.csproj", SdkProject(kRefs)}, {"a/B.csproj", "<Project>"}});
  f.files["a/packages.lock.json"] = NuGetLock({"net8.0"}, {"A"});
  auto r = Analyzed(f);
  EXPECT_EQ(Summary(At(*r, "a/A.csproj")),
            "indeterminate a/packages.lock.json [ambiguous-nuget-lockfile-owner a/B.csproj]");
  ASSERT_EQ(r->Diagnostics.size(), 1u);
  EXPECT_EQ(r->Diagnostics[0].Code, "nuget-project-config-unresolved");
  EXPECT_EQ(r->Diagnostics[0].Path, "a/B.csproj");
  EXPECT_EQ(r->Coverage.OmittedFiles, 1);
}

// Asks who else may use a file, leaving out the asking project. Claims on
// shared/Packages.lock.json and shared/packages.lock.json meet although they differ in case, and a
// path that climbs out of the snapshot claims nothing inside it.
TEST(NuGetClaims, Others) {
  test::Snapshot s;
  s.files = {{"a/A.csproj", SdkProject("")},
             {"a/B.csproj", SdkProject("")},
             {"a/packages.lock.json", ""},
             {"s/X.csproj", SdkProject("<PropertyGroup><NuGetLockFilePath>../shared/Packages.lock.json"
                                       "</NuGetLockFilePath></PropertyGroup>")},
             {"s/Y.csproj", SdkProject("<PropertyGroup><NuGetLockFilePath>../shared/packages.lock.json"
                                       "</NuGetLockFilePath></PropertyGroup>")},
             {"p/P.csproj", SdkProject("<PropertyGroup><NuGetLockFilePath>$(MSBuildProjectDirectory)/$(C)/x.json"
                                       "</NuGetLockFilePath></PropertyGroup>")},
             {"o/O.csproj", SdkProject("<PropertyGroup><NuGetLockFilePath>../../x.json</NuGetLockFilePath>"
                                       "</PropertyGroup>")}};
  std::map<std::string, std::unique_ptr<internal::NuGetEval>> evals;
  for (const char* m : {"a/A.csproj", "a/B.csproj", "s/X.csproj", "s/Y.csproj", "o/O.csproj"}) evals[m] = s.eval(m);
  {
    internal::NuGetClaims claims(evals, s.index());
    EXPECT_THAT(claims.others("a/A.csproj", "a/packages.lock.json"), ElementsAre("a/B.csproj"));
    EXPECT_THAT(claims.others("s/X.csproj", "shared/packages.lock.json"), ElementsAre("s/Y.csproj"));
    EXPECT_THAT(claims.others("s/Y.csproj", "shared/Packages.lock.json"), ElementsAre("s/X.csproj"));
    EXPECT_TRUE(claims.others("a/A.csproj", "x.json").empty());  // o/O.csproj's value lies outside
  }
  // Claims are built anew once P is in the map. Its $(C) is unknown, so P counts as a possible
  // user of a file in another directory, and of p/a/b/x.json with $(C) standing for a/b.
  evals["p/P.csproj"] = s.eval("p/P.csproj");
  internal::NuGetClaims claims(evals, s.index());
  EXPECT_THAT(claims.others("a/A.csproj", "a/packages.lock.json"), ElementsAre("a/B.csproj", "p/P.csproj"));
  EXPECT_THAT(claims.others("x", "p/a/b/x.json"), ElementsAre("p/P.csproj"));
}

// packages.B.lock.json carries B's name, so B is taken to use that file and has no claim on the
// shared packages.lock.json. That leaves A alone there; without the named file both would claim
// it, as in the test above.
TEST(NuGetClaims, ProjectNamedFilesSettleConventionalOwners) {
  test::Snapshot s;
  s.files = {{"a/A.csproj", SdkProject("")},
             {"a/B.csproj", SdkProject("")},
             {"a/packages.lock.json", ""},
             {"a/packages.B.lock.json", ""}};
  std::map<std::string, std::unique_ptr<internal::NuGetEval>> evals;
  for (const char* m : {"a/A.csproj", "a/B.csproj"}) evals[m] = s.eval(m);
  internal::NuGetClaims claims(evals, s.index());
  EXPECT_TRUE(claims.others("a/A.csproj", "a/packages.lock.json").empty());
  EXPECT_THAT(claims.others("a/A.csproj", "a/packages.B.lock.json"), ElementsAre("a/B.csproj"));
}

}  // namespace
}  // namespace tovrik::lockfiles

/*
 * Checks how project reports are built, mostly by passing small hand-made sections through
 * retainedProjectReport and comparing the resulting facts, step, decision and omissions. App
 * supplies a sample project and Retained wraps a declarations report as retained or fresh
 * evidence, while Kinds flattens facts into strings so that content and order are compared
 * together. The last test also calls ProjectReport directly, to reach refusals and limits that the
 * gathering code does not produce by itself.
 */
#include <gtest/gtest.h>

#include "availability/report.h"
#include "declarations/records.h"
#include "explain/explain.h"
#include "focus/focus.h"

namespace tovrik::explain {
namespace {

// Serves as project ID, queried path and evidence path at once, so it must stay normalized and
// root-relative.
const std::string kApp = "app/app.csproj";

// Yields four facts when queried by kApp: the project, two requirements and one reference.
declarations::Project App() {
  declarations::Project p;
  p.ID = kApp;
  p.Root = "app";
  p.Kind = "dotnet";
  // The framework is listed before the package, the reverse of their order in the report, so the
  // test can tell sorted facts from merely gathered ones.
  p.Requirements = {{"target-framework", "net8.0", "declared", kApp, "", ""},
                    {"package-reference", "Serilog", "conditional", kApp, "'$(Configuration)' == 'Debug'", ""}};
  // The declared value and the resolved target differ, which shows which of them ends up in the
  // fact.
  p.References = {
      {"present", "project-reference", "../lib/lib.csproj", "lib/lib.csproj", "declared", kApp, "", 0, "", false}};
  return p;
}

// What a report retained for `decl`, as a saved one holds it or as a fresh declarations scan does.
RetainedEvidence Retained(const declarations::Report* decl, Evidence mode = Evidence::kRetained) {
  RetainedEvidence e;
  e.Source = {"git", std::string(40, 'c'), "retained_selected_git_tree", std::string(64, 'd')};
  // A live directory leaves two source fields empty but still names its consistency, since
  // ProjectReport refuses a source without one.
  if (mode == Evidence::kFresh) e.Source = {"directory", "", "live_directory", ""};
  // Only the pointer is stored, so decl must outlive the returned evidence.
  e.Declarations = decl;
  e.Evidence = mode;
  return e;
}

// Leaves out evidence and condition; a test that cares about those has to look at the fact itself.
std::vector<std::string> Kinds(const Report& r) {
  std::vector<std::string> out;
  for (const Fact& f : r.facts) out.push_back(f.kind + "|" + f.state + "|" + f.target + "|" + f.detail);
  return out;
}

TEST(ProjectExplanation, DeclaredProjectFactsStepAndDecision) {
  declarations::Report decl;
  decl.Projects = {App()};
  auto r = retainedProjectReport(kApp, Retained(&decl));
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The order is that of the report, not of gathering: the reference was gathered last but comes
  // before both requirements.
  EXPECT_EQ(Kinds(*r), (std::vector<std::string>{"project|reported-candidate||dotnet",
                                                 "reference:project-reference|declared|lib/lib.csproj|present",
                                                 "requirement:package-reference|conditional|Serilog|",
                                                 "requirement:target-framework|declared|net8.0|"}));
  // Index 2 is the package requirement in the sorted list above, although App declares it second
  // of the two.
  EXPECT_EQ(r->facts[2].condition, "'$(Configuration)' == 'Debug'");
  // One project, two requirements and one reference make the 4.
  EXPECT_EQ(r->steps, (std::vector<Step>{{"retained-project-facts", "tovrik retained module reports", "reported",
                                          "4 bounded facts"}}));
  EXPECT_EQ(r->decision, (Decision{DecisionStatus::kReported, "retained_project_evidence", "", "", ""}));
  EXPECT_EQ(r->scope, (Scope{Module::kProjectEvidence, "retained module facts", Evidence::kRetained,
                             "retained-report-only", "manifest-facts-only"}));
  EXPECT_EQ(r->status, DocumentStatus::kComplete);
  EXPECT_EQ(r->extent, Extent{});
  EXPECT_EQ(r->limits, (Limits{0, 32, 16, 256, 8192}));
  EXPECT_TRUE(r->overrides.empty());
  EXPECT_EQ(r->source.report_sha256, std::string(64, 'd'));

  // The same facts from a fresh declarations scan, in the fresh words.
  r = retainedProjectReport(kApp, Retained(&decl, Evidence::kFresh));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->steps.at(0).rule, "project-facts");
  EXPECT_EQ(r->steps.at(0).provider, "tovrik declarations");
  EXPECT_EQ(r->decision.reason, "fresh_project_evidence");
  EXPECT_EQ(r->scope, (Scope{Module::kProjectEvidence, "tovrik declarations", Evidence::kFresh,
                             "selected-source-metadata-walk", "bounded-manifest-reads"}));

  // Two requirements giving the same fact count twice in the step and are kept once.
  decl.Projects[0].Requirements.push_back(decl.Projects[0].Requirements[0]);
  r = retainedProjectReport(kApp, Retained(&decl));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->steps.at(0).evidence, "5 bounded facts");
  EXPECT_EQ(r->facts.size(), 4u);
}

// A path that no declared project has is a valid question: the report is built, with an
// unavailable decision and no steps, and the same word serves as decision reason and as omission.
TEST(ProjectExplanation, UnmentionedProject) {
  declarations::Report decl;
  decl.Projects = {App()};
  for (const Evidence mode : {Evidence::kRetained, Evidence::kFresh}) {
    auto r = retainedProjectReport("other/pom.xml", Retained(&decl, mode));
    ASSERT_TRUE(r.ok());
    const std::string reason = mode == Evidence::kFresh ? "project_not_reported" : "project_detail_not_retained";
    EXPECT_EQ(r->decision, (Decision{DecisionStatus::kUnavailable, reason, "", "", ""}));
    EXPECT_EQ(r->omissions, (std::vector<Omission>{{reason, 1}}));
    EXPECT_TRUE(r->steps.empty());
    EXPECT_EQ(r->status, DocumentStatus::kPartial);
  }
  // No section at all is not an error either.
  auto r = retainedProjectReport(kApp, Retained(nullptr));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->decision.reason, "project_detail_not_retained");
}

// The project fact and the first 255 requirements fill the limit of 256, so the stop comes in the
// middle of the requirements and the focus reader stops at its first record.
TEST(ProjectExplanation, GatheringLimitCountsWhatWasNotExamined) {
  declarations::Report decl;
  // Both sections are marked partial so that their completeness omissions would show up if a
  // reader ran to its end.
  decl.Status = "partial";
  decl.Projects = {App()};
  decl.Projects[0].References.clear();
  decl.Projects[0].Requirements.clear();
  // Each value is distinct, so no facts are merged and the report keeps all 256.
  for (int i = 0; i < 300; ++i)
    decl.Projects[0].Requirements.push_back({"package-reference", "p" + std::to_string(i), "declared", kApp, "", ""});
  focus::Report focus;
  focus.Status = "partial";
  // These blank records belong to no project, yet add 3 + 2 + 4 = 9 to the remainder because they
  // were not examined.
  focus.Context.resize(3);
  focus.Relations.resize(2);
  focus.Boundaries.resize(4);
  RetainedEvidence e = Retained(&decl);
  e.Focus = &focus;
  auto r = retainedProjectReport(kApp, e);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->facts.size(), 256u);
  // 45 requirements left in the declarations, then every focus record, matching or not; neither completeness
  // omission is recorded once the limit is met.
  EXPECT_EQ(r->omissions, (std::vector<Omission>{{"fact_limit", 45 + 9}}));
  EXPECT_EQ(r->steps.at(0).evidence, "256 bounded facts");
}

// Puts at least one record through every list of the focus and availability readers, next to
// records of other projects that must not appear in the result.
TEST(ProjectExplanation, FocusAndAvailabilityFacts) {
  declarations::Report decl;
  decl.Projects = {App()};
  decl.Projects[0].Requirements.clear();
  // With no resolved target, the fact falls back to the declared value, Directory.Build.props.
  decl.Projects[0].References = {{"", "import", "Directory.Build.props", "", "declared", kApp, "", 0, "", false}};
  // The interface has no target either, so its name, /health, is used.
  decl.Projects[0].Interfaces = {{"http-endpoint", "/health", "", "declared", kApp, "", 0, 0}};
  decl.Coverage.OmittedFiles = 1;
  focus::Report focus;
  focus.Context = {{kApp, "Directory.Build.props", "msbuild-import", "", "direct", kApp, "declared", "", false},
                   {"other.csproj", "x.props", "msbuild-import", "", "direct", "other.csproj", "declared", "", false}};
  focus.Relations = {{kApp, "", "project-reference", "declaration", "../x/x.csproj", "unresolved", "", kApp, ""}};
  // The first boundary names another project but lies at kApp, so it matches by path; the second
  // matches neither way.
  focus.Boundaries = {{kApp, "other/other.csproj", "ambiguous-project-ownership", {}, ""},
                      {"vendor/thing", "", "ineligible-project-boundary", {}, ""}};
  availability::Report avail;
  avail.status = "partial";
  // The first reference has a boundary path and gets a joined detail, the second has only a kind,
  // and the third belongs to another project.
  avail.references = {{kApp, "project-reference", "lfs/big.csproj", kApp, "lfs_pointer", "lfs/big.csproj",
                       "established_boundary"},
                      {kApp, "import", "missing.props", kApp, "gitlink", "", "unqualified"},
                      {"other.csproj", "import", "x", "other.csproj", "", "", "unknown"}};
  RetainedEvidence e = Retained(&decl);
  e.Focus = &focus;
  e.Availability = &avail;
  auto r = retainedProjectReport(kApp, e);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Eight facts remain: three from declarations, three from focus and two from availability.
  // Sorting by kind puts the availability facts first although they were gathered last.
  EXPECT_EQ(Kinds(*r), (std::vector<std::string>{
                           "availability-reference:import|unqualified|missing.props|gitlink",
                           "availability-reference:project-reference|established_boundary|lfs/big.csproj|"
                           "lfs_pointer:lfs/big.csproj",
                           "focus-boundary|boundary|app/app.csproj|ambiguous-project-ownership",
                           "focus-context:msbuild-import|declared|Directory.Build.props|direct",
                           "focus-relation:project-reference|unresolved|../x/x.csproj|",
                           "interface:http-endpoint|declared|/health|",
                           "project|reported-candidate||dotnet",
                           "reference:import|declared|Directory.Build.props|",
                       }));
  // A complete declarations section with one omitted file still makes the answer partial.
  EXPECT_EQ(r->omissions,
            (std::vector<Omission>{{"incomplete_declaration_evidence", 1}, {"incomplete_availability_evidence", 1}}));
  EXPECT_EQ(r->status, DocumentStatus::kPartial);
}

// Covers bad input through retainedProjectReport first, then each check of ProjectReport through a
// hand-made trace, and finally the limits on facts, steps and omissions.
TEST(ProjectExplanation, Refusals) {
  declarations::Report decl;
  decl.Projects = {App(), App()};
  auto r = retainedProjectReport(kApp, Retained(&decl));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "declaration evidence contains duplicate project candidates");

  decl.Projects = {App()};
  // Evidence that leaves the root fails the whole report; the bad fact is not dropped to save the
  // rest.
  decl.Projects[0].Requirements[0].Evidence = "../outside.props";
  r = retainedProjectReport(kApp, Retained(&decl));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "project explanation fact evidence is invalid");

  // The doubled slash makes the path unnormalized. With no sections present, the path check is the
  // one that refuses it.
  r = retainedProjectReport("app//app.csproj", Retained(nullptr));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "explanation project must be normalized and root-relative");

  // This base trace passes the checks on path, source, scope and decision but has no facts or
  // steps, so unedited it fails only at the rule for reported projects. Each case below breaks one
  // thing that is checked before that rule, or steps around it.
  ProjectTrace t;
  t.Source = {"directory", "", "live_directory", ""};
  t.Path = kApp;
  t.Scope = {Module::kProjectEvidence, "e", Evidence::kFresh, "i", "c"};
  t.Decision = {DecisionStatus::kReported, "fresh_project_evidence", "", "", ""};
  const std::pair<std::function<void(ProjectTrace&)>, std::string> cases[] = {
      {[](ProjectTrace&) {}, "reported project explanation requires facts and a decision step"},
      {[](ProjectTrace& x) { x.Source.consistency.clear(); }, "project explanation scope is incomplete"},
      {[](ProjectTrace& x) { x.Scope.module = Module::kLanguages; }, "project explanation scope is incomplete"},
      {[](ProjectTrace& x) { x.Decision.status = DecisionStatus::kIncluded; },
       "project explanation decision status is invalid"},
      {[](ProjectTrace& x) { x.Decision.reason.clear(); }, "project explanation decision reason is required"},
      {[](ProjectTrace& x) {
         // Steps are checked before the rule that a reported project needs facts, so this message
         // comes out even though the trace has none.
         x.Steps = {{"r", "p", "", ""}};
       },
       "project explanation step is invalid"},
      {[](ProjectTrace& x) {
         // Without this change the missing facts would be refused first and the omission check
         // would not be reached.
         x.Decision.status = DecisionStatus::kUnavailable;
         x.Omissions = {{"x", -1}};
       },
       "project explanation omission is invalid"},
  };
  for (const auto& [edit, message] : cases) {
    // Each case edits its own copy, so changes do not carry over to the next one.
    ProjectTrace x = t;
    edit(x);
    auto b = ProjectReport(x);
    ASSERT_FALSE(b.ok()) << message;
    EXPECT_EQ(b.error().message(), message);
  }
  // Markers in their order: omission_limit, fact_limit, step_limit.
  ProjectTrace x = t;
  // 260 equal facts exceed the limit of 256 by 4, and 35 steps exceed 32 by 3.
  x.Facts.assign(260, {"project", "reported-candidate", kApp, "", kApp, "", "dotnet"});
  x.Steps.assign(35, {"project-facts", "tovrik declarations", "reported", ""});
  for (int i = 0; i < 17; ++i) x.Omissions.push_back({"r" + std::to_string(i), 1});
  auto b = ProjectReport(x);
  ASSERT_TRUE(b.ok()) << b.error().message();
  ASSERT_EQ(b->omissions.size(), 16u);
  // Fifteen of the 17 received omissions are kept and the marker counts the other 2. That fills
  // all 16 places, so fact_limit and step_limit are cut off.
  EXPECT_EQ(b->omissions.back(), (Omission{"omission_limit", 2}));
  // Three received omissions leave room, so both markers now survive, after the received ones.
  x.Omissions.resize(3);
  b = ProjectReport(x);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->omissions,
            (std::vector<Omission>{{"r0", 1}, {"r1", 1}, {"r2", 1}, {"fact_limit", 4}, {"step_limit", 3}}));
  // The 256 facts left after the cut are all equal and merge into one, while fact_limit still
  // counts the 4 that were cut.
  EXPECT_EQ(b->facts.size(), 1u);
}

}  // namespace
}  // namespace tovrik::explain

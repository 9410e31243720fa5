/*
 * Checks ValidateReport by starting from one consistent report and breaking a single rule at a
 * time. Valid() builds that report, each table entry changes a fresh copy, and the exact message
 * shows which rule refused it. Since validation stops at the first broken rule, a change must
 * leave all earlier rules intact to reach the one it is meant for. Further cases cover variants
 * that must still pass, and the limits on causes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lockfiles/lockfiles.h"

namespace tovrik::lockfiles {
namespace {

// A consistent partial report: one observed npm context with its check, one NuGet context with evidence.
Report Valid() {
  Report r;
  r.Status = "partial";
  r.Source = "directory";
  r.Semantics = {std::string(kSemanticsNPM), std::string(kSemanticsNuGet)};
  r.Limits = DefaultLimits();
  // The numbers are tight on purpose of the table below: two project records for two contexts mean
  // that a single omitted context is already inconsistent, and two lock candidates make three
  // lockfiles read impossible.
  r.Coverage = Coverage{3, 2, 2, 1, 100, 2, 0, 0};
  Context npm{"package.json", "npm", "package.json", "package-lock.json", "observed", "3", {}, {}, std::nullopt};
  // "different" needs at least one named package, here the missing "a"; clearing that list is one
  // of the failing cases.
  npm.Checks.push_back(Check{std::string(kCheckNPM), "different", 2, {"a"}, {}, {}, "Compares."});
  Context nuget{"src/App.csproj", "nuget", "src/App.csproj", "", "indeterminate", "", {}, {}, std::nullopt};
  nuget.Boundaries.push_back(Boundary{"src/App.csproj", "nuget-project-config-unresolved", ""});
  // No check was made for this context, so the evidence must say "not_compared" and give a reason.
  // Its ownership state repeats the association state of the context.
  NuGetEvidence e;
  e.PresenceState = "unknown";
  e.OwnershipState = "indeterminate";
  e.LockPathBasis = "unresolved";
  e.CheckState = "not_compared";
  e.CheckReasons = {"nuget-project-config-unresolved"};
  nuget.Evidence = e;
  r.Contexts = {npm, nuget};
  return r;
}

TEST(LockfileValidate, Rules) {
  // An error object tests true when it holds an error, so ASSERT_TRUE expects a refusal and
  // ASSERT_FALSE a valid report.
  ASSERT_TRUE(ValidateReport(nullptr));
  EXPECT_EQ(ValidateReport(nullptr).message(), "lockfile report is required");
  const Report valid = Valid();
  ASSERT_FALSE(ValidateReport(&valid)) << ValidateReport(&valid).message();

  const std::pair<std::function<void(Report&)>, std::string> cases[] = {
      {[](Report& r) { r.ProviderVersion = "2.0.0"; }, "lockfile report identity is invalid"},
      {[](Report& r) { r.Tree = std::string(40, 'a'); }, "lockfile report identity is invalid"},
      {[](Report& r) {
         // The length is right at 39 + 1 = 40, so the uppercase digit alone causes the refusal.
         r.Source = "git";
         r.Tree = std::string(39, 'a') + "A";
       },
       "lockfile report tree is invalid"},
      {[](Report& r) { std::swap(r.Semantics[0], r.Semantics[1]); }, "lockfile report semantics are invalid"},
      {[](Report& r) { r.Semantics.insert(r.Semantics.begin(), std::string(kSemanticsWorkspace)); },
       "lockfile report semantics are invalid"},
      {[](Report& r) { r.Limits.Lockfiles = 257; }, "lockfile report limits are invalid"},
      {[](Report& r) { r.Limits.Contexts = 0; }, "lockfile report limits are invalid"},
      {[](Report& r) { r.Coverage.LockfilesRead = 3; }, "lockfile report coverage is inconsistent"},
      {[](Report& r) { r.Coverage.OmittedContexts = 1; }, "lockfile report coverage is inconsistent"},
      {[](Report& r) {
         // The omission is found before any context is looked at. The later case that changes only
         // the status gets past that rule and fails on the indeterminate NuGet association
         // instead.
         r.Status = "complete";
         r.Coverage.OmittedFiles = 1;
       },
       "complete lockfile report contains omissions or diagnostics"},
      {[](Report& r) { r.Status = "skipped"; }, "skipped lockfile report contains contexts"},
      {[](Report& r) {
         // Both fields change together, so they stay equal and the backslash is what breaks the
         // identity rule.
         r.Contexts[0].ProjectID = "a\\package.json";
         r.Contexts[0].ManifestPath = "a\\package.json";
       },
       "lockfile context identity is invalid"},
      {[](Report& r) { r.Contexts[0].ProjectID = "other/package.json"; }, "lockfile context identity is invalid"},
      {[](Report& r) { r.Contexts[1] = r.Contexts[0]; }, "lockfile report contains duplicate project contexts"},
      {[](Report& r) { r.Contexts[0].ProjectID = r.Contexts[0].ManifestPath = "web/Package.json"; },
       "lockfile context manifest does not match its ecosystem"},
      {[](Report& r) { r.Contexts[0].LockfilePath = "../package-lock.json"; }, "lockfile context path is invalid"},
      {[](Report& r) { r.Contexts[0].LockfileVersion = "1"; },
       "observed lockfile association lacks a selected path or supported version"},
      {[](Report& r) { r.Contexts[0].AssociationState = "missing"; },
       "missing lockfile association contains a lockfile path"},
      {[](Report& r) { r.Status = "complete"; }, "complete lockfile report contains an indeterminate association"},
      {[](Report& r) { r.Contexts[0].Checks.clear(); }, "lockfile context check count is invalid"},
      {[](Report& r) { r.Contexts[1].Evidence.reset(); }, "NuGet evidence is invalid"},
      {[](Report& r) { r.Contexts[1].Evidence->CheckReasons.clear(); }, "NuGet evidence is invalid"},
      {[](Report& r) { r.Contexts[1].Evidence->CandidateCount = 1; }, "NuGet evidence is invalid"},
      {[](Report& r) { r.ProviderVersion = "1.0.0"; }, "legacy NuGet context contains newer evidence"},
      {[](Report& r) { r.Contexts[0].Evidence = r.Contexts[1].Evidence; }, "npm context contains NuGet evidence"},
      {[](Report& r) { r.Contexts[0].Checks[0].Missing.clear(); }, "lockfile check is invalid"},
      {[](Report& r) { r.Contexts[0].Checks[0].Name = std::string(kCheckNuGet); }, "lockfile check is invalid"},
      {[](Report& r) {
         r.Contexts[0].Boundaries.push_back(Boundary{"/abs", "x", ""});
       },
       "lockfile boundary is invalid"},
      {[](Report& r) { r.Coverage.LockfilesRead = 0; },
       "observed lockfile association lacks a successful selected read"},
      {[](Report& r) {
         r.Diagnostics.push_back(Diagnostic{"", "x", "y"});
       },
       "lockfile diagnostic is invalid"},
      {[](Report& r) { r.Limits.OutputBytes = 100; }, "lockfile report exceeds output byte limit"},
  };
  // Each case gets its own report, so no change carries over to the next. The ASSERT stops the
  // test when no error comes back, before the messages are compared.
  for (const auto& [mutate, message] : cases) {
    Report r = Valid();
    mutate(r);
    base::Error err = ValidateReport(&r);
    ASSERT_TRUE(err) << message;
    EXPECT_EQ(err.message(), message);
  }

  // Literal paths with the workspace semantics; legacy reports without evidence.
  Report literal = Valid();
  // With the workspace semantics as third entry a backslash belongs to the name, so the kind of
  // path refused in the table is accepted here.
  literal.Semantics.emplace_back(kSemanticsWorkspace);
  literal.Contexts[0].ProjectID = literal.Contexts[0].ManifestPath = "a\\b/package.json";
  EXPECT_FALSE(ValidateReport(&literal)) << ValidateReport(&literal).message();
  Report legacy = Valid();
  legacy.ProviderVersion = "1.0.0";
  legacy.Contexts[1].Evidence.reset();
  EXPECT_FALSE(ValidateReport(&legacy));
  // The NuGet context has to go first, because its indeterminate association would be reported
  // before the check is reached. The npm association stays observed, which leaves its
  // indeterminate check as the only conflict with "complete".
  Report complete = Valid();
  complete.Contexts.pop_back();
  complete.Status = "complete";
  complete.Contexts[0].Checks[0].Status = "indeterminate";
  EXPECT_EQ(ValidateReport(&complete).message(), "complete lockfile report contains indeterminate evidence");
}

TEST(LockfileValidate, OutcomeReasonAndCauses) {
  Context c;
  // The shrinkwrap note comes first and is passed over, so the second reason is returned. Once
  // that one is removed, only the note remains and the result is empty.
  c.Boundaries = {{"npm-shrinkwrap.json", "npm-v11-shrinkwrap-selection", ""}, {"x", "lockfile-limit", ""}};
  EXPECT_EQ(c.OutcomeReason(), "lockfile-limit");
  c.Boundaries.pop_back();
  EXPECT_EQ(c.OutcomeReason(), "");

  Report r = Valid();
  // The reference points into r, so the later changes to e alter the report being validated; it
  // holds as long as the list of contexts is not resized.
  NuGetEvidence& e = *r.Contexts[1].Evidence;
  // The digits 0 to 7 keep the reasons in strictly rising order, and eight entries fill the list,
  // which is what permits a non-zero omitted count.
  for (int i = 0; i < 8; ++i) e.Causes.push_back(NuGetCause{"reason-" + std::to_string(i), ".", ""});
  e.OmittedCauses = 3;
  EXPECT_FALSE(ValidateReport(&r));
  e.Causes.pop_back();
  e.OmittedCauses = 1;
  EXPECT_EQ(ValidateReport(&r).message(), "NuGet evidence is invalid");
}

}  // namespace
}  // namespace tovrik::lockfiles

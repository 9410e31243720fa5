// The consistency check of a produced or saved lockfiles section: the first broken rule's fixed message.
#include <set>

#include "lockfiles/internal.h"
#include "profile/section.h"

namespace tovrik::lockfiles {
namespace {

using internal::validSelectedRelative;
using internal::validText;

base::Error Fail(std::string_view text) { return base::NewError(std::string(text)); }

bool oneOf(std::string_view v, std::initializer_list<std::string_view> set) {
  for (std::string_view s : set) {
    if (v == s) return true;
  }
  return false;
}

// validText alone accepts an empty string, which optional fields such as a boundary's Detail rely
// on; required fields use this stricter form.
bool nonEmptyText(std::string_view t, size_t max) { return !t.empty() && validText(t, max); }

// The strict comparison refuses duplicates as well as wrong order: {"a", "a"} fails, while an
// empty list or a single entry passes.
bool strictlyAscending(const std::vector<std::string>& list) {
  for (size_t i = 1; i < list.size(); ++i) {
    if (!(list[i - 1] < list[i])) return false;
  }
  return true;
}

// The check name must be the one belonging to the ecosystem. The caller passes the report's own
// package-name limit as names, and it bounds both the compared count and the length of each list.
bool validCheck(const Check& c, std::string_view ecosystem, int64_t names) {
  if (!nonEmptyText(c.Name, 256) || c.Name != internal::checkName(ecosystem)) return false;
  if (!nonEmptyText(c.Explanation, 8192)) return false;
  if (c.Compared < 0 || c.Compared > names) return false;
  if (!oneOf(c.Status, {kCheckMatch, kCheckDifferent, kCheckIndeterminate, kCheckNotApplicable})) return false;
  for (const auto* list : {&c.Missing, &c.Mismatched, &c.Unexpected}) {
    if (static_cast<int64_t>(list->size()) > names) return false;
    for (const std::string& n : *list) {
      if (!validText(n, 256)) return false;
    }
  }
  // The status has to agree with the lists: a match names nothing and a difference names at least
  // one package. An indeterminate check may do either, since names can be found before the
  // comparison is given up.
  const bool empty = c.Missing.empty() && c.Mismatched.empty() && c.Unexpected.empty();
  if (c.Status == kCheckMatch && !empty) return false;
  if (c.Status == kCheckDifferent && empty) return false;
  if (c.Status == kCheckNotApplicable && c.Compared != 0) return false;
  return true;
}

// Decides the one case where a project's ownership may be "observed" while the association is not:
// the lockfile belongs to the project, but its content could not be read or used. The context must
// name that lockfile, and its outcome reason must be one of the read or content failures listed
// here.
bool contentQualified(const NuGetEvidence& e, const Context& x) {
  if (e.OwnershipState != "observed" || !oneOf(x.AssociationState, {"unsupported", "indeterminate"})) return false;
  if (x.LockfilePath.empty()) return false;
  const std::string outcome = x.OutcomeReason();
  // The lockfile should appear among the candidates. When the candidate list was cut short it may
  // be one of the omitted paths, so any omission counts as listed, and so does an unreadable
  // lockfile whose presence was not observed.
  bool listed = e.OmittedCandidatePaths > 0 || (outcome == "lockfile-unreadable" && e.PresenceState != "observed");
  for (const std::string& p : e.CandidatePaths) listed = listed || p == x.LockfilePath;
  if (!listed) return false;
  return oneOf(outcome, {"lockfile-limit", "file-read-error", "lockfile-unreadable", "invalid-nuget-target",
                         "invalid-lockfile-json", "nuget-targets-missing", "incomplete-lockfile-read",
                         "duplicate-nuget-package-id", "nuget-package-type-missing", "invalid-nuget-package-entry",
                         "unsupported-nuget-package-type", "unsupported-nuget-lockfile-version"});
}

// Checks the evidence against itself and against its context. It relies on ValidateReport having
// already limited the context to one check, and literal decides whether backslashes may occur in
// the paths.
bool validEvidence(const NuGetEvidence& e, const Context& x, bool literal) {
  static const std::initializer_list<std::string_view> kStates = {"missing", "observed", "unsupported", "indeterminate",
                                                                  "not_applicable"};
  if (!oneOf(e.PresenceState, {"observed", "not_observed", "unknown"}) || !oneOf(e.OwnershipState, kStates)) {
    return false;
  }
  // At most 16 candidate paths are kept and the omitted number must be exactly the rest: 20
  // candidates with 16 paths need 4 omitted.
  if (e.CandidateCount < 0 || e.CandidateCount > 200000 || e.CandidatePaths.size() > 16 ||
      e.OmittedCandidatePaths < 0 ||
      e.OmittedCandidatePaths != e.CandidateCount - static_cast<int64_t>(e.CandidatePaths.size())) {
    return false;
  }
  if (e.OwnershipState != x.AssociationState && !contentQualified(e, x)) return false;
  // Presence is "observed" exactly when candidates were counted, so both "not_observed" and
  // "unknown" require a count of zero.
  if ((e.PresenceState == "observed") != (e.CandidateCount > 0)) return false;
  for (const std::string& p : e.CandidatePaths) {
    if (!validText(p, 8192) || !validSelectedRelative(p, literal)) return false;
  }
  if (!strictlyAscending(e.CandidatePaths)) return false;
  for (const auto* list : {&e.PresenceReasons, &e.OwnershipReasons, &e.CheckReasons}) {
    if (list->size() > 32 || !strictlyAscending(*list)) return false;
    for (const std::string& r : *list) {
      if (!nonEmptyText(r, 256)) return false;
    }
  }
  if (!oneOf(e.LockPathBasis, {"conventional", "custom_literal", "conditional", "pattern", "outside_snapshot",
                               "open_evidence", "open_unmodeled", "unresolved"})) {
    return false;
  }
  // CheckState mirrors the context's single check. Without a check it must be "not_compared", and
  // that state, like "indeterminate", has to give at least one reason.
  if (!x.Checks.empty()) {
    if (e.CheckState != x.Checks.front().Status) return false;
    if (e.CheckState == "indeterminate" && e.CheckReasons.empty()) return false;
  } else if (e.CheckState != "not_compared" || e.CheckReasons.empty()) {
    return false;
  }
  // Causes may be omitted only once all eight places are filled: eight causes with three omitted
  // pass, seven with one omitted fail.
  if (e.Causes.size() > 8 || e.OmittedCauses < 0 || e.OmittedCauses > 200000 ||
      (e.OmittedCauses > 0 && e.Causes.size() != 8)) {
    return false;
  }
  std::string previous;
  for (size_t i = 0; i < e.Causes.size(); ++i) {
    const NuGetCause& c = e.Causes[i];
    if (!nonEmptyText(c.Reason, 256) || !nonEmptyText(c.Path, 8192) ||
        (c.Path != "." && !validSelectedRelative(c.Path, literal)) || !validText(c.Detail, 256)) {
      return false;
    }
    // The NUL bytes keep the field borders apart, so reason "a" with path "bc" and reason "ab"
    // with path "c" give different keys. The keys must rise strictly, which also refuses a
    // repeated cause.
    std::string key = c.Reason + '\0' + c.Path + '\0' + c.Detail;
    if (i > 0 && !(previous < key)) return false;
    previous = std::move(key);
  }
  return true;
}

}  // namespace

// Returns an empty error when every rule holds, otherwise the message of the first broken one. The
// order matters: semantics settle how paths are read, limits are checked before anything is
// measured against them, and the check count is settled before validEvidence looks at the first
// check. Moving a rule also changes which message a report with several faults gets.
base::Error ValidateReport(const Report* report) {
  if (report == nullptr) return Fail("lockfile report is required");
  const Report& r = *report;
  // The tree comparison fails in both directions: a git source without a tree and a directory
  // source with one.
  if (r.Provider != kProvider || !oneOf(r.ProviderVersion, {kLegacyProviderVersion, kProviderVersion}) ||
      !oneOf(r.Status, {"complete", "partial", "skipped"}) || !oneOf(r.Source, {"git", "directory"}) ||
      r.Tree.empty() == (r.Source == "git") || !validText(r.Tree, 64)) {
    return Fail("lockfile report identity is invalid");
  }
  // A git tree is exactly 40 lowercase hexadecimal digits; the 64-byte bound above is only a first
  // limit.
  if (r.Source == "git") {
    for (char c : r.Tree) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return Fail("lockfile report tree is invalid");
    }
    if (r.Tree.size() != 40) return Fail("lockfile report tree is invalid");
  }
  // The npm and NuGet semantics must come first and in this order. The only permitted third entry
  // is the workspace one, and its presence turns on literal paths for every path check below.
  const bool two = r.Semantics.size() >= 2 && r.Semantics[0] == kSemanticsNPM && r.Semantics[1] == kSemanticsNuGet;
  const bool literal = two && r.Semantics.size() == 3 && r.Semantics[2] == kSemanticsWorkspace;
  if (!two || (r.Semantics.size() != 2 && !literal)) return Fail("lockfile report semantics are invalid");

  const Limits& L = r.Limits;
  const Limits max = DefaultLimits();
  const std::pair<int64_t, int64_t> limits[] = {{L.InventoryPaths, max.InventoryPaths}, {L.Lockfiles, max.Lockfiles},
                                                {L.FileBytes, max.FileBytes},           {L.InputBytes, max.InputBytes},
                                                {L.PackageNames, max.PackageNames},     {L.Contexts, max.Contexts},
                                                {L.OutputBytes, max.OutputBytes}};
  // A report may have been made with lower limits than the defaults, but not with higher ones or
  // with a limit below 1.
  for (const auto& [v, m] : limits) {
    if (v < 1 || v > m) return Fail("lockfile report limits are invalid");
  }
  const Coverage& c = r.Coverage;
  const int64_t contexts = static_cast<int64_t>(r.Contexts.size());
  // The counts form a chain: lockfiles read cannot exceed candidates, nor candidates the
  // inventory. Contexts and omitted contexts together must fit the project records, so two records
  // with two contexts leave room for no omission. Subtracting here avoids the overflow that adding
  // a huge omitted count could cause.
  if (c.InventoryPaths < 0 || c.InventoryPaths > L.InventoryPaths || c.ProjectRecords < 0 ||
      c.ProjectRecords > 200000 || c.LockCandidates < 0 || c.LockCandidates > c.InventoryPaths || c.LockfilesRead < 0 ||
      c.LockfilesRead > c.LockCandidates || c.LockfilesRead > L.Lockfiles || c.InputBytes < 0 ||
      c.InputBytes > L.InputBytes || c.PackageNames < 0 || c.PackageNames > L.PackageNames || c.OmittedFiles < 0 ||
      c.OmittedContexts < 0 || contexts > L.Contexts || c.ProjectRecords - contexts < c.OmittedContexts) {
    return Fail("lockfile report coverage is inconsistent");
  }
  if (profile::Is(r.Status, profile::Status::kComplete) &&
      (c.OmittedFiles > 0 || c.OmittedContexts > 0 || !r.Diagnostics.empty())) {
    return Fail("complete lockfile report contains omissions or diagnostics");
  }
  if (profile::Is(r.Status, profile::Status::kSkipped) && !r.Contexts.empty())
    return Fail("skipped lockfile report contains contexts");

  std::set<std::string, std::less<>> ids;
  std::set<std::string, std::less<>> manifests;
  bool observed = false;
  for (const Context& x : r.Contexts) {
    if (!nonEmptyText(x.ProjectID, 8192) || !validSelectedRelative(x.ProjectID, literal) ||
        !nonEmptyText(x.ManifestPath, 8192) || !validSelectedRelative(x.ManifestPath, literal) ||
        x.ProjectID != x.ManifestPath || !oneOf(x.Ecosystem, {"npm", "nuget"}) ||
        !oneOf(x.AssociationState, {"missing", "observed", "unsupported", "indeterminate", "not_applicable"}) ||
        !validText(x.LockfilePath, 8192) || !validText(x.LockfileVersion, 128)) {
      return Fail("lockfile context identity is invalid");
    }
    if (!ids.insert(x.ProjectID).second || !manifests.insert(x.ManifestPath).second) {
      return Fail("lockfile report contains duplicate project contexts");
    }
    // The npm manifest name is compared exactly, so "Package.json" is refused, while NuGet
    // projects go through IsNuGetLockProject, which ignores the case of the extension.
    if ((x.Ecosystem == "npm" && internal::baseName(x.ManifestPath) != "package.json") ||
        (x.Ecosystem == "nuget" && !IsNuGetLockProject(x.ManifestPath))) {
      return Fail("lockfile context manifest does not match its ecosystem");
    }
    if (!x.LockfilePath.empty() && !validSelectedRelative(x.LockfilePath, literal)) {
      return Fail("lockfile context path is invalid");
    }
    // An observed association means the lockfile was read and understood, so it needs a path and a
    // version its ecosystem supports. The flag is kept for the comparison with LockfilesRead after
    // the loop.
    if (x.AssociationState == "observed") {
      observed = true;
      const bool version =
          x.Ecosystem == "npm" ? oneOf(x.LockfileVersion, {"2", "3"}) : oneOf(x.LockfileVersion, {"1", "2"});
      if (x.LockfilePath.empty() || !version) {
        return Fail("observed lockfile association lacks a selected path or supported version");
      }
    }
    if (x.AssociationState == "missing" && !x.LockfilePath.empty()) {
      return Fail("missing lockfile association contains a lockfile path");
    }
    // "missing" and "not_applicable" are definite answers and may stand in a complete report;
    // these two states leave the question open.
    if (profile::Is(r.Status, profile::Status::kComplete) &&
        oneOf(x.AssociationState, {"indeterminate", "unsupported"})) {
      return Fail("complete lockfile report contains an indeterminate association");
    }
    if (x.Checks.size() > 1 || (x.AssociationState == "observed" && x.Checks.size() != 1)) {
      return Fail("lockfile context check count is invalid");
    }
    // Evidence came with the current provider version: there each NuGet context must carry it, a
    // legacy report must not, and an npm context has none under either version.
    if (x.Ecosystem == "nuget") {
      if (r.ProviderVersion == kProviderVersion) {
        if (!x.Evidence || !validEvidence(*x.Evidence, x, literal)) return Fail("NuGet evidence is invalid");
      } else if (x.Evidence) {
        return Fail("legacy NuGet context contains newer evidence");
      }
    } else if (x.Evidence) {
      return Fail("npm context contains NuGet evidence");
    }
    for (const Check& k : x.Checks) {
      if (!validCheck(k, x.Ecosystem, L.PackageNames)) return Fail("lockfile check is invalid");
      if (profile::Is(r.Status, profile::Status::kComplete) && k.Status == kCheckIndeterminate) {
        return Fail("complete lockfile report contains indeterminate evidence");
      }
    }
    // A boundary may leave its path empty when no single file is concerned. A diagnostic below
    // must name a path and uses "." for the whole source.
    for (const Boundary& b : x.Boundaries) {
      if (!validText(b.Path, 8192) || (!b.Path.empty() && !validSelectedRelative(b.Path, literal)) ||
          !nonEmptyText(b.Reason, 256) || !validText(b.Detail, 8192)) {
        return Fail("lockfile boundary is invalid");
      }
    }
  }
  if (observed && c.LockfilesRead == 0) return Fail("observed lockfile association lacks a successful selected read");
  for (const Diagnostic& d : r.Diagnostics) {
    if (!nonEmptyText(d.Path, 8192) || (d.Path != "." && !validSelectedRelative(d.Path, literal)) ||
        !nonEmptyText(d.Code, 256) || !nonEmptyText(d.Message, 8192)) {
      return Fail("lockfile diagnostic is invalid");
    }
  }
  // Placed last because it has to serialize the entire report to measure it. OutputBytes is known
  // to be positive by now, so the cast to an unsigned size keeps its value.
  if (CompactSize(r) > static_cast<size_t>(L.OutputBytes)) return Fail("lockfile report exceeds output byte limit");
  return base::Error();
}

}  // namespace tovrik::lockfiles

// The lockfiles section: for every npm and NuGet project the declarations retained, which lockfile belongs to
// it, in which state that association is, the named static check run against the lockfile, and the limits of
// what was established (boundaries).
//
//   lockfiles::LockfileInput in;            // built by the scan engine (see accumulator.h)
//   auto report = lockfiles::Analyze(ctx, lockfiles::Limits{}, in);
//   if (!report.ok()) ...                   // input refused, read failed under "fail", cancelled
//   base::Error bad = lockfiles::ValidateReport(saved.get());
//
// Nothing is executed, installed or fetched: lockfiles are read through the caller's bounded read function,
// under the seven limits below (each recorded when reached, never fatal). The report's compact JSON is kept
// within `output_bytes` by trimming name lists and then contexts deterministically; a trimmed report is
// "partial" and says so in a diagnostic.
//
// NuGet projects are associated through a static MSBuild evaluation of each project and the files it imports
// (read through the same bounded read function and charged to `input_bytes`); MSBuild is never run, and
// whatever the evaluation cannot decide is an "indeterminate" state with its causes in the context's
// `nuget_evidence`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "declarations/records.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::lockfiles {

inline constexpr std::string_view kProvider = "tovrik";
inline constexpr std::string_view kProviderVersion = "1.1.0";
inline constexpr std::string_view kLegacyProviderVersion = "1.0.0";
inline constexpr std::string_view kSemanticsNPM = "npm-package-lock-direct-tables-v1";
inline constexpr std::string_view kSemanticsNuGet = "nuget-packages-lock-direct-presence-v1";
inline constexpr std::string_view kSemanticsWorkspace = "npm-workspace-member-lock-descriptors-v1";
inline constexpr std::string_view kCheckNPM = "npm-direct-declaration-table-match";
inline constexpr std::string_view kCheckNuGet = "nuget-observed-direct-package-presence";
inline constexpr std::string_view kCheckOther = "direct-dependency-presence";

// Maxima (and defaults) of the limits.
inline constexpr int64_t kMaxInventoryPaths = 200000;
inline constexpr int64_t kMaxLockfiles = 256;
inline constexpr int64_t kMaxFileBytes = 1048576;
inline constexpr int64_t kMaxInputBytes = 16777216;
inline constexpr int64_t kMaxPackageNames = 65536;
inline constexpr int64_t kMaxContexts = 4096;
inline constexpr int64_t kMaxOutputBytes = 16777216;

// 0 or less in a request means the default; above the maximum is refused by Analyze.
struct Limits {
  int64_t InventoryPaths = 0;
  int64_t Lockfiles = 0;
  int64_t FileBytes = 0;
  int64_t InputBytes = 0;
  int64_t PackageNames = 0;
  int64_t Contexts = 0;
  int64_t OutputBytes = 0;
  bool operator==(const Limits&) const = default;
};
// Every limit at its default.
Limits DefaultLimits();

struct Coverage {
  int64_t InventoryPaths = 0;
  int64_t ProjectRecords = 0;
  int64_t LockCandidates = 0;
  int64_t LockfilesRead = 0;
  int64_t InputBytes = 0;
  int64_t PackageNames = 0;
  int64_t OmittedFiles = 0;
  int64_t OmittedContexts = 0;
};

// The words of a check's `Status`: the compared names agree, differ, could not be compared in full, or the
// check does not apply.
inline constexpr std::string_view kCheckMatch = "match";
inline constexpr std::string_view kCheckDifferent = "different";
inline constexpr std::string_view kCheckIndeterminate = "indeterminate";
inline constexpr std::string_view kCheckNotApplicable = "not_applicable";

struct Check {
  std::string Name;
  std::string Status;  // kCheckMatch, kCheckDifferent, kCheckIndeterminate or kCheckNotApplicable
  int64_t Compared = 0;
  std::vector<std::string> Missing;
  std::vector<std::string> Mismatched;
  std::vector<std::string> Unexpected;
  std::string Explanation;
};

struct Boundary {
  std::string Path;
  std::string Reason;
  std::string Detail;
  bool operator==(const Boundary&) const = default;
};

using Diagnostic = profile::Diagnostic;

struct NuGetCause {
  std::string Reason;
  std::string Path;
  std::string Detail;
  bool operator==(const NuGetCause&) const = default;
};

struct NuGetEvidence {
  std::string PresenceState;
  int64_t CandidateCount = 0;
  std::vector<std::string> CandidatePaths;
  int64_t OmittedCandidatePaths = 0;
  std::string OwnershipState;
  std::vector<std::string> PresenceReasons;
  std::vector<std::string> OwnershipReasons;
  std::string LockPathBasis;
  std::string CheckState;
  std::vector<std::string> CheckReasons;
  std::vector<NuGetCause> Causes;
  int64_t OmittedCauses = 0;
};

struct Context {
  std::string ProjectID;
  std::string Ecosystem;  // "npm" or "nuget"
  std::string ManifestPath;
  std::string LockfilePath;
  std::string AssociationState;
  std::string LockfileVersion;
  std::vector<Check> Checks;
  std::vector<Boundary> Boundaries;
  std::optional<NuGetEvidence> Evidence;  // key nuget_evidence

  // The reason of the first boundary that is not "npm-v11-shrinkwrap-selection", or empty.
  std::string OutcomeReason() const;
};

// An inventory entry handed in by the scan engine.
struct File {
  std::string Path;
  int64_t Size = 0;
  bool NonRegular = false;
};

// The section "lockfiles".
class Report : public profile::Section {
 public:
  std::string Provider = std::string(kProvider);
  std::string ProviderVersion = std::string(kProviderVersion);
  std::string Status{profile::Spell(profile::Status::kComplete)};
  std::string Source;
  std::string Tree;
  std::vector<std::string> Semantics;
  lockfiles::Limits Limits;
  lockfiles::Coverage Coverage;
  std::vector<Context> Contexts;
  std::vector<Diagnostic> Diagnostics;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("inventory_paths", &T::InventoryPaths).Req("lockfiles", &T::Lockfiles).Req("file_bytes", &T::FileBytes);
  r.Req("input_bytes", &T::InputBytes).Req("package_names", &T::PackageNames).Req("contexts", &T::Contexts);
  r.Req("output_bytes", &T::OutputBytes);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("inventory_paths", &T::InventoryPaths).Req("project_records", &T::ProjectRecords);
  r.Req("lock_candidates", &T::LockCandidates).Req("lockfiles_read", &T::LockfilesRead);
  r.Req("input_bytes", &T::InputBytes).Req("package_names", &T::PackageNames);
  r.Req("omitted_files", &T::OmittedFiles).Req("omitted_contexts", &T::OmittedContexts);
}

void Fields(json::RecordOf<Check> auto& r) {
  using T = Check;
  r.Req("name", &T::Name).Req("status", &T::Status).Req("compared", &T::Compared).Opt("missing", &T::Missing);
  r.Opt("mismatched", &T::Mismatched).Opt("unexpected", &T::Unexpected).Req("explanation", &T::Explanation);
}

void Fields(json::RecordOf<Boundary> auto& r) {
  r.Opt("path", &Boundary::Path).Req("reason", &Boundary::Reason).Opt("detail", &Boundary::Detail);
}

void Fields(json::RecordOf<NuGetCause> auto& r) {
  r.Req("reason", &NuGetCause::Reason).Req("path", &NuGetCause::Path).Opt("detail", &NuGetCause::Detail);
}

void Fields(json::RecordOf<NuGetEvidence> auto& r) {
  using T = NuGetEvidence;
  r.Req("presence_state", &T::PresenceState).Req("candidate_count", &T::CandidateCount);
  r.Req("candidate_paths", &T::CandidatePaths).Opt("omitted_candidate_paths", &T::OmittedCandidatePaths);
  r.Req("ownership_state", &T::OwnershipState).Req("presence_reasons", &T::PresenceReasons);
  r.Req("ownership_reasons", &T::OwnershipReasons).Req("lock_path_basis", &T::LockPathBasis);
  r.Req("check_state", &T::CheckState).Req("check_reasons", &T::CheckReasons).Req("causes", &T::Causes);
  r.Opt("omitted_causes", &T::OmittedCauses);
}

void Fields(json::RecordOf<Context> auto& r) {
  using T = Context;
  r.Req("project_id", &T::ProjectID).Req("ecosystem", &T::Ecosystem).Req("manifest_path", &T::ManifestPath);
  r.Opt("lockfile_path", &T::LockfilePath).Req("association_state", &T::AssociationState);
  r.Opt("lockfile_version", &T::LockfileVersion).Req("checks", &T::Checks).Req("boundaries", &T::Boundaries);
  r.Opt("nuget_evidence", &T::Evidence);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("provider", &T::Provider).Req("provider_version", &T::ProviderVersion).Req("status", &T::Status);
  r.Req("source", &T::Source).Opt("tree", &T::Tree).Req("semantics", &T::Semantics).Req("limits", &T::Limits);
  r.Req("coverage", &T::Coverage).Req("contexts", &T::Contexts).Req("diagnostics", &T::Diagnostics);
}

// The compact JSON encoding of the section ("<", ">" and "&" escaped), and its length without building it.
std::string CompactJSON(const Report& r);
size_t CompactSize(const Report& r);

struct ReadResult {
  std::string data;
  int64_t size = 0;
};
// A bounded read of one selected file: at most `n` bytes of content, with the file's size in the snapshot.
using ReadFunction =
    std::function<base::Result<ReadResult>(const base::Context& ctx, std::string_view path, int64_t n)>;

struct LockfileInput {
  std::string Source;  // "directory" or "git"
  std::string Tree;
  std::vector<File> Files;  // the lock-candidate inventory
  // Every selected file. Only the evaluation of .NET projects reads it, and the path rules when they rewrite a
  // path (backslashes without WorkspaceLocks): the scan hands it in only for such a run.
  std::vector<File> Selected;
  bool SelectedComplete = false;
  bool InventoryComplete = false;
  int64_t OmittedFiles = 0;
  std::shared_ptr<const declarations::Report> Declarations;
  std::vector<declarations::ProjectRecord> ProjectRecords;
  std::vector<std::string> OmittedManifests;
  std::vector<std::string> OmittedTrees;
  bool OmissionsComplete = false;
  ReadFunction Read;  // may be empty
  bool WorkspaceLocks = false;
  profile::ErrorPolicy ErrorPolicy = profile::ErrorPolicy::kFail;
};

// ---- what the associations and the NuGet check give ----

// What an association decided for one project (npm or NuGet).
struct Association {
  std::string LockfilePath;
  std::string OwnerRoot;  // npm workspace member observed through its owner's lockfile
  std::string State;
  std::string Reason;
  std::string ReasonPath;
  std::string Detail;
  std::vector<Boundary> Boundaries;
  // NuGet only.
  std::string LockPathBasis;
  std::vector<NuGetCause> Causes;
};

// The parsed NuGet lockfile content a NuGet check reads.
struct NuGetLock {
  int64_t Targets = 0;
  std::vector<std::string> Direct;         // lower-cased ids of "direct" packages, ascending, unique
  std::vector<std::string> ExtendedKinds;  // "centraltransitive", "project" when present, ascending
};

struct NuGetComparison {
  int64_t Consumed = 0;
  std::string Reason;
  std::vector<NuGetCause> Causes;
  Check Result;
};

// ---- operations ----

// The analysis.
base::Result<std::shared_ptr<Report>> Analyze(const base::Context& ctx, const Limits& limits,
                                              const LockfileInput& input);
// The section of a scan whose traversal did not complete.
std::shared_ptr<Report> Skip(std::string_view source, std::string_view tree, std::string_view code);
// Re-checks a produced or saved section; the first broken rule's fixed message, or no error.
base::Error ValidateReport(const Report* report);

// Name tests the scan engine also uses.
bool IsAlternativeNPMMarker(std::string_view name);
bool IsNuGetLockProject(std::string_view path);
// "packages.lock.json", or "packages." + at least one byte + ".lock.json", letter case ignored.
bool IsNuGetLockCandidateName(std::string_view name);
// An npm lockfile name ("package-lock.json", "npm-shrinkwrap.json") or a NuGet one.
bool IsLockfileName(std::string_view name);

}  // namespace tovrik::lockfiles

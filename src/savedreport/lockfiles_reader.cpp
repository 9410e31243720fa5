// Reads the lockfiles section back.
#include "lockfiles/lockfiles.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<lockfiles::Limits>& r) {
  using T = lockfiles::Limits;
  r.Req("inventory_paths", &T::InventoryPaths);
  r.Req("lockfiles", &T::Lockfiles);
  r.Req("file_bytes", &T::FileBytes);
  r.Req("input_bytes", &T::InputBytes);
  r.Req("package_names", &T::PackageNames);
  r.Req("contexts", &T::Contexts);
  r.Req("output_bytes", &T::OutputBytes);
}

void Fields(Rec<lockfiles::Coverage>& r) {
  using T = lockfiles::Coverage;
  r.Req("inventory_paths", &T::InventoryPaths);
  r.Req("project_records", &T::ProjectRecords);
  r.Req("lock_candidates", &T::LockCandidates);
  r.Req("lockfiles_read", &T::LockfilesRead);
  r.Req("input_bytes", &T::InputBytes);
  r.Req("package_names", &T::PackageNames);
  r.Req("omitted_files", &T::OmittedFiles);
  r.Req("omitted_contexts", &T::OmittedContexts);
}

void Fields(Rec<lockfiles::Check>& r) {
  using T = lockfiles::Check;
  r.Req("name", &T::Name);
  r.Req("status", &T::Status);
  r.Req("compared", &T::Compared);
  r.Opt("missing", &T::Missing);
  r.Opt("mismatched", &T::Mismatched);
  r.Opt("unexpected", &T::Unexpected);
  r.Req("explanation", &T::Explanation);
}

void Fields(Rec<lockfiles::Boundary>& r) {
  using T = lockfiles::Boundary;
  r.Opt("path", &T::Path);
  r.Req("reason", &T::Reason);
  r.Opt("detail", &T::Detail);
}

void Fields(Rec<lockfiles::NuGetCause>& r) {
  using T = lockfiles::NuGetCause;
  r.Req("reason", &T::Reason);
  r.Req("path", &T::Path);
  r.Opt("detail", &T::Detail);
}

void Fields(Rec<lockfiles::NuGetEvidence>& r) {
  using T = lockfiles::NuGetEvidence;
  r.Req("presence_state", &T::PresenceState);
  r.Req("candidate_count", &T::CandidateCount);
  r.Req("candidate_paths", &T::CandidatePaths);
  r.Opt("omitted_candidate_paths", &T::OmittedCandidatePaths);
  r.Req("ownership_state", &T::OwnershipState);
  r.Req("presence_reasons", &T::PresenceReasons);
  r.Req("ownership_reasons", &T::OwnershipReasons);
  r.Req("lock_path_basis", &T::LockPathBasis);
  r.Req("check_state", &T::CheckState);
  r.Req("check_reasons", &T::CheckReasons);
  r.Req("causes", &T::Causes);
  r.Opt("omitted_causes", &T::OmittedCauses);
}

void Fields(Rec<lockfiles::Context>& r) {
  using T = lockfiles::Context;
  r.Req("project_id", &T::ProjectID);
  r.Req("ecosystem", &T::Ecosystem);
  r.Req("manifest_path", &T::ManifestPath);
  r.Opt("lockfile_path", &T::LockfilePath);
  r.Req("association_state", &T::AssociationState);
  r.Opt("lockfile_version", &T::LockfileVersion);
  r.Req("checks", &T::Checks);
  r.Req("boundaries", &T::Boundaries);
  r.Opt("nuget_evidence", &T::Evidence);
}

void Fields(Rec<lockfiles::Report>& r) {
  using T = lockfiles::Report;
  r.Req("provider", &T::Provider);
  r.Req("provider_version", &T::ProviderVersion);
  r.Req("status", &T::Status);
  r.Req("source", &T::Source);
  r.Opt("tree", &T::Tree);
  r.Req("semantics", &T::Semantics);
  r.Req("limits", &T::Limits);
  r.Req("coverage", &T::Coverage);
  r.Req("contexts", &T::Contexts);
  r.Req("diagnostics", &T::Diagnostics);
}

bool ReadLockfiles(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<lockfiles::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

// The records of the lockfiles section and their JSON form (keys in field order, every list an array), the
// skipped section.
#include "json/writer.h"
#include "lockfiles/lockfiles.h"

namespace tovrik::lockfiles {

Limits DefaultLimits() {
  return Limits{kMaxInventoryPaths, kMaxLockfiles, kMaxFileBytes,  kMaxInputBytes,
                kMaxPackageNames,   kMaxContexts,  kMaxOutputBytes};
}

std::string Context::OutcomeReason() const {
  for (const Boundary& b : Boundaries) {
    if (b.Reason != "npm-v11-shrinkwrap-selection") return b.Reason;
  }
  return "";
}

void WriteJson(json::Writer& w, const Limits& l) {
  json::ObjectWriter(w)
      .Field("inventory_paths", l.InventoryPaths)
      .Field("lockfiles", l.Lockfiles)
      .Field("file_bytes", l.FileBytes)
      .Field("input_bytes", l.InputBytes)
      .Field("package_names", l.PackageNames)
      .Field("contexts", l.Contexts)
      .Field("output_bytes", l.OutputBytes);
}

void WriteJson(json::Writer& w, const Coverage& c) {
  json::ObjectWriter(w)
      .Field("inventory_paths", c.InventoryPaths)
      .Field("project_records", c.ProjectRecords)
      .Field("lock_candidates", c.LockCandidates)
      .Field("lockfiles_read", c.LockfilesRead)
      .Field("input_bytes", c.InputBytes)
      .Field("package_names", c.PackageNames)
      .Field("omitted_files", c.OmittedFiles)
      .Field("omitted_contexts", c.OmittedContexts);
}

void WriteJson(json::Writer& w, const Check& c) {
  json::ObjectWriter(w)
      .Field("name", c.Name)
      .Field("status", c.Status)
      .Field("compared", c.Compared)
      .FieldOmitEmpty("missing", c.Missing)
      .FieldOmitEmpty("mismatched", c.Mismatched)
      .FieldOmitEmpty("unexpected", c.Unexpected)
      .Field("explanation", c.Explanation);
}

void WriteJson(json::Writer& w, const Boundary& b) {
  json::ObjectWriter(w).FieldOmitEmpty("path", b.Path).Field("reason", b.Reason).FieldOmitEmpty("detail", b.Detail);
}

void WriteJson(json::Writer& w, const NuGetCause& c) {
  json::ObjectWriter(w).Field("reason", c.Reason).Field("path", c.Path).FieldOmitEmpty("detail", c.Detail);
}

void WriteJson(json::Writer& w, const NuGetEvidence& e) {
  json::ObjectWriter(w)
      .Field("presence_state", e.PresenceState)
      .Field("candidate_count", e.CandidateCount)
      .Field("candidate_paths", e.CandidatePaths)
      .FieldOmitEmpty("omitted_candidate_paths", e.OmittedCandidatePaths)
      .Field("ownership_state", e.OwnershipState)
      .Field("presence_reasons", e.PresenceReasons)
      .Field("ownership_reasons", e.OwnershipReasons)
      .Field("lock_path_basis", e.LockPathBasis)
      .Field("check_state", e.CheckState)
      .Field("check_reasons", e.CheckReasons)
      .Field("causes", e.Causes)
      .FieldOmitEmpty("omitted_causes", e.OmittedCauses);
}

void WriteJson(json::Writer& w, const Context& c) {
  json::ObjectWriter o(w);
  o.Field("project_id", c.ProjectID)
      .Field("ecosystem", c.Ecosystem)
      .Field("manifest_path", c.ManifestPath)
      .FieldOmitEmpty("lockfile_path", c.LockfilePath)
      .Field("association_state", c.AssociationState)
      .FieldOmitEmpty("lockfile_version", c.LockfileVersion)
      .Field("checks", c.Checks)
      .Field("boundaries", c.Boundaries);
  if (c.Evidence) o.Field("nuget_evidence", *c.Evidence);
}

void Report::WriteJson(json::Writer& w) const {
  json::ObjectWriter(w)
      .Field("provider", Provider)
      .Field("provider_version", ProviderVersion)
      .Field("status", Status)
      .Field("source", Source)
      .FieldOmitEmpty("tree", Tree)
      .Field("semantics", Semantics)
      .Field("limits", Limits)
      .Field("coverage", Coverage)
      .Field("contexts", Contexts)
      .Field("diagnostics", Diagnostics);
}

std::string CompactJSON(const Report& r) {
  json::Writer w(json::Style::kCompact);
  r.WriteJson(w);
  auto text = w.Text();
  return text.ok() ? *text : std::string();
}

size_t CompactSize(const Report& r) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  r.WriteJson(w);
  return w.size();
}

std::shared_ptr<Report> Skip(std::string_view source, std::string_view tree, std::string_view code) {
  auto r = std::make_shared<Report>();
  r->Status = "skipped";
  r->Source = std::string(source);
  r->Tree = std::string(tree);
  r->Semantics = {std::string(kSemanticsNPM), std::string(kSemanticsNuGet)};
  r->Limits = DefaultLimits();
  r->Diagnostics.push_back(
      Diagnostic{".", std::string(code),
                 "Lockfile observations were omitted because the selected source traversal did not complete."});
  return r;
}

}  // namespace tovrik::lockfiles

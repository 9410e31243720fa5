// Reads the declarations section back.
#include "declarations/records.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<declarations::Interface>& r) {
  using T = declarations::Interface;
  r.Req("kind", &T::Kind);
  r.Req("name", &T::Name);
  r.Opt("target", &T::Target);
  r.Req("state", &T::State);
  r.Req("evidence", &T::Evidence);
  r.Opt("condition", &T::Condition);
  r.Opt("start_line", &T::StartLine);
  r.Opt("end_line", &T::EndLine);
}

void Fields(Rec<declarations::Project>& r) {
  using T = declarations::Project;
  r.Req("id", &T::ID);
  r.Req("root", &T::Root);
  r.Req("kind", &T::Kind);
  r.Opt("name", &T::Name);
  r.Opt("version", &T::Version);
  r.Req("requirements", &T::Requirements);
  r.Req("references", &T::References);
  r.Req("interfaces", &T::Interfaces);
}

void Fields(Rec<declarations::Coverage>& r) {
  using T = declarations::Coverage;
  r.Req("selected_files", &T::SelectedFiles);
  r.Req("manifest_candidates", &T::ManifestCandidates);
  r.Req("parsed_manifests", &T::ParsedManifests);
  r.Req("omitted_files", &T::OmittedFiles);
  r.Req("retained_observations", &T::RetainedObservations);
  r.Req("omitted_diagnostics", &T::OmittedDiagnostics);
}

void Fields(Rec<declarations::Limits>& r) {
  using T = declarations::Limits;
  r.Req("manifest_bytes", &T::ManifestBytes);
  r.Req("documents", &T::Documents);
  r.Req("observations_per_manifest", &T::ObservationsPerManifest);
  r.Req("total_observations", &T::TotalObservations);
  r.Req("string_bytes", &T::StringBytes);
  r.Req("patterns", &T::Patterns);
  r.Req("inventory_paths", &T::InventoryPaths);
  r.Req("input_bytes", &T::InputBytes);
  r.Req("output_bytes", &T::OutputBytes);
  r.Req("resolution_work", &T::ResolutionWork);
}

void Fields(Rec<declarations::Report>& r) {
  using T = declarations::Report;
  r.Req("provider", &T::Provider);
  r.Req("provider_version", &T::ProviderVersion);
  r.Req("supported_ecosystems", &T::SupportedEcosystems);
  r.Req("selection", &T::Selection);
  r.Req("status", &T::Status);
  r.Req("source", &T::Source);
  r.Opt("tree", &T::Tree);
  r.Req("coverage", &T::Coverage);
  r.Req("limits", &T::Limits);
  r.Req("projects", &T::Projects);
  r.Req("diagnostics", &T::Diagnostics);
}

bool ReadDeclarations(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<declarations::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

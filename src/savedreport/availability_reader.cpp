// Reads the availability section back.
#include "availability/report.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<availability::Source>& r) {
  using T = availability::Source;
  r.Req("mode", &T::mode);
  r.Opt("tree", &T::tree);
  r.Req("consistency", &T::consistency);
  r.Req("checkout_metadata", &T::checkout_metadata);
}

void Fields(Rec<availability::Bounds>& r) {
  using T = availability::Bounds;
  r.Req("pointer_bytes", &T::pointer_bytes);
  r.Req("max_file_bytes", &T::max_file_bytes);
  r.Req("content_bytes", &T::content_bytes);
  r.Req("gitmodules_bytes", &T::gitmodules_bytes);
  r.Req("checkout_metadata_bytes", &T::checkout_metadata_bytes);
  r.Req("evidence_per_kind", &T::evidence_per_kind);
  r.Req("diagnostics", &T::diagnostics);
  r.Req("boundary_paths", &T::boundary_paths);
  r.Req("correlation_work", &T::correlation_work);
  r.Req("output_bytes", &T::output_bytes);
  r.Req("string_bytes", &T::string_bytes);
}

void Fields(Rec<availability::Coverage>& r) {
  using T = availability::Coverage;
  r.Req("selected_inventory_complete", &T::selected_inventory_complete);
  r.Req("checkout_metadata_inspected", &T::checkout_metadata_inspected);
  r.Req("checkout_metadata_complete", &T::checkout_metadata_complete);
  r.Req("selected_regular_files", &T::selected_regular_files);
  r.Req("pointer_candidates", &T::pointer_candidates);
  r.Req("pointer_inspections", &T::pointer_inspections);
  r.Req("content_bytes_read", &T::content_bytes_read);
  r.Req("omitted_pointer_files", &T::omitted_pointer_files);
  r.Req("indexed_boundary_paths", &T::indexed_boundary_paths);
  r.Req("omitted_boundary_paths", &T::omitted_boundary_paths);
  r.Req("correlation_work", &T::correlation_work);
  r.Req("omitted_correlations", &T::omitted_correlations);
  r.Req("omitted_evidence", &T::omitted_evidence);
  r.Req("omitted_diagnostics", &T::omitted_diagnostics);
}

void Fields(Rec<availability::Counts>& r) {
  using T = availability::Counts;
  r.Req("valid_pointers", &T::valid_pointers);
  r.Req("canonical_pointers", &T::canonical_pointers);
  r.Req("pointer_like_files", &T::pointer_like_files);
  r.Req("lfs_tracked_files", &T::lfs_tracked_files);
  r.Req("lfs_attributed_non_pointer_files", &T::lfs_attributed_non_pointer_files);
  r.Req("gitlinks", &T::gitlinks);
  r.Req("submodule_declarations", &T::submodule_declarations);
  r.Req("matched_submodules", &T::matched_submodules);
  r.Req("sparse_indications", &T::sparse_indications);
  r.Req("missing_references", &T::missing_references);
  r.Req("qualified_missing_references", &T::qualified_missing_references);
}

void Fields(Rec<availability::LFSObservation>& r) {
  using T = availability::LFSObservation;
  r.Req("path", &T::path);
  r.Req("kind", &T::kind);
  r.Opt("reason", &T::reason);
  r.Req("lfs_attribute", &T::lfs_attribute);
  r.Req("source_file_bytes", &T::source_file_bytes);
  r.Req("metadata_complete", &T::metadata_complete);
  r.Opt("version", &T::version);
  r.Opt("oid_algorithm", &T::oid_algorithm);
  r.Opt("oid_digest", &T::oid_digest);
  r.Req("declared_object_bytes", &T::declared_object_bytes);
  r.Req("canonical", &T::canonical);
  r.Opt("extension_count", &T::extension_count);
}

void Fields(Rec<availability::Gitlink>& r) {
  using T = availability::Gitlink;
  r.Req("path", &T::path);
  r.Req("commit", &T::commit);
  r.Req("declared", &T::declared);
}

void Fields(Rec<availability::SubmoduleDeclaration>& r) {
  using T = availability::SubmoduleDeclaration;
  r.Req("path", &T::path);
  r.Req("evidence", &T::evidence);
  r.Req("has_gitlink", &T::has_gitlink);
}

void Fields(Rec<availability::SparseIndication>& r) {
  using T = availability::SparseIndication;
  r.Req("kind", &T::kind);
  r.Opt("path", &T::path);
  r.Req("evidence", &T::evidence);
  r.Req("supported", &T::supported);
}

void Fields(Rec<availability::ReferenceCorrelation>& r) {
  using T = availability::ReferenceCorrelation;
  r.Req("project", &T::project);
  r.Req("kind", &T::kind);
  r.Req("target", &T::target);
  r.Req("evidence", &T::evidence);
  r.Opt("boundary_kind", &T::boundary_kind);
  r.Opt("boundary_path", &T::boundary_path);
  r.Req("qualification", &T::qualification);
}

void Fields(Rec<availability::Report>& r) {
  using T = availability::Report;
  r.Req("provider", &T::provider);
  r.Req("provider_version", &T::provider_version);
  r.Req("status", &T::status);
  r.Req("source", &T::source);
  r.Req("bounds", &T::bounds);
  r.Req("coverage", &T::coverage);
  r.Req("counts", &T::counts);
  r.Req("lfs", &T::lfs);
  r.Req("gitlinks", &T::gitlinks);
  r.Req("submodules", &T::submodules);
  r.Req("sparse", &T::sparse);
  r.Req("references", &T::references);
  r.Req("diagnostics", &T::diagnostics);
  r.Req("omissions", &T::omissions);
}

bool ReadAvailability(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<availability::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

// Reads the environments section back.
#include "environments/environments.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<environments::Limits>& r) {
  using T = environments::Limits;
  r.Req("inventory_paths", &T::inventory_paths);
  r.Req("global_json_bytes", &T::global_json_bytes);
  r.Opt("toolchain_files", &T::toolchain_files);
  r.Opt("toolchain_file_bytes", &T::toolchain_file_bytes);
  r.Opt("toolchain_input_bytes", &T::toolchain_input_bytes);
  r.Req("input_bytes", &T::input_bytes);
  r.Req("requirements", &T::requirements);
  r.Req("contexts", &T::contexts);
  r.Req("output_bytes", &T::output_bytes);
}

void Fields(Rec<environments::Coverage>& r) {
  using T = environments::Coverage;
  r.Req("inventory_paths", &T::inventory_paths);
  r.Req("project_records", &T::project_records);
  r.Req("parsed_project_records", &T::parsed_project_records);
  r.Req("contexts", &T::contexts);
  r.Req("global_json_candidates", &T::global_json_candidates);
  r.Req("global_json_read", &T::global_json_read);
  r.Opt("toolchain_candidates", &T::toolchain_candidates);
  r.Opt("toolchain_read", &T::toolchain_read);
  r.Opt("toolchain_bytes", &T::toolchain_bytes);
  r.Opt("toolchain_declarations", &T::toolchain_declarations);
  r.Opt("omitted_toolchain_files", &T::omitted_toolchain_files);
  r.Req("input_bytes", &T::input_bytes);
  r.Req("requirements", &T::requirements);
  r.Req("omitted_files", &T::omitted_files);
  r.Req("omitted_requirements", &T::omitted_requirements);
}

void Fields(Rec<environments::Requirement>& r) {
  using T = environments::Requirement;
  r.Req("project_id", &T::project_id);
  r.Req("context_id", &T::context_id);
  r.Req("dimension", &T::dimension);
  r.Req("kind", &T::kind);
  r.Req("value", &T::value);
  r.Req("state", &T::state);
  r.Req("evidence", &T::evidence);
  r.Opt("condition", &T::condition);
  r.Req("applicability", &T::applicability);
}

void Fields(Rec<environments::Selection>& r) {
  using T = environments::Selection;
  r.Req("context_id", &T::context_id);
  r.Req("project_id", &T::project_id);
  r.Req("start_directory", &T::start_directory);
  r.Req("start_basis", &T::start_basis);
  r.Opt("global_json", &T::global_json);
  r.Opt("sdk_version", &T::sdk_version);
  r.Opt("roll_forward", &T::roll_forward);
  r.Opt("allow_prerelease", &T::allow_prerelease);
  r.Req("state", &T::state);
  r.Req("applicability", &T::applicability);
}

void Fields(Rec<environments::ToolchainDeclaration>& r) {
  using T = environments::ToolchainDeclaration;
  r.Req("source_path", &T::source_path);
  r.Req("tool", &T::tool);
  r.Req("kind", &T::kind);
  r.Opt("values", &T::values);
  r.Req("state", &T::state);
  r.Req("scope_directory", &T::scope_directory);
  r.Req("applicability", &T::applicability);
}

void Fields(Rec<environments::Conflict>& r) {
  using T = environments::Conflict;
  r.Req("context_id", &T::context_id);
  r.Req("dimension", &T::dimension);
  r.Req("values", &T::values);
  r.Req("evidence", &T::evidence);
  r.Req("explanation", &T::explanation);
}

void Fields(Rec<environments::Boundary>& r) {
  using T = environments::Boundary;
  r.Opt("path", &T::path);
  r.Opt("project_id", &T::project_id);
  r.Opt("context_id", &T::context_id);
  r.Req("reason", &T::reason);
  r.Opt("detail", &T::detail);
}

void Fields(Rec<environments::Report>& r) {
  using T = environments::Report;
  r.Req("provider", &T::provider);
  r.Req("provider_version", &T::provider_version);
  r.Req("status", &T::status);
  r.Req("source", &T::source);
  r.Opt("tree", &T::tree);
  r.Req("semantics_reference", &T::semantics_reference);
  r.Req("limits", &T::limits);
  r.Req("coverage", &T::coverage);
  r.Req("requirements", &T::requirements);
  r.Req("selections", &T::selections);
  r.Opt("toolchain_declarations", &T::toolchain_declarations);
  r.Req("conflicts", &T::conflicts);
  r.Req("boundaries", &T::boundaries);
  r.Req("diagnostics", &T::diagnostics);
}

bool ReadEnvironments(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<environments::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

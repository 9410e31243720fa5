// Reads the formats section back.
#include "formats/census.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<formats::Scope>& r) {
  using T = formats::Scope;
  r.Req("population", &T::population);
  r.Req("selection", &T::selection);
  r.Req("archive_expansion", &T::archive_expansion);
}

void Fields(Rec<formats::Limits>& r) {
  using T = formats::Limits;
  r.Req("file_bytes", &T::file_bytes);
  r.Req("max_source_file_bytes", &T::max_source_file_bytes);
  r.Req("input_bytes", &T::input_bytes);
  r.Req("files", &T::files);
  r.Req("path_bytes", &T::path_bytes);
  r.Req("output_bytes", &T::output_bytes);
  r.Req("parser_depth", &T::parser_depth);
  r.Req("parser_tokens", &T::parser_tokens);
}

void Fields(Rec<formats::Coverage>& r) {
  using T = formats::Coverage;
  r.Req("selected_files", &T::selected_files);
  r.Req("selected_bytes", &T::selected_bytes);
  r.Req("inspected_files", &T::inspected_files);
  r.Req("inspected_bytes", &T::inspected_bytes);
  r.Req("complete_reads", &T::complete_reads);
  r.Req("prefix_reads", &T::prefix_reads);
  r.Req("omitted_files", &T::omitted_files);
  r.Req("retained_observations", &T::retained_observations);
}

void Fields(Rec<formats::Evidence>& r) {
  using T = formats::Evidence;
  r.Req("format", &T::format);
  r.Req("basis", &T::basis);
  r.Opt("validation", &T::validation);
}

void Fields(Rec<formats::Observation>& r) {
  using T = formats::Observation;
  r.Req("path", &T::path);
  r.Req("bytes", &T::bytes);
  r.Req("bytes_read", &T::bytes_read);
  r.Req("read_scope", &T::read_scope);
  r.Req("evidence", &T::evidence);
  r.Req("diagnostics", &T::diagnostics);
}

void Fields(Rec<formats::Report>& r) {
  using T = formats::Report;
  r.Req("provider", &T::provider);
  r.Req("provider_version", &T::provider_version);
  r.Req("status", &T::status);
  r.Req("source", &T::source);
  r.Req("scope", &T::scope);
  r.Req("limits", &T::limits);
  r.Req("coverage", &T::coverage);
  r.Req("observations", &T::observations);
  r.Req("omissions", &T::omissions);
}

bool ReadFormats(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<formats::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

// Reads the package_evidence section back.
#include "packageevidence/packageevidence.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<packageevidence::Configuration>& r) {
  using T = packageevidence::Configuration;
  r.Opt("sha256", &T::sha256);
  r.Req("catalogers", &T::catalogers);
  r.Req("requested_catalogers", &T::requested_catalogers);
  r.Opt("scope", &T::scope);
  r.Req("settings", &T::settings);
  r.Req("detail", &T::detail);
}

void Fields(Rec<packageevidence::Provider>& r) {
  using T = packageevidence::Provider;
  r.Req("name", &T::name);
  r.Req("version", &T::version);
  r.Req("schema_version", &T::schema_version);
  r.Req("configuration", &T::configuration);
}

void Fields(Rec<packageevidence::Identity>& r) {
  using T = packageevidence::Identity;
  r.Req("kind", &T::kind);
  r.Req("algorithm", &T::algorithm);
  r.Req("digest", &T::digest);
}

void Fields(Rec<packageevidence::Source>& r) {
  using T = packageevidence::Source;
  r.Req("reported_id", &T::reported_id);
  r.Req("type", &T::type);
  r.Req("id_sha256", &T::id_sha256);
  r.Req("metadata_sha256", &T::metadata_sha256);
  r.Opt("identity", &T::identity);
  r.Req("match", &T::match);
  r.Req("match_basis", &T::match_basis);
}

void Fields(Rec<packageevidence::Coverage>& r) {
  using T = packageevidence::Coverage;
  r.Req("import", &T::import);
  r.Req("provider_scan", &T::provider_scan);
  r.Req("snapshot", &T::snapshot);
  r.Req("metadata", &T::metadata);
}

void Fields(Rec<packageevidence::Limits>& r) {
  using T = packageevidence::Limits;
  r.Req("bytes", &T::bytes);
  r.Req("artifacts", &T::artifacts);
  r.Req("relationships", &T::relationships);
  r.Req("files", &T::files);
  r.Req("locations", &T::locations);
}

void Fields(Rec<packageevidence::Location>& r) {
  using T = packageevidence::Location;
  r.Opt("path", &T::path);
  r.Opt("access_path", &T::access_path);
  r.Req("original_sha256", &T::original_sha256);
  r.Req("state", &T::state);
  r.Req("evidence", &T::evidence);
  r.Req("project_ids", &T::project_ids);
  r.Req("association", &T::association);
}

void Fields(Rec<packageevidence::Digest>& r) {
  using T = packageevidence::Digest;
  r.Req("algorithm", &T::algorithm);
  r.Req("value", &T::value);
}

void Fields(Rec<packageevidence::Metadata>& r) {
  using T = packageevidence::Metadata;
  r.Opt("type", &T::type);
  r.Opt("sha256", &T::sha256);
  r.Opt("dependency_type", &T::dependency_type);
  r.Req("digests", &T::digests);
}

void Fields(Rec<packageevidence::Package>& r) {
  using T = packageevidence::Package;
  r.Req("id", &T::id);
  r.Req("name", &T::name);
  r.Req("version", &T::version);
  r.Req("type", &T::type);
  r.Opt("language", &T::language);
  r.Opt("purl", &T::purl);
  r.Req("found_by", &T::found_by);
  r.Req("basis", &T::basis);
  r.Req("locations", &T::locations);
  r.Req("metadata", &T::metadata);
}

void Fields(Rec<packageevidence::File>& r) {
  using T = packageevidence::File;
  r.Req("id", &T::id);
  r.Req("location", &T::location);
}

void Fields(Rec<packageevidence::Relationship>& r) {
  using T = packageevidence::Relationship;
  r.Req("parent", &T::parent);
  r.Req("child", &T::child);
  r.Req("type", &T::type);
  r.Req("state", &T::state);
  r.Req("parent_kind", &T::parent_kind);
  r.Req("child_kind", &T::child_kind);
  r.Opt("metadata_sha256", &T::metadata_sha256);
}

void Fields(Rec<packageevidence::Diagnostic>& r) {
  using T = packageevidence::Diagnostic;
  r.Req("code", &T::code);
  r.Req("count", &T::count);
}

void Fields(Rec<packageevidence::Report>& r) {
  using T = packageevidence::Report;
  r.Req("status", &T::status);
  r.Req("report_sha256", &T::report_sha256);
  r.Req("report_bytes", &T::report_bytes);
  r.Req("provider", &T::provider);
  r.Req("source", &T::source);
  r.Req("coverage", &T::coverage);
  r.Req("limits", &T::limits);
  r.Req("packages", &T::packages);
  r.Req("files", &T::files);
  r.Req("relationships", &T::relationships);
  r.Req("diagnostics", &T::diagnostics);
}

bool ReadPackageEvidence(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<packageevidence::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

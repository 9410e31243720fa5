// Reads the discovery census back.
#include "discovery/census.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<discovery::Source>& r) {
  using T = discovery::Source;
  r.Req("mode", &T::mode);
  r.Opt("tree", &T::tree);
  r.Opt("commit", &T::commit);
  r.Req("consistency", &T::consistency);
}

void Fields(Rec<discovery::Scope>& r) {
  using T = discovery::Scope;
  r.Req("population", &T::population);
  r.Req("content_inspection", &T::content_inspection);
  r.Req("attributes", &T::attributes);
  r.Req("archive_expansion", &T::archive_expansion);
  r.Req("max_tree_size", &T::max_tree_size);
  r.Req("evidence_limit_per_kind", &T::evidence_limit_per_kind);
}

void Fields(Rec<discovery::Counts>& r) {
  using T = discovery::Counts;
  r.Req("files", &T::files);
  r.Req("bytes", &T::bytes);
}

void Fields(Rec<discovery::Group>& r) {
  using T = discovery::Group;
  r.Req("name", &T::name);
  r.Req("basis", &T::basis);
  r.Req("files", &T::files);
  r.Req("bytes", &T::bytes);
}

void Fields(Rec<discovery::Candidate>& r) {
  using T = discovery::Candidate;
  r.Req("path", &T::path);
  r.Req("root", &T::root);
  r.Req("kind", &T::kind);
  r.Req("format", &T::format);
  r.Req("basis", &T::basis);
  r.Req("bytes", &T::bytes);
}

void Fields(Rec<discovery::Report>& r) {
  using T = discovery::Report;
  r.Req("linguist_data_commit", &T::linguist_data_commit);
  r.Req("status", &T::status);
  r.Req("engine", &T::engine);
  r.Req("rule_version", &T::rule_version);
  r.Req("source", &T::source);
  r.Req("scope", &T::scope);
  r.Req("inventory", &T::inventory);
  r.Req("categories", &T::categories);
  r.Req("roles", &T::roles);
  r.Req("candidate_counts", &T::candidate_counts);
  r.Req("candidates", &T::candidates);
  r.Req("omitted_candidates", &T::omitted_candidates);
  r.Req("omissions", &T::omissions);
  r.Req("classification_bytes_read", &T::classification_bytes_read);
}

bool ReadDiscovery(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<discovery::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

#include "declarations/records.h"

#include <algorithm>
#include <utility>

#include "json/writer.h"

namespace tovrik::declarations {

int64_t ManifestByteLimit(int64_t max_file_bytes) {
  if (max_file_bytes >= 1 && max_file_bytes < kDefaultManifestBytes) return max_file_bytes;
  return kDefaultManifestBytes;
}

const std::vector<std::string>& SupportedEcosystems() {
  static const std::vector<std::string> kEcosystems = {"autoconf",
                                                       "bazel-module",
                                                       "bazel-workspace",
                                                       "cargo",
                                                       "clojure-deps",
                                                       "clojure-leiningen",
                                                       "cmake",
                                                       "dart-pub",
                                                       "deno",
                                                       "dotnet",
                                                       "elixir-mix",
                                                       "erlang-rebar",
                                                       "go",
                                                       "gradle",
                                                       "haskell-cabal",
                                                       "haskell-stack",
                                                       "julia-project",
                                                       "kbuild-kconfig",
                                                       "maven",
                                                       "meson",
                                                       "npm",
                                                       "perl-cpanfile",
                                                       "perl-extutils",
                                                       "php-composer",
                                                       "python",
                                                       "python-uv",
                                                       "r-package",
                                                       "ruby-bundler",
                                                       "ruby-gem",
                                                       "scala-sbt",
                                                       "swift-package",
                                                       "zig-build"};
  return kEcosystems;
}

void WriteJson(json::Writer& w, const Interface& i) {
  json::ObjectWriter o(w);
  o.Field("kind", i.Kind).Field("name", i.Name).FieldOmitEmpty("target", i.Target).Field("state", i.State);
  o.Field("evidence", i.Evidence).FieldOmitEmpty("condition", i.Condition);
  o.FieldOmitEmpty("start_line", i.StartLine).FieldOmitEmpty("end_line", i.EndLine);
}

void WriteJson(json::Writer& w, const Project& p) {
  json::ObjectWriter o(w);
  o.Field("id", p.ID).Field("root", p.Root).Field("kind", p.Kind);
  o.FieldOmitEmpty("name", p.Name).FieldOmitEmpty("version", p.Version);
  o.Field("requirements", p.Requirements).Field("references", p.References).Field("interfaces", p.Interfaces);
}

void WriteJson(json::Writer& w, const Coverage& c) {
  json::ObjectWriter o(w);
  o.Field("selected_files", c.SelectedFiles).Field("manifest_candidates", c.ManifestCandidates);
  o.Field("parsed_manifests", c.ParsedManifests).Field("omitted_files", c.OmittedFiles);
  o.Field("retained_observations", c.RetainedObservations).Field("omitted_diagnostics", c.OmittedDiagnostics);
}

void WriteJson(json::Writer& w, const Limits& l) {
  json::ObjectWriter o(w);
  o.Field("manifest_bytes", l.ManifestBytes).Field("documents", l.Documents);
  o.Field("observations_per_manifest", l.ObservationsPerManifest).Field("total_observations", l.TotalObservations);
  o.Field("string_bytes", l.StringBytes).Field("patterns", l.Patterns).Field("inventory_paths", l.InventoryPaths);
  o.Field("input_bytes", l.InputBytes).Field("output_bytes", l.OutputBytes);
  o.Field("resolution_work", l.ResolutionWork);
}

void Report::WriteJson(json::Writer& w) const {
  json::ObjectWriter o(w);
  o.Field("provider", Provider).Field("provider_version", ProviderVersion);
  o.Field("supported_ecosystems", SupportedEcosystems).Field("selection", Selection);
  o.Field("status", Status).Field("source", Source).FieldOmitEmpty("tree", Tree);
  o.Field("coverage", Coverage).Field("limits", Limits);
  o.Field("projects", Projects).Field("diagnostics", Diagnostics);
}

void Report::AppendMissingReferences(std::vector<availability::MissingReference>& out) const {
  for (const Project& p : Projects) {
    for (const Reference& r : p.References) {
      if (r.TargetStatus == "missing" && !r.Target.empty()) out.push_back({p.ID, r.Kind, r.Target, r.Evidence});
    }
  }
}

namespace {

template <typename T>
std::string compact(const T& v) {
  json::Writer w(json::Style::kCompact);
  w.Write(v);
  auto text = w.Text();
  return text.ok() ? std::move(text).value() : std::string();
}

template <typename T>
size_t compactSize(const T& v) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  w.Write(v);
  return w.size();
}

template <typename T>
void sortByEncoding(std::vector<T>& list) {
  if (list.size() < 2) return;
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(compact(list[i]), i);
  // Stable, so elements whose encodings are equal keep their input order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(list.size());
  for (const auto& k : keys) sorted.push_back(std::move(list[k.second]));
  list = std::move(sorted);
}

}  // namespace

std::string CompactJSON(const Requirement& r) { return compact(r); }
std::string CompactJSON(const Reference& r) { return compact(r); }
std::string CompactJSON(const Interface& i) { return compact(i); }
std::string CompactJSON(const Diagnostic& d) { return compact(d); }
std::string CompactJSON(const Project& p) { return compact(p); }
size_t CompactSize(const Project& p) { return compactSize(p); }
size_t CompactSize(const Diagnostic& d) { return compactSize(d); }
size_t CompactSize(const Report& r) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  r.WriteJson(w);
  return w.size();
}

void sortJSON(std::vector<Requirement>& list) { sortByEncoding(list); }
void sortJSON(std::vector<Reference>& list) { sortByEncoding(list); }
void sortJSON(std::vector<Interface>& list) { sortByEncoding(list); }
void sortJSON(std::vector<Diagnostic>& list) { sortByEncoding(list); }

}  // namespace tovrik::declarations

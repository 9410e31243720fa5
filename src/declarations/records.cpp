/*
 * Implements the helpers behind the declarations records: the read limit, the list of ecosystems,
 * the collection of missing references, and the encoding, measuring and sorting of records.
 * Encoding, measuring and sorting share the compact JSON style, so a record's sort key is the same
 * text that CompactJSON returns. Private templates do the work, and thin overloads expose them for
 * the record types that need them. No state is kept between calls except the ecosystem list, which
 * is built once.
 */
#include "declarations/records.h"

#include <algorithm>
#include <utility>

#include "json/writer.h"

namespace tovrik::declarations {

int64_t ManifestByteLimit(int64_t max_file_bytes) {
  // A scan limit can only lower the default: 500000 stays 500000, while 0, a negative number or
  // 5000000 gives 1048576.
  if (max_file_bytes >= 1 && max_file_bytes < kDefaultManifestBytes) return max_file_bytes;
  return kDefaultManifestBytes;
}

const std::vector<std::string>& SupportedEcosystems() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Entries are in ascending byte order, and reports copy them in the order given here.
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

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

// Appends to what the caller already holds, in project order and then reference order; nothing is
// cleared or deduplicated.
void Report::AppendMissingReferences(std::vector<availability::MissingReference>& out) const {
  for (const Project& p : Projects) {
    for (const Reference& r : p.References) {
      // A missing reference without a target is passed over, since it would name nothing to look
      // up.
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
  // A failed encoding becomes an empty text. As a sort key it comes before every other encoding,
  // so such records gather at the front in their input order.
  return text.ok() ? std::move(text).value() : std::string();
}

template <typename T>
size_t compactSize(const T& v) {
  // A counting writer takes the same Write call as the one in compact, but only the length is
  // asked for.
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  w.Write(v);
  return w.size();
}

template <typename T>
void sortByEncoding(std::vector<T>& list) {
  if (list.size() < 2) return;
  // Each key pairs an encoding with the element's original index, so sorting moves the keys and
  // leaves the records in place. Encodings "b", "a" give (b,0), (a,1), which sort to (a,1), (b,0);
  // the new list then takes element 1 before element 0.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(compact(list[i]), i);
  // Stable, so elements whose encodings are equal keep their input order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(list.size());
  // Each index occurs once in the keys, so no element is moved from twice. The encodings must all
  // be made before this loop, as it empties the records in the old list.
  for (const auto& k : keys) sorted.push_back(std::move(list[k.second]));
  list = std::move(sorted);
}

}  // namespace

// The templates above are local to this file, so a further record type needs its own overload here
// and in the header.
std::string CompactJSON(const Requirement& r) { return compact(r); }
std::string CompactJSON(const Reference& r) { return compact(r); }
std::string CompactJSON(const Interface& i) { return compact(i); }
std::string CompactJSON(const Diagnostic& d) { return compact(d); }
std::string CompactJSON(const Project& p) { return compact(p); }
size_t CompactSize(const Project& p) { return compactSize(p); }
size_t CompactSize(const Diagnostic& d) { return compactSize(d); }
size_t CompactSize(const Report& r) {
  json::Writer w = json::Writer::Counter(json::Style::kCompact);
  // Measures through the report's own WriteJson, so the size follows whatever that method writes.
  r.WriteJson(w);
  return w.size();
}

void sortJSON(std::vector<Requirement>& list) { sortByEncoding(list); }
void sortJSON(std::vector<Reference>& list) { sortByEncoding(list); }
void sortJSON(std::vector<Interface>& list) { sortByEncoding(list); }
void sortJSON(std::vector<Diagnostic>& list) { sortByEncoding(list); }

}  // namespace tovrik::declarations

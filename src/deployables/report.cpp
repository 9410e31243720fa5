/*
 * Implements what the deployables readers and collector share: limit defaults, omission
 * bookkeeping, JSON output, small path and text helpers, and the report's sort orders. Omit is
 * where a report turns partial, and it updates the status, counts and diagnostics together so that
 * they agree. The JSON writers emit fields in a fixed order and leave out those kept for the map
 * builder. The comparison functions build one byte string per item, which makes the order
 * independent of locale.
 */
#include "deployables/report.h"

#include <fmt/format.h>

#include "base/path.h"
#include "base/strings.h"
#include "json/writer.h"

namespace tovrik::deployables {

Limits Limits::Normalized() const {
  // Zero and negative values both mean "use the default", so a limit cannot be set to zero.
  // Normalising twice changes nothing.
  auto pick = [](int64_t v, int64_t def) { return v > 0 ? v : def; };
  Limits l;
  l.FileBytes = pick(FileBytes, 256 * 1024);
  l.InputBytes = pick(InputBytes, 16 * 1024 * 1024);
  l.Files = pick(Files, 4096);
  l.Definitions = pick(Definitions, 16384);
  l.References = pick(References, 32768);
  l.Diagnostics = pick(Diagnostics, 1024);
  l.StringBytes = pick(StringBytes, 8192);
  return l;
}

void Report::Omit(std::string_view path, std::string_view code, std::string_view message, int64_t n) {
  profile::MarkPartial(Status);
  Omissions[std::string(code)] += n;
  Coverage.OmittedFiles += n;
  // One call adds at most one diagnostic, whatever n is. Limits should be normalised by now: the
  // raw default of 0 leaves no room for any.
  if (static_cast<int64_t>(Diagnostics.size()) < Limits.Diagnostics) {
    Diagnostics.push_back({std::string(path), std::string(code), std::string(message)});
  } else {
    // Counts the dropped diagnostic itself, so it adds 1 and not n, and leaves OmittedFiles alone.
    Omissions[std::string(code::kDiagnosticLimit)] += 1;
  }
}

void WriteJson(json::Writer& w, const Evidence& e) {
  json::ObjectWriter o(w);
  o.Field("field", e.Field).FieldOmitEmpty("value", e.Value).FieldOmitEmpty("line", e.Line).Field("basis", e.Basis);
}

void WriteJson(json::Writer& w, const Reference& r) {
  json::ObjectWriter o(w);
  // SourcePath is not written, so a bound Procfile target shows in the output only as "local".
  o.Field("kind", r.Kind).Field("value", r.Value).Field("qualification", r.Qualification).Field("evidence", r.Evidence);
}

void WriteJson(json::Writer& w, const Definition& d) {
  json::ObjectWriter o(w);
  o.Field("id", d.ID).Field("kind", d.Kind).Field("provider", d.Provider).Field("name", d.Name);
  o.Field("path", d.Path).Field("source_sha256", d.SourceSHA256).Field("coverage", d.Coverage);
  o.Field("evidence", d.Evidence).Field("references", d.References);
  o.FieldOmitEmpty("format", d.Format).FieldOmitEmpty("k8s_kind", d.K8sKind);
  o.FieldOmitEmpty("namespace", d.Namespace).FieldOmitEmpty("count", d.Count);
}

void WriteJson(json::Writer& w, const Report& r) {
  json::ObjectWriter o(w);
  o.Field("provider", r.Provider).Field("provider_version", r.ProviderVersion).Field("status", r.Status);
  o.Field("source", r.Source).Field("selection", r.Selection);
  {
    const Limits& l = r.Limits;
    json::ObjectWriter s(o.Key("limits"));
    s.Field("file_bytes", l.FileBytes).Field("input_bytes", l.InputBytes).Field("files", l.Files);
    s.Field("definitions", l.Definitions).Field("references", l.References).Field("diagnostics", l.Diagnostics);
    s.Field("string_bytes", l.StringBytes);
  }
  {
    const Coverage& c = r.Coverage;
    json::ObjectWriter s(o.Key("coverage"));
    s.Field("selected_files", c.SelectedFiles).Field("candidate_files", c.CandidateFiles);
    s.Field("read_files", c.ReadFiles).Field("parsed_files", c.ParsedFiles);
    s.Field("inspected_bytes", c.InspectedBytes).Field("retained_definitions", c.RetainedDefinitions);
    s.Field("retained_references", c.RetainedReferences).Field("omitted_files", c.OmittedFiles);
  }
  o.Field("definitions", r.Definitions).Field("diagnostics", r.Diagnostics).Field("omissions", r.Omissions);
}

std::string Bounded(std::string_view s) { return std::string(s.substr(0, kStringBound)); }

bool Dynamic(std::string_view s) {
  return base::Contains(s, "${") || base::Contains(s, "{{") || base::Contains(s, "$[");
}

bool SafeRelative(std::string_view s) {
  if (s.empty() || s[0] == '/' || base::ContainsByte(s, '\\')) return false;
  bool letter = (s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z');
  // Refuses drive forms such as "C:x", which have no leading slash and would otherwise pass as
  // relative.
  if (letter && s.size() >= 2 && s[1] == ':') return false;
  // Cleaning would make a local path of "s3://b/k"; an external value is never one.
  if (base::path::IsExternal(s)) return false;
  // Cleaning comes first so that inner ".." steps cancel out: "a/../b" stays inside, "a/../../b"
  // climbs out.
  return !base::path::ClimbsOut(base::path::Clean(s));
}

int64_t LineOf(std::string_view content, std::string_view needle) {
  size_t at = content.find(needle);
  if (at == std::string_view::npos) return 0;
  int64_t line = 1;
  for (size_t i = 0; i < at; ++i) line += content[i] == '\n';
  return line;
}

// "src/Shop.AppHost/" matches through the ".apphost" suffix, but "myapphost" does not, as the dot
// is required.
bool IsAppHostDir(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  std::string last = base::ToLowerASCII(base::path::Base(dir));
  return last == "apphost" || base::HasSuffix(last, ".apphost");
}

std::string DockerfileDisplayName(std::string_view path) {
  std::string dir = base::path::Dir(path);
  if (dir == "." || dir.empty()) return "(root)";
  return std::string(base::path::Base(dir));
}

// Gives, for example, "process:procfile:Procfile#web". Path and name must be set before the call.
std::string StableID(const Definition& d) { return fmt::format("{}:{}:{}#{}", d.Kind, d.Provider, d.Path, d.Name); }

namespace {

int CompareJoined(std::initializer_list<std::string_view> a, std::initializer_list<std::string_view> b) {
  // The separator needs its explicit length, as a bare "\0" literal would make an empty view. NUL
  // sorts below every other byte, so a key part comes before any longer one it begins.
  std::string ka = base::Join(std::vector<std::string_view>(a), std::string_view("\0", 1));
  std::string kb = base::Join(std::vector<std::string_view>(b), std::string_view("\0", 1));
  return ka.compare(kb);
}

}  // namespace

bool EvidenceLess(const Evidence& a, const Evidence& b) {
  // Padding makes text order follow line order: "00000009" sorts before "00000010", while a bare
  // "10" would sort before "9". Basis is not compared.
  std::string la = fmt::format("{:08d}", a.Line), lb = fmt::format("{:08d}", b.Line);
  return CompareJoined({la, a.Field, a.Value}, {lb, b.Field, b.Value}) < 0;
}

// Evidence takes no part, so references that differ only in their line compare as equivalent.
bool ReferenceLess(const Reference& a, const Reference& b) {
  return CompareJoined({a.Kind, a.Value, a.Qualification}, {b.Kind, b.Value, b.Qualification}) < 0;
}

}  // namespace tovrik::deployables

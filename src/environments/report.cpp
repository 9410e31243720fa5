// The section's records and their JSON form, the clamping of limits, the skipped section, and the path and text
// helpers every step shares.
#include <string>

#include "base/path.h"
#include "base/utf8.h"
#include "environments/environments.h"
#include "environments/internal.h"
#include "json/writer.h"
#include "profile/section.h"

namespace tovrik::environments {

const std::string_view kSemanticsReference =
    "https://learn.microsoft.com/en-us/dotnet/core/tools/global-json (last updated 2026-03-09; accessed "
    "2026-09-21); https://github.com/pyenv/pyenv#readme; https://github.com/nvm-sh/nvm#readme; "
    "https://github.com/nodenv/nodenv#readme; https://rust-lang.github.io/rustup/overrides.html (accessed "
    "2026-10-03)";
const std::string_view kLegacySemanticsReference = kSemanticsReference.substr(0, kSemanticsReference.find("); ") + 1);

namespace {

int64_t clamp(int64_t v, int64_t max) { return v >= 1 && v <= max ? v : max; }

}  // namespace

Limits Defaults(const Limits& r) {
  Limits l;
  l.inventory_paths = clamp(r.inventory_paths, kMaxInventoryPaths);
  l.global_json_bytes = clamp(r.global_json_bytes, kMaxGlobalJSONBytes);
  l.toolchain_files = clamp(r.toolchain_files, kMaxToolchainFiles);
  l.toolchain_file_bytes = clamp(r.toolchain_file_bytes, kMaxToolchainFileBytes);
  l.toolchain_input_bytes = clamp(r.toolchain_input_bytes, kMaxToolchainInputBytes);
  l.input_bytes = clamp(r.input_bytes, kMaxInputBytes);
  l.requirements = clamp(r.requirements, kMaxRequirements);
  l.contexts = clamp(r.contexts, kMaxContexts);
  l.output_bytes = clamp(r.output_bytes, kMaxOutputBytes);
  return l;
}

std::shared_ptr<Report> Skip(std::string_view source, std::string_view tree, std::string_view code) {
  auto r = std::make_shared<Report>();
  r->status = profile::Spell(profile::Status::kSkipped);
  r->source = std::string(source);
  r->tree = std::string(tree);
  r->limits = Defaults(Limits());
  Boundary b;
  b.reason = std::string(code);
  b.detail = "Environment inventory was omitted because the selected source traversal did not complete.";
  r->boundaries.push_back(std::move(b));
  return r;
}

void WriteJson(json::Writer& w, const Limits& l) {
  json::ObjectWriter o(w);
  o.Field("inventory_paths", l.inventory_paths)
      .Field("global_json_bytes", l.global_json_bytes)
      .FieldOmitEmpty("toolchain_files", l.toolchain_files)
      .FieldOmitEmpty("toolchain_file_bytes", l.toolchain_file_bytes)
      .FieldOmitEmpty("toolchain_input_bytes", l.toolchain_input_bytes)
      .Field("input_bytes", l.input_bytes)
      .Field("requirements", l.requirements)
      .Field("contexts", l.contexts)
      .Field("output_bytes", l.output_bytes);
}

void WriteJson(json::Writer& w, const Coverage& c) {
  json::ObjectWriter o(w);
  o.Field("inventory_paths", c.inventory_paths)
      .Field("project_records", c.project_records)
      .Field("parsed_project_records", c.parsed_project_records)
      .Field("contexts", c.contexts)
      .Field("global_json_candidates", c.global_json_candidates)
      .Field("global_json_read", c.global_json_read)
      .FieldOmitEmpty("toolchain_candidates", c.toolchain_candidates)
      .FieldOmitEmpty("toolchain_read", c.toolchain_read)
      .FieldOmitEmpty("toolchain_bytes", c.toolchain_bytes)
      .FieldOmitEmpty("toolchain_declarations", c.toolchain_declarations)
      .FieldOmitEmpty("omitted_toolchain_files", c.omitted_toolchain_files)
      .Field("input_bytes", c.input_bytes)
      .Field("requirements", c.requirements)
      .Field("omitted_files", c.omitted_files)
      .Field("omitted_requirements", c.omitted_requirements);
}

void WriteJson(json::Writer& w, const Requirement& r) {
  json::ObjectWriter o(w);
  o.Field("project_id", r.project_id)
      .Field("context_id", r.context_id)
      .Field("dimension", r.dimension)
      .Field("kind", r.kind)
      .Field("value", r.value)
      .Field("state", r.state)
      .Field("evidence", r.evidence)
      .FieldOmitEmpty("condition", r.condition)
      .Field("applicability", r.applicability);
}

void WriteJson(json::Writer& w, const Selection& s) {
  json::ObjectWriter o(w);
  o.Field("context_id", s.context_id)
      .Field("project_id", s.project_id)
      .Field("start_directory", s.start_directory)
      .Field("start_basis", s.start_basis)
      .FieldOmitEmpty("global_json", s.global_json)
      .FieldOmitEmpty("sdk_version", s.sdk_version)
      .FieldOmitEmpty("roll_forward", s.roll_forward);
  if (s.allow_prerelease) o.Field("allow_prerelease", *s.allow_prerelease);
  o.Field("state", s.state).Field("applicability", s.applicability);
}

void WriteJson(json::Writer& w, const ToolchainDeclaration& d) {
  json::ObjectWriter o(w);
  o.Field("source_path", d.source_path)
      .Field("tool", d.tool)
      .Field("kind", d.kind)
      .FieldOmitEmpty("values", d.values)
      .Field("state", d.state)
      .Field("scope_directory", d.scope_directory)
      .Field("applicability", d.applicability);
}

void WriteJson(json::Writer& w, const Conflict& c) {
  json::ObjectWriter o(w);
  o.Field("context_id", c.context_id)
      .Field("dimension", c.dimension)
      .Field("values", c.values)
      .Field("evidence", c.evidence)
      .Field("explanation", c.explanation);
}

void WriteJson(json::Writer& w, const Boundary& b) {
  json::ObjectWriter o(w);
  o.FieldOmitEmpty("path", b.path)
      .FieldOmitEmpty("project_id", b.project_id)
      .FieldOmitEmpty("context_id", b.context_id)
      .Field("reason", b.reason)
      .FieldOmitEmpty("detail", b.detail);
}

void Report::WriteJson(json::Writer& w) const {
  json::ObjectWriter o(w);
  o.Field("provider", provider)
      .Field("provider_version", provider_version)
      .Field("status", status)
      .Field("source", source)
      .FieldOmitEmpty("tree", tree)
      .Field("semantics_reference", semantics_reference)
      .Field("limits", limits)
      .Field("coverage", coverage)
      .Field("requirements", requirements)
      .Field("selections", selections)
      .FieldOmitEmpty("toolchain_declarations", toolchain_declarations)
      .Field("conflicts", conflicts)
      .Field("boundaries", boundaries)
      .Field("diagnostics", diagnostics);
}

base::Result<std::string> CompactJSON(const Report& report) {
  json::Writer w(json::Style::kCompact);
  report.WriteJson(w);
  return w.Text();
}

namespace internal {

std::string_view CutText(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  while (n > 0 && !base::utf8::RuneStart(static_cast<unsigned char>(text[n]))) --n;
  return text.substr(0, n);
}

std::optional<std::string> CleanRelative(std::string_view path) {
  std::string clean = base::path::Clean(path);
  if (!ValidToolchainPath(clean)) return std::nullopt;
  return clean;
}

std::optional<std::string> CleanDirectory(std::string_view dir) {
  if (dir.empty() || dir == ".") return std::string(".");
  return CleanRelative(dir);
}

std::string DirectoryOf(std::string_view path) { return base::path::Dir(path); }

// The section's one path rule: no backslash or NUL, no length or UTF-8 test of its own.
bool ValidToolchainPath(std::string_view path) {
  return base::path::IsRootRelative(path, {.controls = base::path::RelativeRule::Controls::kNul});
}

}  // namespace internal
}  // namespace tovrik::environments

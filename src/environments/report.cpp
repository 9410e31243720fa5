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
// Keeps the first reference with its closing parenthesis: find stops at the ")" of the first "); "
// and the + 1 includes it. Rewording the list above can therefore change this value too; with no
// "); " left, npos + 1 wraps to 0 and the result is empty.
const std::string_view kLegacySemanticsReference = kSemanticsReference.substr(0, kSemanticsReference.find("); ") + 1);

namespace {

// Out-of-range values go to the maximum, not to the nearest end: with max 100, 0 and 500 both
// become 100, while 50 stays. Zero or a negative number thus asks for the largest limit.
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

// Copies the views into strings, so the report outlives its arguments. The code becomes the reason
// of the one boundary, which names no path or project.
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

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

// WriteJson returns nothing, so what the writer's Text() gives is the whole outcome.
base::Result<std::string> CompactJSON(const Report& report) {
  json::Writer w(json::Style::kCompact);
  report.WriteJson(w);
  return w.Text();
}

namespace internal {

// The result is a view into `text`. text[n] is the first byte dropped; while it continues a
// character, n steps back. For "a\xC3\xA9" and max 2, text[2] is a continuation byte, so n becomes
// 1 and "a" remains.
std::string_view CutText(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  while (n > 0 && !base::utf8::RuneStart(static_cast<unsigned char>(text[n]))) --n;
  return text.substr(0, n);
}

// The path rule is applied to the cleaned form, which is also the one returned.
std::optional<std::string> CleanRelative(std::string_view path) {
  std::string clean = base::path::Clean(path);
  if (!ValidToolchainPath(clean)) return std::nullopt;
  return clean;
}

// Empty and "." both mean the root and skip the path rule.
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

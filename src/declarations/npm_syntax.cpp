// The value grammars of the npm reader and npm's flavour of workspace glob matching.
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "declarations/npm_internal.h"
#include "declarations/readers.h"

namespace tovrik::declarations::internal {
namespace {

bool IdentifierByte(char c) { return base::IsAlnumASCII(c) || c == '-' || c == '_' || c == '.'; }

bool RangeByte(char c) {
  return base::IsAlnumASCII(c) || std::string_view(".-_+*^~<>=| ").find(c) != std::string_view::npos;
}

}  // namespace

bool NpmHasControl(std::string_view s) {
  while (!s.empty()) {
    base::utf8::Decoded d = base::utf8::DecodeRune(s);
    if (d.rune < 0x20 || (d.rune >= 0x7f && d.rune <= 0x9f)) return true;
    s.remove_prefix(static_cast<size_t>(d.width));
  }
  return false;
}

bool NpmIdentifier(std::string_view s) {
  if (s.empty() || s.size() > 256) return false;
  for (char c : s) {
    if (!IdentifierByte(c)) return false;
  }
  return true;
}

bool NpmPackageName(std::string_view s) {
  if (s.size() > 214) return false;
  if (!base::HasPrefix(s, "@")) return NpmIdentifier(s);
  base::CutResult c = base::Cut(s.substr(1), "/");
  return c.found && NpmIdentifier(c.before) && NpmIdentifier(c.after);
}

bool NpmRange(std::string_view s) {
  if (s.empty() || s.size() > 1024) return false;
  for (char c : s) {
    if (!RangeByte(c)) return false;
  }
  return true;
}

bool NpmInstalledPath(std::string_view path) { return UnderNodeModules(path); }

NpmSpecClass ClassifyNpmSpec(std::string_view spec) {
  if (base::HasPrefix(spec, "file:")) return {NpmSpec::kLocal, spec.substr(5)};
  if (base::HasPrefix(spec, "./") || base::HasPrefix(spec, "../")) return {NpmSpec::kLocal, spec};
  if (spec == "workspace:*" || spec == "workspace:^" || spec == "workspace:~") return {NpmSpec::kWorkspace, {}};
  if (base::HasPrefix(spec, "workspace:")) return {NpmSpec::kUnsupportedWorkspace, {}};
  if (NpmRange(spec)) return {NpmSpec::kRange, {}};
  return {NpmSpec::kUnsupported, {}};
}

bool NpmMatch(std::string_view pattern, std::string_view path) {
  if (PatternError(pattern, path)) return false;
  pattern = base::TrimPrefix(pattern, "./");
  pattern = base::TrimSuffix(pattern, "/");
  path = base::TrimSuffix(path, "/");
  std::vector<std::string_view> segments = base::Split(path, "/");
  const size_t n = segments.size();
  // row[j]: the pattern segments taken so far match the first j path segments. Both rows are bounded by the
  // grammar's 128 path segments.
  std::vector<char> row(n + 1, 0), next(n + 1, 0);
  row[0] = 1;
  for (std::string_view s : base::Split(pattern, "/")) {
    if (s == "**") {
      next[0] = row[0];
      for (size_t j = 1; j <= n; ++j) {
        next[j] = row[j] || (next[j - 1] && !base::HasPrefix(segments[j - 1], "."));
      }
    } else {
      const bool dotted = base::HasPrefix(s, ".");
      next[0] = 0;
      for (size_t j = 1; j <= n; ++j) {
        bool ok = row[j - 1] && (dotted || !base::HasPrefix(segments[j - 1], "."));
        if (ok) {
          base::Result<bool> m = base::path::Match(s, segments[j - 1]);
          ok = m.ok() && *m;
        }
        next[j] = ok;
      }
    }
    row.swap(next);
  }
  return row[n] != 0;
}

NpmEntryClass ClassifyNpmWorkspaceEntry(const json::Value& entry) {
  if (!entry.is_string()) return {NpmEntry::kRefused, {}};
  std::string_view text = entry.string_value();
  if (base::ContainsByte(text, ':') || NpmHasControl(text)) return {NpmEntry::kRefused, {}};
  size_t bangs = 0;
  while (bangs < text.size() && text[bangs] == '!') ++bangs;
  text.remove_prefix(bangs);
  text = base::TrimPrefix(text, "./");
  if (text.empty() || text == ".") return {NpmEntry::kSkipped, {}};
  if (PatternError(text, "candidate")) return {NpmEntry::kRefused, {}};
  return {bangs % 2 == 1 ? NpmEntry::kExclusion : NpmEntry::kPattern, std::string(text)};
}

}  // namespace tovrik::declarations::internal

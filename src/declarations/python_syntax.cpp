// Python names, texts, conditions, local paths and the requirement grammar: a subset of the dependency-specifier
// form checked by patterns, never parsed or evaluated. A requirement is kept when it begins with a valid
// distribution name and goes on in a recognised form; its marker is carried as text after a character check;
// a direct reference (a URL or a local path) keeps only the canonical name.
#include <string>

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "declarations/python_internal.h"

namespace tovrik::declarations {
namespace {

// The position of a pattern is its identity: the wrappers from pythonName to pythonEntryPoint pass
// 0 to 5, so a new pattern belongs at the end. Each one is anchored at both ends and therefore
// judges the whole string.
const base::Regex& regexOf(int which) {
  static const base::LazyRegex patterns[] = {
      base::LazyRegex(R"(^[A-Za-z0-9](?:[A-Za-z0-9._-]*[A-Za-z0-9])?$)"),
      base::LazyRegex(R"(^[A-Za-z0-9.!+_-]+$)"),
      base::LazyRegex(R"(^[0-9<>=!~*., ()]+$)"),
      base::LazyRegex(R"(^[A-Za-z0-9_ .'"<>=!~()*+-]+$)"),
      base::LazyRegex(R"(^[A-Za-z0-9_.-]+$)"),
      base::LazyRegex(
          R"(^[A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*(?::[A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*)?$)"),
  };
  return *patterns[which];
}

// Bytes allowed inside a name; its first and last must also satisfy isAlnum. The explicit ranges
// make every non-ASCII byte fail, whatever the locale.
bool isNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}
bool isAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The length of the distribution name that begins `head` (the name pattern's leftmost-first match), or 0.
size_t nameLength(std::string_view head) {
  if (head.empty() || !isAlnum(head[0])) return 0;
  size_t run = 1;
  while (run < head.size() && isNameByte(head[run])) ++run;
  // Gives trailing punctuation back to the caller: "foo-" has a run of 4 but a name of 3, and
  // pythonRequirement then refuses the leftover "-". The loop can stop at 1 because the first byte
  // is known to be alphanumeric.
  size_t end = run;
  while (end > 1 && !isAlnum(head[end - 1])) --end;
  return end;
}

constexpr std::string_view kInvalidRequirement = "invalid-python-requirement";
constexpr std::string_view kUnsupportedRequirement = "unsupported-python-requirement";

}  // namespace

// Null when the document carries no data or data of another type, so the result doubles as the
// test for a Python document.
pythonData* PythonDataOf(Document& d) { return dynamic_cast<pythonData*>(d.Data.get()); }
const pythonData* PythonDataOf(const Document& d) { return dynamic_cast<const pythonData*>(d.Data.get()); }

// Lowercases ASCII letters and folds each run of "-", "_" and "." into one hyphen, so different
// spellings of a distribution compare equal. Runs at either end become a hyphen too and are not
// trimmed.
std::string pythonCanonical(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool run = false;
  for (char c : name) {
    if (c == '-' || c == '_' || c == '.') {
      if (!run) out.push_back('-');
      run = true;
      continue;
    }
    run = false;
    out.push_back(base::ToLowerASCII(c));
  }
  return out;
}

// The limit counts bytes, not characters.
bool pythonText(std::string_view s) {
  if (s.empty() || s.size() > kPythonTextBytes) return false;
  while (!s.empty()) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s);
    // Testing code points rather than bytes catches U+0080 to U+009F, which UTF-8 writes as two
    // bytes, without refusing other characters that contain the same byte values.
    if (d.rune <= 0x1F || (d.rune >= 0x7F && d.rune <= 0x9F)) return false;
    s.remove_prefix(static_cast<size_t>(d.width));
  }
  return true;
}

// Digits and underscores are refused as well as capitals; pythonText supplies the non-empty and
// length rules.
bool pythonFieldName(std::string_view s) {
  if (!pythonText(s)) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

bool pythonName(std::string_view s) { return regexOf(0).Match(s); }
// A check of characters only, so a string such as ".." passes as well.
bool pythonVersionText(std::string_view s) { return regexOf(1).Match(s); }
// Letters are outside the set: ">=3.8,<4" passes and ">=3.9rc1" does not.
bool pythonRequiresPythonText(std::string_view s) { return regexOf(2).Match(s); }
bool pythonMarkerText(std::string_view s) { return regexOf(3).Match(s); }
bool pythonScriptName(std::string_view s) { return regexOf(4).Match(s); }
// The part after the colon is optional, so "pkg.cli" matches as well as "pkg.cli:main"; a caller
// that needs the colon must test for it.
bool pythonEntryPoint(std::string_view s) { return regexOf(5).Match(s); }

// An empty side adds no separator, so two empty sides stay empty, which pythonRequirement takes to
// mean unconditional.
std::string pythonCondition(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  out += "; ";
  out += b;
  return out;
}

// The comparison is purely textual, so both paths must be written in the same form. With root "."
// the path comes back unchanged.
std::optional<std::string> pythonRelative(std::string_view root, std::string_view path) {
  if (root == ".") return std::string(path);
  if (path == root) return std::string(".");
  // The slash test keeps "ab/c" from counting as a path below "a".
  if (path.size() > root.size() && base::HasPrefix(path, root) && path[root.size()] == '/') {
    return std::string(path.substr(root.size() + 1));
  }
  return std::nullopt;
}

std::optional<std::string> pythonLocalTarget(std::string_view manifest, std::string_view value,
                                             std::string_view file_name) {
  if (value.find('\\') != std::string_view::npos) return std::nullopt;
  return LocalTarget(manifest, value, file_name);
}

// Only the end of the name counts, without regard to case, so ".tar" does not cover "x.tar.gz" and
// the compound endings need their own entries.
bool pythonArchiveSource(std::string_view value) {
  const std::string lower = base::ToLowerASCII(value);
  for (std::string_view ext :
       {".whl", ".zip", ".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tbz2", ".tar.xz", ".txz", ".tar.zst", ".egg"}) {
    if (base::HasSuffix(lower, ext)) return true;
  }
  return false;
}

// Adds one requirement to d, or a diagnostic saying why not; a withheld direct source gives both.
// condition is the context the entry comes from, such as "extra:dev", and record may be null when
// no dependency list is wanted.
void pythonRequirement(Document& d, pythonData* record, std::string_view text, std::string_view condition,
                       std::string_view kind) {
  if (!pythonText(text)) {
    AddDiagnostic(d, kInvalidRequirement, "A Python requirement is empty, oversized, or contains control characters.");
    return;
  }
  std::string_view head = text;
  std::string_view marker;
  // Only the first semicolon separates the marker. A second one stays in the marker and fails its
  // character check, as in "foo; a; b".
  if (const size_t semi = text.find(';'); semi != std::string_view::npos) {
    head = text.substr(0, semi);
    marker = text.substr(semi + 1);
  }
  head = base::unicode::TrimSpace(head);
  const size_t n = nameLength(head);
  if (n == 0) {
    AddDiagnostic(d, kUnsupportedRequirement, "A dependency does not begin with a supported distribution name.");
    return;
  }
  const std::string_view name = head.substr(0, n);
  const std::string_view rest = base::unicode::TrimSpace(head.substr(n));
  // Only the first byte after the name decides; what follows it is kept as written, not parsed.
  if (!rest.empty() && std::string_view("[<>=!~(@").find(rest[0]) == std::string_view::npos) {
    AddDiagnostic(d, kUnsupportedRequirement, "A dependency uses an unsupported requirement form.");
    return;
  }
  // The whole requirement is dropped, not just its marker: without one, a conditional dependency
  // would be recorded as declared.
  if (!marker.empty() && !pythonMarkerText(marker)) {
    AddDiagnostic(d, "unsupported-python-marker", "A dependency marker uses unsupported syntax; its value is omitted.");
    return;
  }
  std::string cond(condition);
  // A marker of blanks passes the character check, so it is trimmed here to keep "foo; "
  // unconditional.
  if (const std::string_view trimmed = base::unicode::TrimSpace(marker); !trimmed.empty()) {
    cond = pythonCondition(cond, "marker:" + std::string(trimmed));
  }
  std::string value(head);
  // A slash, backslash or colon counts as a source even without "@", so "foo==1:2" is also reduced
  // to its name.
  if (rest.find('@') != std::string_view::npos || head.find_first_of("/\\:") != std::string_view::npos) {
    AddDiagnostic(d, "python-requirement-source-withheld",
                  "A direct dependency source is omitted; its distribution name is retained.");
    value = pythonCanonical(name);
  }
  const std::string state = cond.empty() ? "declared" : "conditional";
  // The dependency is recorded only after AddRequirement accepts, which keeps the two lists in
  // step when the budget is spent. cond may be moved only in the second step, as the requirement
  // is built from it first.
  if (AddRequirement(d, Requirement{std::string(kind), std::move(value), state, d.Project->ID, cond, ""}) && record) {
    record->dependencies.push_back({pythonCanonical(name), std::move(cond)});
  }
}

}  // namespace tovrik::declarations

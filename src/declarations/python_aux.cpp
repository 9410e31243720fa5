// The auxiliary Python manifests other than setup.py: requirements files (with their includes), Pipfile and
// setup.cfg. Each becomes one auxiliary document that the resolver may keep, merge into another of its directory,
// or withdraw.
#include <string>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "declarations/python.h"
#include "declarations/python_internal.h"
#include "declarations/strict.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// The size is tested first, so oversized content is not scanned for its encoding.
bool acceptableInput(std::string_view content) {
  return content.size() <= kPythonInputBytes && base::utf8::Valid(content);
}

// The line without a comment: from a "#" at its start or after white space to its end, as pip reads it.
std::string_view withoutComment(std::string_view line) {
  // A "#" inside a word is part of the text: "a#b" stays whole, while "a #b" becomes "a". The
  // search goes on past such a "#" to a later one.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '#') continue;
    if (i == 0) return {};
    // The whole preceding character is decoded, so white space of more than one byte also starts a
    // comment.
    const base::utf8::Decoded before = base::utf8::DecodeLastRune(line.substr(0, i));
    if (base::unicode::IsSpace(before.rune)) return base::unicode::TrimSpace(line.substr(0, i));
  }
  return line;
}

// Handles one line by its prefix. The include and constraint forms must be tested before the
// general "-" case, which would otherwise claim them.
void requirementsLine(Document& d, pythonData& data, std::string_view line) {
  line = withoutComment(base::unicode::TrimSpace(line));
  if (line.empty()) return;
  std::string_view rest;
  if (base::HasPrefix(line, "-r ") || base::HasPrefix(line, "--requirement ")) {
    // Skips "-r " (3 bytes) or "--requirement " (14 bytes); the second character tells the two
    // apart.
    rest = line.substr(line[1] == 'r' ? 3 : 14);
    std::string_view path = base::unicode::TrimSpace(rest);
    // In an include path any "#" ends the path, even without white space before it: "-r
    // base.txt#x" gives "base.txt".
    if (const size_t hash = path.find('#'); hash != std::string_view::npos) path = path.substr(0, hash);
    path = base::unicode::TrimSpace(path);
    Reference r;
    // The reference is added whether or not its path is accepted, and starts with the status
    // "missing". Its Value is a fixed word, so a refused path is not copied into it.
    r.TargetStatus = "missing";
    r.Kind = "python-requirements-include";
    r.Value = "include";
    r.Evidence = d.Project->ID;
    if (auto target = LocalTarget(d.Project->ID, path, "")) {
      r.Target = std::move(*target);
      r.State = "declared";
    } else {
      r.State = "unresolved";
      AddDiagnostic(d, "unsupported-python-requirements-line",
                    "A requirements include has an unsupported or unsafe path.");
    }
    (void)AddReference(d, std::move(r));
    return;
  }
  if (base::HasPrefix(line, "-c ") || base::HasPrefix(line, "--constraint ")) {
    AddDiagnostic(d, "python-requirements-constraint",
                  "A constraint file reference is not followed; constraint files do not declare dependencies.");
    return;
  }
  // Includes without a space after the option, such as "-rbase.txt", also end here and are not
  // followed.
  if (line[0] == '-' || line[0] == '\\') {
    AddDiagnostic(d, "unsupported-python-requirements-line",
                  "A requirements line uses an include, option, or continuation that is not resolved.");
    return;
  }
  pythonRequirement(d, &data, line, "", kinds::kPythonDependency);
}

const base::Regex& setupCfgSection() {
  static const base::LazyRegex re(R"((?m)^\[(metadata|options)\])");
  return *re;
}
const base::Regex& setupCfgName() {
  // The "[^\[]*" part cannot cross another "[", so a name in a later section is not taken for the
  // metadata name. The captured name has at most 255 characters.
  static const base::LazyRegex re(R"((?ms)\[metadata\][^\[]*\bname\s*=\s*([A-Za-z0-9][A-Za-z0-9._-]{0,254}))");
  return *re;
}

}  // namespace

// The pythonData is attached here, and callers depend on that when they dereference PythonDataOf
// without a check.
Document newPythonAuxDocument(std::string_view path, std::string_view semantics) {
  Document d = NewDocument(path, "python");
  auto data = std::make_unique<pythonData>();
  data->auxiliary = true;
  d.Data = std::move(data);
  (void)AddRequirement(d,
                       Requirement{"declaration-semantics", std::string(semantics), "declared", d.Project->ID, "", ""});
  return d;
}

Document parsePythonRequirements(std::string_view path, std::string_view content) {
  Document d = newPythonAuxDocument(path, "requirements-txt-static-v1");
  pythonData& data = *PythonDataOf(d);
  const std::string dir = base::path::Dir(path);
  // True for "requirements/dev.txt" and "api/requirements/dev.txt", but not for a
  // "requirements.txt" at the root, whose directory is ".".
  data.includeOnly = dir != "." && base::path::Base(dir) == "requirements";
  if (!acceptableInput(content)) {
    d.Parsed = false;
    AddDiagnostic(d, "invalid-python-requirements", "Requirements file exceeds the byte limit or is not valid UTF-8.");
    return d;
  }
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    // The length is measured before a trailing carriage return is removed. An overlong line ends
    // the reading, but what earlier lines added is kept.
    if (line.size() > kPythonTextBytes) {
      d.limited = true;
      AddDiagnostic(d, "python-requirements-line-limit", "A requirements line exceeds the supported text limit.");
      break;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    requirementsLine(d, data, line);
    // For a last line without a newline, this moves start past the end and so stops the loop.
    start = end + 1;
  }
  return d;
}

std::optional<Document> ParsePipfile(std::string_view path, std::string_view content) {
  Document d = newPythonAuxDocument(path, "pipfile-v1");
  constexpr std::string_view kMessage = "Pipfile could not be parsed within the TOML limits.";
  // Unacceptable input is turned into an error result, so it shares the refusal below with TOML
  // that fails to parse.
  base::Result<toml::table> top =
      acceptableInput(content) ? ValidateTOML(content) : base::Result<toml::table>(kErrInvalidManifest);
  if (!top.ok()) {
    d.Parsed = false;
    AddDiagnostic(d, "invalid-python-manifest", kMessage);
    return d;
  }
  pythonData& data = *PythonDataOf(d);
  // Regular packages come first, so they are the first to draw on the document's budget;
  // development packages carry a condition that tells them apart.
  for (const auto& [key, condition] : {std::pair{"packages", ""}, std::pair{"dev-packages", "dev_dependencies"}}) {
    const toml::node* n = top.value().get(key);
    const toml::table* t = n ? n->as_table() : nullptr;
    for (std::string_view name : pythonKeys(t)) {
      // Leaves only the inner loop; the second table then stops at its first name for the same
      // reason.
      if (d.limited) break;
      if (pythonName(name)) pythonRequirement(d, &data, name, condition, kinds::kPythonDependency);
    }
  }
  const toml::node* requires_ = top.value().get("requires");
  if (const toml::table* t = requires_ ? requires_->as_table() : nullptr) {
    const toml::node* v = t->get("python_version");
    // A version that is not a string or has unsupported text is left out without a diagnostic.
    if (const auto* s = v ? v->as_string() : nullptr; s && pythonVersionText(s->get())) {
      (void)AddRequirement(d, Requirement{"python-requires-python", s->get(), "declared", d.Project->ID, "", ""});
    }
  }
  return d;
}

std::optional<Document> ParsePythonSetupCfg(std::string_view path, std::string_view content) {
  constexpr std::string_view kSemantics = "setup-cfg-static-v1";
  // Tested before the section search, so unreadable content gives a refused document instead of
  // none.
  if (!acceptableInput(content)) {
    Document d = newPythonAuxDocument(path, kSemantics);
    d.Parsed = false;
    AddDiagnostic(d, "invalid-python-setup-cfg", "setup.cfg exceeds the byte limit or is not valid UTF-8.");
    return d;
  }
  if (!setupCfgSection().Match(content)) return std::nullopt;
  Document d = newPythonAuxDocument(path, kSemantics);
  std::vector<base::Span> groups;
  // A file with only an [options] section also gets this diagnostic, and its document is still
  // returned.
  if (!setupCfgName().FindSubmatch(content, &groups)) {
    AddDiagnostic(d, "missing-python-setup-cfg-name",
                  "setup.cfg [metadata] section has no supported static name field.");
    return d;
  }
  const std::string_view name = base::unicode::TrimSpace(groups[1].In(content));
  // A captured name that fails this check is dropped without a diagnostic, leaving the project
  // unnamed.
  if (pythonName(name)) {
    d.Project->Name = std::string(name);
    (void)AddRequirement(d, Requirement{"python-name", std::string(name), "declared", d.Project->ID, "", ""});
  }
  return d;
}

}  // namespace tovrik::declarations

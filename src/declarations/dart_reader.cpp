// pubspec.yaml into one declaration document.
#include "declarations/dart_reader.h"

#include <vector>

#include "base/lazy_regex.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "declarations/lines_common.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// The key must start in column one, and the value with a letter or digit, so "name: [a]" gives no
// match. The value class admits spaces, so trailing ones land in the group and the caller trims
// them. The blank run before the end also takes the \r of a CRLF line.
const base::LazyRegex kTopLevelScalar(
    R"re((?m)^([a-z_][a-z0-9_]*):\s*['"]?([A-Za-z0-9][A-Za-z0-9._:+~! -]*)['"]?\s*(?:#.*)?$)re");
const base::LazyRegex kPathLine(R"re(^path:\s*(.+)$)re");
// One letter plus up to 127 more characters: a name of 129 finds no colon where one is required,
// and the line is not an entry.
const base::LazyRegex kEntryLine(R"re(^([a-z][a-z0-9_]{0,127})\s*:)re");

enum class Section { kOutside, kDependencies, kDevDependencies, kOverrides };

// The match is exact: a header with anything after it on its line gives kOutside, as does any
// other top-level key.
Section sectionOf(std::string_view trimmed) {
  if (trimmed == "dependencies:") return Section::kDependencies;
  if (trimmed == "dev_dependencies:") return Section::kDevDependencies;
  if (trimmed == "dependency_overrides:") return Section::kOverrides;
  return Section::kOutside;
}

std::string_view dartSectionCondition(Section s) {
  switch (s) {
    case Section::kDevDependencies: return "dev_dependencies";
    case Section::kOverrides: return "dependency_overrides";
    default: return "";
  }
}

// A tab counts as one column, the same as a space.
size_t indentation(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

// The scan state of one manifest: the section, the indentation of its entries once the first one fixed it,
// and the dependency whose first deeper line may be its path.
struct DartScan {
  Section section = Section::kOutside;
  std::optional<size_t> entryIndent;
  std::string pending;
};

void pathDependency(Document& doc, const DartScan& scan, std::string_view value) {
  // The comment goes first, because the closing quote is at the end only once it is gone:
  // "../tool" # beside becomes "../tool" in quotes, then ../tool.
  std::string_view cleaned = base::unicode::TrimSpace(stripDartComment(value));
  cleaned = base::Trim(cleaned, "\"'");
  std::optional<std::string> target = LocalTarget(doc.Project->ID, cleaned, "pubspec.yaml");
  // Only the reference is given up; a requirement that scanLine added for the entry line stays.
  if (!target) {
    AddDiagnostic(doc, "external-pub-path-dependency", "A pub path dependency is outside the selected inventory.");
    return;
  }
  Reference ref;
  ref.Kind = kinds::kPubPathDependency;
  // Value keeps the path as written, such as ..\win, while Target holds the resolved manifest
  // path.
  ref.Value = scan.pending + " path:" + std::string(cleaned);
  ref.Target = std::move(*target);
  ref.State = "declared";
  ref.Evidence = doc.Project->ID;
  ref.Condition = std::string(dartSectionCondition(scan.section));
  AddReference(doc, std::move(ref));
}

// Advances the scan by one line. A line in column zero picks the section, the first indented line
// fixes the entry depth, and a deeper line is read as a property of the pending entry.
void scanLine(Document& doc, DartScan& scan, std::string_view line) {
  const std::string_view trimmed = base::unicode::TrimSpace(line);
  // Returning before any state changes lets a comment or blank line, even an unindented one, stand
  // between a section and its entries or between an entry and its path.
  if (trimmed.empty() || trimmed[0] == '#') return;
  const size_t indent = indentation(line);
  if (indent == 0) {
    scan.section = sectionOf(trimmed);
    scan.entryIndent.reset();
    scan.pending.clear();
    return;
  }
  if (scan.section == Section::kOutside) return;
  if (!scan.entryIndent) scan.entryIndent = indent;
  std::vector<base::Span> groups;
  if (indent > *scan.entryIndent) {
    if (scan.pending.empty()) return;
    if (kPathLine->FindSubmatch(trimmed, &groups)) pathDependency(doc, scan, groups[1].In(trimmed));
    // Cleared whether or not the line was a path. With git: as the first deeper line, the path:
    // nested below it is therefore not taken for a local path.
    scan.pending.clear();
    return;
  }
  if (indent < *scan.entryIndent) {
    scan.pending.clear();
    return;
  }
  if (!kEntryLine->FindSubmatch(trimmed, &groups)) {
    scan.pending.clear();
    return;
  }
  const std::string_view name = groups[1].In(trimmed);
  // An override adds no requirement, but it still becomes pending below, so its path can yield a
  // reference.
  if (scan.section != Section::kOverrides) {
    addDeclaredRequirement(doc, kinds::kDartDependency, name, "declared",
                           scan.section == Section::kDevDependencies ? "dev_dependencies" : "");
  }
  // What follows the colon decides whether a nested path may come. For "tool: # local" nothing is
  // left after the comment, so "tool" becomes pending; for "a: 1" pending is emptied.
  const std::string_view rest = trimmed.substr(static_cast<size_t>(groups[0].end));
  scan.pending = base::unicode::TrimSpace(stripDartComment(rest)).empty() ? std::string(name) : std::string();
}

}  // namespace

std::string parseSimpleYAMLIdentifier(std::string_view content, std::string_view key) {
  for (const std::vector<base::Span>& m : kTopLevelScalar->FindAllSubmatch(content)) {
    if (m[1].In(content) != key) continue;
    const std::string_view value = base::TrimRight(m[2].In(content), " \t");
    // A value over the limit is passed over, so a later line with the same key can still supply
    // one.
    if (value.size() <= kStaticFieldBytes) return std::string(value);
  }
  return "";
}

std::string_view stripDartComment(std::string_view text) {
  const size_t at = text.find(" #");
  if (at != std::string_view::npos) return text.substr(0, at);
  if (!text.empty() && text[0] == '#') return "";
  return text;
}

std::optional<Document> ParseDart(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "dart-pub", content, "invalid-dart-pubspec",
                                     "pubspec.yaml exceeds the byte limit or is not valid UTF-8.", "pubspec-yaml-v1");
  if (!doc.Parsed) return doc;
  const std::string name = parseSimpleYAMLIdentifier(content, "name");
  // A refused name costs only the name and its requirement; version and dependencies are still
  // read.
  if (lowerIdentifierOK(name)) {
    doc.Project->Name = name;
    addDeclaredRequirement(doc, "dart-package-name", name);
  } else {
    AddDiagnostic(doc, "missing-dart-package-name", "pubspec.yaml has no supported static name field.");
  }
  takeVersionValue(doc, parseSimpleYAMLIdentifier(content, "version"));

  // The scan stops when an adder sets doc.limited or the reader returns something other than
  // kLine. What was gathered until then is kept.
  DartScan scan;
  StaticLineReader lines(content);
  std::string_view line;
  while (!doc.limited && lines.Next(line) == StaticLineReader::kLine) scanLine(doc, scan, line);
  return doc;
}

}  // namespace tovrik::declarations

/*
 * Turns a project reader's document into a declarations document, hiding text that looks like a
 * path, URL or control data, and later checks its references against the file inventory.
 * fromLegacy copies requirements, references and interfaces, sending the first two through helpers
 * that replace withheld text, and picks a project name from the requirements just added.
 * resolveLegacy then edits those documents in place and gives their references a target status.
 * resolveGradleNames reads names that fromLegacy stored on settings documents, so the whole vector
 * must be converted before it runs.
 */
#include "declarations/bridge.h"

#include <set>
#include <unordered_map>
#include <utility>

#include "base/path.h"
#include "base/strings.h"
#include "projects/kinds.h"
#include "projects/projects.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// Stays non-empty so that later tests of Condition still see a conditional entry; nameFrom relies
// on this to skip one.
constexpr std::string_view kWithheldCondition = "condition-present; expression-withheld";
constexpr std::string_view kLegacyMessage =
    "An existing project reader reported incomplete or unsupported declarations.";

bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Covers C0 controls, DEL, and C1 controls in their two-byte UTF-8 form, C2 80 to C2 9F. The lead
// byte is tested because a byte from 80 to 9F can also be the tail of an ordinary character.
bool controlAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20 || c == 0x7F) return true;
  return c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

// ^[A-Za-z0-9][A-Za-z0-9_.-]{0,255}$
bool plainName(std::string_view v) {
  if (v.empty() || v.size() > 256 || !base::IsAlnumASCII(v[0])) return false;
  for (char c : v.substr(1)) {
    if (!base::IsAlnumASCII(c) && c != '_' && c != '.' && c != '-') return false;
  }
  return true;
}

void addLegacyRequirement(Document& doc, const projects::Requirement& legacy) {
  Requirement r = legacy;
  if (!r.Condition.empty()) r.Condition = std::string(kWithheldCondition);
  if (unsafeLegacyText(r.Value)) {
    r.Value = "[value-withheld]";
    r.State = "unresolved";
    AddDiagnostic(doc, "legacy-value-withheld",
                  "A declaration value contains unsupported path, URL, or control text and was withheld.");
  }
  AddRequirement(doc, std::move(r));
}

// Without a target the value is replaced in every case, but a diagnostic is added only when the
// text is unsafe: "plain" is replaced silently. A reference with a target keeps its value, and
// resolveLegacy checks the target later.
void addLegacyReference(Document& doc, const projects::Reference& legacy) {
  Reference r = legacy;
  if (!r.Condition.empty()) r.Condition = std::string(kWithheldCondition);
  if (r.Target.empty()) {
    if (unsafeLegacyText(r.Value)) {
      AddDiagnostic(doc, "legacy-reference-withheld",
                    "A declaration reference contains unsupported path, URL, or control text and was withheld.");
    }
    r.Value = "[unresolved-path-withheld]";
    r.State = "unresolved";
  }
  AddReference(doc, std::move(r));
}

// The first unconditional requirement of `kind` whose value is a plain name.
std::string nameFrom(const declarations::Project& p, std::string_view kind) {
  for (const Requirement& r : p.Requirements) {
    if (r.Kind == kind && r.Condition.empty() && plainName(r.Value)) return r.Value;
  }
  return std::string();
}

// Lexical cleaning of a slash path; the result is "." when nothing is left.
std::string cleanTarget(std::string_view target) {
  std::string c = base::path::Clean(target);
  return c.empty() ? std::string(".") : c;
}

// Expects a cleaned target: "lib/../../x" first becomes "../x" and is then seen to climb out.
// Refusing a colon also rules out drive letters.
bool invalidTarget(std::string_view t) {
  if (t.empty()) return true;
  if (base::path::IsAbs(t) || base::path::ClimbsOut(t)) return true;
  for (char c : t) {
    if (c == '\\' || c == ':' || c == '\0' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

bool unsafeLegacyText(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (controlAt(text, i) || c == '\\') return true;
    // Any letter before the colon counts, so "file:/x" is caught as well as "C:/x", while "x:y"
    // passes because no slash follows.
    if (c == ':' && i > 0 && base::IsAlphaASCII(text[i - 1]) && i + 1 < text.size() &&
        (text[i + 1] == '/' || text[i + 1] == '\\')) {
      return true;
    }
    if (c == '/') {
      if (i == 0) return true;
      const char p = text[i - 1];
      if (isSpace(p) || p == '"' || p == '\'' || p == '(' || p == '=' || p == '@') return true;
    }
  }
  return false;
}

Document fromLegacy(std::string_view path, const projects::Document& legacy) {
  // A kind derived from the path alone, kept unless a project whose ID equals the path replaces it
  // below.
  std::string kind = "configuration";
  if (projects::IsDotnet(path)) {
    kind = "dotnet-configuration";
  } else if (projects::IsJVM(path)) {
    kind = "jvm-configuration";
  }
  Document doc = NewDocument(path, kind);
  doc.workspaceDeclared = legacy.WorkspaceDeclared;
  doc.Data = std::make_unique<LegacyData>();
  for (const projects::Diagnostic& d : legacy.Diagnostics) AddDiagnostic(doc, d.Code, kLegacyMessage);
  for (const projects::Project& p : legacy.Projects) {
    if (p.ID != path) continue;
    doc.Project->Kind = p.Kind;
    for (const projects::Requirement& r : p.Requirements) addLegacyRequirement(doc, r);
    for (const projects::Reference& r : p.References) addLegacyReference(doc, r);
    for (const projects::Interface& i : p.Interfaces) {
      AddInterface(doc, Interface{i.Kind, i.Name, i.Target, i.State, i.Evidence, i.Condition, i.Line, i.Line});
    }
  }
  for (const projects::Requirement& r : legacy.Requirements) addLegacyRequirement(doc, r);
  for (const projects::Reference& r : legacy.References) addLegacyReference(doc, r);
  // Names are looked up only now because nameFrom searches the requirements added above, the
  // project's own before the document's.
  if (doc.Project->Kind == "maven") doc.Project->Name = nameFrom(*doc.Project, "maven-artifactId");
  if (base::HasPrefix(baseName(path), "settings.gradle")) {
    doc.Project->Name = nameFrom(*doc.Project, "gradle-root-name");
  }
  // Only the reader's own diagnostics clear Parsed; withholding a value adds a diagnostic but
  // leaves the flag as it was.
  if (!legacy.Diagnostics.empty()) doc.Parsed = false;
  return doc;
}

void resolveLegacy(std::vector<Document>& documents, const Inventory& files,
                   const std::map<std::string, int64_t, std::less<>>& file_sizes) {
  std::set<std::string, std::less<>> directories;
  bool built = false;
  // Runs at the first Gradle module reference that needs it, since the inventory lists files and a
  // module target is a directory. "lib/deep/x/Main.java" yields lib/deep/x, lib/deep, lib and ".".
  auto buildDirectories = [&] {
    built = true;
    for (const std::string& f : files) {
      std::string dir = base::path::Dir(f);
      for (;;) {
        // A directory already in the set had its parents added when it went in, so the walk can
        // stop here.
        if (!directories.insert(dir).second) break;
        if (dir == "." || dir == "/") break;
        dir = base::path::Dir(dir);
      }
    }
  };
  for (Document& doc : documents) {
    if (!doc.Project || dynamic_cast<const LegacyData*>(doc.Data.get()) == nullptr) continue;
    for (Reference& r : doc.Project->References) {
      if (r.Target.empty()) {
        r.TargetStatus = "unresolved";
        continue;
      }
      const std::string cleaned = cleanTarget(r.Target);
      if (invalidTarget(cleaned)) {
        r.Target.clear();
        r.TargetStatus = "unresolved";
        r.State = "unresolved";
        AddDiagnostic(doc, "invalid-reference-target",
                      "A declaration target is not a path within the selected inventory.");
        continue;
      }
      r.Target = cleaned;
      bool present = false;
      if (r.Kind == kinds::kGradleModule) {
        if (!built) buildDirectories();
        present = directories.count(cleaned) > 0;
      } else {
        present = files.count(cleaned) > 0;
      }
      if (present) {
        r.TargetStatus = "present";
        const auto size = file_sizes.find(cleaned);
        r.TargetBytes = size == file_sizes.end() ? 0 : size->second;
      } else {
        r.TargetStatus = "missing";
      }
      // Other states, such as "conditional", survive resolution; TargetStatus alone then tells
      // whether the target was found.
      if (r.State == "declared") r.State = present ? "resolved" : "missing";
    }
  }
}

// Collects the settings names first and assigns them in a second pass, so a build file may come
// before its settings file. A name already set is kept.
void resolveGradleNames(std::vector<Document>& documents) {
  std::unordered_map<std::string, std::string> names;
  for (const Document& doc : documents) {
    if (doc.Project && !doc.Project->Name.empty() && base::HasPrefix(baseName(doc.Project->ID), "settings.gradle")) {
      // If two settings documents share a root, the later one in the vector wins.
      names[doc.Project->Root] = doc.Project->Name;
    }
  }
  if (names.empty()) return;
  for (Document& doc : documents) {
    if (!doc.Project || doc.Project->Kind != "gradle" || !doc.Project->Name.empty()) continue;
    const auto it = names.find(doc.Project->Root);
    if (it != names.end()) doc.Project->Name = it->second;
  }
}

}  // namespace tovrik::declarations

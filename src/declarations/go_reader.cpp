// go.mod and go.work into declarations; the resolution of their local module references.
#include "declarations/go_reader.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "declarations/lines_common.h"
#include "gomod/modfile.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// Stands in for the written directory of a local reference that cannot be placed in the scanned
// tree, so that the raw path does not enter the reference.
constexpr std::string_view kOutside = "[outside-selected-inventory]";

// "tovrik-gomod v1.0.0": how messages name the parser; "tovrik-gomod-v1.0.0" is how saved reports name it.
std::string ReaderName() { return std::string(gomod::kReaderName) + " " + std::string(gomod::kReaderRelease); }
std::string ReaderFormat() { return std::string(gomod::kReaderName) + "-" + std::string(gomod::kReaderRelease); }

// Every requirement from this reader is "declared" with the manifest's own id as evidence, so the
// document must have a project. The result is the budget's answer; ReadMod uses it to decide
// whether to set the project name.
bool goAddRequirement(Document& doc, std::string_view kind, std::string value) {
  return AddRequirement(doc, Requirement{std::string(kind), std::move(value), "declared", doc.Project->ID, "", ""});
}

std::string goModuleVersion(const std::string& path, const std::string& version) {
  return version.empty() ? path : path + "@" + version;
}

// False tells the caller to skip just this declaration, not the manifest. The message is fixed, so
// several bad paths in one manifest leave a single diagnostic.
bool goSupportedModule(Document& doc, std::string_view path) {
  if (gomod::CheckImportPath(path)) return true;
  AddDiagnostic(doc, "unsupported-go-module-path",
                "A module or tool import path has unsupported syntax; its raw value was omitted.");
  return false;
}

// Shared by both manifest kinds. An absent directive adds nothing; no default is filled in.
void goDirectives(Document& doc, const std::optional<std::string>& go, const std::optional<std::string>& toolchain,
                  const std::vector<gomod::Godebug>& godebug) {
  if (go) goAddRequirement(doc, "go-language-minimum", *go);
  if (toolchain) goAddRequirement(doc, "go-toolchain-suggestion", *toolchain);
  for (const gomod::Godebug& g : godebug) goAddRequirement(doc, "go-debug-default", g.key + "=" + g.value);
}

// A directory replacement written with backslashes is read differently on each platform; the whole manifest is
// refused rather than guessed.
bool goPlatformReplacement(const std::vector<gomod::Replace>& replaces) {
  for (const gomod::Replace& r : replaces) {
    // An empty new version marks a directory replacement. With a version, the new path is a module
    // path and is left to goSupportedModule.
    if (r.new_version.empty() && r.new_path.find('\\') != std::string::npos) return true;
  }
  return false;
}

// Adds one reference to the go.mod inside the directory: "api" written in svc/go.work targets
// "svc/api/go.mod". A directory that cannot be placed still yields a reference, but with the
// placeholder value and an empty target, which makes ResolveGo pass over it.
void goLocalReference(Document& doc, std::string_view kind, const std::string& directory, std::string condition) {
  Reference ref;
  ref.Kind = std::string(kind);
  ref.Value = directory;
  ref.State = "declared";
  ref.Evidence = doc.Project->ID;
  ref.Condition = std::move(condition);
  std::optional<std::string> target = LocalTarget(doc.Project->ID, directory, "go.mod");
  // LocalTarget reads a backslash as "/", so ".\api" would come back as a valid target. The
  // separate test on the raw text keeps such a path out.
  if (target && directory.find('\\') == std::string::npos) {
    ref.Target = std::move(*target);
  } else {
    ref.Value = std::string(kOutside);
    ref.State = "unresolved";
    ref.TargetStatus = "external";
    AddDiagnostic(doc, "external-go-reference",
                  "A local Go declaration is external or uses unsupported platform-dependent path syntax.");
  }
  AddReference(doc, std::move(ref));
}

void goReplacements(Document& doc, const std::vector<gomod::Replace>& replaces) {
  for (const gomod::Replace& r : replaces) {
    if (!goSupportedModule(doc, r.old_path)) continue;
    // The new path is checked as a module path only when it has a version; a directory such as
    // "../a" is not a module path and goes to goLocalReference.
    if (!r.new_version.empty() && !goSupportedModule(doc, r.new_path)) continue;
    std::string old = goModuleVersion(r.old_path, r.old_version);
    if (r.new_version.empty()) {
      goLocalReference(doc, kinds::kGoLocalReplacement, r.new_path, std::move(old));
      continue;
    }
    Reference ref;
    ref.TargetStatus = "external";
    ref.Kind = "go-remote-replacement";
    ref.Value = old + " => " + r.new_path + "@" + r.new_version;
    ref.State = "declared";
    ref.Evidence = doc.Project->ID;
    AddReference(doc, std::move(ref));
  }
}

// Callers refuse before adding any declaration, so the returned project has its id, root and kind
// but empty lists and no name. The valid flag in the reader's record also stays false, which keeps
// the manifest out of ResolveGo's index.
Document Refuse(Document doc, std::string message) {
  doc.Parsed = false;
  AddDiagnostic(doc, "invalid-go-manifest", message);
  return doc;
}

Document ReadWork(Document doc, goDeclarationData& data, std::string_view content) {
  base::Result<gomod::WorkFile> parsed = gomod::ParseWork("go.work", content);
  // The success test must come first, since the replacements can be read only from a parsed
  // result.
  if (!parsed.ok() || goPlatformReplacement(parsed->replace)) {
    return Refuse(std::move(doc), "Cannot parse go.work with " + ReaderName() + "; no declarations were retained.");
  }
  const gomod::WorkFile& w = *parsed;
  data.valid = true;
  goAddRequirement(doc, "declaration-format", "go-work-" + ReaderFormat());
  goDirectives(doc, w.go, w.toolchain, w.godebug);
  for (const std::string& use : w.use) goLocalReference(doc, kinds::kGoWorkspaceMember, use, "");
  goReplacements(doc, w.replace);
  return doc;
}

Document ReadMod(Document doc, goDeclarationData& data, std::string_view content) {
  base::Result<gomod::ModFile> parsed = gomod::ParseMod("go.mod", content);
  // The conditions run in order: parsed, module directive present, module path accepted. Each one
  // makes the next readable.
  if (!parsed.ok() || !parsed->module || !gomod::CheckImportPath(*parsed->module) ||
      goPlatformReplacement(parsed->replace)) {
    return Refuse(std::move(doc),
                  "Cannot parse a module identity with " + ReaderName() + "; no declarations were retained.");
  }
  const gomod::ModFile& m = *parsed;
  data.valid = true;
  // The name is set only when the budget admitted the module requirement. A module path of 9000
  // bytes therefore leaves a parsed but limited document without a name.
  if (goAddRequirement(doc, "go-module", *m.module)) doc.Project->Name = *m.module;
  goAddRequirement(doc, "declaration-format", "go-mod-" + ReaderFormat());
  goDirectives(doc, m.go, m.toolchain, m.godebug);
  for (const gomod::Require& r : m.require) {
    if (!goSupportedModule(doc, r.path)) continue;
    Reference ref;
    // A required module stays external even if the scan also holds its source; only directory
    // replacements and workspace members are resolved.
    ref.TargetStatus = "external";
    ref.Kind = kinds::kGoRequire;
    ref.Value = goModuleVersion(r.path, r.version);
    ref.State = "declared";
    ref.Evidence = doc.Project->ID;
    if (r.indirect) ref.Condition = "indirect declaration";
    AddReference(doc, std::move(ref));
  }
  for (const gomod::Exclude& e : m.exclude) {
    if (goSupportedModule(doc, e.path)) goAddRequirement(doc, "go-exclude", goModuleVersion(e.path, e.version));
  }
  goReplacements(doc, m.replace);
  for (const gomod::Retract& r : m.retract) {
    // A single version has equal ends and is written once, "v1.0.0"; a range becomes
    // "v1.1.0..v1.2.0".
    goAddRequirement(doc, "go-retract", r.low == r.high ? r.low : r.low + ".." + r.high);
  }
  for (const std::string& tool : m.tool) {
    if (!goSupportedModule(doc, tool)) continue;
    AddInterface(doc, Interface{"tool", tool, "", "declared", doc.Project->ID, "", 0, 0});
  }
  for (const std::string& ignore : m.ignore) {
    // The empty file name makes the result the directory itself, so "./testdata" in svc/go.mod
    // becomes "svc/testdata".
    std::optional<std::string> dir = LocalTarget(doc.Project->ID, ignore, "");
    if (dir && ignore.find('\\') == std::string::npos) {
      goAddRequirement(doc, "go-ignore-directory", std::move(*dir));
    } else {
      AddDiagnostic(doc, "external-go-ignore",
                    "An ignore declaration is outside the supported selected-root path syntax.");
    }
  }
  return doc;
}

// Null when the document carries no record or another reader's; dynamic_cast on a null pointer
// simply gives null.
const goDeclarationData* GoData(const Document& doc) { return dynamic_cast<const goDeclarationData*>(doc.Data.get()); }

}  // namespace

std::optional<Document> ParseGo(std::string_view path, std::string_view content) {
  std::string_view base = baseName(path);
  bool work = base == "go.work";
  if (!work && base != "go.mod") return std::nullopt;
  Document doc = NewDocument(path, work ? "go-workspace" : "go");
  auto data = std::make_unique<goDeclarationData>();
  // The reference points at the heap record, not into the document. Moving the document moves only
  // the owning pointer, so d stays usable while doc is passed on by value.
  goDeclarationData& d = *data;
  doc.Data = std::move(data);
  // Checked before parsing, so the parser receives only content within the byte limit and in valid
  // UTF-8.
  if (!readableManifest(content)) {
    return Refuse(std::move(doc), "Go manifest exceeds the byte limit or is not valid UTF-8.");
  }
  return work ? ReadWork(std::move(doc), d, content) : ReadMod(std::move(doc), d, content);
}

// Works in two passes. The first indexes every valid module by its manifest path, the second sets
// the references, so a workspace may come before or after its members.
void ResolveGo(std::vector<Document>& documents, const Inventory& files) {
  // Holds pointers into the vector, so no document may be added or removed while the index is in
  // use.
  std::map<std::string, const Document*, std::less<>> modules;
  for (const Document& doc : documents) {
    const goDeclarationData* data = GoData(doc);
    if (doc.Project && doc.Project->Kind == "go" && data != nullptr && data->valid) modules[doc.Project->ID] = &doc;
  }
  for (Document& doc : documents) {
    // The prefix test admits both "go" and "go-workspace"; the record test then leaves out
    // documents that this reader did not build.
    if (!doc.Project || doc.Project->Kind.rfind("go", 0) != 0 || GoData(doc) == nullptr) continue;
    for (Reference& ref : doc.Project->References) {
      if (ref.Target.empty() || (ref.Kind != kinds::kGoWorkspaceMember && ref.Kind != kinds::kGoLocalReplacement))
        continue;
      // Selection is tested first: a go.mod outside the inventory is missing, and only a selected
      // one can be resolved or unresolved.
      if (files.count(ref.Target) == 0) {
        ref.TargetStatus = "missing";
        ref.State = "missing";
      } else if (modules.count(ref.Target) != 0) {
        ref.TargetStatus = "present";
        ref.State = "resolved";
      } else {
        ref.TargetStatus = "present";
        ref.State = "unresolved";
        // The status is already set, so it holds even when a full document drops this diagnostic.
        // The call changes only the diagnostics, so the loop over the references stays valid.
        AddDiagnostic(doc, "unparsed-go-target",
                      "A local Go target is present but is not a successfully parsed module.");
      }
    }
  }
}

}  // namespace tovrik::declarations

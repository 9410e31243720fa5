// The npm manifest reader: one package.json into one declaration document.
#include "declarations/npm.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/npm_internal.h"
#include "declarations/strict.h"
#include "json/value.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace internal {
namespace {

// The tables are read in this order, and the table name ends up as the Condition of each
// reference, so a package listed in two tables is passed on once for each.
constexpr std::string_view kDependencyTables[] = {"dependencies", "devDependencies", "optionalDependencies",
                                                  "peerDependencies"};
constexpr std::string_view kUnevaluatedFields[] = {
    "pnpm", "resolutions", "installConfig", "devEngines", "overrides", "bundleDependencies", "bundledDependencies"};

// A field that must be of one kind: nullptr when absent (no diagnostic) or of another kind (a diagnostic).
const json::Value* TypedField(Document& doc, const json::Value& object, std::string_view key, json::Value::Kind kind,
                              std::string_view what) {
  // Absent and wrongly typed both come back as nullptr, so callers simply stop; the diagnostic for
  // the second case has already been added here.
  const json::Value* v = object.Find(key);
  if (v == nullptr) return nullptr;
  if (v->kind() == kind) return v;
  AddDiagnostic(doc, "invalid-npm-field",
                "The " + std::string(key) + " declaration must be " + std::string(what) + ".");
  return nullptr;
}

void PackageManager(Document& doc, const json::Value& top) {
  const json::Value* v = TypedField(doc, top, "packageManager", json::Value::Kind::kString, "a string");
  if (v == nullptr) return;
  const std::string& text = v->string_value();
  base::CutResult c = base::Cut(text, "@");
  if (!c.found || !NpmIdentifier(c.before) || !NpmRange(c.after)) {
    // The message is fixed text because a rejected value could hold a URL with credentials. Keep
    // the raw value out of it.
    AddDiagnostic(doc, "unsupported-package-manager",
                  "Package-manager declaration is not a supported name and version; its raw value was omitted.");
    return;
  }
  NpmRequirement(doc, "package-manager", text);
  AddInterface(doc, NpmInterface(kinds::kPrerequisite, c.before, c.after, "declared", doc.Project->ID));
  // This diagnostic comes on top of the requirement and interface added above; another manager's
  // name does not undo them.
  if (c.before != "npm") {
    AddDiagnostic(doc, "unsupported-package-manager-semantics",
                  "Package-manager identity is retained; npm declarations do not establish other package-manager "
                  "workspace or resolution semantics.");
  }
}

// An accepted entry such as node with >=20 becomes the requirement "node >=20" and an interface
// whose Name is node and whose Target is >=20. A rejected entry costs one diagnostic, and the loop
// goes on with the rest.
void Engines(Document& doc, const json::Value& top) {
  const json::Value* engines = TypedField(doc, top, "engines", json::Value::Kind::kObject, "an object");
  if (engines == nullptr) return;
  for (const json::Value::Member* m : NpmKeys(*engines)) {
    const std::string& key = m->name;
    const json::Value* v = &m->value;
    if (!v->is_string() || !NpmIdentifier(key) || !NpmRange(v->string_value())) {
      AddDiagnostic(doc, "unsupported-npm-engine",
                    "An engine declaration is outside the supported name and version-range syntax.");
      continue;
    }
    NpmRequirement(doc, "npm-engine", key + " " + v->string_value());
    AddInterface(doc, NpmInterface(kinds::kPrerequisite, key, v->string_value(), "declared", doc.Project->ID,
                                   "engine range declaration"));
  }
}

// Checks only that the name is well formed and the spec is a string; what the spec means is left
// to NpmDependency, which adds the reference. A bad entry is skipped without adding one, and a
// table of the wrong type does not stop the tables after it.
void Dependencies(Document& doc, const json::Value& top) {
  for (std::string_view table : kDependencyTables) {
    const json::Value* deps = TypedField(doc, top, table, json::Value::Kind::kObject, "an object");
    if (deps == nullptr) continue;
    for (const json::Value::Member* m : NpmKeys(*deps)) {
      const std::string& key = m->name;
      const json::Value* v = &m->value;
      if (!v->is_string() || !NpmPackageName(key)) {
        AddDiagnostic(doc, "invalid-npm-dependency", "A dependency name or declaration has unsupported syntax.");
        continue;
      }
      NpmDependency(doc, key, v->string_value(), table);
    }
  }
}

// Lower-casing first makes Lib.TGZ count as an archive too.
bool IsArchive(std::string_view local) {
  std::string lower = base::ToLowerASCII(local);
  return base::HasSuffix(lower, ".tgz") || base::HasSuffix(lower, ".tar.gz");
}

}  // namespace

// The result is nullptr when the document holds no data or data of another type, so callers must
// test it before use.
NpmDeclarationData* NpmData(Document& doc) { return dynamic_cast<NpmDeclarationData*>(doc.Data.get()); }

const NpmDeclarationData* NpmData(const Document& doc) {
  return dynamic_cast<const NpmDeclarationData*>(doc.Data.get());
}

// Sorting by name makes the order of records independent of the order in which the manifest lists
// its keys. The pointers lead into the given object, which must stay alive and unchanged while
// they are used.
std::vector<const json::Value::Member*> NpmKeys(const json::Value& object) {
  std::vector<const json::Value::Member*> members;
  members.reserve(object.members().size());
  for (const json::Value::Member& m : object.members()) members.push_back(&m);
  std::sort(members.begin(), members.end(),
            [](const json::Value::Member* a, const json::Value::Member* b) { return a->name < b->name; });
  return members;
}

// The text parameters here and in NpmReference all have the same type, so swapped arguments still
// compile. Name comes before target here, while NpmReference begins with the target status.
Interface NpmInterface(std::string_view kind, std::string_view name, std::string_view target, std::string_view state,
                       std::string_view evidence, std::string_view condition) {
  Interface i;
  i.Kind = kind;
  i.Name = name;
  i.Target = target;
  i.State = state;
  i.Evidence = evidence;
  i.Condition = condition;
  return i;
}

Reference NpmReference(std::string_view target_status, std::string_view kind, std::string_view value,
                       std::string_view target, std::string_view state, std::string_view evidence,
                       std::string_view condition) {
  Reference r;
  r.TargetStatus = target_status;
  r.Kind = kind;
  r.Value = value;
  r.Target = target;
  r.State = state;
  r.Evidence = evidence;
  r.Condition = condition;
  return r;
}

// Passes on whether AddRequirement took the record; ParseNPM relies on this to fill Name and
// Version only when the matching requirement was accepted. The document must already have a
// Project, whose ID serves as evidence.
bool NpmRequirement(Document& doc, std::string_view kind, std::string_view value) {
  Requirement r;
  r.Kind = kind;
  r.Value = value;
  r.State = "declared";
  r.Evidence = doc.Project->ID;
  return AddRequirement(doc, std::move(r));
}

// Starts from an external, declared reference that carries only the package name, then lets the
// class of the spec amend it. Spec text enters the reference only for a usable local path or a
// range; in the other cases the bare name remains, so URLs and the like never reach the document.
void NpmDependency(Document& doc, std::string_view name, std::string_view spec, std::string_view table) {
  Reference ref = NpmReference("external", kinds::kNpmDependency, name, "", "declared", doc.Project->ID, table);
  NpmSpecClass c = ClassifyNpmSpec(spec);
  switch (c.kind) {
    case NpmSpec::kLocal: {
      ref.Kind = kinds::kNpmLocalDependency;
      std::optional<std::string> target = LocalTarget(doc.Project->ID, c.local, "package.json");
      if (target && !IsArchive(c.local)) {
        // For package b and local path ../b the value reads "b file:../b". The status is cleared
        // because presence is not known yet: ResolveNPM checks the target against the inventory
        // later.
        ref.Value = std::string(name) + " file:" + std::string(c.local);
        ref.Target = std::move(*target);
        ref.TargetStatus.clear();
      } else {
        ref.State = "unresolved";
        AddDiagnostic(doc, "external-npm-dependency",
                      "A local dependency is outside the selected inventory or refers to an unsupported archive.");
      }
      break;
    }
    case NpmSpec::kWorkspace:
      // The members are known only after every manifest has been read, so the reference waits as
      // unresolved, with an empty target, for ResolveNPM.
      ref.Kind = kinds::kNpmWorkspaceDependency;
      ref.TargetStatus = "unresolved";
      ref.State = "unresolved";
      break;
    case NpmSpec::kUnsupportedWorkspace:
      ref.State = "unresolved";
      AddDiagnostic(doc, "unsupported-npm-workspace-dependency",
                    "A workspace dependency uses an unsupported path, alias, or version constraint; its raw value "
                    "was omitted.");
      break;
    // Package b with ^1.2.0 gives b@^1.2.0, and the reference keeps its external status and
    // declared state.
    case NpmSpec::kRange: ref.Value = std::string(name) + "@" + std::string(spec); break;
    case NpmSpec::kUnsupported:
      ref.State = "unresolved";
      AddDiagnostic(doc, "unsupported-npm-dependency",
                    "A dependency uses URL, alias, link, portal, catalog, or other unsupported resolution syntax; "
                    "its raw value was omitted.");
      break;
  }
  // Reached from every case, so a dependency with unsupported syntax still appears by name.
  AddReference(doc, std::move(ref));
}

}  // namespace internal

std::optional<Document> ParseNPM(std::string_view path, std::string_view content) {
  using namespace internal;
  if (baseName(path) != "package.json" || NpmInstalledPath(path)) return std::nullopt;
  Document doc = NewDocument(path, "npm");
  auto owned = std::make_unique<NpmDeclarationData>();
  // The plain pointer is taken before ownership moves into doc.Data. It stays valid afterwards
  // because moving a unique_ptr does not move the object it owns.
  NpmDeclarationData* data = owned.get();
  doc.Data = std::move(owned);
  Document& d = doc;

  // A leading UTF-8 byte order mark is three bytes long and not part of the JSON text, so it is
  // dropped before validation.
  if (content.size() > 2 && base::HasPrefix(content, "\xEF\xBB\xBF")) content.remove_prefix(3);
  base::Result<json::Value> decoded = ValidateJSON(content);
  if (!decoded.ok()) {
    // A broken manifest still yields a document, marked as not parsed and carrying a diagnostic,
    // whereas nullopt above means the path is not for this reader. data->valid is set only beyond
    // this point.
    d.Parsed = false;
    AddDiagnostic(d, "invalid-npm-manifest", "package.json must be a bounded JSON object without duplicate keys.");
    return doc;
  }
  const json::Value& top = *decoded;
  data->valid = true;
  const json::Value* name_value = top.Find("name");
  // True for an absent or empty name. A name of another type, such as a number, is not counted as
  // missing; TypedField reports it below instead.
  data->missingName = name_value == nullptr || (name_value->is_string() && name_value->string_value().empty());

  NpmRequirement(d, "declaration-format", "npm-v11-static-subset");

  if (const json::Value* name = TypedField(d, top, "name", json::Value::Kind::kString, "a string");
      name != nullptr && !name->string_value().empty()) {
    // The syntax check must stay first, since NpmRequirement adds to the document as a side effect
    // and an unsupported name must not be recorded.
    if (NpmPackageName(name->string_value()) && NpmRequirement(d, "npm-package", name->string_value())) {
      d.Project->Name = name->string_value();
    } else {
      AddDiagnostic(d, "unsupported-npm-name", "Package identity is outside the supported name syntax.");
    }
  }
  // Unlike an empty name, an empty version is not passed over but goes to NpmRange like any other
  // text.
  if (const json::Value* version = TypedField(d, top, "version", json::Value::Kind::kString, "a string")) {
    if (NpmRange(version->string_value()) && NpmRequirement(d, "npm-version", version->string_value())) {
      d.Project->Version = version->string_value();
    } else {
      AddDiagnostic(d, "unsupported-npm-version", "Package version is outside the supported declaration syntax.");
    }
  }
  if (const json::Value* priv = top.Find("private")) {
    // The string "true" is not accepted in place of the boolean; it leads to the diagnostic.
    if (priv->is_bool()) {
      NpmRequirement(d, "npm-private", priv->bool_value() ? "true" : "false");
    } else {
      AddDiagnostic(d, "invalid-npm-field", "The private declaration must be boolean.");
    }
  }
  PackageManager(d, top);
  Engines(d, top);
  NpmWorkspacePatterns(d, data, top);
  Dependencies(d, top);
  NpmInterfaces(d, top);
  for (std::string_view key : kUnevaluatedFields) {
    // Only the presence of the key counts, so even an empty object under overrides is reported.
    if (top.Find(key) != nullptr) {
      AddDiagnostic(d, "unsupported-npm-field",
                    "The " + std::string(key) + " declaration is not evaluated by this npm adapter.");
    }
  }
  return doc;
}

}  // namespace tovrik::declarations

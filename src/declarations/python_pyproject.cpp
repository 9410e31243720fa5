// The pyproject.toml reader, and the dispatch of the other Python manifest names to their readers. The keys are
// read in a fixed order (identity, dependencies, scripts, build system, dependency groups, tool tables), which
// decides what survives when the document's observation budget runs out.
#include <set>
#include <string>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/python.h"
#include "declarations/python_internal.h"
#include "declarations/strict.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// The result of AddRequirement is dropped, so a record the document refuses does not stop the
// reader. The project's own ID is the evidence, because these facts come from the manifest itself.
void addDeclared(Document& d, std::string kind, std::string value, std::string condition = "") {
  const std::string state = "declared";
  (void)AddRequirement(d,
                       Requirement{std::move(kind), std::move(value), state, d.Project->ID, std::move(condition), ""});
}

// A missing key, a value of another type and an empty array all count as no content.
bool nonEmptyArray(const toml::node* n) { return n && n->as_array() && !n->as_array()->empty(); }

// Only the presence of a key counts, not its value: a uv table holding "workspace" matches even
// when its members list is empty. A null node or a value that is no table has none of the keys.
bool tableHas(const toml::node* n, std::initializer_list<std::string_view> keys) {
  const toml::table* t = n ? n->as_table() : nullptr;
  if (t == nullptr) return false;
  for (std::string_view k : keys) {
    if (t->contains(k)) return true;
  }
  return false;
}

// The field loop over "dynamic" and the identity loop in readProject can both report the same
// field. Sharing code and message makes the second report a repeat of the first, so a version that
// is static and dynamic shows up once.
constexpr std::string_view kConflict = "conflicting-python-metadata";
constexpr std::string_view kConflictMessage = "A metadata field is both static and dynamic.";

// The project table: dynamic fields, identity, dependencies, extras and scripts.
void readProject(Document& d, pythonData& data, const toml::table& project) {
  // A set, so that dynamic = ["version", "version"] is checked for a conflict once, although each
  // listing still gets its own python-dynamic-field record.
  std::set<std::string> dynamic;
  for (const std::string& field : pythonStrings(d, project, "dynamic")) {
    // A refused spelling such as "Version" never enters the set, so the real field is afterwards
    // treated as not dynamic.
    if (!pythonFieldName(field)) {
      AddDiagnostic(d, "invalid-python-dynamic", "A dynamic metadata field is unsupported.");
      continue;
    }
    dynamic.insert(field);
    (void)AddRequirement(d, Requirement{"python-dynamic-field", field, "dynamic", d.Project->ID, "", ""});
  }
  // Kept beyond the loop below: the dependency, extras and script steps at the end consult it to
  // hold back fields whose static value cannot be relied on.
  std::set<std::string> conflicting;
  for (const std::string& field : dynamic) {
    // The key alone makes the conflict, whatever the type of its value.
    if (!project.contains(field)) continue;
    conflicting.insert(field);
    AddDiagnostic(d, kConflict, kConflictMessage);
    (void)AddRequirement(d, Requirement{"python-dynamic-conflict", field, "unresolved", d.Project->ID, "", ""});
  }

  // Each of the three fields yields one record whatever happens: "declared" with its value,
  // "unsupported" with an empty value, "missing" or "dynamic" when the key is absent, and
  // "unresolved" when it is both static and dynamic.
  for (std::string_view field : {"name", "version", "requires-python"}) {
    const std::string key(field);
    const toml::node* n = project.get(field);
    const bool isDynamic = dynamic.count(key) > 0;
    std::string value;
    std::string state;
    if (n != nullptr) {
      const std::string* s = pythonString(n);
      // The null test has to come first, since the checks after it dereference the string.
      const bool ok = s && pythonText(*s) &&
                      (field == "name"      ? pythonName(*s)
                       : field == "version" ? pythonVersionText(*s)
                                            : pythonRequiresPythonText(*s));
      if (ok) {
        state = "declared";
        value = *s;
      } else {
        AddDiagnostic(d, "invalid-python-metadata",
                      "A project identity or Python requirement has an unsupported value.");
        state = "unsupported";
      }
      // Runs after validation and overrides its result. With version = "1.0" also listed as
      // dynamic, the record keeps the value "1.0" but its state becomes "unresolved", which keeps
      // it out of Project->Version.
      if (isDynamic) {
        AddDiagnostic(d, kConflict, kConflictMessage);
        state = "unresolved";
      }
    } else {
      state = isDynamic ? "dynamic" : "missing";
    }
    // A dynamic name overrides every state set above, even that of a valid static name. Clearing
    // the value leaves Project->Name empty, so the missing-name diagnostic after the loop follows
    // too.
    if (field == "name" && isDynamic) {
      AddDiagnostic(d, "dynamic-python-name", "Python project names cannot be declared dynamic.");
      state = "unsupported";
      value.clear();
    }
    // Only a value that is valid and free of conflict reaches the project. The copy has to be made
    // here because the record below moves the value away.
    if (state == "declared") {
      if (field == "name") d.Project->Name = value;
      if (field == "version") d.Project->Version = value;
    }
    (void)AddRequirement(d, Requirement{"python-" + key, std::move(value), state, d.Project->ID, "", ""});
  }
  // Testing the result instead of the key covers an absent, a refused and a dynamic name in one
  // place.
  if (d.Project->Name.empty()) {
    AddDiagnostic(d, "missing-python-name", "A project table needs a supported static distribution name.");
  }

  // A conflicting list is not read at all: dynamic = ["dependencies"] beside dependencies = ["b"]
  // records no dependency on b. The empty condition marks plain dependencies as belonging to no
  // extra or group.
  if (conflicting.count("dependencies") == 0) pythonDependencies(d, &data, project, "dependencies", "");
  const toml::table* extras = pythonTable(d, project, "optional-dependencies");
  if (extras != nullptr && conflicting.count("optional-dependencies") == 0) {
    for (std::string_view extra : pythonKeys(extras)) {
      if (!pythonName(extra)) {
        AddDiagnostic(d, "invalid-python-extra", "An optional dependency group name is unsupported.");
        continue;
      }
      // The lookup needs the key as written, while the condition carries the normalized name:
      // Dev_Tools is read under that key and recorded as "extra:dev-tools".
      pythonDependencies(d, &data, *extras, extra, "extra:" + pythonCanonical(extra));
    }
  }
  // Unlike the dependencies, conflicting scripts are not skipped here; the conflict is passed on
  // and pythonScripts deals with it.
  pythonScripts(d, project, "scripts", kinds::kPythonConsoleScript, conflicting.count("scripts") > 0);
  pythonScripts(d, project, "gui-scripts", kinds::kPythonGuiScript, conflicting.count("gui-scripts") > 0);
}

// Takes no pythonData, because what it reads describes how the project is built and not what it
// depends on. That the table exists at all is noted separately by readPyproject.
void readBuildSystem(Document& d, const toml::table& build) {
  for (const std::string& r : pythonStrings(d, build, "requires")) {
    // The null data argument keeps build requirements out of the project's dependency list:
    // setuptools>=61 becomes a requirement with the condition "build-system" and nothing else.
    pythonRequirement(d, nullptr, r, "build-system", kinds::kPythonBuildRequirement);
  }
  if (const toml::node* n = build.get("build-backend")) {
    const std::string* backend = pythonString(n);
    // The length limit is checked before the text is parsed as a reference.
    if (backend && backend->size() <= kPythonTextBytes && pythonEntryPoint(*backend)) {
      addDeclared(d, kinds::kPythonBuildBackend, *backend);
      (void)AddInterface(d, Interface{kinds::kPythonBuildBackend, *backend, *backend, "declared", d.Project->ID, "", 0,
                                      0});
    } else {
      AddDiagnostic(d, "unsupported-python-backend",
                    "The build backend is not a supported module or object reference.");
    }
  }
  // Every entry leaves a reference, so a refused one stays visible as "unresolved" with no target.
  // The value is a fixed word, and the path as written is not recorded.
  for (const std::string& entry : pythonStrings(d, build, "backend-path")) {
    Reference r;
    r.Kind = "python-backend-path";
    r.Value = "local-backend";
    r.Evidence = d.Project->ID;
    const auto target = pythonLocalTarget(d.Project->ID, entry, "");
    // Two conditions must hold: the entry resolves to a local path, and that path lies under the
    // project's root. In a/pyproject.toml the entry ".." leaves a/ and is refused, while "." in a
    // top-level manifest gives the target ".".
    if (target && pythonRelative(d.Project->Root, *target)) {
      r.Target = *target;
      r.State = "declared";
    } else {
      AddDiagnostic(d, "external-python-backend",
                    "A backend path is outside its own project directory or unsupported.");
      r.State = "unresolved";
    }
    (void)AddReference(d, std::move(r));
  }
}

// Includes are recorded by name and not expanded, so a requirement appears only under the group
// that lists it and include cycles need no handling here.
void readDependencyGroups(Document& d, pythonData& data, const toml::table& groups) {
  for (std::string_view group : pythonKeys(&groups)) {
    if (!pythonName(group)) {
      AddDiagnostic(d, "invalid-python-group", "A dependency group name is unsupported.");
      continue;
    }
    // The key was taken from this same table, so get cannot return null.
    const toml::array* items = groups.get(group)->as_array();
    if (items == nullptr) {
      AddDiagnostic(d, "invalid-python-group", "Dependency group entries must be arrays.");
      continue;
    }
    const std::string condition = "group:" + pythonCanonical(group);
    for (const toml::node& item : *items) {
      // Leaves only the current group. The outer loop goes on, but each later group stops here at
      // its first item.
      if (d.limited) break;
      if (const std::string* s = pythonString(&item)) {
        pythonRequirement(d, &data, *s, condition, kinds::kPythonDependency);
        continue;
      }
      const toml::table* t = item.as_table();
      // An include must be a table with exactly one key. {other = "y"} passes this test and is
      // reported as a bad include, whereas {include-group = "x", other = 1} has two keys and falls
      // through to the unsupported item below.
      if (t != nullptr && t->size() == 1) {
        const std::string* included = pythonString(t->get("include-group"));
        if (included && pythonName(*included)) {
          addDeclared(d, "python-dependency-group-include", pythonCanonical(*included), condition);
        } else {
          AddDiagnostic(d, "unsupported-python-group-include", "A dependency group include is unsupported.");
        }
        continue;
      }
      AddDiagnostic(d, "unsupported-python-group-item",
                    "A dependency group item is neither a requirement nor a supported include.");
    }
  }
}

// Every way out of this method is silent: settings it cannot use produce neither an interface nor
// a diagnostic.
void readMaturin(Document& d, const toml::table& maturin) {
  const std::string* bindings = pythonString(maturin.get("bindings"));
  if (bindings == nullptr || *bindings != "bin") return;
  std::string manifest = "Cargo.toml";
  if (const toml::node* n = maturin.get("manifest-path")) {
    const std::string* s = pythonString(n);
    // A manifest-path that is not a string becomes empty and is refused below, instead of falling
    // back to the default Cargo.toml.
    manifest = s ? *s : "";
  }
  // Paths with placeholder characters such as "$X/Cargo.toml" name no fixed file, so they are not
  // resolved.
  if (manifest.empty() || manifest.find_first_of("$%{}") != std::string::npos) return;
  if (base::path::Base(manifest) != "Cargo.toml") return;
  // The directory and the file name are passed separately. In py/pyproject.toml, "rust/Cargo.toml"
  // gives the directory "rust" and so the target py/rust/Cargo.toml. The interface is left
  // unresolved because this manifest does not tell the binary's name.
  const auto target = pythonLocalTarget(d.Project->ID, base::path::Dir(manifest), "Cargo.toml");
  if (!target) return;
  (void)AddInterface(d, Interface{"binary", "unresolved", *target, "unresolved", d.Project->ID, "maturin bindings=bin",
                                  0, 0});
}

// Sources are filed under normalized distribution names, so that a lookup does not depend on how
// the key was spelled.
void readSources(Document& d, pythonData& data, const toml::table& sources) {
  for (std::string_view name : pythonKeys(&sources)) {
    if (d.limited) return;
    if (!pythonName(name)) {
      AddDiagnostic(d, "invalid-uv-source-name", "A source name is not a supported Python distribution name.");
      continue;
    }
    const std::string canonical = pythonCanonical(name);
    // My_Lib and my-lib both normalize to "my-lib". Neither may win, so the stored list is
    // replaced by a single invalid source; a third spelling ends here as well. The records already
    // added for the first key stay.
    if (data.sources.count(canonical) > 0) {
      AddDiagnostic(d, "duplicate-uv-source-name", "Multiple source keys have the same normalized distribution name.");
      pythonSource bad;
      bad.kind = pythonSourceKind::kUnsupported;
      bad.invalid = true;
      data.sources[canonical] = {bad};
      continue;
    }
    // The entry is created before any item is parsed, so an empty list leaves the name present
    // with no sources, which differs from a name that was not mentioned.
    std::vector<pythonSource>& entry = data.sources[canonical];
    const toml::node& value = *sources.get(name);
    // A single value and a list of alternatives are brought to one form. The pointers refer into
    // the caller's table, which outlives this loop.
    std::vector<const toml::node*> items;
    if (const toml::array* list = value.as_array()) {
      for (const toml::node& item : *list) items.push_back(&item);
      if (list->empty()) {
        AddDiagnostic(d, "empty-uv-source", "An empty source list cannot establish a local source.");
      }
    } else {
      items.push_back(&value);
    }
    for (const toml::node* item : items) {
      if (d.limited) break;
      pythonSource s = pythonParseSource(d, *item);
      const std::string state = pythonSourceState(s);
      // A source whose record was not accepted is not stored either, so the stored sources do not
      // run ahead of the recorded requirements.
      if (!AddRequirement(d, Requirement{"uv-source-declaration", canonical, state, d.Project->ID, s.marker, ""}))
        continue;
      // Both flags are optional: an unset one is skipped, but an explicit false is recorded, as in
      // "x=false". The name value here hides the TOML node of the same name outside the loop.
      for (const auto& [flag, value] : {std::pair{"editable", s.editable}, std::pair{"package", s.packaged}}) {
        if (!value) continue;
        (void)AddRequirement(d, Requirement{std::string("uv-source-") + flag,
                                            canonical + "=" + (*value ? "true" : "false"), state, d.Project->ID,
                                            s.marker, ""});
      }
      // Moved last, because the records above still read the marker and the flags.
      entry.push_back(std::move(s));
    }
  }
}

// Relies on readPyproject having handled the project table first, since data.project decides the
// project kind for a workspace.
void readUV(Document& d, pythonData& data, const toml::table& uv) {
  d.Project->Kind = "python-uv";
  if (const toml::node* n = uv.get("managed")) {
    if (const auto* b = n->as_boolean()) {
      data.managed = b->get();
      addDeclared(d, "uv-managed", b->get() ? "true" : "false");
    } else {
      // A value of the wrong type turns management off instead of keeping the default of true, and
      // leaves no uv-managed record.
      data.managed = false;
      AddDiagnostic(d, "invalid-uv-managed",
                    "The uv managed setting must be a boolean; uv relationships are not established.");
    }
  }
  if (const toml::table* workspace = pythonTable(d, uv, "workspace")) {
    data.workspace = true;
    // A workspace root without a project table of its own gets the workspace kind; with one it
    // stays "python-uv", and only data.workspace and the uv-workspace record show the workspace.
    if (!data.project) d.Project->Kind = "python-workspace";
    // The flags say that something of the list was refused, whether or not the diagnostic saying so could still
    // be added (a repeated diagnostic, or a document already holding its maximum).
    data.patterns = pythonPatterns(d, *workspace, "members", &data.invalidMembers);
    data.excludes = pythonPatterns(d, *workspace, "exclude", &data.invalidPatterns);
    // The limit applies to the sum of both lists. Going over it sets the flag but trims nothing:
    // 100 members and 29 excludes are reported and all 129 patterns stay.
    if (data.patterns.size() + data.excludes.size() > kPythonPatterns) {
      data.invalidPatterns = true;
      AddDiagnostic(d, "python-workspace-pattern-limit",
                    "Workspace member and exclude patterns exceed the combined limit.");
    }
    addDeclared(d, "uv-workspace", "declared");
  }
  if (const toml::node* n = uv.get("package")) {
    if (const auto* b = n->as_boolean()) {
      addDeclared(d, "uv-package", b->get() ? "true" : "false");
    } else {
      AddDiagnostic(d, "invalid-uv-package", "The uv package setting must be a boolean.");
    }
  }
  // These share the requirement kind of ordinary dependencies and are told apart by the
  // "legacy-dev" condition. They are read whatever the managed setting says.
  pythonDependencies(d, &data, uv, "dev-dependencies", "legacy-dev");
  if (const toml::table* sources = pythonTable(d, uv, "sources")) readSources(d, data, *sources);
}

// Builds the document in the order that later steps rely on: the data object first, then project,
// then the tool tables.
Document readPyproject(std::string_view path, const toml::table& top) {
  Document d = NewDocument(path, "python");
  auto owned = std::make_unique<pythonData>();
  // The reference is taken before ownership passes to the document. Moving the unique_ptr does not
  // move the object, so it stays valid in all the calls below.
  pythonData& data = *owned;
  data.managed = true;
  // Presence of the key is enough, so build-system = 2 counts as present although pythonTable then
  // refuses it.
  data.buildSystemPresent = top.contains("build-system");
  d.Data = std::move(owned);
  // Added first, so that it is the last record to be lost to the budget.
  addDeclared(d, "declaration-semantics", "pyproject+uv-0.12.17");

  // Three cases are kept apart: a table is read, another type gets a diagnostic and leaves
  // data.project unset, and only a missing key is recorded as "absent".
  if (const toml::node* project = top.get("project")) {
    if (const toml::table* t = project->as_table()) {
      data.project = true;
      readProject(d, data, *t);
    } else {
      AddDiagnostic(d, "invalid-python-project", "The project field must be a TOML table.");
    }
  } else {
    (void)AddRequirement(d, Requirement{kinds::kPythonProjectTable, "absent", "missing", d.Project->ID, "", ""});
  }
  if (const toml::table* build = pythonTable(d, top, "build-system")) readBuildSystem(d, *build);
  if (const toml::table* groups = pythonTable(d, top, "dependency-groups")) readDependencyGroups(d, data, *groups);
  if (const toml::table* tool = pythonTable(d, top, "tool")) {
    if (const toml::table* maturin = pythonTable(d, *tool, "maturin")) readMaturin(d, *maturin);
    if (const toml::table* uv = pythonTable(d, *tool, "uv")) readUV(d, data, *uv);
  }
  return d;
}

// Accepts requirements*.txt in any directory, and any .txt file directly inside a directory named
// requirements. Both tests are case-sensitive: requirements/base.txt passes, while
// requirements.TXT and x/notes.txt do not.
bool isRequirementsFile(std::string_view path) {
  const std::string_view base = base::path::Base(path);
  if (base::HasPrefix(base, "requirements") && base::HasSuffix(base, ".txt")) return true;
  if (!base::HasSuffix(base, ".txt")) return false;
  const std::string dir = base::path::Dir(path);
  return dir != "." && base::path::Base(dir) == "requirements";
}

}  // namespace

// Tells whether a manifest only holds dependency groups and tool settings. Non-empty groups are
// required, so a file with nothing but [tool.black] answers false and still gets a document.
bool pyprojectIsToolOnly(const toml::table& table) {
  const toml::node* groups = table.get("dependency-groups");
  if (groups == nullptr || groups->as_table() == nullptr || groups->as_table()->empty()) return false;
  if (table.contains("build-system")) return false;
  if (const toml::table* project = table.get("project") ? table.get("project")->as_table() : nullptr) {
    // A project table with just a name, or with empty lists, does not make the file a project. The
    // keys tested on the next line do so by being present, even if empty.
    if (nonEmptyArray(project->get("dependencies")) || nonEmptyArray(project->get("dynamic"))) return false;
    if (tableHas(project, {"optional-dependencies", "scripts", "gui-scripts"})) return false;
  }
  // Each test looks for a setting that points to a package or a workspace. Other settings do not
  // count, so groups beside [tool.ruff] still answer true.
  if (const toml::table* tool = table.get("tool") ? table.get("tool")->as_table() : nullptr) {
    if (tool->contains("maturin")) return false;
    if (tableHas(tool->get("uv"), {"workspace"})) return false;
    if (tableHas(tool->get("setuptools"), {"packages", "find", "find-namespace"})) return false;
    if (tableHas(tool->get("hatch"), {"build"})) return false;
    if (tableHas(tool->get("flit"), {"metadata"})) return false;
    // The pdm setting lies one level deeper than the others, so its table has to be unwrapped
    // before tableHas can look into build.
    const toml::table* pdm = tool->get("pdm") ? tool->get("pdm")->as_table() : nullptr;
    if (pdm && tableHas(pdm->get("build"), {"package-includes"})) return false;
  }
  return true;
}

// An empty result means the file is not treated as a Python declaration. A pyproject.toml that
// cannot be parsed gives a document instead, with Parsed false and no Data, so the failure stays
// visible.
std::optional<Document> ParsePython(std::string_view path, std::string_view content) {
  const std::string_view base = base::path::Base(path);
  if (base == "setup.py") return parsePythonSetup(path, content);
  if (isRequirementsFile(path)) return parsePythonRequirements(path, content);
  if (base != "pyproject.toml") return std::nullopt;
  base::Result<toml::table> top = ValidateTOML(content);
  if (!top.ok()) {
    Document d = NewDocument(path, "python");
    d.Parsed = false;
    AddDiagnostic(d, "invalid-python-manifest", "Python manifest could not be parsed within the TOML limits.");
    return d;
  }
  // Has to follow validation because the decision needs the parsed keys, and comes before
  // readPyproject so that a tool-only file leaves no document.
  if (pyprojectIsToolOnly(top.value())) return std::nullopt;
  return readPyproject(path, top.value());
}

}  // namespace tovrik::declarations

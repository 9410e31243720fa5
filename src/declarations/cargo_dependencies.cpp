// Dependency entries and explicit build targets of a Cargo manifest. Entries are kept, valid or not, in the
// manifest's Cargo record for the resolver, which publishes them after workspace inheritance; targets become
// interfaces at once. Targets that Cargo would discover from the file layout are not produced here.
#include "declarations/cargo_manifest.h"

namespace tovrik::declarations {
namespace {

// Admits the characters of requirements such as ">=1.2, <2.0" without checking their syntax.
bool versionByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' ||
         c == '-' || c == '<' || c == '>' || c == '=' || c == '^' || c == '~' || c == '*' || c == ',' || c == ' ';
}

// Reads a dependency given as a table; the first key whose value fails its test names the refusal.
void readDependencyTable(cargoDependency& dep, const toml::table& t, std::string& offending) {
  // Marks the entry invalid at each failure but remembers only the first key, so the caller's
  // diagnostic names one field.
  auto fail = [&](std::string_view key) {
    dep.valid = false;
    if (offending.empty()) offending = std::string(key);
  };
  for (std::string_view key : cargoKeys(t)) {
    const toml::node* v = t.get(key);
    if (key == "git") {
      dep.source = "git";
      if (cargoText(v) == nullptr) fail(key);
    } else if (key == "rev" || key == "tag" || key == "branch") {
      if (cargoText(v) == nullptr) fail(key);
    } else if (key == "path") {
      if (const std::string* p = cargoText(v)) {
        dep.localPath = *p;
        dep.source = "path";
      } else {
        fail(key);
      }
    } else if (key == "package") {
      // Renames the crate while the alias keeps the table key: foo = { package = "bar" } gives
      // alias foo and name bar.
      if (const std::string* p = cargoIdentifier(v)) {
        dep.name = *p;
      } else {
        fail(key);
      }
    } else if (key == "version") {
      const std::string* text = v->as_string() ? &v->as_string()->get() : nullptr;
      if (text != nullptr && cargoDependencyVersion(*text)) {
        dep.version = *text;
      } else {
        fail(key);
      }
    } else if (key == "features") {
      if (std::optional<std::vector<std::string>> list = cargoStrings(v)) {
        dep.features = std::move(*list);
      } else {
        fail(key);
      }
    } else if (key == "optional") {
      if (const toml::value<bool>* b = v->as_boolean()) {
        dep.optional = b->get();
      } else {
        fail(key);
      }
    } else if (key == "registry") {
      if (cargoIdentifier(v) == nullptr) fail(key);
    } else if (key == "workspace") {
      // Only true is accepted; workspace = false is refused rather than read as not inherited.
      if (v->is_boolean() && v->as_boolean()->get()) {
        dep.inherited = true;
      } else {
        fail(key);
      }
    } else if (key == "default-features") {
      if (const toml::value<bool>* b = v->as_boolean()) {
        dep.defaultFeatures = b->get();
      } else {
        fail(key);
      }
    } else if (key == "default_features") {
      // The hyphenated spelling wins when both are given, as in Cargo.
      if (const toml::value<bool>* b = v->as_boolean()) {
        dep.underscoreDefaultFeatures = true;
        if (!t.contains("default-features")) dep.defaultFeatures = b->get();
      } else {
        fail(key);
      }
    }
  }
  // Repeated after the loop because a path key read after git would have left the source as
  // "path". Giving both is refused.
  if (t.contains("git")) {
    dep.source = "git";
    if (!dep.localPath.empty()) fail("path");
  }
  // An inherited entry may add only these keys, so a version beside workspace = true is refused.
  // In other tables an unknown key is passed over by the loop above.
  if (dep.inherited) {
    for (std::string_view key : cargoKeys(t))
      if (key != "workspace" && key != "optional" && key != "features" && key != "default-features" &&
          key != "default_features")
        fail(key);
  } else if (dep.version.empty() && dep.localPath.empty() && dep.source != "git") {
    dep.valid = false;
  }
}

}  // namespace

// Requires at least one digit or "*" besides the allowed characters: "*" and "^1.2" pass, while
// ">=" or a lone space fails.
bool cargoDependencyVersion(std::string_view text) {
  if (text.empty() || text.size() > kCargoTextBytes) return false;
  bool anchor = false;
  for (char c : text) {
    if (!versionByte(c)) return false;
    if ((c >= '0' && c <= '9') || c == '*') anchor = true;
  }
  return anchor;
}

// Returns an entry even when it is refused, with valid set to false and a diagnostic on the
// document. The field reported grows with what is known, from "dependencies.foo" to
// "dependencies.foo.version" when one key is at fault.
cargoDependency cargoParseDependency(Document& d, std::string_view key, const toml::node& value, std::string_view scope,
                                     std::string_view selector) {
  cargoDependency dep;
  dep.alias = std::string(key);
  dep.name = std::string(key);
  dep.scope = std::string(scope);
  dep.selector = std::string(selector);
  dep.manifest = d.Project->ID;
  const std::string field = std::string(scope) + "." + std::string(key);
  // A bad key ends the work before the value is looked at, so one entry does not give two reports.
  if (!cargoIdentifierText(key)) {
    dep.valid = false;
    cargoInvalid(d, field);
    return dep;
  }
  if (const toml::value<std::string>* s = value.as_string()) {
    if (cargoDependencyVersion(s->get())) {
      dep.version = s->get();
    } else {
      dep.valid = false;
      cargoInvalid(d, field);
    }
  } else if (const toml::table* t = value.as_table()) {
    std::string offending;
    readDependencyTable(dep, *t, offending);
    if (!dep.valid) cargoInvalid(d, offending.empty() ? field : field + "." + offending);
  } else {
    dep.valid = false;
    cargoInvalid(d, field);
  }
  return dep;
}

// An absent table is normal and passes silently; a value that is not a table is reported. Entries
// are appended to data, so calls for different scopes or selectors build up one list.
void cargoDependencyTable(Document& d, cargoData& data, const toml::table& table, std::string_view key,
                          std::string_view selector) {
  const toml::node* value = table.get(key);
  if (value == nullptr) return;
  const toml::table* entries = value->as_table();
  if (entries == nullptr) {
    cargoInvalid(d, key);
    return;
  }
  for (std::string_view name : cargoKeys(*entries)) {
    // Counts what earlier calls stored in the same data as well. The test comes before the append,
    // so a manifest with exactly the limit gets no diagnostic.
    if (data.dependencies.size() >= kCargoDependencies) {
      AddDiagnostic(d, "cargo-dependency-limit", "Cargo dependency declarations exceed the per-manifest limit.");
      return;
    }
    data.dependencies.push_back(cargoParseDependency(d, name, *entries->get(name), key, selector));
  }
}

void cargoTargets(Document& d, const toml::table& manifest) {
  for (std::string_view section : {"lib", "bin", "test", "bench", "example"}) {
    const toml::node* value = manifest.get(section);
    if (value == nullptr) continue;
    const std::string s(section);
    std::vector<const toml::node*> entries;
    // A manifest has a single lib table, while the other sections are arrays of tables; wrapping
    // lib in a one-element list lets one loop serve both.
    if (section == "lib") {
      entries.push_back(value);
    } else if (const toml::array* list = value->as_array()) {
      for (const toml::node& e : *list) entries.push_back(&e);
    } else {
      cargoInvalid(d, s);
      continue;
    }
    for (size_t position = 0; position < entries.size(); ++position) {
      // The limit applies to each section separately, and refused entries use up positions too.
      // Later sections are still read.
      if (position == kCargoTargets) {
        AddDiagnostic(d, "cargo-target-limit", "Cargo target declarations exceed the observation limit.");
        break;
      }
      const toml::table* entry = entries[position]->as_table();
      if (entry == nullptr) {
        cargoInvalid(d, s);
        continue;
      }
      std::string name;
      if (const toml::node* n = entry->get("name"); n != nullptr && n->is_string()) name = n->as_string()->get();
      // An unnamed library takes the package name with hyphens changed, so "my-lib" becomes
      // "my_lib". The project name must therefore be set before this runs.
      if (section == "lib" && name.empty()) {
        name = d.Project->Name;
        for (char& c : name)
          if (c == '-') c = '_';
      }
      if (!cargoIdentifierText(name)) {
        cargoInvalid(d, s + ".name");
        continue;
      }
      Interface i{"cargo-" + s, name, "", "declared", d.Project->ID, "", 0, 0};
      if (const toml::node* path = entry->get("path")) {
        const std::string* text = cargoText(path);
        if (text == nullptr) {
          cargoInvalid(d, s + ".path");
          continue;
        }
        // A path outside the inventory keeps the target, marked unresolved with no path, whereas a
        // malformed path value above drops the target altogether.
        if (std::optional<std::string> target = LocalTarget(d.Project->ID, *text, "")) {
          i.Target = *target;
        } else {
          i.State = "unresolved";
          AddDiagnostic(d, "cargo-external-target",
                        "Cargo target path lies outside the selected inventory or uses unsupported path syntax.");
        }
      }
      if (const toml::node* required = entry->get("required-features")) {
        std::optional<std::vector<std::string>> features = cargoStrings(required);
        if (!features) {
          cargoInvalid(d, s + ".required-features");
          continue;
        }
        // An empty list sets no condition. Features a and b give "required-features=a,b".
        if (!features->empty()) {
          std::string condition = "required-features=";
          for (size_t k = 0; k < features->size(); ++k) condition += (k ? "," : "") + (*features)[k];
          i.Condition = std::move(condition);
          // An unresolved target stays unresolved, though it still receives the condition.
          if (i.State == "declared") i.State = "conditional";
        }
      }
      // A false result ends this section only; the outer loop goes on to the next one.
      if (!AddInterface(d, std::move(i))) break;
    }
  }
}

}  // namespace tovrik::declarations

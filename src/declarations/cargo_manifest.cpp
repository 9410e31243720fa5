// The Cargo manifest reader: identity, workspace selection, shared package values, features, package fields,
// the build-script setting and the default run target. Dependency entries and target sections are read in
// cargo_dependencies.cpp at fixed points of the order below; that order decides what the document's limits drop.
#include "declarations/cargo_manifest.h"

#include <algorithm>

#include "base/path.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

constexpr std::string_view kManifestName = "Cargo.toml";

bool hasControl(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    if (c == 0xc2 && i + 1 < s.size()) {
      const unsigned char n = static_cast<unsigned char>(s[i + 1]);
      if (n >= 0x80 && n <= 0x9f) return true;
    }
  }
  return false;
}

bool acceptableText(std::string_view s) { return !s.empty() && s.size() <= kCargoTextBytes && !hasControl(s); }

bool isGlob(std::string_view pattern) { return pattern.find_first_of("*?[") != std::string_view::npos; }

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "0" or a number without a leading zero.
bool semverNumber(std::string_view s) { return digits(s) && (s.size() == 1 || s[0] != '0'); }

// Dot-separated non-empty identifiers of ASCII letters, digits and "-".
bool semverIdentifiers(std::string_view s) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    const std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// MAJOR.MINOR.PATCH with optional "-pre.release" and "+build.meta" parts.
bool semanticVersion(std::string_view s) {
  std::string_view build;
  if (const size_t plus = s.find('+'); plus != std::string_view::npos) {
    build = s.substr(plus + 1);
    if (!semverIdentifiers(build)) return false;
    s = s.substr(0, plus);
  }
  // The core has no "-", so the first "-" opens the pre-release part.
  if (const size_t dash = s.find('-'); dash != std::string_view::npos) {
    if (!semverIdentifiers(s.substr(dash + 1))) return false;
    s = s.substr(0, dash);
  }
  int parts = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    if (!semverNumber(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
      return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 3;
}

// One to three dot-separated runs of digits.
bool rustVersion(std::string_view s) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    if (!digits(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts <= 3;
}

void addRequirement(Document& d, std::string kind, std::string value) {
  const std::string evidence = d.Project->ID;
  (void)AddRequirement(d, Requirement{std::move(kind), std::move(value), "declared", evidence, "", ""});
}

// The accepted patterns of one selection key. A refused entry under "exclude" makes the whole selection unusable;
// under "members" or "default-members" it only marks the selection incomplete.
std::vector<std::string> cargoPatterns(Document& d, cargoData& data, const toml::table& workspace, std::string_view key,
                                       size_t& counter) {
  std::vector<std::string> out;
  const toml::node* value = workspace.get(key);
  if (value == nullptr) return out;
  const std::string field = "workspace." + std::string(key);
  const toml::array* list = value->as_array();
  if (list == nullptr) {
    data.usable = false;
    cargoInvalid(d, field);
    return out;
  }
  auto refuse = [&] {
    if (key == "exclude") {
      data.usable = false;
    } else {
      data.incomplete = true;
    }
  };
  for (const toml::node& entry : *list) {
    if (counter >= kCargoPatterns) {
      data.usable = false;
      AddDiagnostic(d, "cargo-pattern-limit", "Cargo workspace patterns exceed the per-manifest limit.");
      break;
    }
    ++counter;
    const std::string* pattern = cargoText(&entry);
    if (pattern == nullptr) {
      refuse();
      cargoInvalid(d, field);
      continue;
    }
    if (!LocalTarget(d.Project->ID, *pattern, kManifestName)) {
      refuse();
      Reference r;
      r.TargetStatus = "external";
      r.Kind = "cargo-workspace-" + std::string(key);
      r.Value = "[outside-selected-root]";
      r.State = "unresolved";
      r.Evidence = d.Project->ID;
      (void)AddReference(d, std::move(r));
      AddDiagnostic(d, "cargo-workspace-pattern-unresolved",
                    "A Cargo workspace pattern is outside the selected inventory; valid sibling patterns remain "
                    "eligible for resolution.");
      continue;
    }
    if (isGlob(*pattern) && PatternError(*pattern, "")) {
      refuse();
      AddDiagnostic(d, "cargo-unsupported-pattern", "Cargo workspace pattern uses unsupported syntax.");
      continue;
    }
    out.push_back(*pattern);
  }
  return out;
}

// A requirement of `kind` when the value is one of the allowed texts; otherwise the kind names the refusal.
void cargoScalar(Document& d, std::string_view kind, const toml::node* value,
                 std::initializer_list<std::string_view> allowed) {
  const toml::value<std::string>* s = value ? value->as_string() : nullptr;
  if (s != nullptr && std::find(allowed.begin(), allowed.end(), s->get()) != allowed.end()) {
    addRequirement(d, std::string(kind), s->get());
    return;
  }
  cargoInvalid(d, kind);
}

void readWorkspace(Document& d, cargoData& data, const toml::table& workspace, bool packageTable) {
  if (!packageTable) d.Project->Kind = "cargo-workspace";
  addRequirement(d, "cargo-workspace-root", "true");
  size_t counter = 0;
  data.members = cargoPatterns(d, data, workspace, "members", counter);
  data.excludes = cargoPatterns(d, data, workspace, "exclude", counter);
  data.defaults = cargoPatterns(d, data, workspace, "default-members", counter);
  data.defaultsSet = workspace.contains("default-members");
  if (const toml::node* resolver = workspace.get("resolver"))
    cargoScalar(d, "cargo-resolver", resolver, {"1", "2", "3"});
  if (const toml::node* values = workspace.get("package")) {
    if (const toml::table* t = values->as_table()) {
      for (std::string_view field : {"version", "edition", "rust-version"}) {
        const toml::node* v = t->get(field);
        if (v == nullptr) continue;
        if (std::optional<std::string> ok = cargoPackageValue(field, v)) {
          data.workspaceValues[std::string(field)] = *ok;
          addRequirement(d, "cargo-workspace-" + std::string(field), *ok);
        } else {
          cargoInvalid(d, "workspace.package." + std::string(field));
        }
      }
    } else {
      cargoInvalid(d, "workspace.package");
    }
  }
  if (const toml::node* deps = workspace.get("dependencies")) {
    const toml::table* t = deps->as_table();
    if (t == nullptr) {
      cargoInvalid(d, "workspace.dependencies");
      return;
    }
    for (std::string_view key : cargoKeys(*t)) {
      if (data.workspaceDependencies.size() >= kCargoDependencies) {
        AddDiagnostic(d, "cargo-dependency-limit",
                      "Cargo workspace dependency declarations exceed the observation limit.");
        break;
      }
      cargoDependency dep = cargoParseDependency(d, key, *t->get(key), "workspace.dependencies", "");
      const std::string prefix = "workspace.dependencies." + std::string(key);
      if (dep.optional) {
        dep.valid = false;
        cargoInvalid(d, prefix + ".optional");
      }
      if (dep.inherited) {
        dep.valid = false;
        cargoInvalid(d, prefix + ".workspace");
      }
      data.workspaceDependencies.insert_or_assign(std::string(key), std::move(dep));
    }
  }
}

void readFeatures(Document& d, const toml::node& features) {
  const toml::table* t = features.as_table();
  if (t == nullptr) {
    cargoInvalid(d, "features");
    return;
  }
  for (std::string_view name : cargoKeys(*t)) {
    if (cargoIdentifierText(name) && cargoStrings(t->get(name))) {
      addRequirement(d, "cargo-feature", std::string(name));
    } else {
      cargoInvalid(d, "features." + std::string(name));
    }
  }
}

void readPackage(Document& d, cargoData& data, const toml::table& manifest, const toml::table& package) {
  if (const std::string* name = cargoIdentifier(package.get("name"))) {
    d.Project->Name = *name;
  } else {
    cargoInvalid(d, "package.name");
  }
  for (std::string_view field : {"version", "edition", "rust-version"}) {
    const toml::node* v = package.get(field);
    if (v == nullptr) continue;
    const std::string f(field);
    if (const toml::table* t = v->as_table()) {
      const toml::node* w = t->get("workspace");
      if (t->size() == 1 && w != nullptr && w->is_boolean() && w->as_boolean()->get()) {
        data.inherited.insert(f);
        if (field == "edition") data.edition.clear();
        continue;
      }
      if (field == "edition") data.edition.clear();
      cargoInvalid(d, "package." + f);
      continue;
    }
    if (std::optional<std::string> ok = cargoPackageValue(field, v)) {
      if (field == "edition") data.edition = *ok;
      if (field == "version") d.Project->Version = *ok;
      addRequirement(d, "cargo-" + f, *ok);
    } else {
      if (field == "edition") data.edition.clear();
      cargoInvalid(d, "package." + f);
    }
  }
  if (const toml::node* pointer = package.get("workspace")) {
    data.workspacePathSet = true;
    if (const std::string* text = cargoText(pointer)) {
      data.workspacePath = *text;
    } else {
      cargoInvalid(d, "package.workspace");
    }
    if (data.workspace)
      AddDiagnostic(d, "cargo-conflicting-workspace",
                    "A package cannot declare both a workspace root and package.workspace.");
  }
  if (const toml::node* build = package.get("build")) {
    if (const toml::value<bool>* b = build->as_boolean()) {
      data.build = b->get();
    } else if (const std::string* text = cargoText(build)) {
      data.build = *text;
    } else {
      cargoInvalid(d, "package.build");
    }
  }
  cargoTargets(d, manifest);
  if (const toml::node* run = package.get("default-run")) {
    if (const std::string* name = cargoIdentifier(run)) {
      (void)AddInterface(d, Interface{kinds::kCargoDefaultRun, *name, "", "declared", d.Project->ID, "", 0, 0});
    } else {
      cargoInvalid(d, "package.default-run");
    }
  }
  for (std::string_view table : {"dependencies", "dev-dependencies", "build-dependencies"})
    cargoDependencyTable(d, data, manifest, table, "");
  if (const toml::node* target = manifest.get("target")) {
    const toml::table* t = target->as_table();
    if (t == nullptr) {
      cargoInvalid(d, "target");
      return;
    }
    for (std::string_view key : cargoKeys(*t)) {
      const toml::table* selected = cargoTable(t->get(key));
      if (selected == nullptr || !acceptableText(key)) {
        cargoInvalid(d, "target");
        continue;
      }
      for (std::string_view table : {"dependencies", "dev-dependencies", "build-dependencies"})
        cargoDependencyTable(d, data, *selected, table, key);
    }
  }
}

}  // namespace

cargoData* CargoDataOf(Document& d) { return dynamic_cast<cargoData*>(d.Data.get()); }
const cargoData* CargoDataOf(const Document& d) { return dynamic_cast<const cargoData*>(d.Data.get()); }

const std::string* cargoText(const toml::node* value) {
  if (value == nullptr) return nullptr;
  const toml::value<std::string>* s = value->as_string();
  if (s == nullptr) return nullptr;
  return acceptableText(s->get()) ? &s->get() : nullptr;
}

bool cargoIdentifierText(std::string_view s) {
  if (!acceptableText(s)) return false;
  while (!s.empty()) {
    const base::utf8::Decoded r = base::utf8::DecodeRune(s);
    if (r.width == 0 || (r.rune == base::utf8::kRuneError && r.width == 1)) return false;
    const bool ok = r.rune == '-' || r.rune == '_' || base::unicode::IsLetter(r.rune) || base::unicode::IsDigit(r.rune);
    if (!ok) return false;
    s.remove_prefix(static_cast<size_t>(r.width));
  }
  return true;
}

const std::string* cargoIdentifier(const toml::node* value) {
  const std::string* text = cargoText(value);
  return text != nullptr && cargoIdentifierText(*text) ? text : nullptr;
}

std::optional<std::vector<std::string>> cargoStrings(const toml::node* value) {
  const toml::array* list = value ? value->as_array() : nullptr;
  if (list == nullptr || list->size() > kCargoListEntries) return std::nullopt;
  std::vector<std::string> out;
  size_t total = 0;
  for (const toml::node& entry : *list) {
    const std::string* text = cargoText(&entry);
    if (text == nullptr) return std::nullopt;
    total += text->size() + 1;
    if (total > kCargoTextBytes) return std::nullopt;
    out.push_back(*text);
  }
  return out;
}

std::vector<std::string_view> cargoKeys(const toml::table& table) {
  std::vector<std::string_view> keys;
  keys.reserve(table.size());
  for (const auto& [k, v] : table) keys.push_back(k.str());
  std::sort(keys.begin(), keys.end());
  return keys;
}

void cargoInvalid(Document& d, std::string_view field) {
  AddDiagnostic(d, "invalid-cargo-declaration",
                "Unsupported or invalid Cargo declaration in " + std::string(field) + ".");
}

std::optional<std::string> cargoPackageValue(std::string_view field, const toml::node* value) {
  const std::string* text = cargoText(value);
  if (text == nullptr) return std::nullopt;
  bool ok = true;
  if (field == "edition") {
    ok = *text == "2015" || *text == "2018" || *text == "2021" || *text == "2024";
  } else if (field == "version") {
    ok = semanticVersion(*text);
  } else if (field == "rust-version") {
    ok = rustVersion(*text);
  }
  if (!ok) return std::nullopt;
  return *text;
}

std::optional<Document> ParseCargo(std::string_view path, std::string_view content) {
  if (base::path::Base(path) != kManifestName) return std::nullopt;
  Document d = NewDocument(path, "cargo");
  base::Result<toml::table> decoded = ValidateTOML(content);
  if (!decoded.ok()) {
    d.Parsed = false;
    AddDiagnostic(d, "invalid-cargo-toml", "Cargo manifest could not be read within the TOML limits.");
    return d;
  }
  const toml::table& manifest = decoded.value();
  auto owned = std::make_unique<cargoData>();
  cargoData* data = owned.get();
  d.Data = std::move(owned);

  const toml::node* package = manifest.get("package");
  const toml::node* workspace = manifest.get("workspace");
  const toml::table* packageTable = cargoTable(package);
  const toml::table* workspaceTable = cargoTable(workspace);
  data->packagePresent = packageTable != nullptr;
  data->workspace = workspaceTable != nullptr;
  if (packageTable != nullptr) data->edition = "2015";
  if (packageTable == nullptr && workspaceTable == nullptr)
    AddDiagnostic(d, "cargo-missing-project", "Cargo manifest has neither a package nor a workspace table.");
  if (package != nullptr && packageTable == nullptr) cargoInvalid(d, "package");
  if (workspace != nullptr && workspaceTable == nullptr) cargoInvalid(d, "workspace");
  if (workspaceTable != nullptr) readWorkspace(d, *data, *workspaceTable, packageTable != nullptr);
  for (std::string_view key : {"patch", "replace"})
    if (manifest.contains(key))
      AddDiagnostic(d, "cargo-dependency-overrides-unevaluated",
                    "Cargo dependency override declarations are outside the supported static dependency subset.");
  if (manifest.contains("cargo-features"))
    AddDiagnostic(d, "cargo-nightly-features", "Nightly Cargo feature declarations are not evaluated.");
  if (const toml::node* features = manifest.get("features")) readFeatures(d, *features);
  if (packageTable != nullptr) readPackage(d, *data, manifest, *packageTable);
  return d;
}

}  // namespace tovrik::declarations

// The Cargo manifest reader: one Cargo.toml into a declarations document, plus the Cargo record that the
// workspace resolver reads across manifests (dependency entries, workspace selection, inheritance markers and
// the build-script declaration).
//
// The reader never opens another file: paths, patterns, the workspace pointer and the build script are only
// tested for form and kept. Every table is walked in ascending byte order of its keys, so what a limit cuts off
// does not depend on the order of the manifest's text. Problems are diagnostics on the document, never errors.
#pragma once

#include <toml++/toml.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "declarations/document.h"
#include "declarations/strict.h"

namespace tovrik::declarations {

// One dependency entry of a manifest's dependency tables or of its workspace dependency table.
struct cargoDependency {
  std::string alias;      // the key in its table
  std::string name;       // the `package` value when given and valid, else the key
  std::string version;    // the requirement text: the entry itself when a text, else its `version`
  std::string localPath;  // the `path` value as written, unresolved
  std::string scope;      // "dependencies", "dev-dependencies", "build-dependencies" or "workspace.dependencies"
  std::string selector;   // the key of the enclosing `target` table, empty outside target tables
  std::string manifest;   // the declaring manifest's path
  std::string source = "registry";  // "registry", "path" or "git"
  bool optional = false;
  bool inherited = false;  // `workspace = true`
  std::vector<std::string> features;
  std::optional<bool> defaultFeatures;
  // The switch was (also) spelled `default_features`, the older spelling Cargo still reads where the hyphenated
  // key is absent, and refuses in a detailed entry from edition 2024 on (an inherited one may use it in every
  // edition). The resolver decides, as only it knows an inherited edition.
  bool underscoreDefaultFeatures = false;
  bool valid = true;
};

// The Cargo record of one manifest that decoded, kept in the document's `Data`.
struct cargoData : ReaderData {
  bool usable = true;       // false: the workspace selection cannot be used at all
  bool incomplete = false;  // a member or default-member pattern was refused; the rest remain
  bool packagePresent = false;
  bool workspace = false;
  std::vector<std::string> members;
  std::vector<std::string> excludes;
  std::vector<std::string> defaults;
  bool defaultsSet = false;
  std::string workspacePath;
  bool workspacePathSet = false;
  std::string edition;              // "2015" when a package declares none; empty when inherited or invalid
  std::set<std::string> inherited;  // among "version", "edition", "rust-version"
  std::map<std::string, std::string> workspaceValues;
  std::vector<cargoDependency> dependencies;
  std::map<std::string, cargoDependency> workspaceDependencies;
  std::variant<std::monostate, bool, std::string> build;  // unset, a boolean, or the script path as written
};

// The Cargo record of a document, or null when the document is not a Cargo manifest that decoded.
cargoData* CargoDataOf(Document& d);
const cargoData* CargoDataOf(const Document& d);

// Reads one manifest whose base name is exactly "Cargo.toml"; nothing for any other name.
std::optional<Document> ParseCargo(std::string_view path, std::string_view content);

// The limits of the Cargo reader: texts and workspace patterns as the report echoes them, and the reader's own
// caps on text lists, dependency entries and target entries.
inline constexpr size_t kCargoTextBytes = static_cast<size_t>(kStringBytes);
inline constexpr size_t kCargoListEntries = 128;
inline constexpr size_t kCargoPatterns = static_cast<size_t>(kPatterns);
inline constexpr size_t kCargoDependencies = 2048;
inline constexpr size_t kCargoTargets = 2048;

// Text rules shared by the reader's operations.
const std::string* cargoText(const toml::node* value);        // acceptable text, or null
const std::string* cargoIdentifier(const toml::node* value);  // letters, decimal digits, "-", "_"
bool cargoIdentifierText(std::string_view s);
std::optional<std::vector<std::string>> cargoStrings(const toml::node* value);
std::vector<std::string_view> cargoKeys(const toml::table& table);
inline const toml::table* cargoTable(const toml::node* value) { return value ? value->as_table() : nullptr; }
void cargoInvalid(Document& d, std::string_view field);
// The value of a package field ("version", "edition", "rust-version") when it is valid for that field.
std::optional<std::string> cargoPackageValue(std::string_view field, const toml::node* value);
bool cargoDependencyVersion(std::string_view text);

// The dependency and target operations, called by ParseCargo.
void cargoDependencyTable(Document& d, cargoData& data, const toml::table& table, std::string_view key,
                          std::string_view selector);
cargoDependency cargoParseDependency(Document& d, std::string_view key, const toml::node& value, std::string_view scope,
                                     std::string_view selector);
void cargoTargets(Document& d, const toml::table& manifest);

}  // namespace tovrik::declarations

// The Python readers' shared record and helpers: requirement strings, names, text tests, typed access to decoded
// TOML with diagnostics, uv source entries, and the literal scanning of setup.py.
//
// Every helper is pure apart from the diagnostics (through AddDiagnostic) and observations (through the
// document's budget) it adds to the document it is given.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/vocabulary.h"
#include "declarations/document.h"

namespace tovrik::declarations {

inline constexpr size_t kPythonTextBytes = 8192;
inline constexpr size_t kPythonArrayStrings = 2048;
inline constexpr size_t kPythonPatterns = 128;
inline constexpr size_t kPythonInputBytes = 1048576;
inline constexpr size_t kPythonLiteralValues = 2048;
inline constexpr int kPythonIncludeDepth = 5;

// Where a uv source entry says its package comes from: the key that names it (none when no key does), or that
// the entry is a local archive or unsupported.
enum class pythonSourceKind : uint8_t { kNone, kPath, kWorkspace, kRemote, kArchive, kUnsupported };
inline constexpr std::string_view kPythonSourceKinds[] = {"", "path", "workspace", "remote", "archive", "unsupported"};
constexpr std::span<const std::string_view> WordsOf(pythonSourceKind) { return kPythonSourceKinds; }

// One parsed entry of a uv source.
struct pythonSource {
  pythonSourceKind kind = pythonSourceKind::kNone;
  std::string target;  // the pyproject.toml of a path or workspace entry's directory; empty when invalid
  std::string marker;  // the entry's condition text
  std::optional<bool> editable;
  std::optional<bool> packaged;
  bool invalid = false;
};

struct pythonDependency {
  std::string name;       // canonical distribution name
  std::string condition;  // the requirement's condition as stored
};

// The record every Python reader leaves in its document's Data for ResolvePython.
struct pythonData : ReaderData {
  bool project = false;    // a project table
  bool managed = false;    // managed by uv
  bool workspace = false;  // declares a uv workspace
  bool auxiliary = false;  // requirements file, Pipfile, setup.py or setup.cfg
  bool buildSystemPresent = false;
  bool includeOnly = false;      // a requirements file inside a directory named "requirements"
  bool invalidPatterns = false;  // part of the workspace exclude list was refused
  bool invalidMembers = false;   // part of the workspace member list was refused
  std::vector<std::string> patterns;
  std::vector<std::string> excludes;
  std::map<std::string, std::vector<pythonSource>> sources;
  std::vector<pythonDependency> dependencies;

  bool PythonBuildSystemSeen() const override { return buildSystemPresent; }
};

// The Python record of a document, or null.
pythonData* PythonDataOf(Document& d);
const pythonData* PythonDataOf(const Document& d);

// Names and texts.
std::string pythonCanonical(std::string_view name);  // lower case, runs of "-_." as one "-"
bool pythonText(std::string_view s);                 // non-empty, <= 8192 bytes, no control character
bool pythonFieldName(std::string_view s);            // pythonText and only a..z and "-"
bool pythonName(std::string_view s);                 // the distribution name pattern
bool pythonVersionText(std::string_view s);          // the version pattern
bool pythonRequiresPythonText(std::string_view s);   // the requires-python pattern
bool pythonMarkerText(std::string_view s);           // the marker character set, non-empty
bool pythonScriptName(std::string_view s);           // the script name pattern
bool pythonEntryPoint(std::string_view s);           // module[:object], dotted identifiers
std::string pythonCondition(std::string_view a, std::string_view b);
// The path relative to the root (a root of "." contains everything), or none when it lies outside.
std::optional<std::string> pythonRelative(std::string_view root, std::string_view path);
// LocalTarget, refusing any value that holds a backslash.
std::optional<std::string> pythonLocalTarget(std::string_view manifest, std::string_view value,
                                             std::string_view file_name);
bool pythonArchiveSource(std::string_view value);

// One requirement string into at most one requirement of `kind`; appends to the record's dependencies when one is
// given and the budget accepted the requirement.
void pythonRequirement(Document& d, pythonData* record, std::string_view text, std::string_view condition,
                       std::string_view kind);

// Typed access to decoded TOML. `refused`, when given, is set whenever something of the value was refused,
// whether or not the diagnostic saying so could still be added to the document.
const std::string* pythonString(const toml::node* value);  // the string, or null for any other value
std::vector<std::string_view> pythonKeys(const toml::table* table);
const toml::table* pythonTable(Document& d, const toml::table& table, std::string_view key);
std::vector<std::string> pythonStrings(Document& d, const toml::table& table, std::string_view key,
                                       bool* refused = nullptr);
void pythonDependencies(Document& d, pythonData* record, const toml::table& table, std::string_view key,
                        std::string_view condition);
void pythonScripts(Document& d, const toml::table& table, std::string_view key, std::string_view kind,
                   bool conflicting);
std::vector<std::string> pythonPatterns(Document& d, const toml::table& table, std::string_view key, bool* refused);
pythonSource pythonParseSource(Document& d, const toml::node& value);
std::string pythonSourceState(const pythonSource& s);

// A new auxiliary document: kind "python", the record marked auxiliary, and the semantics requirement first.
Document newPythonAuxDocument(std::string_view path, std::string_view semantics);
// The auxiliary readers that ParsePython dispatches to.
Document parsePythonRequirements(std::string_view path, std::string_view content);
Document parsePythonSetup(std::string_view path, std::string_view content);

// Whether a decoded pyproject.toml only configures tools (dependency groups without packaging metadata).
bool pyprojectIsToolOnly(const toml::table& table);

// Workspace membership, lockfiles, sources and local dependencies over the Python documents sorted by id.
void resolvePythonWorkspaces(const std::vector<Document*>& python, const Inventory& files, int64_t work);

// The lexical scanning of setup.py: quotes (a backslash escapes the next byte inside them) and "#" comments to the
// end of the line are skipped by every scan.
long pythonBalancedEnd(std::string_view text, size_t start, char open, char close);
std::vector<std::string_view> splitPythonTopLevel(std::string_view text);
std::optional<std::string> pythonLiteralString(std::string_view text);
// The literals of a list; false when the list was not wholly literal (the literals found are still returned).
bool pythonLiteralList(std::string_view text, std::vector<std::string>& out);

}  // namespace tovrik::declarations

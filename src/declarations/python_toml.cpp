// Typed access to decoded TOML for the Python readers: tables, string arrays, dependency arrays, script tables,
// workspace pattern lists and uv source entries, each refusal a diagnostic and the refused raw value never copied.
#include <algorithm>
#include <string>

#include "declarations/python_internal.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// Returns nullopt both for a missing node and for one of another type, so callers can tell a
// declared false from a value they must refuse. Nothing is coerced: the string "true" gives
// nullopt, not true.
std::optional<bool> boolOf(const toml::node* n) {
  if (n == nullptr) return std::nullopt;
  const auto* v = n->as_boolean();
  if (v == nullptr) return std::nullopt;
  return v->get();
}

}  // namespace

// The pointer refers to the string inside the TOML tree, so it must not outlive the parsed table.
// Null covers both a missing node and a node that is not a string.
const std::string* pythonString(const toml::node* n) {
  if (n == nullptr) return nullptr;
  const auto* v = n->as_string();
  return v ? &v->get() : nullptr;
}

// The views point into the table's own keys and are valid only while the table lives. Sorting
// fixes the order in which callers emit diagnostics and interfaces; a null table gives an empty
// list.
std::vector<std::string_view> pythonKeys(const toml::table* table) {
  std::vector<std::string_view> keys;
  if (table == nullptr) return keys;
  for (const auto& [k, v] : *table) keys.push_back(k.str());
  std::sort(keys.begin(), keys.end());
  return keys;
}

// A missing key is silent and a value of another type is diagnosed, but both return null, so the
// caller simply stops in either case.
const toml::table* pythonTable(Document& d, const toml::table& table, std::string_view key) {
  const toml::node* n = table.get(key);
  if (n == nullptr) return nullptr;
  if (const toml::table* t = n->as_table()) return t;
  AddDiagnostic(d, "invalid-python-table", "A recognized Python declaration must be a TOML table.");
  return nullptr;
}

// Bad items are dropped one by one and the good ones around them are kept. The flag is only ever
// set to true here, so the caller has to initialise it, and it may be null when the caller does
// not need to know about losses.
std::vector<std::string> pythonStrings(Document& d, const toml::table& table, std::string_view key, bool* refused) {
  std::vector<std::string> out;
  const toml::node* n = table.get(key);
  if (n == nullptr) return out;
  const toml::array* list = n->as_array();
  if (list == nullptr) {
    AddDiagnostic(d, "invalid-python-array", "A recognized Python declaration must be an array of strings.");
    if (refused) *refused = true;
    return out;
  }
  for (const toml::node& item : *list) {
    // The limit counts accepted strings and is tested before the next item is read: an array with
    // exactly the limit passes without a diagnostic, and one more item stops the loop.
    if (out.size() >= kPythonArrayStrings) {
      AddDiagnostic(d, "python-array-limit", "A Python declaration array exceeds the observation limit.");
      if (refused) *refused = true;
      break;
    }
    const std::string* s = pythonString(&item);
    if (s == nullptr || !pythonText(*s)) {
      AddDiagnostic(d, "invalid-python-array-item", "A declaration array contains an unsupported string value.");
      if (refused) *refused = true;
      continue;
    }
    out.push_back(*s);
  }
  return out;
}

void pythonDependencies(Document& d, pythonData* record, const toml::table& table, std::string_view key,
                        std::string_view condition) {
  for (const std::string& s : pythonStrings(d, table, key)) {
    // Each requirement may use up the document's allowance, so the flag is tested again before
    // every item.
    if (d.limited) return;
    pythonRequirement(d, record, s, condition, kinds::kPythonDependency);
  }
}

// Every validly named script yields an interface, even when its target is refused. With
// conflicting set, the interface is still added, but as unresolved with an empty target and
// without a target diagnostic.
void pythonScripts(Document& d, const toml::table& table, std::string_view key, std::string_view kind,
                   bool conflicting) {
  const toml::table* scripts = pythonTable(d, table, key);
  if (scripts == nullptr) return;
  for (std::string_view name : pythonKeys(scripts)) {
    if (d.limited) return;
    if (!pythonText(name) || !pythonScriptName(name)) {
      AddDiagnostic(d, "invalid-python-script-name",
                    "A script name is empty, oversized, or contains control characters.");
      continue;
    }
    const std::string* target = pythonString(scripts->get(name));
    // Starts out unresolved with an empty target; only a target that passes all the checks below
    // is copied in, so a refused value cannot reach the output.
    Interface i{std::string(kind), std::string(name), "", "unresolved", d.Project->ID, "", 0, 0};
    // The size test runs before the text is searched or parsed. The explicit colon test rules out
    // a bare module: "pkg.cli" is refused here, while "pkg.cli:main" goes on to pythonEntryPoint.
    if (!conflicting && target != nullptr && target->size() <= kPythonTextBytes &&
        target->find(':') != std::string::npos && pythonEntryPoint(*target)) {
      i.Target = *target;
      i.State = "declared";
    } else if (!conflicting) {
      AddDiagnostic(d, "unsupported-python-script-target",
                    "A script target is not a supported module:object entrypoint; the raw value is omitted.");
    }
    (void)AddInterface(d, std::move(i));
  }
}

// Unlike in pythonStrings, refused must not be null, because the pattern checks below write
// through it directly. A set flag means the returned list may be shorter than the declared one.
std::vector<std::string> pythonPatterns(Document& d, const toml::table& table, std::string_view key, bool* refused) {
  std::vector<std::string> out;
  for (std::string& p : pythonStrings(d, table, key, refused)) {
    if (out.size() >= kPythonPatterns) {
      AddDiagnostic(d, "python-workspace-pattern-limit", "Workspace patterns exceed the supported limit.");
      *refused = true;
      break;
    }
    // One refused pattern does not end the loop; later patterns are still collected, and the flag
    // records that the list is partial.
    if (PatternError(p, "")) {
      AddDiagnostic(d, "unsupported-python-workspace-pattern",
                    "A workspace pattern is outside the supported root-relative glob subset.");
      *refused = true;
      continue;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Reads all keys before deciding, and once invalid is set no later key clears it. The caller gets
// a value in every case and has to look at invalid rather than expect a missing result.
pythonSource pythonParseSource(Document& d, const toml::node& value) {
  pythonSource s;
  const toml::table* t = value.as_table();
  if (t == nullptr) {
    AddDiagnostic(d, "invalid-uv-source", "A source declaration must be a table or list of tables.");
    s.kind = pythonSourceKind::kUnsupported;
    s.invalid = true;
    return s;
  }
  // A second kind-giving key makes the source conflicting. For {git, path} the sorted walk sets
  // kRemote first, then path finds the kind already set, marks the source invalid and leaves
  // kPath.
  auto setKind = [&](pythonSourceKind kind) {
    if (s.kind != pythonSourceKind::kNone) s.invalid = true;
    s.kind = kind;
  };
  // Sorted order decides which kind is left after a conflict and the order in which extra, group
  // and marker are joined into one condition.
  for (std::string_view key : pythonKeys(t)) {
    const toml::node* v = t->get(key);
    const std::string* text = pythonString(v);
    if (key == "git" || key == "url" || key == "index") {
      setKind(pythonSourceKind::kRemote);
      if (text == nullptr || !pythonText(*text)) s.invalid = true;
    } else if (key == "path") {
      setKind(pythonSourceKind::kPath);
      if (text == nullptr) {
        s.invalid = true;
      } else if (pythonArchiveSource(*text)) {
        // Assigned directly instead of through setKind, since kPath was recorded just above and is
        // being refined, not contradicted.
        s.kind = pythonSourceKind::kArchive;
        s.invalid = true;
        AddDiagnostic(d, "unsupported-uv-archive-source",
                      "Local wheel and source-archive dependencies are not project-manifest references; their raw "
                      "paths are omitted.");
      } else if (auto target = pythonLocalTarget(d.Project->ID, *text, "pyproject.toml")) {
        s.target = std::move(*target);
      } else {
        s.invalid = true;
      }
    } else if (key == "workspace") {
      setKind(pythonSourceKind::kWorkspace);
      const std::optional<bool> b = boolOf(v);
      // A plain true leaves target empty, which the workspace resolver reads as the declaring
      // project's own workspace. A string instead names a workspace root, and a plain false falls
      // through to invalid.
      if (b && *b) {
        // The workspace this project belongs to.
      } else if (text != nullptr) {
        if (auto target = pythonLocalTarget(d.Project->ID, *text, "pyproject.toml")) {
          s.target = std::move(*target);
        } else {
          s.invalid = true;
        }
      } else {
        s.invalid = true;
      }
    } else if (key == "rev" || key == "tag" || key == "branch" || key == "subdirectory") {
      // These qualifiers are checked as text but not stored; they do not set a kind either, so a
      // source holding nothing else is refused at the end.
      if (text == nullptr || !pythonText(*text)) s.invalid = true;
    } else if (key == "extra" || key == "group" || key == "marker") {
      // An extra or a group must also be a valid name, while a marker is a free expression. The
      // key is kept as a prefix: marker = "os_name == 'nt'" is stored as "marker:os_name == 'nt'".
      if (text == nullptr || !pythonText(*text) || !pythonMarkerText(*text) ||
          (key != "marker" && !pythonName(*text))) {
        s.invalid = true;
      } else {
        s.marker = pythonCondition(s.marker, std::string(key) + ":" + *text);
      }
    } else if (key == "editable" || key == "package") {
      const std::optional<bool> b = boolOf(v);
      if (!b) {
        s.invalid = true;
      } else if (key == "editable") {
        s.editable = *b;
      } else {
        s.packaged = *b;
      }
    } else {
      // An unknown key refuses the whole source, because its effect on the meaning of the other
      // keys cannot be judged.
      s.invalid = true;
    }
  }
  // A table with only qualifiers, such as {marker = "..."}, names no place to take the package
  // from.
  if (s.kind == pythonSourceKind::kNone) s.invalid = true;
  if (s.invalid) {
    // The target may have been filled before a later key failed. Clearing it keeps a refused path
    // out of the result, while kind stays so that the reference can still be labelled.
    s.target.clear();
    AddDiagnostic(d, "unsupported-uv-source",
                  "A source declaration is unsupported, conflicting, or outside the selected root; raw source values "
                  "are omitted.");
  }
  return s;
}

// A well-formed remote source is also unresolved, since it points at no local project. The marker
// matters only for valid local sources.
std::string pythonSourceState(const pythonSource& s) {
  if (s.invalid || s.kind == pythonSourceKind::kRemote) return "unresolved";
  return s.marker.empty() ? "declared" : "conditional";
}

}  // namespace tovrik::declarations

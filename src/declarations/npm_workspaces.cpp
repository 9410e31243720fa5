// The workspaces, scripts and executables of a package.json.
#include <string>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "declarations/npm_internal.h"
#include "json/value.h"

namespace tovrik::declarations::internal {
namespace {

// A list longer than this is refused as a whole by NpmWorkspacePatterns; it is not cut to its
// first 128 entries.
constexpr size_t kMaxWorkspaceEntries = 128;
constexpr size_t kMaxScriptName = 256;

// Patterns collected so far stay in place, so the caller's loop goes on and records the remaining
// entries even though the workspace is already marked unusable.
void RefusePattern(Document& doc, NpmDeclarationData* data) {
  data->usable = false;
  AddDiagnostic(doc, "unsupported-npm-workspace-pattern",
                "Workspace patterns must use the supported bounded path glob syntax.");
}

bool ValidScriptName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxScriptName && !NpmHasControl(name);
}

}  // namespace

// Entries are taken in list order, because a positive pattern lifts exclusions declared before it.
// The exclusions still standing after the loop are then applied once to all the patterns. Without
// a workspaces member, data is left untouched.
void NpmWorkspacePatterns(Document& doc, NpmDeclarationData* data, const json::Value& top) {
  const json::Value* declared = top.Find("workspaces");
  if (declared == nullptr) return;
  data->workspace = true;
  NpmRequirement(doc, "npm-workspace-root", "declared");

  const json::Value* list = declared;
  // In the object form the list comes from packages. If that member is absent, list becomes null
  // and the shape check below refuses it.
  if (declared->is_object()) {
    list = declared->Find("packages");
    for (const json::Value::Member& m : declared->members()) {
      if (m.name != "packages") {
        AddDiagnostic(doc, "unsupported-npm-workspace-field",
                      "Workspace object fields other than packages are not interpreted.");
        // One diagnostic stands for all the uninterpreted fields, however many there are.
        break;
      }
    }
  }
  if (list == nullptr || !list->is_array() || list->items().size() > kMaxWorkspaceEntries) {
    // The workspace flag and the npm-workspace-root requirement are already set here, so the
    // package still counts as declaring a workspace, only not a usable one.
    data->usable = false;
    AddDiagnostic(doc, "unsupported-npm-workspaces",
                  "Workspaces must be a bounded array of path patterns or an object containing that array in "
                  "packages.");
    return;
  }
  for (const json::Value& entry : list->items()) {
    NpmEntryClass c = ClassifyNpmWorkspaceEntry(entry);
    switch (c.kind) {
      case NpmEntry::kRefused: RefusePattern(doc, data); break;
      case NpmEntry::kSkipped: break;
      case NpmEntry::kExclusion:
        // The requirement is recorded first because the move on the next line gives the text away;
        // the pattern case keeps the same order.
        NpmRequirement(doc, "npm-workspace-exclusion", c.text);
        data->exclusions.push_back(std::move(c.text));
        break;
      case NpmEntry::kPattern: {
        NpmRequirement(doc, "npm-workspace-pattern", c.text);
        // A later positive pattern lifts an earlier exclusion that covers it.
        std::erase_if(data->exclusions, [&](const std::string& e) { return NpmMatch(e, c.text); });
        data->patterns.push_back(std::move(c.text));
        break;
      }
    }
  }
  std::erase_if(data->patterns, [&](const std::string& p) {
    for (const std::string& e : data->exclusions) {
      if (NpmMatch(e, p)) return true;
    }
    return false;
  });
}

// A bad name yields only a diagnostic. A bad target still yields an interface, with state
// "unresolved" and nothing assigned to its Target.
void NpmBin(Document& doc, std::string_view name, std::string_view target) {
  if (!NpmIdentifier(name)) {
    AddDiagnostic(doc, "invalid-npm-bin", "An executable name has unsupported syntax.");
    return;
  }
  Interface entry = NpmInterface("entrypoint", name, "", "declared", doc.Project->ID);
  if (std::optional<std::string> joined = LocalTarget(doc.Project->ID, target, "")) {
    entry.Target = std::move(*joined);
  } else {
    entry.State = "unresolved";
    AddDiagnostic(doc, "external-npm-bin",
                  "An executable target is outside the selected inventory or has unsupported path syntax.");
  }
  AddInterface(doc, std::move(entry));
}

void NpmInterfaces(Document& doc, const json::Value& top) {
  if (const json::Value* scripts = top.Find("scripts")) {
    if (!scripts->is_object()) {
      AddDiagnostic(doc, "invalid-npm-field", "The scripts declaration must be an object.");
    } else {
      // Only the type of a command is looked at: its text may carry anything and is never retained.
      for (const json::Value::Member* m : NpmKeys(*scripts)) {
        // Both checks cover every script, including those that would not be reported anyway.
        if (!m->value.is_string() || !ValidScriptName(m->name)) {
          AddDiagnostic(doc, "invalid-npm-script",
                        "A script must have a bounded name and a string command; command text is never retained.");
          continue;
        }
        // Other valid scripts leave neither an interface nor a diagnostic.
        if (m->name == "start" || m->name == "serve") {
          AddInterface(doc, NpmInterface("script", m->name, "", "declared", doc.Project->ID));
        }
      }
    }
  }
  if (const json::Value* bin = top.Find("bin")) {
    if (bin->is_string()) {
      // The string form takes its executable name from the package, so Project->Name must be set
      // before this method runs.
      const std::string& package = doc.Project->Name;
      if (package.empty()) {
        AddDiagnostic(doc, "unnamed-npm-bin",
                      "A string bin declaration has no supported package name for its executable name.");
      } else {
        // The scope is dropped: "@acme/tool" gives "tool", and a name without a slash is used
        // whole.
        size_t slash = package.rfind('/');
        NpmBin(doc, slash == std::string::npos ? package : std::string_view(package).substr(slash + 1),
               bin->string_value());
      }
    } else if (bin->is_object()) {
      for (const json::Value::Member* m : NpmKeys(*bin)) {
        if (m->value.is_string()) {
          NpmBin(doc, m->name, m->value.string_value());
        } else {
          AddDiagnostic(doc, "invalid-npm-bin", "Executable targets must be strings.");
        }
      }
    } else {
      AddDiagnostic(doc, "invalid-npm-bin", "The bin declaration must be a string or an object.");
    }
  }
  if (const json::Value* dirs = top.Find("directories");
      dirs != nullptr && dirs->is_object() && dirs->Find("bin") != nullptr) {
    AddDiagnostic(doc, "unsupported-npm-bin-directory", "Directory-based executable discovery is not performed.");
  }
}

}  // namespace tovrik::declarations::internal

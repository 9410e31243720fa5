// ResolvePython, first half: the includes of requirements files, and which auxiliary documents (requirements
// files, Pipfile, setup.py, setup.cfg) remain projects, merged per directory. The uv workspaces, sources and local
// dependencies follow in python_workspace.cpp.
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/python.h"
#include "declarations/python_internal.h"

namespace tovrik::declarations {
namespace {

constexpr std::string_view kInclude = "python-requirements-include";

using ById = std::unordered_map<std::string_view, Document*>;

// What the selected inventory says about directories, computed in one pass: the directories that hold a Python
// module (other than setup.py) in them or below, and the directories that directly hold a setup.py or a
// requirements-only manifest.
struct DirectoryFacts {
  std::unordered_set<std::string> withSource;
  std::unordered_set<std::string> withSetup;
  std::unordered_set<std::string> withRequirements;

  explicit DirectoryFacts(const Inventory& files) {
    for (const std::string& path : files) {
      const std::string_view base = base::path::Base(path);
      const std::string dir = base::path::Dir(path);
      const std::string lower = base::ToLowerASCII(base);
      if (lower == "setup.py") withSetup.insert(dir);
      if (lower == "pipfile" || (base::HasPrefix(lower, "requirements") && base::HasSuffix(lower, ".txt"))) {
        withRequirements.insert(dir);
      }
      if (base::path::Ext(base) != ".py" || base == "setup.py") continue;
      for (std::string d = dir; withSource.insert(d).second && d != ".";) d = base::path::Dir(d);
    }
  }
  // A selected module lies in the root or below it.
  bool sourceInRoot(const std::string& root) const { return withSource.count(root) > 0; }
  // The root directly holds a requirements file or Pipfile and no setup.py.
  bool requirementsOnlyRoot(const std::string& root) const {
    return withSetup.count(root) == 0 && withRequirements.count(root) > 0;
  }
};

int auxiliaryPriority(const Document& d) {
  const std::string_view base = base::path::Base(d.Project->ID);
  if (base == "setup.py") return 0;
  if (base == "setup.cfg") return 1;
  if (base == "Pipfile") return 2;
  return 3;
}

// Copies into each requirements file that is not include-only the requirements of the files it includes, to a
// depth of five, breadth first. Only each file's own requirements are copied (taken before any walk), so no file
// ever receives its own requirements back through a cycle, and the result does not depend on the walking order.
void resolveRequirementsIncludes(std::vector<Document>& documents, const ById& byId) {
  std::unordered_map<const Document*, size_t> own;
  for (Document& d : documents) {
    if (d.Project && PythonDataOf(d)) own[&d] = d.Project->Requirements.size();
  }
  auto includedDocument = [&](const Reference& r) -> Document* {
    if (r.Kind != kInclude || r.Target.empty()) return nullptr;
    const auto it = byId.find(r.Target);
    return it != byId.end() && it->second->Project ? it->second : nullptr;
  };
  for (Document& f : documents) {
    const pythonData* data = f.Project ? PythonDataOf(f) : nullptr;
    if (data == nullptr || data->includeOnly) continue;
    std::unordered_set<const Document*> visited{&f};
    std::deque<std::pair<Document*, int>> queue;
    for (Reference& r : f.Project->References) {
      Document* target = includedDocument(r);
      if (target == nullptr) continue;
      r.TargetStatus = "present";
      r.State = "resolved";
      if (visited.insert(target).second) queue.emplace_back(target, 1);
    }
    while (!queue.empty()) {
      auto [item, depth] = queue.front();
      queue.pop_front();
      const auto ownIt = own.find(item);
      const size_t count = ownIt == own.end() ? item->Project->Requirements.size() : ownIt->second;
      for (size_t i = 0; i < count; ++i) {
        const Requirement& r = item->Project->Requirements[i];
        if (r.Kind == "declaration-semantics" || r.Kind == "python-requires-python") continue;
        (void)AddRequirement(f, r);
      }
      if (depth >= kPythonIncludeDepth) continue;
      for (const Reference& r : item->Project->References) {
        Document* target = includedDocument(r);
        if (target != nullptr && visited.insert(target).second) queue.emplace_back(target, depth + 1);
      }
    }
  }
}

// Withdraws the auxiliary documents that are include targets only, sit beside a pyproject.toml, or describe a
// directory that is neither a source tree nor a requirements-only directory; then merges those left in one
// directory into the first by priority (setup.py, setup.cfg, Pipfile, the rest; ties by id).
void keepAuxiliaries(std::vector<Document>& documents, const Inventory& files) {
  std::set<std::string> pyprojectDirs;
  bool anyAuxiliary = false;
  for (const Document& d : documents) {
    if (!d.Project) continue;
    if (base::path::Base(d.Project->ID) == "pyproject.toml") pyprojectDirs.insert(d.Project->Root);
    const pythonData* data = PythonDataOf(d);
    anyAuxiliary = anyAuxiliary || (data && data->auxiliary);
  }
  if (!anyAuxiliary) return;
  const DirectoryFacts facts(files);
  std::map<std::string, std::vector<Document*>> byRoot;
  for (Document& d : documents) {
    const pythonData* data = d.Project ? PythonDataOf(d) : nullptr;
    if (data == nullptr || !data->auxiliary) continue;
    const std::string& root = d.Project->Root;
    if (data->includeOnly || pyprojectDirs.count(root) > 0 ||
        (!facts.sourceInRoot(root) && !facts.requirementsOnlyRoot(root))) {
      d.Project.reset();
      continue;
    }
    byRoot[root].push_back(&d);
  }
  for (auto& [root, group] : byRoot) {
    if (group.size() < 2) continue;
    std::sort(group.begin(), group.end(), [](const Document* a, const Document* b) {
      const int pa = auxiliaryPriority(*a), pb = auxiliaryPriority(*b);
      return pa != pb ? pa < pb : a->Project->ID < b->Project->ID;
    });
    Document& primary = *group.front();
    for (size_t i = 1; i < group.size(); ++i) {
      for (const Requirement& r : group[i]->Project->Requirements) {
        if (r.Kind != "declaration-semantics") (void)AddRequirement(primary, r);
      }
      group[i]->Project.reset();
    }
  }
}

}  // namespace

void ResolvePythonWithWork(std::vector<Document>& documents, const Inventory& files, int64_t work) {
  ById byId;
  for (Document& d : documents) {
    if (d.Project) byId.emplace(d.Project->ID, &d);
  }
  resolveRequirementsIncludes(documents, byId);
  keepAuxiliaries(documents, files);
  std::vector<Document*> python;
  for (Document& d : documents) {
    if (d.Project && PythonDataOf(d)) python.push_back(&d);
  }
  if (python.empty()) return;
  std::sort(python.begin(), python.end(),
            [](const Document* a, const Document* b) { return a->Project->ID < b->Project->ID; });
  resolvePythonWorkspaces(python, files, work);
}

void ResolvePython(std::vector<Document>& documents, const Inventory& files) {
  ResolvePythonWithWork(documents, files, kResolutionWork);
}

}  // namespace tovrik::declarations

// npm workspace resolution: local targets, workspace members and workspace: dependencies.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/npm.h"
#include "declarations/npm_internal.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace internal {
namespace {

using ParsedIndex = std::unordered_map<std::string_view, Document*>;

// A pattern with no wildcard names one directory, so its manifest path can be computed without a
// walk and reported even when no such file exists.
bool IsLiteral(std::string_view pattern) { return pattern.find_first_of("*?[") == std::string_view::npos; }

// The target must be filled in already. The inventory is asked first, so a path outside it is
// missing; a path in it that is not a valid npm manifest is present but unresolved, and only that
// case adds a diagnostic.
void ResolveTarget(Document& doc, Reference& ref, const ParsedIndex& parsed, const Inventory& inventory) {
  if (!inventory.contains(ref.Target)) {
    ref.TargetStatus = "missing";
    ref.State = "missing";
  } else if (parsed.contains(ref.Target)) {
    ref.TargetStatus = "present";
    ref.State = "resolved";
  } else {
    ref.TargetStatus = "present";
    ref.State = "unresolved";
    AddDiagnostic(doc, "unparsed-npm-target",
                  "A local package target is present but is not a successfully parsed package manifest.");
  }
}

// The directory of a manifest relative to a workspace root, or nothing when it lies outside that root.
std::optional<std::string_view> RelativeDir(std::string_view dir, std::string_view root) {
  if (root == ".") return dir;
  // The slash test keeps "packages/ab" out of the root "packages/a". The size test comes first, so
  // the index is in range, and it also refuses the root's own directory. With that root
  // "packages/a/b" gives "b".
  if (dir.size() <= root.size() || !base::HasPrefix(dir, root) || dir[root.size()] != '/') return std::nullopt;
  return dir.substr(root.size() + 1);
}

// One root's work: a step costs one unit of the root's own counter and one of the shared budget.
class RootWork {
 public:
  RootWork(Document& root, NpmResolutionBudget& shared) : root_(root), shared_(shared) {}
  // A failure is final: later calls return false without spending units or adding the shared
  // diagnostic again. The root's own limit is tested first, so a root that exceeds it takes no
  // further shared unit.
  bool Step() {
    if (failed_) return false;
    if (++used_ > kNpmRootWork || !shared_.Use(root_)) failed_ = true;
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  Document& root_;
  NpmResolutionBudget& shared_;
  int64_t used_ = 0;
  bool failed_ = false;
};

// The path is a view into the inventory, which must outlive the list; the directory is computed
// and therefore owned.
struct Manifest {
  std::string_view path;
  std::string dir;
};

// Selects manifests, then applies the exclusions, and only then records references, so running out
// of work in either matching stage leaves no partial membership behind. Ambiguous names are
// settled last, when every member is known.
void ResolveWorkspace(Document& root, const NpmDeclarationData& data, const ParsedIndex& parsed,
                      const std::vector<Manifest>& manifests, const Inventory& inventory, NpmResolutionBudget& budget) {
  const std::string& id = root.Project->ID;
  const std::string& root_dir = root.Project->Root;
  RootWork work(root, budget);
  std::map<std::string, std::string> matched;  // member manifest -> the pattern that selected it
  for (const std::string& p : data.patterns) {
    if (IsLiteral(p)) {
      std::optional<std::string> target = LocalTarget(id, p, "package.json");
      // Assignment lets a literal replace an earlier pattern for its target, while the walk below
      // uses try_emplace and keeps the first match. A literal is entered without looking at the
      // inventory, which is how a missing member gets reported.
      if (target && *target != id && !NpmInstalledPath(*target)) matched[*target] = p;
    }
    for (const Manifest& m : manifests) {
      if (!work.Step()) break;
      if (m.path == id) continue;
      std::optional<std::string_view> rel = RelativeDir(m.dir, root_dir);
      if (!rel) continue;
      if (NpmMatch(p, *rel)) matched.try_emplace(std::string(m.path), p);
    }
    if (work.failed()) break;
  }
  // Holds views of the keys in `matched`, which must not change from here on.
  std::set<std::string_view> excluded;
  if (!work.failed()) {
    for (const auto& [path, pattern] : matched) {
      std::string dir = base::path::Dir(path);
      std::string_view rel = RelativeDir(dir, root_dir).value_or(dir);
      for (const std::string& x : data.exclusions) {
        if (!work.Step()) break;
        if (NpmMatch(x, rel)) {
          excluded.insert(path);
          break;
        }
      }
      if (work.failed()) break;
    }
  }
  if (work.failed()) {
    AddDiagnostic(root, "npm-workspace-match-limit",
                  "Workspace matching exceeded its per-workspace or shared inventory work limit; no membership "
                  "observations were retained for this workspace.");
    return;
  }

  std::map<std::string, std::vector<std::string_view>> groups;  // identity -> member manifests
  for (const auto& [path, pattern] : matched) {
    const bool is_excluded = excluded.contains(path);
    // An excluded manifest is still recorded, under its own kind, but the loop goes no further
    // with it, so its name cannot clash with that of a real member.
    Reference ref = NpmReference("", is_excluded ? "npm-workspace-excluded" : kinds::kNpmWorkspaceMember, pattern, path,
                                 "declared", id);
    ResolveTarget(root, ref, parsed, inventory);
    // Stops at the first reference that is not accepted. The code below relies on this when it
    // takes the last reference to be the one just added.
    if (!AddReference(root, std::move(ref))) break;
    if (is_excluded) continue;
    auto member = parsed.find(path);
    if (member == parsed.end()) continue;
    std::string identity = NpmWorkspaceIdentity(*member->second);
    if (identity.empty()) {
      root.Project->References.back().State = "unresolved";
      AddDiagnostic(root, "unsupported-npm-workspace-identity",
                    "A selected member has no supported declared or directory-derived package identity.");
    } else {
      groups[identity].push_back(path);
    }
  }
  // No member wins a shared name: with "ui" declared in two manifests both become unresolved, and
  // a workspace: dependency on "ui" then finds neither.
  for (const auto& [identity, paths] : groups) {
    if (paths.size() < 2) continue;
    AddDiagnostic(root, "duplicate-npm-workspace-name",
                  "Multiple selected members have the same declared or directory-derived package name; workspace "
                  "identity is ambiguous.");
    for (Reference& ref : root.Project->References) {
      if (ref.Kind == kinds::kNpmWorkspaceMember && std::find(paths.begin(), paths.end(), ref.Target) != paths.end()) {
        ref.State = "unresolved";
      }
    }
  }
}

// Runs in two passes, first indexing the resolved members of each workspace, then looking up each
// workspace: dependency in the workspaces that contain its manifest. A root is not among its own
// members, so its own dependencies gain nothing from its workspace.
void ResolveWorkspaceDependencies(const std::vector<Document*>& order, const ParsedIndex& parsed) {
  // Each workspace: its resolved members by declared name. A member may belong to several workspaces.
  std::vector<std::multimap<std::string_view, std::string_view>> workspaces;
  std::unordered_map<std::string_view, std::vector<size_t>> containing;  // member id -> workspaces
  for (const Document* doc : order) {
    if (!doc->Project) continue;
    std::set<std::string_view> members;
    for (const Reference& ref : doc->Project->References) {
      if (ref.Kind == kinds::kNpmWorkspaceMember && ref.State == "resolved") members.insert(ref.Target);
    }
    if (members.empty()) continue;
    std::multimap<std::string_view, std::string_view> by_name;
    for (std::string_view m : members) {
      // The size is the index this workspace gets when it is pushed below. Documents without
      // members are skipped before this point, so the numbers stay in step.
      containing[m].push_back(workspaces.size());
      auto it = parsed.find(m);
      if (it != parsed.end() && !it->second->Project->Name.empty()) by_name.emplace(it->second->Project->Name, m);
    }
    workspaces.push_back(std::move(by_name));
  }
  for (Document* doc : order) {
    if (!doc->Project) continue;
    for (Reference& ref : doc->Project->References) {
      if (ref.Kind != kinds::kNpmWorkspaceDependency) continue;
      // A set, so a member reached through two containing workspaces counts once and is not taken
      // for an ambiguity.
      std::set<std::string_view> candidates;
      if (auto it = containing.find(doc->Project->ID); it != containing.end()) {
        for (size_t w : it->second) {
          auto [first, last] = workspaces[w].equal_range(ref.Value);
          for (auto c = first; c != last; ++c) candidates.insert(c->second);
        }
      }
      if (candidates.size() == 1) {
        ref.Target = std::string(*candidates.begin());
        ref.TargetStatus = "present";
        ref.State = "resolved";
      } else {
        AddDiagnostic(*doc, "unresolved-npm-workspace-dependency",
                      "A workspace dependency did not have exactly one matching declared member name in an observed "
                      "containing workspace.");
      }
    }
  }
}

}  // namespace

bool NpmResolutionBudget::Use(Document& doc) {
  if (left_ <= 0) {
    AddDiagnostic(doc, "npm-resolution-limit", "npm workspace resolution reached its inventory work limit.");
    return false;
  }
  --left_;
  return true;
}

// A declared name wins. The directory is used only when the name is absent or empty, not when it
// was refused: packages/@acme/util gives "@acme/util", while "packages/my util" gives nothing
// because of the space.
std::string NpmWorkspaceIdentity(const Document& member) {
  if (!member.Project->Name.empty()) return member.Project->Name;
  const NpmDeclarationData* data = NpmData(member);
  if (data == nullptr || !data->missingName) return {};
  const std::string& root = member.Project->Root;
  std::string identity(base::path::Base(root));
  std::string parent = base::path::Dir(root);
  if (std::string_view scope = base::path::Base(parent); base::HasPrefix(scope, "@") && parent != root) {
    identity = std::string(scope) + "/" + identity;
  }
  return NpmPackageName(identity) ? identity : std::string();
}

}  // namespace internal

// Pointers and views into `documents` and `files` are held throughout, so neither may be resized
// meanwhile. Local targets and workspaces are resolved root by root, and workspace: dependencies
// follow once all memberships are final.
void ResolveNPM(std::vector<Document>& documents, const Inventory& files) {
  using namespace internal;
  ParsedIndex parsed;
  std::vector<Document*> order;  // by project id, documents without a project first
  order.reserve(documents.size());
  for (Document& doc : documents) {
    order.push_back(&doc);
    const NpmDeclarationData* data = NpmData(doc);
    if (doc.Project && doc.Project->Kind == "npm" && data != nullptr && data->valid)
      parsed.emplace(doc.Project->ID, &doc);
  }
  // The order decides who draws on the shared budget first, so sorting by id makes the roots that
  // run dry independent of the input order.
  std::stable_sort(order.begin(), order.end(), [](const Document* a, const Document* b) {
    if (!a->Project || !b->Project) return !a->Project && b->Project;
    return a->Project->ID < b->Project->ID;
  });
  std::vector<Manifest> manifests;  // the inventory is ordered, so this list is too
  for (const std::string& path : files) {
    if (baseName(path) == "package.json" && !NpmInstalledPath(path)) manifests.push_back({path, base::path::Dir(path)});
  }
  NpmResolutionBudget budget(kNpmResolutionWork);
  for (Document* doc : order) {
    const NpmDeclarationData* data = NpmData(*doc);
    if (!doc->Project || doc->Project->Kind != "npm" || data == nullptr || !data->valid) continue;
    for (Reference& ref : doc->Project->References) {
      if (ref.Kind == kinds::kNpmLocalDependency && !ref.Target.empty()) ResolveTarget(*doc, ref, parsed, files);
    }
    if (data->workspace && data->usable) ResolveWorkspace(*doc, *data, parsed, manifests, files, budget);
  }
  ResolveWorkspaceDependencies(order, parsed);
}

}  // namespace tovrik::declarations

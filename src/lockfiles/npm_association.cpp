// Which lockfile governs an npm project: one in its own directory, the lockfile of the workspace that owns it
// (with the workspace-locks switch), or none; and whether that is certain. Only paths, the retained
// declarations and the declarations' diagnostics are looked at; no file is read.
#include "base/nearest_owner.h"
#include "base/strings.h"
#include "lockfiles/internal.h"

namespace tovrik::lockfiles::internal {

// A manifest with none of its npm references retained but with one of these codes on its path ends
// as "indeterminate" instead of "not_applicable", since the declarations may be short of
// dependencies.
const std::vector<std::string_view> kNPMDeclarationDiagnosticCodes = {"invalid-npm-manifest",
                                                                      "invalid-npm-field",
                                                                      "invalid-npm-dependency",
                                                                      "unsupported-npm-dependency",
                                                                      "unsupported-npm-workspace-dependency",
                                                                      "unsupported-npm-workspaces",
                                                                      "unsupported-npm-workspace-pattern",
                                                                      "unsupported-npm-workspace-field",
                                                                      "npm-workspace-match-limit"};

// One of these codes on an ancestor's manifest makes `workspaceOwner` give up at that ancestor,
// because its member list can't be relied on. Three of the codes also stand in the list above, so
// an edit to one list may need the same edit in the other.
const std::vector<std::string_view> kNPMWorkspaceDiagnosticCodes = {
    "unsupported-npm-workspaces",         "unsupported-npm-workspace-pattern", "npm-workspace-match-limit",
    "unsupported-npm-workspace-identity", "duplicate-npm-workspace-name",      "npm-resolution-limit"};

namespace {

// Separates real lockfiles from other markers: `alternativeAt` reports these as `LockfilePath`,
// and `ancestorAlternative` ignores them above a project when the workspace switch is on. The
// match is exact, letter case included.
bool isAlternativeLockFormat(std::string_view name) {
  return name == "yarn.lock" || name == "pnpm-lock.yaml" || name == "bun.lock" || name == "bun.lockb";
}

bool isPackageJSON(std::string_view name) { return name == "package.json"; }

// Any "npm-" reference counts, whatever its state. This includes "npm-workspace-member", so a
// workspace root without dependencies of its own still counts as needing a lockfile.
bool hasNPMReference(const declarations::Project& p) {
  for (const declarations::Reference& r : p.References) {
    if (base::HasPrefix(r.Kind, "npm-")) return true;
  }
  return false;
}

bool declaresWorkspaceRoot(const declarations::Project& p) {
  for (const declarations::Requirement& r : p.Requirements) {
    if (r.Kind == "npm-workspace-root" && r.State == "declared") return true;
  }
  return false;
}

// Leaves `LockfilePath`, `OwnerRoot`, `Detail` and `Boundaries` empty; callers fill in what
// applies.
Association stateOnly(std::string state, std::string reason = "", std::string reason_path = "") {
  Association a;
  a.State = std::move(state);
  a.Reason = std::move(reason);
  a.ReasonPath = std::move(reason_path);
  return a;
}

}  // namespace

// The first "package-manager" requirement decides, even when its value is empty. An empty result
// means no manager was declared.
std::string declaredPackageManager(const declarations::Project& project) {
  for (const declarations::Requirement& r : project.Requirements) {
    if (r.Kind != "package-manager") continue;
    const size_t at = r.Value.find('@');
    return at == std::string::npos ? r.Value : r.Value.substr(0, at);
  }
  return "";
}

// Expects the lock paths of a single directory. npm-shrinkwrap.json wins wherever it stands in the
// list, matching npm's own precedence, which is why a package-lock.json is only remembered while
// the loop goes on.
std::string npmLockAt(const std::vector<std::string>& paths) {
  std::string lock;
  for (const std::string& p : paths) {
    if (baseName(p) == "npm-shrinkwrap.json") return p;
    if (baseName(p) == "package-lock.json") lock = p;
  }
  return lock;
}

// An alternative lockfile is preferred over any other marker, whatever the order: for "a/m" and
// "a/yarn.lock" the result carries `LockfilePath` "a/yarn.lock". Without one, the first marker
// becomes the `ReasonPath`.
std::optional<Association> alternativeAt(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::nullopt;
  for (const std::string& p : paths) {
    if (isAlternativeLockFormat(baseName(p))) {
      Association a = stateOnly("unsupported", "npm-alternative-lockfile-format");
      a.LockfilePath = p;
      return a;
    }
  }
  return stateOnly("unsupported", "npm-alternative-package-manager", paths.front());
}

// The resolver keeps pointers into `records` and references to `locks`, `markers` and `scope`, so
// all four must outlive it and `records` must not be resized meanwhile. Nothing of `input` is
// referenced afterwards; the diagnostic codes are copied.
NPMResolver::NPMResolver(const std::vector<ProjectRecord>& records, const DirectoryLists& locks,
                         const DirectoryLists& markers, const LockfileInput& input, const OmissionScope& scope)
    : workspace_(input.WorkspaceLocks), locks_(locks), markers_(markers), omissions_(scope) {
  for (const ProjectRecord& r : records) {
    // Keyed by project root, so if two npm records share a root the later one replaces the
    // earlier.
    if (r.Project.Kind == "npm" && baseName(r.Project.ID) == "package.json") manifests_[r.Project.Root] = &r;
  }
  if (input.Declarations) {
    for (const declarations::Diagnostic& d : input.Declarations->Diagnostics) diagnostics_[d.Path].push_back(d.Code);
    // Once diagnostics were dropped, finding none for a path no longer proves that the manifest
    // was read without trouble.
    omittedDiagnostics_ = input.Declarations->Coverage.OmittedDiagnostics > 0;
  }
}

const std::vector<std::string>& NPMResolver::listAt(const DirectoryLists& lists, std::string_view dir) const {
  // Static, so that the reference returned for a directory without entries stays valid after the
  // call.
  static const std::vector<std::string> kNone;
  auto it = lists.find(dir);
  return it != lists.end() ? it->second : kNone;
}

bool NPMResolver::hasDiagnostic(std::string_view path, const std::vector<std::string_view>& codes) const {
  auto it = diagnostics_.find(path);
  if (it == diagnostics_.end()) return false;
  for (const std::string& c : it->second) {
    for (std::string_view want : codes) {
      if (c == want) return true;
    }
  }
  return false;
}

bool NPMResolver::declarationDiagnostics(std::string_view path) const {
  return hasDiagnostic(path, kNPMDeclarationDiagnosticCodes);
}

// Directories without a retained package.json are skipped. The result keeps the visiting order,
// which `workspaceOwner` and `nearestPackageManager` rely on when they take the first match.
std::vector<const ProjectRecord*> NPMResolver::ancestors(std::string_view root) const {
  std::vector<const ProjectRecord*> out;
  base::ForEachDirectoryAbove(root, [&](const std::string& d) {
    auto it = manifests_.find(d);
    if (it != manifests_.end()) out.push_back(it->second);
    return true;
  });
  return out;
}

std::string NPMResolver::nearestAncestorLock(std::string_view root) const {
  std::string lock;
  base::ForEachDirectoryAbove(root, [&](const std::string& d) {
    lock = npmLockAt(listAt(locks_, d));
    // Returning true continues the walk, so it stops at the first directory that has a lock and
    // `lock` keeps that value.
    return lock.empty();
  });
  return lock;
}

// The pointer is null exactly when the name is empty. An explicit "npm" also ends the search, so
// it shields the project from another manager declared farther up.
std::pair<std::string, const ProjectRecord*> NPMResolver::nearestPackageManager(
    const std::vector<const ProjectRecord*>& a, const ProjectRecord& record) const {
  std::string t = declaredPackageManager(record.Project);
  if (!t.empty()) return {t, &record};
  for (const ProjectRecord* w : a) {
    t = declaredPackageManager(w->Project);
    if (!t.empty()) return {t, w};
  }
  return {"", nullptr};
}

std::string NPMResolver::ancestorAlternative(const std::vector<const ProjectRecord*>& a,
                                             const ProjectRecord& record) const {
  const std::string* marker = nullptr;
  base::ForEachDirectoryAbove(record.Project.Root, [&](const std::string& d) {
    for (const std::string& m : listAt(markers_, d)) {
      // With the switch on, a lockfile such as yarn.lock in a directory above does not count
      // against a project that was found to have no workspace owner; other markers still do.
      if (!workspace_ || !isAlternativeLockFormat(baseName(m))) {
        // Points into the resolver's marker lists, not at a copy, so it remains valid after the
        // walk.
        marker = &m;
        return false;
      }
    }
    return true;
  });
  if (marker != nullptr) return *marker;
  auto [t, r] = nearestPackageManager(a, record);
  if (!t.empty() && t != "npm" && r != nullptr) return r->Project.ID;
  return "";
}

// Three outcomes: an owner with an empty reason, a null owner with a reason when ownership can't
// be decided, and a null owner with an empty reason when no ancestor claims the project.
std::pair<const ProjectRecord*, std::string> NPMResolver::workspaceOwner(const std::vector<const ProjectRecord*>& a,
                                                                         const ProjectRecord& record) const {
  const std::string& root = record.Project.Root;
  // An omitted package.json in a directory above could be the real owner. The root project has
  // nothing above it and skips this test.
  if (root != "." &&
      omissions_.blocks(isPackageJSON, [&](std::string_view dir) { return strictlyInside(dir, root); })) {
    return {nullptr, "npm-workspace-lock-owner-incomplete"};
  }
  if (!a.empty() && omittedDiagnostics_) return {nullptr, "npm-workspace-lock-owner-incomplete"};
  for (const ProjectRecord* w : a) {
    // An unreliable ancestor ends the search, since a farther one may be picked only after every
    // nearer one is known not to claim the project.
    if (!w->Parsed || !w->Complete) return {nullptr, "npm-workspace-lock-owner-incomplete"};
    if (hasDiagnostic(w->Project.ID, kNPMWorkspaceDiagnosticCodes)) {
      return {nullptr, "npm-workspace-lock-owner-incomplete"};
    }
    int count = 0;
    for (const declarations::Reference& ref : w->Project.References) {
      if (ref.Kind != "npm-workspace-member" || ref.Evidence != w->Project.ID) continue;
      if (ref.State == "missing") continue;
      // An unresolved member entry might mean this very project, so it blocks the answer even if
      // another entry already matched.
      if (ref.State != "resolved") return {nullptr, "npm-workspace-lock-membership-unresolved"};
      if (ref.Target == record.Project.ID) ++count;
    }
    if (count == 0) continue;
    // Exactly one resolved entry must name the project; none moves on to the next ancestor.
    if (count > 1) return {nullptr, "npm-workspace-lock-membership-unresolved"};
    const std::string& owner_root = w->Project.Root;
    // Looks downwards this time: with owner "app", an omitted "app/lib/package.json" could be a
    // member that was not seen, so the membership is not certain.
    if (omissions_.blocks(isPackageJSON, [&](std::string_view dir) { return strictlyInside(owner_root, dir); })) {
      return {nullptr, "npm-workspace-lock-owner-incomplete"};
    }
    return {w, ""};
  }
  return {nullptr, ""};
}

// Called only with an owner that `workspaceOwner` established. Locks and markers are looked up in
// the owner's directory, so a lockfile in the member's own directory has no effect.
Association NPMResolver::associateMember(const std::vector<const ProjectRecord*>& a, const ProjectRecord& record,
                                         const ProjectRecord& owner) const {
  if (declaresWorkspaceRoot(record.Project)) {
    return stateOnly("indeterminate", "nested-npm-workspace-owner-unresolved", owner.Project.ID);
  }
  auto [t, r] = nearestPackageManager(a, record);
  if (!t.empty() && t != "npm" && r != nullptr) {
    // With owner "app" and member "app/lib/x", a manager declared in "app" or "app/lib" is
    // "unsupported", while one declared in "." lies outside the workspace and gives only
    // "indeterminate".
    if (r->Project.Root == owner.Project.Root || strictlyInside(owner.Project.Root, r->Project.Root)) {
      Association u = stateOnly("unsupported", "npm-alternative-package-manager", r->Project.ID);
      u.Detail = "The workspace declares packageManager " + t + ".";
      return u;
    }
    return stateOnly("indeterminate", "npm-ancestor-alternative-package-manager", r->Project.ID);
  }
  const std::string lock = npmLockAt(listAt(locks_, owner.Project.Root));
  if (!lock.empty()) {
    Association o = stateOnly("observed");
    o.LockfilePath = lock;
    o.OwnerRoot = owner.Project.Root;
    return o;
  }
  if (auto alt = alternativeAt(listAt(markers_, owner.Project.Root))) return *alt;
  if (hasNPMReference(record.Project)) {
    return stateOnly("missing", "npm-workspace-root-lockfile-not-present", owner.Project.ID);
  }
  // "not_applicable" claims that there is nothing to lock, so it needs a manifest without matching
  // diagnostics and a diagnostics list that was not cut short.
  if (!omittedDiagnostics_ && !declarationDiagnostics(record.Project.ID)) {
    return stateOnly("not_applicable", "npm-workspace-root-lockfile-not-present", owner.Project.ID);
  }
  return stateOnly("indeterminate", "npm-manifest-declarations-unresolved", record.Project.ID);
}

// The order of the tests sets their priority: the project's own declarations, then workspace
// ownership, then its own directory, then the directories above. Each early return keeps weaker
// evidence from overriding stronger.
Association NPMResolver::associate(const ProjectRecord& record) const {
  const declarations::Project& p = record.Project;
  if (!record.Parsed || !record.Complete) return stateOnly("indeterminate", "project-declarations-incomplete");
  const std::string t = declaredPackageManager(p);
  if (!t.empty() && t != "npm") {
    Association u = stateOnly("unsupported", "npm-alternative-package-manager", p.ID);
    u.Detail = "The project declares packageManager " + t + ".";
    return u;
  }
  const std::vector<const ProjectRecord*> a = ancestors(p.Root);
  if (workspace_) {
    auto [owner, why] = workspaceOwner(a, record);
    // Falling through here would treat a possible workspace member as a standalone project.
    if (!why.empty()) return stateOnly("indeterminate", why);
    if (owner != nullptr) return associateMember(a, record, *owner);
  }
  const std::string lock = npmLockAt(listAt(locks_, p.Root));
  if (!lock.empty()) {
    Association o = stateOnly("observed");
    o.LockfilePath = lock;
    return o;
  }
  // Comes after the npm lock test, so a directory holding both package-lock.json and yarn.lock is
  // "observed".
  if (auto alt = alternativeAt(listAt(markers_, p.Root))) return *alt;
  std::vector<Boundary> kept;
  const std::string ancestor = nearestAncestorLock(p.Root);
  if (!ancestor.empty()) {
    // Without the switch no ownership was worked out, so the lock above might cover this project.
    // With it, no owner was found, and the lock is only noted as a boundary.
    if (!workspace_) return stateOnly("indeterminate", "workspace-lockfile-owner-unresolved");
    kept.push_back(Boundary{ancestor, "npm-ancestor-lock-not-shared", ""});
  }
  Association out;
  if (hasNPMReference(p)) {
    const std::string alt = ancestorAlternative(a, record);
    out = alt.empty() ? stateOnly("missing", "lockfile-not-present")
                      : stateOnly("indeterminate", "npm-ancestor-alternative-package-manager", alt);
  } else if (omittedDiagnostics_ || declarationDiagnostics(p.ID)) {
    out = stateOnly("indeterminate", "npm-manifest-declarations-unresolved", p.ID);
  } else {
    out = stateOnly("not_applicable");
  }
  // Set last because each branch above assigns a whole new `Association`, which would discard
  // boundaries added earlier.
  out.Boundaries = std::move(kept);
  return out;
}

}  // namespace tovrik::lockfiles::internal

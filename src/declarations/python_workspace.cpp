// ResolvePython, second half: uv workspace membership (member and exclude patterns matched against the selected
// directories under one shared work budget), local build-backend paths, lockfiles, declared sources and the local
// dependencies that those sources satisfy. Documents, directories and source names are walked in sorted order,
// patterns in declared order, so nothing depends on hash-map order.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/path.h"
#include "declarations/python_internal.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// State of one managed manifest that declares a workspace. It is filled while members are matched
// and read afterwards when sources are resolved.
struct pythonWorkspace {
  Document* doc = nullptr;
  std::map<std::string, Document*> members;  // every candidate manifest ever offered
  // Keyed by canonical project name and filled only with members whose reference is resolved. More
  // than one document under a key makes a source of that name ambiguous.
  std::map<std::string, std::vector<Document*>> byName;
  // Set as soon as a member may have been missed or could not be classified. While it is set, a
  // name lookup neither resolves to a member nor reports one as missing.
  bool incomplete = false;
};

constexpr std::string_view kMatchLimit = "python-workspace-match-limit";
constexpr std::string_view kBudgetMessage =
    "Workspace matching exceeded the comparison limit; membership is incomplete.";

bool isGlob(std::string_view pattern) { return pattern.find_first_of("*?[") != std::string_view::npos; }

// Works in two passes over the same documents: membership for all workspaces first, then the
// references of each project. Every document passed in must have a project and Python data, as
// both are dereferenced without a test.
class WorkspaceResolver {
 public:
  WorkspaceResolver(const std::vector<Document*>& python, const Inventory& files, int64_t work)
      : python_(python), files_(files), limit_(work) {
    for (Document* d : python_) {
      // The map keys are views into the ID strings, so IDs must stay unchanged and the projects in
      // place while the resolver lives.
      byId_.emplace(d->Project->ID, d);
      const pythonData& data = *PythonDataOf(*d);
      // The only place that creates workspace entries; later code uses find, so looking up an
      // unknown ID cannot add an empty workspace.
      if (data.workspace && data.managed) workspaces_[d->Project->ID].doc = d;
    }
  }

  // Directories come first because both passes read them. All memberships must be complete before
  // any relations run, since a project can name a workspace whose manifest comes later in the
  // list.
  void Run() {
    if (needDirectories()) buildDirectories();
    for (Document* d : python_) {
      auto it = workspaces_.find(d->Project->ID);
      if (it != workspaces_.end()) members(it->second);
    }
    for (Document* d : python_) relations(*d);
  }

 private:
  // Lets Run skip the directory walk when no workspace pattern and no backend path would use it.
  bool needDirectories() const {
    if (!workspaces_.empty()) return true;
    for (const Document* d : python_) {
      for (const Reference& r : d->Project->References) {
        if (r.Kind == "python-backend-path" && !r.Target.empty()) return true;
      }
    }
    return false;
  }

  void buildDirectories() {
    for (const std::string& path : files_) {
      // Adds each parent up to "." and stops at the first one already known, whose own parents
      // were added with it. For example "a/b/c.py" adds "a/b", "a" and "."; "a/d.py" then adds
      // "a/d" and stops at "a".
      for (std::string dir = base::path::Dir(path); dirSet_.insert(dir).second && dir != "." && dir != "/";) {
        dir = base::path::Dir(dir);
      }
    }
    dirs_.assign(dirSet_.begin(), dirSet_.end());
    // The set has no defined order. Sorting keeps the member order stable, and with it the point
    // at which the budget runs out.
    std::sort(dirs_.begin(), dirs_.end());
  }

  Document* pythonDocument(const std::string& id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

  void includeMember(pythonWorkspace& w, Document* m, const std::string& candidate) {
    // The first offer of a path wins, so a directory matched by two patterns gives one reference
    // and one set of diagnostics.
    if (!w.members.emplace(candidate, m).second) return;
    Document& root = *w.doc;
    Reference r;
    r.TargetStatus = "missing";
    r.Kind = kinds::kUvWorkspaceMember;
    r.Value = "declared-member";
    r.Target = candidate;
    r.State = "missing";
    r.Evidence = root.Project->ID;
    // Separates a manifest that was selected but gave no project (unparsed) from one that is not
    // in the inventory (missing).
    if (files_.count(candidate) > 0) {
      r.TargetStatus = "unparsed";
      r.State = "unresolved";
    }
    if (m == nullptr) {
      w.incomplete = true;
      AddDiagnostic(root, "missing-python-workspace-member",
                    "A declared member has no parsed project in the selected inventory.");
    } else {
      const pythonData& data = *PythonDataOf(*m);
      // An unmanaged project leaves no reference and does not make the workspace incomplete: it
      // opted out, so nothing is unknown about it.
      if (!data.managed) return;
      // The comparison with the workspace's own document lets a root with a project table join its
      // workspace; any other member with a workspace table is refused as nested.
      if (m != w.doc && data.workspace) {
        r.TargetStatus = "unsupported";
        r.State = "unresolved";
        w.incomplete = true;
        AddDiagnostic(root, "nested-python-workspace",
                      "A matched member declares another workspace; nested membership is not established.");
      } else if (data.project && !m->Project->Name.empty()) {
        r.TargetStatus = "present";
        r.State = "resolved";
        memberships_[candidate].push_back(&w);
        std::vector<Document*>& named = w.byName[pythonCanonical(m->Project->Name)];
        named.push_back(m);
        // Both documents stay listed as present members. The clash takes effect in resolveSource,
        // which returns ambiguous for the shared name.
        if (named.size() > 1) {
          AddDiagnostic(root, "duplicate-python-member-name", "Workspace members share a normalized project name.");
        }
      } else {
        r.TargetStatus = "unsupported";
        r.State = "unresolved";
        w.incomplete = true;
        AddDiagnostic(root, "python-member-without-project",
                      "A selected member has no supported project table with a static project name.");
      }
    }
    // A reference that could not be added means the listed membership no longer covers every
    // member.
    if (!AddReference(root, std::move(r))) w.incomplete = true;
  }

  // The counter is shared by all workspaces, so once it is spent, workspaces handled later are
  // marked incomplete as well.
  bool budgetSpent(pythonWorkspace& w) {
    if (counter_ < limit_) return false;
    w.incomplete = true;
    AddDiagnostic(*w.doc, kMatchLimit, kBudgetMessage);
    return true;
  }

  // True when one of the exclude patterns takes the directory (or the budget or a refused match does).
  bool excluded(pythonWorkspace& w, const pythonData& data, const std::string& relative) {
    for (const std::string& e : data.excludes) {
      // Running out of budget counts as excluded: a directory whose exclusions were not all tested
      // must not be admitted as a member.
      if (budgetSpent(w)) return true;
      const base::Result<bool> m = MatchPattern(e, relative);
      ++counter_;
      if (!m.ok()) {
        w.incomplete = true;
        return true;
      }
      if (*m) return true;
    }
    return false;
  }

  void members(pythonWorkspace& w) {
    Document& d = *w.doc;
    const pythonData& data = *PythonDataOf(d);
    w.incomplete = data.invalidPatterns || data.invalidMembers || d.limited;
    // A root with a project table is its own first member. This comes before the return on refused
    // patterns, so the root is listed even when no pattern is matched.
    if (data.project) includeMember(w, &d, d.Project->ID);
    // With a refused exclude pattern, matching could admit directories that were meant to be left
    // out, so no pattern is tried.
    if (data.invalidPatterns) return;
    for (const std::string& pattern : data.patterns) {
      if (d.limited) {
        w.incomplete = true;
        return;
      }
      bool matched = false;
      for (const std::string& dir : dirs_) {
        if (budgetSpent(w)) break;
        const std::optional<std::string> relative = pythonRelative(d.Project->Root, dir);
        ++counter_;
        // Directories without a path relative to the root cannot be members, and "." is the root
        // itself, handled above. Both have already cost one step of the budget.
        if (!relative || *relative == ".") continue;
        const base::Result<bool> m = MatchPattern(pattern, *relative);
        if (!m.ok()) {
          w.incomplete = true;
          AddDiagnostic(d, kMatchLimit, "A selected directory exceeds the supported matching limits.");
          continue;
        }
        if (!*m) continue;
        // Set before the exclusions are tested, so a pattern whose matches are all excluded is not
        // reported as matching nothing.
        matched = true;
        if (excluded(w, data, *relative)) continue;
        const std::string candidate = base::path::Join({dir, "pyproject.toml"});
        includeMember(w, pythonDocument(candidate), candidate);
        if (d.limited) {
          w.incomplete = true;
          break;
        }
      }
      // After a scan cut short by the budget, the lack of a match proves nothing, so the fallback
      // is skipped.
      if (!matched && counter_ < limit_) literalMember(w, data, pattern);
      if (counter_ >= limit_) return;
    }
  }

  // A member pattern that matched no directory: a literal path still names its member manifest.
  void literalMember(pythonWorkspace& w, const pythonData& data, const std::string& pattern) {
    Document& d = *w.doc;
    if (isGlob(pattern)) {
      AddDiagnostic(d, "unmatched-python-workspace-pattern",
                    "A workspace member pattern matched no directory in the selected inventory.");
      return;
    }
    for (const std::string& e : data.excludes) {
      const base::Result<bool> m = MatchPattern(e, pattern);
      if (m.ok() && *m) return;
    }
    // The literal path "tools/cli" becomes "tools/cli/pyproject.toml", which includeMember then
    // records as missing if it was not selected.
    if (const auto target = LocalTarget(d.Project->ID, pattern, "pyproject.toml")) {
      includeMember(w, pythonDocument(*target), *target);
    }
  }

  // Leaves Kind empty for the caller to fill. The name must already be canonical, because it is
  // compared directly with the byName keys and with pythonCanonical of the target's name.
  Reference resolveSource(const std::string& name, const Document& declaring, pythonWorkspace* w,
                          const pythonSource& s) const {
    Reference r;
    r.TargetStatus = "unresolved";
    r.Value = name;
    r.State = "unresolved";
    r.Evidence = declaring.Project->ID;
    r.Condition = s.marker;
    if (s.invalid || s.kind == pythonSourceKind::kRemote) return r;
    std::string target;
    if (s.kind == pythonSourceKind::kWorkspace) {
      const pythonWorkspace* ws = w;
      // An explicit target selects the workspace declared by that manifest; otherwise w applies,
      // which is null for a project in no workspace or in several.
      if (!s.target.empty()) {
        const auto it = workspaces_.find(s.target);
        ws = it == workspaces_.end() ? nullptr : &it->second;
      }
      if (ws == nullptr) return r;
      const auto it = ws->byName.find(name);
      if (it == ws->byName.end()) {
        // Absence can be stated only when the membership is complete; otherwise the name might
        // belong to a member that was not established.
        r.TargetStatus = ws->incomplete ? "unresolved" : "missing";
        return r;
      }
      if (it->second.size() > 1) {
        r.TargetStatus = "ambiguous";
        return r;
      }
      // Even a single match is held back, because an unestablished member could carry the same
      // name.
      if (ws->incomplete) return r;
      target = it->second.front()->Project->ID;
    } else {
      target = s.target;
    }
    r.Target = target;
    if (target.empty()) return r;
    r.TargetStatus = "missing";
    r.State = "missing";
    if (files_.count(target) > 0) {
      r.TargetStatus = "unparsed";
      r.State = "unresolved";
      const Document* t = pythonDocument(target);
      // A selected target without a parsed, named project stays unparsed. With a name, it must
      // equal the requested one: a source for "lib" whose project is "lib-core" gives
      // name-mismatch.
      if (t != nullptr && !t->Project->Name.empty()) {
        const bool same = pythonCanonical(t->Project->Name) == name;
        r.TargetStatus = same ? "present" : "name-mismatch";
        r.State = same ? "resolved" : "unresolved";
      }
    }
    // A condition replaces whatever state was found, while TargetStatus keeps the finding, giving
    // pairs such as name-mismatch/conditional.
    if (!r.Condition.empty()) r.State = "conditional";
    return r;
  }

  void relations(Document& d) {
    for (Reference& r : d.Project->References) {
      if (r.Kind != "python-backend-path" || r.Target.empty()) continue;
      // The directory set is filled whenever such a reference exists, because needDirectories
      // tests for the same kind and a non-empty target.
      const bool present = dirSet_.count(r.Target) > 0;
      r.TargetStatus = present ? "present" : "missing";
      r.State = present ? "resolved" : "missing";
    }
    const pythonData& data = *PythonDataOf(d);
    // Backend paths are settled for every project, but an unmanaged one gets no lockfile, source
    // or dependency references.
    if (!data.managed) return;

    std::vector<pythonWorkspace*> joined;
    if (const auto it = memberships_.find(d.Project->ID); it != memberships_.end()) joined = it->second;
    if (joined.empty()) {
      // A root without a project table is not its own member, so it has no membership entry; this
      // still ties it to the workspace it declares.
      if (const auto it = workspaces_.find(d.Project->ID); it != workspaces_.end()) joined.push_back(&it->second);
    }
    if (joined.size() > 1) {
      AddDiagnostic(d, "ambiguous-python-workspace", "The project is declared as a member of more than one workspace.");
    }
    // With several workspaces none is chosen: the lockfile is then looked for beside the project
    // itself, and no sources are inherited from a root.
    pythonWorkspace* w = joined.size() == 1 ? joined.front() : nullptr;

    const std::string lock = base::path::Join({w ? w->doc->Project->Root : d.Project->Root, "uv.lock"});
    if (files_.count(lock) > 0) {
      (void)AddReference(d, Reference{"present", kinds::kUvLockfile, "presence-only", lock, "declared", d.Project->ID,
                                      "", 0, "", false});
    }
    for (const auto& [name, sources] : data.sources) {
      for (const pythonSource& s : sources) {
        Reference r = resolveSource(name, d, w, s);
        r.Kind = "uv-source-" + std::string(base::Spell(s.kind));
        (void)AddReference(d, std::move(r));
      }
    }
    for (const pythonDependency& q : data.dependencies) {
      if (d.limited) return;
      const Document* declaring = &d;
      const std::vector<pythonSource>* sources = nullptr;
      // The project's own sources take precedence. An empty list does not count as a declaration,
      // so the workspace root's entry for that name can still apply.
      if (const auto it = data.sources.find(q.name); it != data.sources.end() && !it->second.empty()) {
        sources = &it->second;
      } else if (w != nullptr && w->doc != &d) {
        const pythonData& rootData = *PythonDataOf(*w->doc);
        if (const auto rt = rootData.sources.find(q.name); rt != rootData.sources.end()) {
          sources = &rt->second;
          // Makes the root the evidence of the reference, because the source was declared there
          // and not in this project.
          declaring = w->doc;
        }
      }
      if (sources == nullptr) continue;
      for (const pythonSource& s : *sources) {
        if (s.kind == pythonSourceKind::kRemote) continue;
        Reference r = resolveSource(q.name, *declaring, w, s);
        r.Kind = kinds::kUvLocalDependency;
        std::string condition = pythonCondition(q.condition, r.Condition);
        // Covers a condition on the dependency itself; one on the source was already applied in
        // resolveSource. Other states are kept, so a missing target stays missing.
        if (!condition.empty() && r.State == "resolved") r.State = "conditional";
        // Appended after the state is decided, so inheritance alone is noted in the condition
        // without turning a resolved dependency conditional.
        if (declaring != &d) condition = pythonCondition(condition, "source-inherited-from:" + declaring->Project->ID);
        r.Condition = std::move(condition);
        (void)AddReference(d, std::move(r));
      }
    }
  }

  const std::vector<Document*>& python_;
  const Inventory& files_;
  const int64_t limit_;
  // Counts directories tested against member patterns plus exclude comparisons, over all
  // workspaces together.
  int64_t counter_ = 0;
  std::unordered_map<std::string_view, Document*> byId_;
  // Pointers to these entries are stored in memberships_, which relies on std::map keeping its
  // elements in place.
  std::map<std::string, pythonWorkspace> workspaces_;
  // Maps a member manifest's ID to every workspace that admitted it; more than one entry makes the
  // project ambiguous.
  std::unordered_map<std::string, std::vector<pythonWorkspace*>> memberships_;
  std::unordered_set<std::string> dirSet_;
  std::vector<std::string> dirs_;
};

}  // namespace

void resolvePythonWorkspaces(const std::vector<Document*>& python, const Inventory& files, int64_t work) {
  WorkspaceResolver(python, files, work).Run();
}

}  // namespace tovrik::declarations

// The Cargo workspace resolver. Five phases, each over lists sorted by manifest path: index; each workspace in
// turn (root member, excludes, members, path members, workspace dependencies, default members); each package in
// turn (its one workspace, pointer, nesting, inherited fields, dependencies, targets, build script); the pass that
// marks references to packages claimed by several workspaces; and the maturin binary names.
#include "declarations/cargo_workspace.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/path.h"
#include "base/strings.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// Handed to LocalTarget as the file to look for in a directory, so that a member value like
// "crates/a" becomes the manifest path "crates/a/Cargo.toml", the form used as key throughout the
// resolver.
constexpr std::string_view kManifestName = "Cargo.toml";

// Brace groups do not count as glob characters, so a pattern with braces alone is treated as a
// literal path.
bool isGlob(std::string_view pattern) { return pattern.find_first_of("*?[") != std::string_view::npos; }

// Takes the root first, the reverse of the argument order of base::path::Within.
bool cargoWithin(std::string_view root, std::string_view child) { return base::path::Within(child, root); }

// The child must lie within the root, as it is cut by length without a check; pathMembers tests
// that first. Root "ws" and child "ws/libs/a" give "libs/a", and root "." leaves the child as it
// is.
std::string cargoSafeRelative(std::string_view root, std::string_view child) {
  if (child == root) return ".";
  if (root == ".") return std::string(child);
  return std::string(child.substr(root.size() + 1));
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Builds text like "dependencies; optional=true; features=derive,std". The table name comes first
// and unset parts are left out. An unset default-features differs from an explicit true: the first
// adds nothing, the second adds "default-features=true".
std::string cargoDependencyCondition(const cargoDependency& d) {
  std::vector<std::string> parts{d.scope};
  if (!d.selector.empty()) parts.push_back("target=" + d.selector);
  if (d.optional) parts.push_back("optional=true");
  if (d.defaultFeatures) parts.push_back(std::string("default-features=") + (*d.defaultFeatures ? "true" : "false"));
  if (!d.features.empty()) parts.push_back("features=" + join(d.features, ","));
  return join(parts, "; ");
}

// The key comes first and the package name is added when it differs: "ser (package=serde) 1.0.100"
// for a renamed entry, "libc 0.2" for a plain one.
std::string dependencyText(const cargoDependency& d) {
  std::string out = d.alias;
  if (d.name != d.alias) out += " (package=" + d.name + ")";
  if (!d.version.empty()) out += " " + d.version;
  return out;
}

// A selection pattern prepared once for matching against every package: a literal names one manifest; a glob is
// joined to the workspace directory and matched against the candidate's directory.
struct compiledPattern {
  // Stays false when LocalTarget finds no target for the pattern, and such a pattern then matches
  // nothing.
  bool usable = false;
  bool glob = false;
  std::string target;  // the literal's manifest path
  std::string joined;  // the glob joined to the workspace manifest's directory

  // A literal is compared with the manifest path, a glob with the directory holding it. A pattern
  // that MatchPattern rejects as an error counts as not matching.
  bool matches(std::string_view candidate, std::string_view candidateDir) const {
    if (!usable) return false;
    if (!glob) return target == candidate;
    base::Result<bool> m = MatchPattern(joined, candidateDir);
    return m.ok() && m.value();
  }
};

compiledPattern compilePattern(std::string_view manifest, std::string_view pattern) {
  compiledPattern c;
  // Globs pass through this check too, although the target it yields is used for literals alone.
  std::optional<std::string> target = LocalTarget(manifest, pattern, kManifestName);
  if (!target) return c;
  c.usable = true;
  c.glob = isGlob(pattern);
  if (c.glob) {
    c.joined = base::path::Clean(base::path::Dir(manifest) + "/" + std::string(pattern));
  } else {
    c.target = std::move(*target);
  }
  return c;
}

// Points into the caller's document list without owning anything, so copies are cheap but the list
// must not grow while the resolver runs. id() and root() need a Project, which index() has checked
// before it makes an entry.
struct entry {
  Document* doc;
  cargoData* data;
  const std::string& id() const { return doc->Project->ID; }
  const std::string& root() const { return doc->Project->Root; }
};

// A dependency after workspace values are merged in, with the manifest its path is relative to:
// the workspace's for an inherited entry, otherwise the package's own. The same manifest is
// published as the evidence.
struct effective {
  cargoDependency dep;
  std::string manifest;
};

// Holds state for a single run: Run() fills the maps and lists and does not clear them, so each
// resolution needs a new object.
class resolver {
 public:
  resolver(std::vector<Document>& documents, const Inventory& inventory, int64_t work)
      : documents_(documents), inventory_(inventory), work_(work) {}

  // The order matters. A package can tell whether its workspace is unique only after every
  // workspace has made its claims, and the maturin step relies on target states that the package
  // step has already corrected.
  void Run() {
    index();
    for (entry& w : workspaces_) resolveWorkspace(w);
    for (entry& p : packages_) resolvePackage(p);
    markAmbiguous();
    nameMaturinBinaries();
  }

 private:
  // ----- shared rules

  bool use(Document& charged) {
    // One budget is shared by the phases, one unit per call, and it is never refilled: with a
    // budget of 2 the third call fails, as do those after it. The diagnostic goes to the document
    // whose work was refused.
    if (work_ <= 0) {
      AddDiagnostic(charged, "cargo-resolution-limit", "Cargo workspace resolution reached its inventory work limit.");
      return false;
    }
    --work_;
    return true;
  }

  bool inInventory(const std::string& path) const { return inventory_.count(path) != 0; }

  // Null means no Cargo manifest was indexed under that path. The pointer stays valid because
  // index_ is not changed after phase 1.
  entry* lookup(const std::string& manifest) {
    auto it = index_.find(manifest);
    return it == index_.end() ? nullptr : &it->second;
  }

  // Patterns are compiled on the first request and then reused for each candidate. The document
  // pointer is the key because the same workspace exists as several entry copies. References into
  // an unordered_map survive later insertions, so the returned one stays valid.
  const std::vector<compiledPattern>& compiledExcludes(const entry& x) {
    auto [it, fresh] = excludes_.try_emplace(x.doc);
    if (fresh)
      for (const std::string& pattern : x.data->excludes) it->second.push_back(compilePattern(x.id(), pattern));
    return it->second;
  }

  bool excluded(entry& x, const entry& c) {
    for (const compiledPattern& pattern : compiledExcludes(x)) {
      // Running out of budget counts as excluded, so a package whose excludes could not all be
      // checked is not accepted as a member.
      if (!use(*x.doc)) return true;
      if (pattern.matches(c.id(), c.root())) return true;
    }
    return false;
  }

  // A path that leaves the selected root is published with a placeholder in place of its value and
  // with an empty Target, which callers use as the test for "outside". A path inside the root
  // stays "declared" even when the file is missing; only TargetStatus tells.
  Reference localReference(const std::string& manifest, std::string kind, const std::string& value,
                           std::string_view file) {
    Reference r;
    r.Kind = std::move(kind);
    r.Evidence = manifest;
    if (std::optional<std::string> target = LocalTarget(manifest, value, file)) {
      r.TargetStatus = inInventory(*target) ? "present" : "missing";
      r.Value = value;
      r.Target = *target;
      r.State = "declared";
    } else {
      r.TargetStatus = "external";
      r.Value = "[outside-selected-root]";
      r.State = "unresolved";
    }
    return r;
  }

  // Needs no inventory lookup, since the target is an entry and so a manifest that was parsed.
  static Reference presentReference(const entry& w, std::string kind, std::string value, const entry& target) {
    Reference r;
    r.TargetStatus = "present";
    r.Kind = std::move(kind);
    r.Value = std::move(value);
    r.Target = target.id();
    r.State = "declared";
    r.Evidence = w.id();
    return r;
  }

  // One selection pattern over the package list. With `onMatch` each matching package is handed to it; without,
  // each gets a reference of `kind`. A pattern that matched nothing is reported as such.
  void patternReferences(entry& w, const std::string& pattern, const std::string& kind,
                         const std::function<void(entry&)>& onMatch) {
    bool matched = false;
    const compiledPattern compiled = compilePattern(w.id(), pattern);
    for (entry& p : packages_) {
      // Each package costs one unit, matching or not. When the budget ends the method returns
      // before the report on unmatched patterns, because the remaining packages were never looked
      // at.
      if (!use(*w.doc)) return;
      if (!compiled.matches(p.id(), p.root())) continue;
      // Set before the callback decides. A package that matches but is then excluded or rejected
      // still counts, so the pattern is not reported as matching nothing.
      matched = true;
      if (onMatch) {
        onMatch(p);
      } else if (!AddReference(*w.doc, presentReference(w, kind, pattern, p))) {
        return;
      }
    }
    if (matched) return;
    // An exclude that matches nothing still gets a reference but no diagnostic.
    const bool exclude = kind == kinds::kCargoWorkspaceExclude;
    if (!isGlob(pattern)) {
      (void)AddReference(*w.doc, localReference(w.id(), kind, pattern, kManifestName));
      if (!exclude)
        AddDiagnostic(*w.doc, "cargo-workspace-member-unavailable",
                      "A Cargo workspace declaration has no selected parsed package target.");
      return;
    }
    // A glob has no single path to point at, so Target stays empty and the pattern itself is the
    // value.
    Reference r;
    r.TargetStatus = "unresolved";
    r.Kind = kind;
    r.Value = pattern;
    r.State = "unresolved";
    r.Evidence = w.id();
    (void)AddReference(*w.doc, std::move(r));
    if (!exclude)
      AddDiagnostic(*w.doc, "cargo-workspace-pattern-unmatched",
                    "A Cargo workspace pattern matched no selected package manifest.");
  }

  // Checks a candidate and, if it passes, records the claim and publishes the reference. True
  // means newly accepted, which pathMembers uses to decide whether to follow the package.
  // Rejections are reported on the workspace, while a repeated acceptance returns false silently.
  bool acceptMember(entry& w, entry& c, const std::string& kind, const std::string& value) {
    if (!c.data->packagePresent || c.doc->Project->Name.empty()) {
      AddDiagnostic(*w.doc, "cargo-member-not-package",
                    "A Cargo workspace member points to a virtual workspace or invalid package.");
      return false;
    }
    // The workspace's own root package also has a workspace table, hence the comparison of
    // documents; any other package with one is a separate root.
    if (c.doc != w.doc && c.data->workspace) {
      AddDiagnostic(*w.doc, "cargo-nested-workspace",
                    "A declared Cargo workspace member defines another workspace root.");
      return false;
    }
    // A package may name its workspace itself. The pointer is resolved from the package's manifest
    // and must lead to exactly this one.
    if (c.data->workspacePathSet) {
      std::optional<std::string> pointer = LocalTarget(c.id(), c.data->workspacePath, kManifestName);
      if (!pointer || *pointer != w.id()) {
        AddDiagnostic(*w.doc, "cargo-workspace-conflict",
                      "A declared member points to a different or unavailable workspace root.");
        return false;
      }
    }
    if (!members_.insert(c.id()).second) return false;
    // The pointer refers into workspaces_, which must not be sorted or extended after phase 1.
    claims_[c.id()].push_back(&w);
    (void)AddReference(*w.doc, presentReference(w, kind, value, c));
    return true;
  }

  // Gives no value for an invalid entry, for an inherited one without a workspace, and for one
  // whose workspace entry is missing or invalid. A dependency that is not inherited is returned as
  // written.
  std::optional<effective> effectiveDependency(const entry* w, const cargoDependency& d) {
    if (!d.valid) return std::nullopt;
    if (!d.inherited) return effective{d, d.manifest};
    if (w == nullptr) return std::nullopt;
    auto it = w->data->workspaceDependencies.find(d.alias);
    if (it == w->data->workspaceDependencies.end() || !it->second.valid) return std::nullopt;
    // Starts from the workspace entry, so version, source and path come from there. Table, target
    // selector and optional flag are the member's own, and the features of both are joined:
    // "derive" in the workspace and "std" in the member give "derive,std".
    effective e{it->second, w->id()};
    e.dep.scope = d.scope;
    e.dep.selector = d.selector;
    e.dep.optional = d.optional;
    e.dep.features.insert(e.dep.features.end(), d.features.begin(), d.features.end());
    // The member can switch defaults on over a workspace false, but its own false takes effect
    // only if the workspace also says false. Otherwise the workspace value stays, and an unset one
    // means on. A member that says nothing leaves the workspace value alone.
    if (d.defaultFeatures) {
      if (*d.defaultFeatures) {
        e.dep.defaultFeatures = true;
      } else if (it->second.defaultFeatures == std::optional<bool>(false)) {
        e.dep.defaultFeatures = false;
      }
    }
    return e;
  }

  // An empty result means the edition could not be inherited. It is not equal to "2024", so the
  // rules for that edition are then not applied.
  static std::string effectiveEdition(const cargoData& data, const entry* w) {
    if (data.inherited.count("edition")) {
      if (w == nullptr) return "";
      auto it = w->data->workspaceValues.find("edition");
      return it == w->data->workspaceValues.end() ? "" : it->second;
    }
    return data.edition;
  }

  // An inherited dependency that turns default features off in edition 2024 while its workspace entry leaves
  // them on: Cargo refuses it, so it is reported instead of published.
  static bool defaultFeaturesConflict(const cargoData& data, const entry* w, const cargoDependency& d) {
    if (!d.valid || !d.inherited || d.defaultFeatures != std::optional<bool>(false) || w == nullptr) return false;
    if (effectiveEdition(data, w) != "2024") return false;
    auto it = w->data->workspaceDependencies.find(d.alias);
    if (it == w->data->workspaceDependencies.end() || !it->second.valid) return false;
    // An unset value counts as on, so a workspace entry like serde = "1.0" conflicts just as an
    // explicit true does.
    return it->second.defaultFeatures != std::optional<bool>(false);
  }

  // ----- phase 1

  void index() {
    for (Document& d : documents_) {
      if (!d.Project) continue;
      cargoData* data = CargoDataOf(d);
      if (data == nullptr) continue;
      auto [it, fresh] = index_.emplace(d.Project->ID, entry{&d, data});
      // The first document with a given id wins, and later ones stay out of the index and both
      // lists.
      if (!fresh) continue;
      // A manifest with both tables goes into both lists, as separate copies that share one
      // document.
      if (data->workspace) workspaces_.push_back(it->second);
      if (data->packagePresent) packages_.push_back(it->second);
    }
    // Sorting makes the order of claims and the spending of the budget independent of the input
    // order. It has to happen before any pointer into workspaces_ is taken.
    auto byPath = [](const entry& a, const entry& b) { return a.id() < b.id(); };
    std::sort(workspaces_.begin(), workspaces_.end(), byPath);
    std::sort(packages_.begin(), packages_.end(), byPath);
  }

  // ----- phase 2

  void resolveWorkspace(entry& w) {
    cargoData& data = *w.data;
    // Returning here leaves the workspace without claims, so its packages find no workspace and
    // their inherited values stay unresolved.
    if (!data.usable) {
      AddDiagnostic(*w.doc, "cargo-workspace-selection-unresolved",
                    "Unsupported or capped workspace selection prevents membership and inheritance resolution.");
      return;
    }
    if (data.incomplete)
      AddDiagnostic(*w.doc, "cargo-workspace-selection-unresolved",
                    "Some workspace member declarations are unsupported; valid sibling members were retained but "
                    "inheritance remains unresolved.");
    // Holds the members of the workspace being resolved and nothing from the one before.
    members_.clear();
    // The root package belongs to its own workspace without being listed, and goes first so that
    // its path dependencies are followed as well.
    if (data.packagePresent) (void)acceptMember(w, w, kinds::kCargoWorkspaceMember, ".");
    // This publishes the exclude references. The filtering itself is done by excluded(), called
    // for each matching member below, so an exclude also beats a member listed by name.
    for (const std::string& pattern : data.excludes)
      patternReferences(w, pattern, kinds::kCargoWorkspaceExclude, nullptr);
    for (const std::string& pattern : data.members)
      patternReferences(w, pattern, kinds::kCargoWorkspaceMember, [&](entry& p) {
        if (!excluded(w, p)) (void)acceptMember(w, p, kinds::kCargoWorkspaceMember, pattern);
      });
    // Path members are found from the members accepted so far, and default members are tested
    // against the complete set, so these steps cannot be moved ahead of the member patterns.
    pathMembers(w);
    workspaceDependencies(w);
    defaultMembers(w);
  }

  // Works through a list that grows while it is read: a package accepted through a path dependency
  // is appended and its own dependencies are followed later. From app this reaches nested/deep and
  // from there nested/leaf. Cycles end because acceptMember returns true just once per package.
  // Sorting the start list removes the arbitrary order of the hash set.
  void pathMembers(entry& w) {
    std::vector<std::string> list(members_.begin(), members_.end());
    std::sort(list.begin(), list.end());
    for (size_t position = 0; position < list.size(); ++position) {
      if (!use(*w.doc)) return;
      entry* m = lookup(list[position]);
      if (m == nullptr) continue;
      for (const cargoDependency& d : m->data->dependencies) {
        if (!use(*w.doc)) break;
        // A dependency that is refused for the package must not bring in a member either.
        if (defaultFeaturesConflict(*m->data, &w, d)) continue;
        std::optional<effective> e = effectiveDependency(&w, d);
        if (!e || e->dep.localPath.empty()) continue;
        // An inherited path is resolved from the workspace manifest, the package's own path from
        // its own manifest; e->manifest holds the right one.
        std::optional<std::string> target = LocalTarget(e->manifest, e->dep.localPath, kManifestName);
        if (!target) continue;
        entry* td = lookup(*target);
        if (td == nullptr) continue;
        // A dependency outside the workspace directory or under an exclude remains a dependency
        // but does not become a member.
        if (!cargoWithin(w.root(), td->root()) || excluded(w, *td)) continue;
        if (acceptMember(w, *td, kinds::kCargoWorkspacePathMember, cargoSafeRelative(w.root(), td->root())))
          list.push_back(*target);
      }
    }
  }

  void workspaceDependencies(entry& w) {
    // std::map keeps the names in byte order.
    for (const auto& [name, dep] : w.data->workspaceDependencies) {
      if (!use(*w.doc)) return;
      if (!dep.valid) continue;
      const std::string condition = cargoDependencyCondition(dep);
      if (!AddRequirement(*w.doc, Requirement{kinds::kCargoWorkspaceDependency, dependencyText(dep), "declared", w.id(),
                                              condition + "; source=" + dep.source, ""}))
        return;
      // Path entries get a reference in addition to the requirement, resolved from the workspace
      // manifest, whether or not a member uses them.
      if (!dep.localPath.empty()) {
        Reference r = localReference(w.id(), kinds::kCargoWorkspacePathDependency, dep.localPath, kManifestName);
        r.Condition = condition;
        (void)AddReference(*w.doc, std::move(r));
      }
    }
  }

  void defaultMembers(entry& w) {
    cargoData& data = *w.data;
    // Without the key, Cargo selects the root package if there is one and otherwise all members.
    // This is published as a single requirement instead of a reference per member.
    if (!data.defaultsSet) {
      (void)AddRequirement(*w.doc, Requirement{"cargo-default-selection",
                                               data.packagePresent ? "root-package" : "workspace-members", "declared",
                                               w.id(), "", ""});
      return;
    }
    for (const std::string& pattern : data.defaults)
      patternReferences(w, pattern, "cargo-default-member", [&](entry& p) {
        // A pattern may match a package that exists but was excluded or rejected earlier. Such a
        // package is reported and gets no default-member reference.
        if (members_.count(p.id())) {
          (void)AddReference(*w.doc, presentReference(w, "cargo-default-member", pattern, p));
        } else {
          AddDiagnostic(*w.doc, "cargo-default-not-member",
                        "A default-member declaration does not identify a supported workspace member.");
        }
      });
  }

  // ----- phase 3

  entry* workspaceOf(entry& p) {
    // Gives the workspace a package may inherit from, or null. Two claims are refused because the
    // values would depend on which root was picked. An incomplete selection is refused too,
    // although membership itself was recorded.
    auto it = claims_.find(p.id());
    if (it == claims_.end() || it->second.empty()) return nullptr;
    if (it->second.size() >= 2) {
      AddDiagnostic(*p.doc, "cargo-ambiguous-workspace",
                    "Multiple workspace roots claim this package; inherited declarations remain unresolved.");
      return nullptr;
    }
    if (it->second.front()->data->incomplete) {
      AddDiagnostic(*p.doc, "cargo-inheritance-unresolved",
                    "Workspace membership is observed, but incomplete member selection prevents confident "
                    "inheritance.");
      return nullptr;
    }
    return it->second.front();
  }

  bool claimedBy(const entry& p, const entry& w) const {
    auto it = claims_.find(p.id());
    if (it == claims_.end()) return false;
    for (const entry* c : it->second)
      if (c->doc == w.doc) return true;
    return false;
  }

  // Climbs from the package towards the root and lets the nearest usable, complete workspace
  // decide. For crates/x/y it tries crates/x, crates and then ".", which ends the loop. Incomplete
  // workspaces are passed over, as one of their unsupported declarations might have listed the
  // package.
  void unlistedNested(entry& p) {
    std::string dir = p.root();
    while (dir != ".") {
      dir = base::path::Dir(dir);
      const std::string manifest = dir == "." ? std::string(kManifestName) : dir + "/" + std::string(kManifestName);
      entry* w = lookup(manifest);
      if (w == nullptr || !w->data->workspace || !w->data->usable || w->data->incomplete) continue;
      // A package that this workspace did accept (and that is unsettled only because another workspace claims it
      // too) is listed; saying otherwise would be false.
      if (claimedBy(p, *w)) return;
      // An excluded package is left out on purpose by the workspace, so its absence is not
      // reported.
      if (!excluded(*w, p))
        AddDiagnostic(*p.doc, "cargo-unlisted-nested-package",
                      "A package beneath a workspace is not among its supported selected members.");
      return;
    }
  }

  void resolvePackage(entry& p) {
    if (!use(*p.doc)) return;
    Document& doc = *p.doc;
    cargoData& data = *p.data;
    entry* w = workspaceOf(p);
    if (data.workspacePathSet) {
      Reference r = localReference(p.id(), "cargo-workspace-root", data.workspacePath, kManifestName);
      // Read before the reference is moved away. An empty target means the pointer leaves the
      // selected root, and then the diagnostic about membership is not added.
      const bool inside = !r.Target.empty();
      (void)AddReference(doc, std::move(r));
      if (w == nullptr && inside)
        AddDiagnostic(doc, "cargo-workspace-membership-unresolved",
                      "The package workspace pointer does not establish membership in a selected workspace.");
    } else if (w == nullptr && !data.workspace && p.root() != ".") {
      unlistedNested(p);
    }
    inheritFields(p, w);
    dependencies(p, w);
    // Has to run before buildScript. It goes over all interfaces that have a target, so a missing
    // build script added earlier would be reported a second time as an unavailable target.
    checkTargets(p);
    buildScript(p);
  }

  // Publishes each inherited field either with the workspace's value and the workspace as
  // evidence, or as unresolved with the package as evidence and a diagnostic. Fields written
  // directly in the package are not touched here.
  void inheritFields(entry& p, const entry* w) {
    for (std::string_view field : {"version", "edition", "rust-version"}) {
      const std::string f(field);
      if (!p.data->inherited.count(f)) continue;
      const std::string kind = "cargo-" + f;
      const std::string condition = "workspace inheritance declared in " + p.id();
      if (w != nullptr) {
        auto it = w->data->workspaceValues.find(f);
        if (it != w->data->workspaceValues.end()) {
          (void)AddRequirement(*p.doc, Requirement{kind, it->second, "declared", w->id(), condition, ""});
          // The version is also a field of the Project itself, so the inherited value is copied
          // there.
          if (field == "version") p.doc->Project->Version = it->second;
          continue;
        }
      }
      (void)AddRequirement(*p.doc, Requirement{kind, "workspace", "unresolved", p.id(), condition, ""});
      AddDiagnostic(*p.doc, "cargo-inheritance-unresolved",
                    "A Cargo package field cannot be inherited from a unique selected workspace definition.");
    }
  }

  void dependencies(entry& p, const entry* w) {
    for (const cargoDependency& d : p.data->dependencies) {
      if (!use(*p.doc)) return;
      // Checked ahead of the merge, because effectiveDependency would quietly keep the workspace's
      // defaults on and the refused entry would be published.
      if (defaultFeaturesConflict(*p.data, w, d)) {
        cargoInvalid(*p.doc, d.scope + "." + d.alias + ".default-features");
        continue;
      }
      std::optional<effective> e = effectiveDependency(w, d);
      // The older `default_features` spelling in a detailed entry (the package's own, or the workspace entry it
      // inherits) is refused by Cargo from edition 2024 on.
      if (e && e->dep.underscoreDefaultFeatures && effectiveEdition(*p.data, w) == "2024") {
        cargoInvalid(*p.doc, (d.inherited ? "workspace.dependencies" : d.scope) + "." + d.alias + ".default_features");
        continue;
      }
      if (!e) {
        // An invalid entry is passed over without a further diagnostic here. What gets published
        // as unresolved is a valid entry whose workspace value cannot be determined.
        if (d.valid) {
          (void)AddRequirement(*p.doc,
                               Requirement{kinds::kCargoDependency, d.alias, "unresolved", p.id(), d.scope, ""});
          AddDiagnostic(*p.doc, "cargo-dependency-inheritance-unresolved",
                        "A dependency cannot be inherited from a unique selected workspace definition.");
        }
        continue;
      }
      const cargoDependency& dep = e->dep;
      const std::string condition = cargoDependencyCondition(dep);
      // Optional entries, entries for a target and those in the dev or build tables do not apply
      // to every build, so their state is "conditional".
      const bool conditional = dep.optional || !dep.selector.empty() || dep.scope != "dependencies";
      const std::string state = conditional ? "conditional" : "declared";
      if (!AddRequirement(*p.doc, Requirement{kinds::kCargoDependency, dependencyText(dep), state, e->manifest,
                                              condition + "; source=" + dep.source, ""}))
        return;
      if (dep.localPath.empty()) continue;
      Reference r = localReference(e->manifest, kinds::kCargoPathDependency, dep.localPath, kManifestName);
      r.Condition = condition;
      // Unresolved outranks conditional: a path outside the root keeps its state, whatever table
      // it comes from.
      if (conditional && r.State != "unresolved") r.State = "conditional";
      const std::string target = r.Target;
      (void)AddReference(*p.doc, std::move(r));
      if (target.empty()) continue;
      const entry* td = lookup(target);
      // The target's declared name is compared with the package name and not the key, so a renamed
      // dependency is no mismatch. A target without a name is not judged.
      if (td != nullptr && !td->doc->Project->Name.empty() && td->doc->Project->Name != dep.name)
        AddDiagnostic(*p.doc, "cargo-dependency-name-mismatch",
                      "A local dependency target declares a different package name.");
    }
  }

  // Corrects the state of declared targets whose file is not in the inventory. An interface
  // without a target path is left as it is.
  void checkTargets(entry& p) {
    for (Interface& i : p.doc->Project->Interfaces) {
      if (i.Target.empty() || inInventory(i.Target)) continue;
      i.State = "unresolved";
      AddDiagnostic(*p.doc, "cargo-target-unavailable",
                    "A declared Cargo target path is absent from the selected inventory.");
    }
  }

  // The build key has three meanings here: false turns the script off, a string names it, and
  // anything else falls back to build.rs in the package directory.
  void buildScript(entry& p) {
    Document& doc = *p.doc;
    const auto& build = p.data->build;
    if (const bool* b = std::get_if<bool>(&build); b != nullptr && !*b) {
      (void)AddRequirement(doc, Requirement{kinds::kCargoBuildScript, "disabled", "declared", p.id(), "", ""});
      return;
    }
    const std::string* text = std::get_if<std::string>(&build);
    const bool explicitPath = text != nullptr;
    const std::string script = explicitPath ? *text : "build.rs";
    // The file name argument is empty because the value already names a file and not a directory
    // holding one.
    std::optional<std::string> target = LocalTarget(p.id(), script, "");
    if (!target) {
      (void)AddInterface(doc, Interface{kinds::kCargoBuildScript, "build", "", "unresolved", p.id(), "", 0, 0});
      AddDiagnostic(doc, "cargo-external-build-script",
                    "A Cargo build script path lies outside the selected inventory.");
      return;
    }
    if (inInventory(*target)) {
      (void)AddInterface(doc, Interface{kinds::kCargoBuildScript, "build", *target,
                                        explicitPath ? "declared" : "candidate", p.id(), "", 0, 0});
      return;
    }
    // A package without a build key and without build.rs is ordinary and needs no entry. Only a
    // script that was named and is missing gets reported.
    if (!explicitPath) return;
    AddDiagnostic(doc, "cargo-build-script-unavailable",
                  "A declared Cargo build script is absent from the selected inventory.");
    (void)AddInterface(doc, Interface{kinds::kCargoBuildScript, "build", *target, "unresolved", p.id(), "", 0, 0});
  }

  // ----- phase 4

  void markAmbiguous() {
    // Needs a separate pass: when the first of two competing workspaces was resolved, the second
    // claim did not exist yet and its reference was published as declared.
    for (entry& w : workspaces_) {
      for (Reference& r : w.doc->Project->References) {
        // The prefix covers member and path-member references. A cargo-default-member reference
        // does not begin with it and keeps its state.
        if (!base::HasPrefix(r.Kind, "cargo-workspace-")) continue;
        auto it = claims_.find(r.Target);
        if (it == claims_.end() || it->second.size() < 2) continue;
        r.State = "unresolved";
        AddDiagnostic(*w.doc, "cargo-ambiguous-workspace",
                      "A selected package is claimed by multiple workspace roots.");
      }
    }
  }

  // ----- phase 5

  void nameMaturinBinaries() {
    // Fills in the binary name of a maturin project from the Cargo manifest it points to. The
    // interface stays as it was when that manifest is not indexed or leaves the choice open.
    for (Document& d : documents_) {
      if (!d.Project) continue;
      for (Interface& i : d.Project->Interfaces) {
        if (i.Kind != "binary" || i.Condition != "maturin bindings=bin") continue;
        const entry* cargo = lookup(i.Target);
        if (cargo == nullptr || !cargo->doc->Parsed || !cargo->doc->Project) continue;
        std::vector<std::string> binaries;
        std::string defaultRun;
        for (const Interface& t : cargo->doc->Project->Interfaces) {
          // checkTargets has already marked binaries with missing files as unresolved, so they
          // cannot be chosen here.
          if (t.State != "declared") continue;
          if (t.Kind == kinds::kCargoBin) binaries.push_back(t.Name);
          if (t.Kind == kinds::kCargoDefaultRun) defaultRun = t.Name;
        }
        std::string chosen;
        // A default-run decides, but only if it names one of the declared binaries; otherwise
        // nothing is chosen, even with a single binary. Without one, a lone binary is taken, while
        // two binaries leave the name open.
        if (!defaultRun.empty()) {
          if (std::find(binaries.begin(), binaries.end(), defaultRun) != binaries.end()) chosen = defaultRun;
        } else if (binaries.size() == 1) {
          chosen = binaries.front();
        }
        if (chosen.empty()) continue;
        i.Name = chosen;
        i.State = "declared";
      }
    }
  }

  std::vector<Document>& documents_;
  const Inventory& inventory_;
  // Units left for the whole run, counted down by use().
  int64_t work_;
  std::unordered_map<std::string, entry> index_;
  std::vector<entry> workspaces_;
  std::vector<entry> packages_;
  // Maps a manifest path to the workspaces that accepted it. Filled in phase 2 and read from phase
  // 3 on, where two or more entries mean the package is ambiguous.
  std::unordered_map<std::string, std::vector<entry*>> claims_;
  std::unordered_set<std::string> members_;
  std::unordered_map<const Document*, std::vector<compiledPattern>> excludes_;
};

}  // namespace

// Applies the resolver's own matching to one pair, so callers get the same answer as a full run.
// The pattern is compiled again on each call.
bool cargoPatternMatches(std::string_view manifest, std::string_view pattern, std::string_view candidate) {
  return compilePattern(manifest, pattern).matches(candidate, base::path::Dir(candidate));
}

void ResolveCargo(std::vector<Document>& documents, const Inventory& inventory) {
  ResolveCargoWithWork(documents, inventory, kResolutionWork);
}

// Changes the documents in place and takes the budget from the caller; with zero, the first step
// that costs work already reports the limit.
void ResolveCargoWithWork(std::vector<Document>& documents, const Inventory& inventory, int64_t work) {
  resolver(documents, inventory, work).Run();
}

}  // namespace tovrik::declarations

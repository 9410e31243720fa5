// The component graph of a declarations report: components, containment, and the relationships and qualified
// references of the declared local references.
#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/nearest_owner.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "componentmap/componentmap.h"
#include "componentmap/internal.h"
#include "declarations/records.h"
#include "mapdoc/mapdoc.h"
#include "profile/section.h"
#include "projects/kinds.h"

namespace tovrik::componentmap {

namespace kinds = projects::kinds;

using declarations::Project;
using declarations::Reference;

namespace internal {

// Maps the empty path and "/" to ".", so these spellings of the top directory share one key.
// Component roots and reference targets both go through this function; if one side skipped it,
// equal directories would miss each other in byRoot and gradleByRoot.
std::string cleanRoot(std::string_view path) {
  if (path.empty() || path == "/") return ".";
  return base::path::Clean(path);
}

// Coverage and gradleSettingsEvidence are not part of the key, so two relationships that differ
// only there compare equal, and sortRelationships may keep just one of them.
std::string relationshipKey(const Relationship& r) {
  return mapdoc::JoinKey({mapdoc::Spell(r.Type), r.From, r.To, r.DeclarationKind, r.Evidence, r.State, r.Condition});
}

// Decides whether an edge gets complete coverage. The kinds with their own rules are tested before
// the general rule at the end, which would turn down any condition at all.
bool isDefiniteRelationship(std::string_view kind, std::string_view state, std::string_view condition) {
  // An unresolved state outranks every kind rule below, including the kinds that otherwise pass
  // unconditionally.
  if (state == "unresolved") return false;
  if (kind == kinds::kPubPathDependency || kind == kinds::kNpmLocalDependency ||
      kind == kinds::kNpmWorkspaceDependency) {
    // For these kinds neither a condition nor the state "conditional" lowers the result.
    return true;
  }
  if (kind == kinds::kUvLocalDependency) {
    // Each part is tested by its prefix: "a; extra:b" splits into "a" and "extra:b", and the
    // second makes the edge indefinite. A condition without such a part still passes.
    for (std::string_view part : base::Split(condition, "; ")) {
      if (base::HasPrefix(part, "marker:") || base::HasPrefix(part, "extra:")) return false;
    }
    return true;
  }
  // A replacement is never definite on its own; addReferences raises its coverage when a matching
  // requirement activates it.
  if (kind == kinds::kGoLocalReplacement) return false;
  if (kind == kinds::kCargoPathDependency || kind == kinds::kCargoWorkspacePathDependency) {
    // Only these two texts count against a Cargo path dependency, so a condition such as
    // "optional=false" still passes.
    return condition.find("target=") == std::string_view::npos &&
           condition.find("optional=true") == std::string_view::npos;
  }
  // All remaining kinds need an empty condition as well as a state other than "conditional".
  return state != "conditional" && condition.empty();
}

// The rows are scanned in order and the first match wins. Exact rows do not cover longer kinds,
// which is why "go-workspace" has a row beside "go", while the prefix row "cargo" also takes
// "cargo-workspace".
std::string ecosystem(std::string_view kind) {
  struct Row {
    std::string_view kind;
    // True when the row matches every kind that starts with its text, false when the whole kind
    // must be equal.
    bool prefix;
    std::string_view ecosystem;
  };
  static constexpr Row kRows[] = {
      {"npm", false, "npm"},
      {"go", false, "go"},
      {"go-workspace", false, "go"},
      {"cargo", true, "cargo"},
      {"python", false, "python"},
      {"python-uv", false, "python-uv"},
      {"python-workspace", false, "python-uv"},
      {"kbuild-kconfig", false, "kbuild-kconfig"},
      {"maven", false, "maven"},
      {"gradle", false, "gradle"},
      {"solution", false, "dotnet"},
      {"dotnet", false, "dotnet"},
      {"ruby-", true, "ruby"},
      {"php-composer", false, "php"},
      {"swift-package", false, "swift"},
      {"dart-pub", false, "dart"},
      {"elixir-mix", false, "elixir"},
      {"erlang-rebar", false, "erlang"},
      {"scala-sbt", false, "scala"},
      {"haskell-", true, "haskell"},
      {"cmake", false, "cmake"},
      {"meson", false, "meson"},
      {"autoconf", false, "autoconf"},
      {"deno", false, "deno"},
      {"bazel-", true, "bazel"},
      {"zig-build", false, "zig"},
      {"julia-project", false, "julia"},
      {"r-package", false, "r"},
      {"clojure-", true, "clojure"},
      {"perl-", true, "perl"},
  };
  for (const Row& r : kRows) {
    if (r.prefix ? base::HasPrefix(kind, r.kind) : kind == r.kind) return std::string(r.ecosystem);
  }
  return "unknown";
}

// Decides which projects become components; addComponents passes over a project whose kind fails
// here.
bool componentKind(std::string_view kind) {
  // The project kinds of the supported ecosystems, and the workspace and solution kinds that group them.
  static constexpr std::array<std::string_view, 4> kGroups = {"cargo-workspace", "go-workspace", "python-workspace",
                                                              "solution"};
  const std::vector<std::string>& ecosystems = declarations::SupportedEcosystems();
  // The binary search relies on SupportedEcosystems being sorted. The transparent comparator lets
  // the view be compared with the strings without building a temporary string.
  return std::binary_search(ecosystems.begin(), ecosystems.end(), kind, std::less<>()) ||
         std::find(kGroups.begin(), kGroups.end(), kind) != kGroups.end();
}

// Having no value means the kind declares no edge, and addReferences then drops the reference
// without even a qualified entry. Membership is tested first, so it would win for a kind found in
// both lists.
std::optional<mapdoc::EdgeType> relationshipKind(std::string_view kind) {
  if (kinds::OneOf(kinds::kWorkspaceMemberKinds, kind)) return mapdoc::EdgeType::kMemberOf;
  if (kind == kinds::kParent || kinds::OneOf(kinds::kLocalDependencyKinds, kind))
    return mapdoc::EdgeType::kDependsOnLocal;
  return std::nullopt;
}

// The result refers either to r or to scratch, so both must outlive its use. The copy is made only
// when the evidence has to be filled in.
const Reference& withEvidence(const Reference& r, const std::string& manifest, Reference& scratch) {
  if (!r.Evidence.empty()) return r;
  scratch = r;
  scratch.Evidence = manifest;
  return scratch;
}

// Builds the entry for a reference that does not become an edge. The argument resolved tells
// whether a component was found for the target; callers with a more specific reason overwrite
// Reason afterwards.
QualifiedReference qualified(const std::string& from, const Reference& r, bool resolved) {
  QualifiedReference q{.From = from,
                       .DeclarationKind = r.Kind,
                       .Value = r.Value,
                       .Target = r.Target,
                       .TargetStatus = r.TargetStatus,
                       .Evidence = r.Evidence,
                       .State = r.State,
                       .Condition = r.Condition,
                       .Reason = {}};
  // The order of the tests decides the reason when several apply. A target "libs/a" that matches
  // no component gives "target_not_a_retained_component" even if its state is "unresolved",
  // because the target test comes first.
  if (r.TargetStatus == "external") {
    q.Reason = "target_external";
  } else if (r.TargetStatus == "missing") {
    q.Reason = "target_missing";
  } else if (!r.Target.empty() && !resolved) {
    q.Reason = "target_not_a_retained_component";
  } else if (r.State == "unresolved" || r.TargetStatus == "unresolved") {
    q.Reason = "reference_unresolved";
  } else {
    q.Reason = "target_unknown";
  }
  return q;
}

}  // namespace internal

namespace {

using namespace internal;

bool packageRequirementKind(std::string_view kind) { return kinds::OneOf(kinds::kPackageRequirementKinds, kind); }

// The package requirements among a project's requirements and references, sorted; an item that names no
// declaring file takes the manifest's path.
std::vector<DeclaredRequirement> declaredRequirements(const Project& p) {
  std::vector<DeclaredRequirement> out;
  // One filter serves both lists, so a package requirement is kept whether the project carries it
  // as a requirement or as a reference.
  auto add = [&](const std::string& kind, const std::string& value, const std::string& state,
                 const std::string& evidence, const std::string& condition) {
    if (!packageRequirementKind(kind) || value.empty()) return;
    out.push_back({kind, value, state, evidence.empty() ? p.ID : evidence, condition});
  };
  for (const auto& r : p.Requirements) add(r.Kind, r.Value, r.State, r.Evidence, r.Condition);
  for (const auto& r : p.References) add(r.Kind, r.Value, r.State, r.Evidence, r.Condition);
  // The order is by kind, then value, then evidence, compared as one joined key.
  std::sort(out.begin(), out.end(), [](const DeclaredRequirement& a, const DeclaredRequirement& b) {
    return mapdoc::JoinKey({a.Kind, a.Value, a.Evidence}) < mapdoc::JoinKey({b.Kind, b.Value, b.Evidence});
  });
  return out;
}

// The extension of a path's last element, from its last "."; "" without one.
std::string_view lastExtension(std::string_view path) { return base::path::Ext(base::path::Base(path)); }

// The nearest ancestor directory of the component's root that holds exactly one component other than itself.
// The walk ends at "." or where a directory is its own parent (an absolute root ends at "/").
const Component* nearestParent(const Builder& b, const Component& c) {
  const Component* found = nullptr;
  base::ForEachDirectoryAbove(c.Root, [&](const std::string& dir) {
    auto it = b.byRoot.find(dir);
    // A directory with several components is passed over and does not end the walk. For a
    // component at "a/b/c" with two components in "a/b" and one in "a", the parent is the one in
    // "a". The key test keeps a component from containing itself.
    if (it != b.byRoot.end() && !it->second.ambiguous && b.graph.Components[it->second.at].Key != c.Key) {
      found = &b.graph.Components[it->second.at];
    }
    // The walk goes on only while nothing is found, which makes the result the nearest match.
    return found == nullptr;
  });
  return found;
}

// The projects sorted by id; projects sharing an id are ordered by their whole content, so the order (and the one
// that becomes the component) does not depend on the report's order.
std::vector<const Project*> sortedProjects(const std::vector<Project>& projects) {
  // The pointers refer to the report's own projects, so the report must stay alive and unchanged
  // while the builder uses them.
  std::vector<const Project*> out;
  out.reserve(projects.size());
  for (const Project& p : projects) out.push_back(&p);
  // Sorting by id first limits the costly serialization below to ids that occur more than once.
  std::sort(out.begin(), out.end(), [](const Project* a, const Project* b) { return a->ID < b->ID; });
  for (size_t i = 0; i < out.size();) {
    size_t j = i + 1;
    while (j < out.size() && out[j]->ID == out[i]->ID) ++j;
    // For the ids a, b, b the run at index 1 ends at 3, so only the two b projects are serialized
    // and reordered.
    if (j - i > 1) {
      std::vector<std::pair<std::string, const Project*>> run;
      for (size_t k = i; k < j; ++k) run.emplace_back(declarations::CompactJSON(*out[k]), out[k]);
      // The pairs compare by text first. The pointer decides only between projects with identical
      // text, where either order gives the same graph.
      std::sort(run.begin(), run.end());
      for (size_t k = i; k < j; ++k) out[k] = run[k - i].second;
    }
    i = j;
  }
  return out;
}

// The project-file stems of unnamed .NET projects in a "src" directory, counted per (root, lower-cased stem).
struct Stems {
  // The key uses the cleaned root and the lower-cased stem, so count and name must build it in the
  // same way.
  std::map<std::pair<std::string, std::string>, int> counts;

  // The stem when the project qualifies, else "".
  static std::string of(const Project& p) {
    // A project that has a name keeps it and does not take part in the count.
    if (!p.Name.empty() || p.Kind != "dotnet") return "";
    const std::string root = cleanRoot(p.Root);
    if (base::unicode::ToLower(base::path::Base(root)) != "src") return "";
    const std::string_view ext = lastExtension(p.ID);
    if (base::unicode::ToLower(ext) != ".csproj") return "";
    std::string_view file = base::path::Base(p.ID);
    // The stem keeps its letter case: "web/src/App.csproj" under the root "web/src" gives "App".
    // Lower case is used only for the lookup key.
    return std::string(file.substr(0, file.size() - ext.size()));
  }
  void count(const Project& p) {
    const std::string stem = of(p);
    // "App.csproj" and "app.csproj" in the same directory reach a count of 2, so neither takes its
    // stem as a name.
    if (!stem.empty()) ++counts[{cleanRoot(p.Root), base::unicode::ToLower(stem)}];
  }
  // The name the project takes: its stem when that stem is the only one of its pair.
  std::string name(const Project& p) const {
    const std::string stem = of(p);
    // An empty stem means the project does not qualify, so its own name is returned, which may be
    // empty.
    if (stem.empty()) return p.Name;
    auto it = counts.find({cleanRoot(p.Root), base::unicode::ToLower(stem)});
    return it != counts.end() && it->second == 1 ? stem : p.Name;
  }
};

// Turns the sorted projects into components and fills the lookup tables the later passes depend
// on. The flag complete carries the report's status into each component's coverage.
void addComponents(Builder& b, bool complete) {
  Stems stems;
  // All stems must be counted before the first name is asked for, otherwise an early project would
  // look unique.
  for (const Project* p : b.projects) stems.count(*p);
  for (const Project* p : b.projects) {
    // Settings manifests are collected before the skip below, so one that does not become a
    // component here still reaches addGradleSettingsMembership.
    if (isGradleSettingsManifest(p->ID)) b.settings.push_back(p);
    // The first project of an id wins, and sortedProjects has fixed which one that is. Empty ids
    // are left out because the id serves as the component key.
    if (p->ID.empty() || b.byKey.contains(p->ID) || !componentKind(p->Kind)) continue;
    Component c{.Key = p->ID,
                .Root = cleanRoot(p->Root),
                .Manifest = p->ID,
                .Ecosystem = ecosystem(p->Kind),
                .Kind = p->Kind,
                .Name = stems.name(*p),
                .Version = p->Version,
                .Coverage = complete ? "complete" : "partial",
                .Requirements = declaredRequirements(*p)};
    // The tables store this index, so components may only be appended until all passes are done.
    const size_t at = b.graph.Components.size();
    // Growth past the reserved capacity would move the elements and invalidate references and
    // pointers into the list.
    assert(at < b.graph.Components.capacity());
    b.graph.Components.push_back(std::move(c));
    // The local component has been moved from, so its root and ecosystem are read from the stored
    // element.
    const Component& placed = b.graph.Components.back();
    b.byKey.emplace(p->ID, Builder::Keyed{at, p});
    auto [root, fresh] = b.byRoot.emplace(placed.Root, Builder::Rooted{at});
    // The emplace leaves the first entry in place. Marking it ambiguous takes the whole directory
    // out of lookups by root, so neither component is preferred.
    if (!fresh) root->second.ambiguous = true;
    // Gradle components are also listed per directory, because the settings pass must tell none,
    // one and several apart.
    if (placed.Ecosystem == "gradle") b.gradleByRoot[placed.Root].push_back(at);
  }
}

void addContainment(Builder& b) {
  const size_t n = b.graph.Components.size();
  for (size_t i = 0; i < n; ++i) {
    const Component& c = b.graph.Components[i];
    // A synthetic settings root gets no parent. It cannot become one either, since it is never
    // entered in byRoot.
    if (c.gradleSettingsRoot) continue;
    const Component* parent = nearestParent(b, c);
    if (parent == nullptr) continue;
    // The edge comes from the directory layout and not from a declaration, hence the state
    // "inferred". Being unrecorded, it is exempt from the removal of repeats in sortRelationships.
    b.add({.Type = mapdoc::EdgeType::kContains,
           .From = parent->Key,
           .To = c.Key,
           .DeclarationKind = "root-containment",
           .Evidence = c.Manifest,
           .State = "inferred",
           .Condition = {},
           .Coverage = "complete"},
          Builder::kUnrecorded);
  }
}

// The versions under which a Go module's requirements name each module, for activating its local replacements.
std::unordered_map<std::string, std::vector<std::string>> goRequireIndex(const Project& p) {
  // The index stays empty unless the project is a Go module with at least one local replacement,
  // as nothing else reads it.
  std::unordered_map<std::string, std::vector<std::string>> index;
  const bool replaces = std::any_of(p.References.begin(), p.References.end(),
                                    [](const Reference& r) { return r.Kind == kinds::kGoLocalReplacement; });
  if (p.Kind != "go" || !replaces) return index;
  for (const Reference& r : p.References) {
    if (r.Kind != kinds::kGoRequire || r.State == "unresolved") continue;
    const size_t at = r.Value.find('@');
    if (at == std::string::npos || at == 0) continue;
    index[r.Value.substr(0, at)].push_back(r.Value.substr(at + 1));
  }
  return index;
}

bool activated(const std::unordered_map<std::string, std::vector<std::string>>& index, const Reference& r) {
  const size_t at = r.Condition.find('@');
  const std::string module = r.Condition.substr(0, at);
  if (module.empty()) return false;
  auto it = index.find(module);
  if (it == index.end() || it->second.empty()) return false;
  // A condition without a version covers every version, so one requirement of the module is
  // enough.
  if (at == std::string::npos) return true;
  const std::string version = r.Condition.substr(at + 1);
  return std::find(it->second.begin(), it->second.end(), version) != it->second.end();
}

// The component a reference's target names: by manifest key, else the one component at its directory. Synthetic
// Gradle roots are never targets.
const Component* referenceTarget(const Builder& b, const Reference& r) {
  if (const Component* c = b.component(r.Target); c != nullptr && !c->gradleSettingsRoot) return c;
  // A target that is already clean is looked up as it stands (most are); any other is cleaned first.
  const bool clean = base::path::IsRootRelative(r.Target, {.root = true, .backslash = true});
  auto it = clean ? b.byRoot.find(r.Target) : b.byRoot.find(cleanRoot(r.Target));
  // An ambiguous directory gives null, the same as an unknown one, and the reference then ends up
  // among the qualified references.
  return it == b.byRoot.end() || it->second.ambiguous ? nullptr : &b.graph.Components[it->second.at];
}

// Each reference of a known kind ends as an edge or as a qualified reference, except that
// references handled by the settings pass and self-references are dropped.
void addReferences(Builder& b) {
  const std::unordered_set<std::string> settings = [&] {
    std::unordered_set<std::string> ids;
    for (const Project* s : b.settings) ids.insert(s->ID);
    return ids;
  }();
  for (const Project* project : b.projects) {
    const Project& p = *project;
    // Of several projects sharing an id, only the one that became the component declares its references.
    if (b.source(p.ID) != &p) continue;
    const Component* owner = b.component(p.ID);
    const std::string key = owner->Key;
    const auto goIndex = goRequireIndex(p);
    for (const Reference& declared : p.References) {
      // The settings pass has already turned these references into edges or qualified entries;
      // handling them here would report them twice.
      if (declared.Kind == kinds::kGradleModule && settings.contains(p.ID)) continue;
      const std::optional<mapdoc::EdgeType> type = relationshipKind(declared.Kind);
      if (!type) continue;
      Reference scratch;
      // Here scratch lives for one iteration, which is long enough because the strings are copied
      // into the result.
      const Reference& r = withEvidence(declared, p.ID, scratch);
      const bool goReplacement = p.Kind == "go" && r.Kind == kinds::kGoLocalReplacement;
      const bool active = goReplacement && activated(goIndex, r);
      const Component* target = r.Target.empty() ? nullptr : referenceTarget(b, r);
      // Finding a component is not enough: a declared status of missing, unresolved or external
      // overrides the match.
      const bool definite = target != nullptr && r.TargetStatus != "missing" && r.TargetStatus != "unresolved" &&
                            r.TargetStatus != "external";
      if (!definite) {
        b.graph.QualifiedReferences.push_back(qualified(key, r, target != nullptr));
        continue;
      }
      // The target exists, but no requirement of this module uses the replacement, so it is
      // reported with its own reason and makes no edge.
      if (goReplacement && !active) {
        QualifiedReference q = qualified(key, r, true);
        q.Reason = "go_replacement_activation_unresolved";
        b.graph.QualifiedReferences.push_back(std::move(q));
        continue;
      }
      const bool member = *type == mapdoc::EdgeType::kMemberOf;
      // Membership is declared by the group but runs from the member. A workspace W that lists M
      // gives M to W, while a dependency of A on B stays A to B.
      std::string from = member ? target->Key : key, to = member ? key : target->Key;
      if (from == to) continue;
      // An active Go replacement must be added here, since isDefiniteRelationship turns that kind
      // down in every case.
      std::string coverage = isDefiniteRelationship(r.Kind, r.State, r.Condition) || active ? "complete" : "partial";
      if (r.Kind == kinds::kParent && p.Kind == "maven") {
        const Project* parent = b.source(target->Key);
        const std::string check = parent == nullptr ? "" : MavenParentCheck(p, *parent);
        // The path leads to a component whose coordinates contradict the declared parent, so an
        // edge to it would be false. The reference is kept as qualified, with the check's result
        // as its reason.
        if (check == "parent_coordinates_mismatch" || check == "parent_version_mismatch") {
          QualifiedReference q = qualified(key, r, true);
          q.Reason = check;
          b.graph.QualifiedReferences.push_back(std::move(q));
          continue;
        }
        // Coordinates that cannot be compared do not disprove the parent, so the edge stays with
        // lower coverage.
        if (check == "parent_coordinates_unresolved") coverage = "partial";
      }
      b.add({.Type = *type,
             .From = std::move(from),
             .To = std::move(to),
             .DeclarationKind = r.Kind,
             .Evidence = r.Evidence,
             .State = r.State,
             .Condition = r.Condition,
             .Coverage = std::move(coverage)},
            Builder::kSharedRecord);
    }
  }
}

// TargetStatus and gradleSettingsEvidence are left out of this key; sortQualified uses them to
// order entries whose keys are equal.
std::string qualifiedKey(const QualifiedReference& q) {
  return mapdoc::JoinKey({q.From, q.DeclarationKind, q.Target, q.Value, q.Evidence, q.State, q.Condition, q.Reason});
}

// Moves the elements into the order of their keys.
template <typename T>
void permute(std::vector<T>& list, const std::vector<std::pair<std::string, size_t>>& keys) {
  // Elements are moved out, so an index may occur only once in keys. An element whose index is
  // absent is dropped, which is how sortRelationships removes repeats.
  std::vector<T> out;
  out.reserve(list.size());
  for (const auto& [k, i] : keys) out.push_back(std::move(list[i]));
  list = std::move(out);
}

// Sorts by relationshipKey, made once per element, and drops a relationship whose key its record already held
// when it was appended.
void sortRelationships(std::vector<Relationship>& list, const std::vector<char>& records) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    std::string key = relationshipKey(list[i]);
    // The record byte follows the key, so equal relationships from different records stay distinct
    // and sort next to each other. The records list must run parallel to the relationships.
    key.push_back('\0');
    key.push_back(records[i]);
    keys.emplace_back(std::move(key), i);
  }
  // Equal keys are ordered by index, so the relationship appended first is the one kept, along
  // with its coverage.
  std::sort(keys.begin(), keys.end());
  size_t kept = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Comparing with the last kept key suffices because equal keys are adjacent. If indices 2 and
    // 5 share a key and a record and index 3 has another record, then 2 and 3 stay and 5 goes.
    const bool repeat =
        kept > 0 && keys[kept - 1].first == keys[i].first && records[keys[i].second] != Builder::kUnrecorded;
    if (repeat) continue;
    if (kept != i) keys[kept] = std::move(keys[i]);  // never a self-move, which may empty the key
    ++kept;
  }
  // The tail still holds leftover entries after compaction; it must be cut off before permute,
  // which would otherwise move from some elements twice.
  keys.resize(kept);
  permute(list, keys);
}

// Sorts by the qualified-reference key, made once per element; equal keys are ordered by the fields the key
// leaves out, so the result never depends on the input order.
void sortQualified(std::vector<QualifiedReference>& list) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(qualifiedKey(list[i]), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const QualifiedReference &x = list[a.second], &y = list[b.second];
    return std::tie(x.TargetStatus, x.gradleSettingsEvidence) < std::tie(y.TargetStatus, y.gradleSettingsEvidence);
  });
  permute(list, keys);
}

}  // namespace

// Runs the passes over one shared builder, then sorts and counts. The passes refer to components
// by index, so they must all finish before the components are sorted.
ComponentGraph Build(const declarations::Report* report) {
  Builder b;
  // Having no report differs from an empty one: the graph stays empty with the status "unknown",
  // while an empty complete report gives "complete".
  if (report == nullptr) {
    b.graph.Status = "unknown";
    b.graph.DeclarationsStatus = "unavailable";
    return std::move(b.graph);
  }
  b.graph.DeclarationsStatus = report->Status;
  const bool complete = report->Status == profile::Spell(profile::Status::kComplete);
  b.projects = sortedProjects(report->Projects);
  // One slot per project is enough, because a project adds at most one component, either in
  // addComponents or as a synthetic settings root.
  b.reserve(b.projects.size());
  addComponents(b, complete);
  // This pass needs the Gradle table from addComponents, and it must precede addReferences so that
  // synthetic roots already exist as owners of their other references.
  addGradleSettingsMembership(b);
  addContainment(b);
  addReferences(b);
  addMavenSiblingDependencies(b);

  ComponentGraph& g = b.graph;
  // From here on the indices in byKey, byRoot and gradleByRoot no longer match the list and must
  // not be used.
  std::sort(g.Components.begin(), g.Components.end(),
            [](const Component& x, const Component& y) { return x.Key < y.Key; });
  sortRelationships(g.Relationships, b.records);
  sortQualified(g.QualifiedReferences);
  // The counts are taken after sorting, since sortRelationships may have removed repeats.
  g.ComponentCount = static_cast<int64_t>(g.Components.size());
  g.RelationshipCount = static_cast<int64_t>(g.Relationships.size());
  g.QualifiedReferenceCount = static_cast<int64_t>(g.QualifiedReferences.size());
  // A single qualified reference is enough to make the graph partial, even when the declarations
  // are complete.
  g.Status = complete && g.QualifiedReferences.empty() ? "complete" : "partial";
  return std::move(b.graph);
}

}  // namespace tovrik::componentmap

// The Gradle and Maven relations of the component graph: Gradle settings membership, the Maven parent check and
// Maven dependencies on sibling modules.
#include <cassert>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "componentmap/componentmap.h"
#include "componentmap/internal.h"
#include "declarations/maven.h"
#include "projects/kinds.h"

namespace tovrik::componentmap {

namespace kinds = projects::kinds;

using declarations::Project;
using declarations::Reference;
namespace maven = declarations::maven;

namespace internal {

// Only the last path element is compared, after trailing slashes are dropped:
// "app/settings.gradle/" matches and "app/my-settings.gradle" does not.
bool isGradleSettingsManifest(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return last == "settings.gradle" || last == "settings.gradle.kts";
}

// The reason worked out by qualified is replaced, so the value passed for resolved has no effect
// on the result.
QualifiedReference gradleQualified(const std::string& root, const Reference& r, std::string reason) {
  QualifiedReference q = qualified(root, r, false);
  q.Reason = std::move(reason);
  q.gradleSettingsEvidence = true;
  return q;
}

// Links the modules named in each settings file to the Gradle component that stands for the file's
// directory. Where there is no single such component, the settings file itself stands in.
void addGradleSettingsMembership(Builder& b) {
  // A directory can hold both settings.gradle and settings.gradle.kts, which gives a count of 2
  // and makes the owner of the modules unclear.
  std::unordered_map<std::string, int> perRoot;
  for (const Project* s : b.settings) ++perRoot[cleanRoot(s->Root)];
  // The lookup returns a reference, so the empty result must outlive the call.
  static const std::vector<size_t> kNone;
  auto gradleAt = [&](const std::string& root) -> const std::vector<size_t>& {
    auto it = b.gradleByRoot.find(root);
    return it == b.gradleByRoot.end() ? kNone : it->second;
  };
  for (const Project* s : b.settings) {
    const std::string root = cleanRoot(s->Root);
    const std::vector<size_t>& g = gradleAt(root);
    const bool single = g.size() == 1;
    // With exactly one Gradle component in the directory, that component is the root; with none or
    // several, the key is the settings file's id.
    const std::string rootKey = single ? b.graph.Components[g[0]].Key : s->ID;
    const bool ambiguous = g.size() >= 2;
    if (!single && !b.byKey.contains(s->ID)) {
      assert(b.graph.Components.size() < b.graph.Components.capacity());
      // The index is taken from the size before the append, so these two statements must keep
      // their order.
      b.byKey.emplace(s->ID, Builder::Keyed{b.graph.Components.size(), s});
      b.graph.Components.push_back({.Key = s->ID,
                                    .Root = root,
                                    .Manifest = s->ID,
                                    .Ecosystem = "gradle",
                                    .Kind = "gradle",
                                    .Name = s->Name,
                                    .Version = {},
                                    .Coverage = "partial",
                                    .Requirements = {},
                                    .gradleSettingsRoot = true});
    }
    for (const Reference& declared : s->References) {
      if (declared.Kind != kinds::kGradleModule) continue;
      Reference scratch;
      const Reference& r = withEvidence(declared, s->ID, scratch);
      std::vector<QualifiedReference>& out = b.graph.QualifiedReferences;
      // Doubts about the root are settled before the target is looked at, because an edge needs a
      // certain end on the root's side first.
      if (ambiguous) {
        out.push_back(gradleQualified(rootKey, r, "ambiguous_gradle_root_component"));
      } else if (perRoot[root] > 1) {
        out.push_back(gradleQualified(rootKey, r, "ambiguous_gradle_settings_root"));
      } else if (!r.Target.empty() && r.State != "unresolved" && r.TargetStatus != "unresolved") {
        // A target that is not present keeps the reason chosen by qualified, for example
        // "target_missing".
        if (r.TargetStatus != "present") {
          QualifiedReference q = qualified(rootKey, r, false);
          q.gradleSettingsEvidence = true;
          out.push_back(std::move(q));
          continue;
        }
        // Only Gradle components count as modules here, so a component of another ecosystem in the
        // same directory neither matches nor causes ambiguity.
        const std::vector<size_t>& m = gradleAt(r.Target == "/" ? std::string(".") : base::path::Clean(r.Target));
        // A module that resolves to the root itself would give an edge from a component to itself.
        if (m.size() == 1 && b.graph.Components[m[0]].Key == rootKey) {
          out.push_back(gradleQualified(rootKey, r, "self_gradle_workspace_reference"));
        } else if (m.size() == 1) {
          // The module is the member, so the edge runs from it to the root. The separate record
          // keeps this edge from being merged with an equal one added by another pass.
          b.add({.Type = mapdoc::EdgeType::kMemberOf,
                 .From = b.graph.Components[m[0]].Key,
                 .To = rootKey,
                 .DeclarationKind = r.Kind,
                 .Evidence = r.Evidence,
                 .State = r.State,
                 .Condition = r.Condition,
                 .Coverage = isDefiniteRelationship(r.Kind, r.State, r.Condition) ? "complete" : "partial",
                 .gradleSettingsEvidence = true},
                Builder::kGradleRecord);
        } else {
          // Here the directory has either no Gradle component or several, and the reason tells the
          // two apart.
          out.push_back(
              gradleQualified(rootKey, r,
                              m.empty() ? "target_not_a_retained_gradle_component" : "ambiguous_gradle_target_root"));
        }
      } else {
        // The target is empty or something is unresolved, so qualified picks the reason from the
        // reference's own fields.
        QualifiedReference q = qualified(rootKey, r, false);
        q.gradleSettingsEvidence = true;
        out.push_back(std::move(q));
      }
    }
  }
}

// Works in two passes: the first counts the components that claim each group and artifact pair,
// the second adds an edge for each dependency whose pair has exactly one owner. The full count is
// needed before any match.
void addMavenSiblingDependencies(Builder& b) {
  struct Entry {
    std::string key;
    int n = 0;
  };
  std::unordered_map<std::string, Entry> counted;
  std::unordered_map<std::string, std::string> versions;
  // Of several projects sharing an id, only the one that became the component may take part.
  auto isComponentProject = [&](const Project* p) { return b.source(p->ID) == p; };
  for (const Project* p : b.projects) {
    if (p->Kind != "maven") continue;
    versions.try_emplace(p->ID, maven::mavenSiblingProjectVersion(*p));
    if (!isComponentProject(p)) continue;
    std::string group = maven::firstRequirement(*p, "maven-groupId");
    if (group.empty()) {
      const std::string parent = maven::firstRequirement(*p, "maven-parent");
      const size_t colon = parent.find(':');
      // A module without its own group inherits the parent's: "g:parent:1.0" gives "g".
      if (colon != std::string::npos && colon > 0) group = parent.substr(0, colon);
    }
    const std::string artifact = maven::firstRequirement(*p, "maven-artifactId");
    if (group.empty() || artifact.empty()) continue;
    Entry& e = counted[group + ":" + artifact];
    // The key stays that of the first owner, but it is used only while n is 1. Two modules that
    // both claim "g:a" raise n to 2 and get no edge.
    if (e.n++ == 0) e.key = p->ID;
  }
  for (const Project* p : b.projects) {
    if (!isComponentProject(p)) continue;
    for (const auto& r : p->Requirements) {
      if (r.Kind != kinds::kMavenDependency) continue;
      const std::string ga = maven::mavenDependencyGA(r.Value);
      if (ga.empty()) continue;
      auto it = counted.find(ga);
      // Unknown pairs, pairs with several owners and a module's dependency on itself are skipped
      // without a qualified reference.
      if (it == counted.end() || it->second.n != 1 || it->second.key == p->ID) continue;
      const std::string& target = it->second.key;
      const std::string dv = maven::mavenSiblingDependencyVersion(r.Value);
      auto v = versions.find(target);
      const std::string tv = v == versions.end() ? "" : v->second;
      // Two known versions that differ mean the dependency is not on this sibling. If either is
      // unknown the edge is still added, but with partial coverage.
      if (!dv.empty() && !tv.empty() && dv != tv) continue;
      const bool complete = r.State == "declared" && r.Condition.empty() && !dv.empty() && !tv.empty();
      b.add({.Type = mapdoc::EdgeType::kDependsOnLocal,
             .From = p->ID,
             .To = target,
             .DeclarationKind = "maven-sibling-dependency",
             .Evidence = r.Evidence.empty() ? p->ID : r.Evidence,
             .State = r.State,
             .Condition = r.Condition,
             .Coverage = complete ? "complete" : "partial"},
            Builder::kSharedRecord);
    }
  }
}

}  // namespace internal

// Compares the parent that the child declares with the coordinates of the project its reference
// led to. An empty result means nothing contradicts the link; addReferences rejects the edge on a
// mismatch and lowers its coverage when the coordinates are unresolved.
std::string MavenParentCheck(const Project& child, const Project& parent) {
  using namespace internal;
  const std::string p = maven::firstRequirement(child, "maven-parent");
  if (p.empty()) return "";
  // At most three parts are made, so any further colon stays in the version: "g:a:1:2" gives "g",
  // "a" and "1:2".
  const std::vector<std::string_view> parts = base::SplitN(p, ":", 3);
  // A "${" property has no value here to compare. The size test must come before parts[1] is read.
  if (p.find("${") != std::string::npos || parts.size() < 2 || !maven::validMavenCoordinatePart(parts[0]) ||
      !maven::validMavenCoordinatePart(parts[1]) || parent.Kind != "maven") {
    return "parent_coordinates_unresolved";
  }
  maven::Literal group = maven::declaredLiteralMavenRequirement("maven-groupId", parent);
  // The group is inherited from the parent's own parent only if none is declared at all; one that
  // is declared but not literal stays unresolved.
  if (!group.found && maven::firstRequirement(parent, "maven-groupId").empty()) {
    const maven::Literal grand = maven::declaredLiteralMavenRequirement("maven-parent", parent);
    if (grand.found) {
      const std::vector<std::string_view> all = base::Split(grand.value, ":");
      if (all.size() == 3 && maven::validMavenCoordinatePart(all[0])) group = {std::string(all[0]), true};
    }
  }
  const maven::Literal artifact = maven::declaredLiteralMavenRequirement("maven-artifactId", parent);
  if (!group.found || !artifact.found || !maven::validMavenCoordinatePart(group.value) ||
      !maven::validMavenCoordinatePart(artifact.value)) {
    return "parent_coordinates_unresolved";
  }
  // Group and artifact must both agree: "g:a" against "g:b" is a mismatch, whatever the versions
  // are.
  if (std::string(parts[0]) + ":" + std::string(parts[1]) != group.value + ":" + artifact.value) {
    return "parent_coordinates_mismatch";
  }
  if (parts.size() == 3 && maven::validMavenCoordinatePart(parts[2]) && !maven::latestOrRelease(parts[2])) {
    const maven::Literal version = maven::declaredLiteralMavenRequirement("maven-version", parent);
    // Versions conflict only when both are usable literals. A parent without a literal version is
    // accepted, so "g:a:1.0" against "g:a" gives an empty result.
    if (version.found && maven::validMavenCoordinatePart(version.value) && version.value != parts[2]) {
      return "parent_version_mismatch";
    }
  }
  return "";
}

}  // namespace tovrik::componentmap

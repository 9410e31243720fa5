// Static matching of Maven coordinates and .NET assembly names between declared projects. Nothing is evaluated:
// a value that would need a property, a parent fetch or a version range resolved simply does not match.
#include <algorithm>

#include "assessment/structure.h"
#include "base/graph_components.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "projects/kinds.h"

namespace tovrik::assessment::internal {

namespace kinds = projects::kinds;

namespace {

const std::vector<std::string> kNone;
const std::string kEmpty;

bool conditional(const declarations::Requirement& r) { return !r.Condition.empty() || r.State == "conditional"; }

}  // namespace

MavenCoordinateIndex::MavenCoordinateIndex(const std::vector<declarations::Project>& projects) {
  for (const declarations::Project& p : projects) {
    by_id_[p.ID] = &p;
    if (p.Kind != "maven") continue;
    std::string ga = mavenProjectCoordinate(p);
    if (!ga.empty()) {
      by_coordinate_[ga].push_back(p.ID);
      by_folded_[base::unicode::ToLower(ga)].push_back(p.ID);
    }
    coordinate_[p.ID] = std::move(ga);
    version_[p.ID] = mavenDeclaredVersion(p);
  }
  for (const declarations::Project& p : projects) {
    if (p.Kind != "maven") continue;
    for (const declarations::Requirement& r : p.Requirements) {
      if (r.Kind != kinds::kMavenDependency) continue;
      std::string ga = mavenDependencyGA(r.Value);
      if (ga.empty()) continue;
      dependency_texts_[p.ID][base::unicode::ToLower(ga)].insert(std::move(ga));
    }
  }
}

const std::vector<std::string>& MavenCoordinateIndex::ByCoordinate(const std::string& ga) const {
  auto it = by_coordinate_.find(ga);
  return it == by_coordinate_.end() ? kNone : it->second;
}

const std::vector<std::string>& MavenCoordinateIndex::ByFoldedCoordinate(const std::string& folded) const {
  auto it = by_folded_.find(folded);
  return it == by_folded_.end() ? kNone : it->second;
}

const declarations::Project* MavenCoordinateIndex::Project(const std::string& id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : it->second;
}

const std::string& MavenCoordinateIndex::CoordinateOf(const std::string& id) const {
  auto it = coordinate_.find(id);
  return it == coordinate_.end() ? kEmpty : it->second;
}

const std::string& MavenCoordinateIndex::DeclaredVersion(const std::string& id) const {
  auto it = version_.find(id);
  return it == version_.end() ? kEmpty : it->second;
}

bool MavenCoordinateIndex::CaseMismatch(const std::string& from, const std::string& to) const {
  const std::string& ga = CoordinateOf(to);
  if (ga.empty()) return false;
  auto texts = dependency_texts_.find(from);
  if (texts == dependency_texts_.end()) return false;
  auto spelled = texts->second.find(base::unicode::ToLower(ga));
  if (spelled == texts->second.end()) return false;
  return std::any_of(spelled->second.begin(), spelled->second.end(), [&ga](const std::string& t) { return t != ga; });
}

// A reactor's set is the reactor and everything below it through complete module listings, so two projects share
// a set exactly when they share an ancestor (a project counting as its own when it lists modules). Any common
// ancestor lies below some topmost one, and a topmost one above both is a common ancestor: it is enough to know,
// for every project, the topmost listings above it. Mutually listing projects form one strongly connected group,
// whose members are all in each other's sets, and the group stands for them. The sets themselves, which a deep
// module tree makes quadratic, are never built.
MavenReactors::MavenReactors(const componentmap::ComponentGraph& graph) {
  std::set<std::pair<size_t, size_t>> up;  // member -> the reactor that lists it
  auto node = [this](const std::string& id) {
    auto [it, inserted] = index_.try_emplace(id, index_.size());
    return it->second;
  };
  for (const componentmap::Relationship& r : graph.Relationships) {
    if (r.Type != mapdoc::EdgeType::kMemberOf || r.DeclarationKind != kinds::kModule || r.Coverage != "complete")
      continue;
    const size_t member = node(r.From);
    const size_t reactor = node(r.To);
    if (member != reactor) up.emplace(member, reactor);
  }
  const size_t n = index_.size();
  const base::Digraph g = base::Digraph::FromEdges(n, up);
  std::vector<size_t> group(n);
  for (size_t i = 0; i < n; ++i) group[i] = i;
  for (const std::vector<size_t>& cycle : base::Cycles(g)) {
    for (size_t v : cycle) group[v] = cycle.front();
  }
  // The topmost groups above each group, computed upward from the groups no listing lies above.
  std::vector<std::vector<size_t>> above(n);  // group -> the groups listing one of its members
  for (const auto& [member, reactor] : up) {
    if (group[member] != group[reactor]) above[group[member]].push_back(group[reactor]);
  }
  tops_.assign(n, {});
  std::vector<uint8_t> state(n, 0);  // 0 unvisited, 1 on the stack, 2 done
  for (size_t start = 0; start < n; ++start) {
    if (group[start] != start || state[start] != 0) continue;
    std::vector<std::pair<size_t, size_t>> stack = {{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
      auto& [g_at, next] = stack.back();
      if (next < above[g_at].size()) {
        const size_t u = above[g_at][next++];
        if (state[u] == 0) {
          state[u] = 1;
          stack.emplace_back(u, 0);
        }
        continue;
      }
      std::vector<size_t>& tops = tops_[g_at];
      if (above[g_at].empty()) tops.push_back(g_at);
      for (size_t u : above[g_at]) tops.insert(tops.end(), tops_[u].begin(), tops_[u].end());
      std::sort(tops.begin(), tops.end());
      tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
      state[g_at] = 2;
      stack.pop_back();
    }
  }
  group_ = std::move(group);
}

bool MavenReactors::Contains(const std::string& a, const std::string& b) const {
  auto ia = index_.find(a);
  auto ib = index_.find(b);
  if (ia == index_.end() || ib == index_.end()) return false;
  const std::vector<size_t>& ta = tops_[group_[ia->second]];
  const std::vector<size_t>& tb = tops_[group_[ib->second]];
  for (size_t i = 0, j = 0; i < ta.size() && j < tb.size();) {
    if (ta[i] == tb[j]) return true;
    ta[i] < tb[j] ? ++i : ++j;
  }
  return false;
}

MavenQualification qualifyMavenRelationship(const MavenCoordinateIndex& index, const componentmap::Relationship& r) {
  const std::string base_state = r.State.empty() ? "unresolved" : r.State;
  if (r.State != "declared" || !r.Condition.empty()) {
    if (r.State == "conditional" || !r.Condition.empty()) {
      return {"conditional", "conditional", "qualified_maven_dependency_reference", true};
    }
    return {base_state, "qualified_target", "qualified_maven_dependency_reference", true};
  }
  const declarations::Project* from = index.Project(r.From);
  const declarations::Project* to = index.Project(r.To);
  const std::string& ga = index.CoordinateOf(r.To);
  if (from == nullptr || to == nullptr || ga.empty()) {
    return {base_state, "qualified_target", "maven_target_coordinate_unresolved", true};
  }
  const declarations::Requirement* dep = nullptr;
  for (const declarations::Requirement& d : from->Requirements) {
    if (d.Kind == kinds::kMavenDependency && mavenDependencyGA(d.Value) == ga &&
        (r.Evidence.empty() || d.Evidence == r.Evidence)) {
      dep = &d;
      break;
    }
  }
  if (dep == nullptr) return {base_state, "qualified_target", "maven_dependency_coordinate_unresolved", true};
  const bool cond = conditional(*dep);
  const std::string state = cond ? "conditional" : (dep->State.empty() ? "declared" : dep->State);
  if (dep->State != "declared" || !dep->Condition.empty()) {
    return {state, cond ? "conditional" : "qualified_target", "qualified_maven_dependency_reference", true};
  }
  const std::string version = mavenDependencyVersion(dep->Value);
  const std::string& declared = index.DeclaredVersion(r.To);
  if (version.empty() || declared.empty()) {
    return {state, "qualified_target", "maven_dependency_version_unresolved", true};
  }
  if (version == declared) return {};
  return {state, "qualified_target", "maven_dependency_version_mismatch", true};
}

AssemblyNameIndex::AssemblyNameIndex(const std::vector<declarations::Project>& projects) {
  for (const declarations::Project& p : projects) {
    if (p.Kind != "dotnet") continue;
    const std::string_view base = base::path::Base(p.ID);
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) continue;
    const std::string ext = base::unicode::ToLower(base.substr(dot));
    if (ext != ".csproj" && ext != ".vbproj" && ext != ".fsproj") continue;
    std::string name(base.substr(0, dot));
    const declarations::Requirement* declared = nullptr;
    int named = 0;
    for (const declarations::Requirement& r : p.Requirements) {
      if (r.Kind != "assembly-name") continue;
      ++named;
      declared = &r;
    }
    if (named > 1) continue;
    if (named == 1) {
      if (declared->State != "declared" || !declared->Condition.empty() ||
          declared->Value.find_first_of("$@%") != std::string::npos) {
        continue;
      }
      name = declared->Value;
    }
    by_name_[base::unicode::ToLower(name)].push_back(p.ID);
  }
}

std::vector<std::string> AssemblyNameIndex::Matches(const std::string& from, std::string_view reference) const {
  std::vector<std::string> out;
  auto it = by_name_.find(base::unicode::ToLower(base::unicode::TrimSpace(reference)));
  if (it == by_name_.end()) return out;
  for (const std::string& id : it->second) {
    if (id != from) out.push_back(id);
  }
  return out;
}

}  // namespace tovrik::assessment::internal

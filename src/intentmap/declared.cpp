// Declared-dependency observations: the declared projects' roots and short names, their entry points as
// interface observations, and their requirements and Go/npm references as capability observations.
#include <string>
#include <string_view>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/records.h"
#include "intentmap/catalogue.h"
#include "intentmap/detector.h"
#include "projects/kinds.h"

namespace tovrik::intentmap {

namespace kinds = projects::kinds;

namespace {

// An empty value leaves the key out altogether, so consumers must test for presence and not for an
// empty string.
void SetIfPresent(std::map<std::string, std::string>& props, const char* key, const std::string& value) {
  if (!value.empty()) props[key] = value;
}

// Every other state, such as "unresolved", becomes "partial".
std::string DeclaredState(const std::string& state) {
  return state == "declared" || state == "conditional" ? state : "partial";
}

// Drops development and test requirements. The Maven scope is compared without regard to case, the
// other conditions exactly. A Gemfile condition is dropped only if all its groups are tooling, so
// "gemfile-group:development,production" stays.
bool SkipsRequirement(const declarations::Requirement& r) {
  if (r.Kind == kinds::kMavenDependency && base::ToLowerASCII(r.Scope) == "test") return true;
  return base::HasPrefix(r.Condition, "group:") || internal::GemfileToolingGroup(r.Condition) ||
         r.Condition == "dev_dependencies";
}

}  // namespace

namespace internal {

// Takes the last path element, or the one before it when the last is a major version:
// "acme/widget/v2" gives "widget". A bare "v2" has no parent and is kept, as are "v" and "v2beta".
std::string ModuleBaseName(std::string_view name) {
  std::string base(base::path::Base(name));
  std::string dir = base::path::Dir(name);
  const bool major = base.size() > 1 && base[0] == 'v' && base.find_first_not_of("0123456789", 1) == std::string::npos;
  if (dir == "." || !major) return base;
  return std::string(base::path::Base(dir));
}

bool GemfileToolingGroup(std::string_view condition) {
  constexpr std::string_view kPrefix = "gemfile-group:";
  if (!base::HasPrefix(condition, kPrefix)) return false;
  std::string_view rest = condition.substr(kPrefix.size());
  if (rest.empty()) return false;
  while (true) {
    auto at = rest.find(',');
    // With no comma, at is npos and the item is the whole rest. A trailing comma leaves an empty
    // item, which makes the answer false.
    std::string_view item = rest.substr(0, at);
    if (item != "development" && item != "test") return false;
    if (at == std::string_view::npos) return true;
    rest.remove_prefix(at + 1);
  }
}

}  // namespace internal

void Detector::AddDeclarations(const std::vector<declarations::Project>& projects) {
  // Held for the whole call, as the maps and AddLocked are used under it; code called from here
  // must not take mu_ again.
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& p : projects) {
    projects_[p.ID] = p.Root;
    if (!p.Name.empty()) {
      std::string short_name = internal::ModuleBaseName(p.Name);
      // A name that reduces to "." gives the project no short name, but its root is still
      // recorded.
      if (short_name != ".") project_names_[p.ID] = std::move(short_name);
    }
    for (const auto& itf : p.Interfaces) {
      Observation o;
      o.Kind = kInterface;
      o.Name = itf.Name;
      o.ProjectID = p.ID;
      // Interface states pass through unchanged; DeclaredState is applied to capabilities only.
      o.State = itf.State;
      o.Basis = "declared_manifest";
      o.Path = itf.Evidence;
      o.StartLine = itf.StartLine;
      o.EndLine = itf.EndLine;
      SetIfPresent(o.Properties, "interface_kind", itf.Kind);
      SetIfPresent(o.Properties, "target", itf.Target);
      SetIfPresent(o.Properties, "condition", itf.Condition);
      AddLocked(std::move(o));
    }
    auto add_capabilities = [&](const std::string& kind, const std::string& value, const std::string& state,
                                const std::string& evidence, const std::string& condition) {
      // One requirement can give several observations, one for each capability, or none when the
      // value is not known.
      for (auto& cap : CapabilitiesFor(kind, value)) {
        Observation o;
        o.Kind = kCapability;
        o.Name = std::move(cap);
        o.ProjectID = p.ID;
        o.State = state;
        o.Basis = "declared_dependency";
        o.Path = evidence;
        SetIfPresent(o.Properties, "requirement_kind", kind);
        SetIfPresent(o.Properties, "requirement", value);
        SetIfPresent(o.Properties, "condition", condition);
        AddLocked(std::move(o));
      }
    };
    for (const auto& r : p.Requirements) {
      if (SkipsRequirement(r)) continue;
      add_capabilities(r.Kind, r.Value, DeclaredState(r.State), r.Evidence, r.Condition);
    }
    for (const auto& r : p.References) {
      if (r.Kind != kinds::kGoRequire && r.Kind != kinds::kNpmDependency && r.Kind != kinds::kNpmWorkspaceDependency)
        continue;
      if (r.Condition == "devDependencies") continue;
      std::string state = DeclaredState(r.State);
      // Overrides the mapped state, so an unresolved optional dependency is "conditional" and not
      // "partial".
      if (r.Condition == "optionalDependencies" || r.Condition == "peerDependencies") state = "conditional";
      add_capabilities(r.Kind, r.Value, state, r.Evidence, r.Condition);
    }
  }
}

}  // namespace tovrik::intentmap

/*
 * Picks group, artifact and version strings out of a Project's requirement list or out of one
 * colon-separated dependency value, and hands back an empty string when there is no usable answer.
 * The strict project readers go through declaredLiteralMavenRequirement, which scans the whole
 * list, while the two sibling readers apply their own, narrower checks. The functions share no
 * state and only read their arguments, so they can be called in any order.
 */
#include "declarations/maven.h"

#include <algorithm>
#include <vector>

#include "base/strings.h"
#include "base/unicode.h"

namespace tovrik::declarations::maven {

namespace {

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

}  // namespace

std::string firstRequirement(const Project& p, std::string_view kind) {
  for (const Requirement& r : p.Requirements) {
    if (r.Kind == kind) return r.Value;
  }
  return "";
}

bool validLiteralMavenValue(std::string_view s) {
  return !s.empty() && base::unicode::TrimSpace(s).size() == s.size() &&
         s.find_first_of("$[](),*?") == std::string_view::npos;
}

bool validMavenCoordinatePart(std::string_view s) { return validLiteralMavenValue(s) && !contains(s, ":"); }

bool latestOrRelease(std::string_view v) {
  const std::string folded = base::unicode::ToLower(v);
  return folded == "latest" || folded == "release";
}

Literal declaredLiteralMavenRequirement(std::string_view kind, const Project& p) {
  Literal out;
  for (const Requirement& r : p.Requirements) {
    if (r.Kind != kind) continue;
    // The scan can't stop at the first match: a later conditional, non-literal or differing record
    // throws away a value already taken. With 2.0 and 2.0 the result is 2.0; with 2.0 and 2.1 it
    // is not found.
    if (r.State != "declared" || !r.Condition.empty() || !validLiteralMavenValue(r.Value) ||
        (out.found && out.value != r.Value)) {
      return {};
    }
    out = {r.Value, true};
  }
  return out;
}

std::string mavenProjectCoordinate(const Project& p) {
  auto [group, has_group] = declaredLiteralMavenRequirement("maven-groupId", p);
  if (!has_group) {
    // A groupId that is present but unusable must not be replaced by the parent's, since that
    // would name a different project. Only a complete absence reaches the parent, where
    // org.example:parent:7 yields org.example.
    const bool any = std::any_of(p.Requirements.begin(), p.Requirements.end(),
                                 [](const Requirement& r) { return r.Kind == "maven-groupId"; });
    if (any) return "";
    auto [parent, has_parent] = declaredLiteralMavenRequirement("maven-parent", p);
    if (!has_parent) return "";
    const std::vector<std::string_view> parts = base::Split(parent, ":");
    if (parts.size() != 3 || !validMavenCoordinatePart(parts[0]) || !validMavenCoordinatePart(parts[1])) return "";
    group = std::string(parts[0]);
  }
  auto [artifact, has_artifact] = declaredLiteralMavenRequirement("maven-artifactId", p);
  if (!has_artifact) return "";
  return group + ":" + artifact;
}

std::string mavenDeclaredVersion(const Project& p) {
  auto [v, found] = declaredLiteralMavenRequirement("maven-version", p);
  if (!found || contains(v, ":") || latestOrRelease(v)) return "";
  return v;
}

std::string mavenDependencyGA(std::string_view value) {
  const size_t first = value.find(':');
  if (first == std::string_view::npos || first == 0) return "";
  const size_t second = value.find(':', first + 1);
  return std::string(second == std::string_view::npos ? value : value.substr(0, second));
}

std::string mavenDependencyVersion(std::string_view value) {
  // An unlimited split makes a classifier visible as a fourth part, so g:a:1.0:tests is refused
  // here.
  const std::vector<std::string_view> parts = base::Split(value, ":");
  if (parts.size() != 3 || !validMavenCoordinatePart(parts[0]) || !validMavenCoordinatePart(parts[1]) ||
      !validLiteralMavenValue(parts[2]) || latestOrRelease(parts[2])) {
    return "";
  }
  return std::string(parts[2]);
}

std::string mavenSiblingDependencyVersion(std::string_view value) {
  // The limit of three leaves any further colons in the last part, so g:a:1.0:tests gives
  // 1.0:tests.
  const std::vector<std::string_view> parts = base::SplitN(value, ":", 3);
  if (parts.size() != 3) return "";
  const std::string_view v = parts[2];
  if (contains(v, "${") || v.find_first_of("[](),") != std::string_view::npos || v == "LATEST" || v == "RELEASE") {
    return "";
  }
  return std::string(v);
}

std::string mavenSiblingProjectVersion(const Project& p) {
  for (const Requirement& r : p.Requirements) {
    // This returns even when the state is not declared, so an unresolved version of the project's
    // own is not papered over with the parent's.
    if (r.Kind == "maven-version" && r.Condition.empty()) return r.State == "declared" ? r.Value : "";
  }
  for (const Requirement& r : p.Requirements) {
    if (r.Kind != "maven-parent" || !r.Condition.empty() || r.State != "declared") continue;
    const std::vector<std::string_view> parts = base::SplitN(r.Value, ":", 3);
    if (parts.size() == 3 && !contains(parts[2], "${")) return std::string(parts[2]);
  }
  return "";
}

}  // namespace tovrik::declarations::maven

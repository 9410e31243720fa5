// Declarations reports written by hand for the component graph's tests and benchmarks.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "declarations/records.h"
#include "projects/kinds.h"

namespace tovrik::componentmap::testing {

// Moves the strings into place and leaves Requirements and References for the caller to append to.
// Name and version may stay empty, as they do for the Cargo workspace root below.
inline declarations::Project Proj(std::string id, std::string root, std::string kind, std::string name = "",
                                  std::string version = "") {
  declarations::Project p;
  p.ID = std::move(id);
  p.Root = std::move(root);
  p.Kind = std::move(kind);
  p.Name = std::move(name);
  p.Version = std::move(version);
  return p;
}

// The fourth argument here is the state, while the fourth argument of Ref is the target's status,
// so the two helpers' trailing arguments can't be swapped for one another.
inline projects::Requirement Req(std::string kind, std::string value, std::string evidence = "",
                                 std::string state = "declared", std::string condition = "") {
  projects::Requirement r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = std::move(state);
  r.Evidence = std::move(evidence);
  r.Condition = std::move(condition);
  return r;
}

inline projects::Reference Ref(std::string kind, std::string target, std::string evidence,
                               std::string status = "present", std::string state = "declared",
                               std::string condition = "", std::string value = "") {
  projects::Reference r;
  r.Kind = std::move(kind);
  r.Target = std::move(target);
  r.Evidence = std::move(evidence);
  r.TargetStatus = std::move(status);
  r.State = std::move(state);
  r.Condition = std::move(condition);
  // Falls back to r.Target and not to `target`, which was already moved from above. With no value
  // given, a reference to "java/m0" carries "java/m0" as both Target and Value.
  r.Value = value.empty() ? r.Target : std::move(value);
  return r;
}

// A Maven project with its coordinates and, when `parent` is not empty, its parent's "g:a:v".
inline declarations::Project Pom(std::string dir, std::string group, std::string artifact, std::string version,
                                 std::string parent = "") {
  // The repository root gets no directory prefix: "." gives "pom.xml", "java" gives
  // "java/pom.xml". The id also serves as the evidence of each requirement added below.
  const std::string id = dir == "." ? "pom.xml" : dir + "/pom.xml";
  declarations::Project p = Proj(id, dir, "maven", artifact, version);
  // An empty group, version or parent adds no requirement at all instead of one with an empty
  // value; only the artifactId is added unconditionally.
  if (!group.empty()) p.Requirements.push_back(Req("maven-groupId", group, id));
  p.Requirements.push_back(Req("maven-artifactId", artifact, id));
  if (!version.empty()) p.Requirements.push_back(Req("maven-version", version, id));
  if (!parent.empty()) p.Requirements.push_back(Req("maven-parent", parent, id));
  return p;
}

inline declarations::Report Rep(std::vector<declarations::Project> projects, std::string status = "complete") {
  declarations::Report r;
  r.Status = std::move(status);
  r.Projects = std::move(projects);
  return r;
}

// A generated report of about n projects: a Maven reactor (a parent, modules that depend on their predecessor),
// an npm workspace and a Cargo workspace, each a third of n, every member nested under its workspace root; the
// projects sorted by id, as the declarations section lists them.
inline declarations::Report Generated(int n) {
  std::vector<declarations::Project> ps;
  // Integer division, plus one root per ecosystem: the report holds 3 * third + 3 projects. For n
  // = 10, third is 3 and the report has 12; for n below 3 only the three roots remain.
  const int third = n / 3;
  // Kept out of `ps` until the loop has given it one module reference per member, since it is
  // moved in afterwards.
  declarations::Project parent = Pom("java", "org.gen", "parent", "1.0");
  for (int i = 0; i < third; ++i) {
    const std::string dir = "java/m" + std::to_string(i);
    parent.References.push_back(Ref(projects::kinds::kModule, dir, "java/pom.xml"));
    // Group and version stay empty, so a module states them only through its parent. The parent
    // string has to spell the coordinates given to `parent` above.
    declarations::Project m = Pom(dir, "", "m" + std::to_string(i), "", "org.gen:parent:1.0");
    m.References.push_back(Ref(projects::kinds::kParent, "java", dir + "/pom.xml"));
    // The first module has no predecessor. From then on the modules form a chain: m2 requires
    // "org.gen:m1:1.0", m1 requires "org.gen:m0:1.0".
    if (i > 0)
      m.Requirements.push_back(
          Req(projects::kinds::kMavenDependency, "org.gen:m" + std::to_string(i - 1) + ":1.0", m.ID));
    m.Requirements.push_back(Req(projects::kinds::kMavenDependency, "junit:junit:4.13", m.ID));
    ps.push_back(std::move(m));
  }
  ps.push_back(std::move(parent));
  declarations::Project npm = Proj("js/package.json", "js", "npm", "root");
  for (int i = 0; i < third; ++i) {
    const std::string dir = "js/packages/p" + std::to_string(i);
    npm.References.push_back(Ref(projects::kinds::kNpmWorkspaceMember, dir, "js/package.json"));
    declarations::Project p = Proj(dir + "/package.json", dir, "npm", "p" + std::to_string(i), "1.0.0");
    // Workspace siblings are linked by a reference to the predecessor's directory, where the Maven
    // modules use a requirement with coordinates.
    if (i > 0) {
      p.References.push_back(
          Ref(projects::kinds::kNpmWorkspaceDependency, "js/packages/p" + std::to_string(i - 1), p.ID));
    }
    p.Requirements.push_back(Req(projects::kinds::kNpmDependency, "lodash@^4", p.ID));
    ps.push_back(std::move(p));
  }
  ps.push_back(std::move(npm));
  // The root's kind is "cargo-workspace" and it has no name or version, while its members are of
  // kind "cargo" and have both.
  declarations::Project cargo = Proj("rs/Cargo.toml", "rs", "cargo-workspace");
  for (int i = 0; i < third; ++i) {
    const std::string dir = "rs/crates/c" + std::to_string(i);
    cargo.References.push_back(Ref(projects::kinds::kCargoWorkspaceMember, dir, "rs/Cargo.toml"));
    declarations::Project p = Proj(dir + "/Cargo.toml", dir, "cargo", "c" + std::to_string(i), "0.1.0");
    if (i > 0)
      p.References.push_back(Ref(projects::kinds::kCargoPathDependency, "rs/crates/c" + std::to_string(i - 1), p.ID));
    ps.push_back(std::move(p));
  }
  ps.push_back(std::move(cargo));
  // In the order the declarations section writes its projects.
  std::sort(ps.begin(), ps.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
  return Rep(std::move(ps));
}

}  // namespace tovrik::componentmap::testing

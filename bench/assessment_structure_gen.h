// Generated declarations for the structural summary's benchmarks: Maven reactors of many modules, each module
// inheriting from its aggregator and depending on its predecessor by a literal coordinate and version.
#pragma once

#include <string>
#include <vector>

#include "assessment/structure.h"
#include "declarations/records.h"

namespace tovrik::bench {

inline declarations::Requirement Req(std::string kind, std::string value) {
  declarations::Requirement r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = "declared";
  return r;
}

inline declarations::Reference Ref(std::string kind, std::string target) {
  declarations::Reference r;
  r.Kind = std::move(kind);
  r.Value = r.Target = std::move(target);
  r.State = "declared";
  r.TargetStatus = "present";
  return r;
}

// `reactors` aggregators of `modules` modules each; with `depth` > 1 each module lists the next one, so that the
// module lists form chains of that depth.
inline declarations::Report MavenReactors(int reactors, int modules, int depth = 1) {
  declarations::Report d;
  d.Source = "directory";
  for (int r = 0; r < reactors; ++r) {
    const std::string dir = "r" + std::to_string(r);
    declarations::Project agg;
    agg.ID = dir + "/pom.xml";
    agg.Root = dir;
    agg.Kind = "maven";
    agg.Requirements = {Req("maven-groupId", "g" + std::to_string(r)), Req("maven-artifactId", "root"),
                        Req("maven-version", "1")};
    std::vector<declarations::Project> mods;
    for (int m = 0; m < modules; ++m) {
      declarations::Project p;
      // The directories stay flat (a module list may name "../m7"), so that path lengths do not grow with depth.
      const std::string here = dir + "/m" + std::to_string(m);
      p.ID = here + "/pom.xml";
      p.Root = here;
      p.Kind = "maven";
      p.Requirements = {Req("maven-parent", "g" + std::to_string(r) + ":root:1"),
                        Req("maven-artifactId", "m" + std::to_string(m)), Req("maven-version", "1")};
      if (m > 0)
        p.Requirements.push_back(
            Req("maven-dependency", "g" + std::to_string(r) + ":m" + std::to_string(m - 1) + ":1"));
      declarations::Project& lister = depth > 1 && m % depth != 0 ? mods.back() : agg;
      lister.References.push_back(Ref("module", p.ID));
      p.References.push_back(Ref("parent", agg.ID));
      mods.push_back(std::move(p));
    }
    d.Projects.push_back(std::move(agg));
    for (declarations::Project& p : mods) d.Projects.push_back(std::move(p));
  }
  return d;
}

struct Scanned {
  declarations::Report decl;
  std::vector<declarations::ProjectRecord> records;
  std::vector<declarations::Project> counted;
};

// Every project a complete parsed record; a project that lists modules declares a workspace.
inline Scanned Records(declarations::Report decl) {
  Scanned s;
  s.decl = std::move(decl);
  for (const declarations::Project& p : s.decl.Projects) {
    declarations::ProjectRecord rec;
    rec.Project = p;
    rec.Parsed = rec.Complete = true;
    for (const declarations::Reference& f : p.References) rec.WorkspaceDeclared |= f.Kind == "module";
    s.records.push_back(std::move(rec));
    s.counted.push_back(p);
  }
  return s;
}

inline std::shared_ptr<assessment::StructureReport> Build(const Scanned& s) {
  assessment::internal::StructureInputs in;
  in.records = &s.records;
  in.counted = &s.counted;
  in.declarations = &s.decl;
  return assessment::internal::buildStructure(in);
}

}  // namespace tovrik::bench

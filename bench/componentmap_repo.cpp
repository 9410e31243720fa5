// Builds the component graph of real repositories and prints its counts: each argument is scanned (a bare Git
// directory or a working tree) with the declarations and projects sections, the graph is built and its map form
// validated.
//
//   bench_componentmap_repo /work/.mirror/apache+maven/repo ...
//   -> path projects components relationships (contains member_of depends_on_local) qualified status map=valid
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "base/vocabulary.h"
#include "componentmap/componentmap.h"
#include "componentmap/test_scan.h"
#include "mapdoc/mapdoc.h"

int main(int argc, char** argv) {
  using namespace tovrik;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    base::Result<profile::Report> report = componentmap::testing::ScanDeclarations(path, "");
    if (!report.ok()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), report.error().message().c_str());
      ++failures;
      continue;
    }
    const auto* decl = profile::SectionAs<declarations::Report>(report->declarations);
    const componentmap::ComponentGraph g = componentmap::Build(decl);
    std::map<std::string, int> types, kinds;
    for (const componentmap::Relationship& r : g.Relationships) {
      ++types[std::string(base::Spell(r.Type))];
      ++kinds[r.DeclarationKind];
    }
    const componentmap::MapResult m = componentmap::MapFacts(g);
    mapdoc::Document doc = mapdoc::New();
    doc.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kUnknown, {"unbound"}}});
    doc.nodes = m.Nodes;
    doc.edges = m.Edges;
    const base::Error err = mapdoc::Validate(doc);
    if (err) ++failures;
    std::printf(
        "%s projects=%zu components=%lld relationships=%lld (contains=%d member_of=%d depends_on_local=%d) "
        "qualified=%lld status=%s declarations=%s nodes=%zu edges=%zu omitted=%lld/%lld/%lld map=%s\n",
        path.c_str(), decl == nullptr ? 0 : decl->Projects.size(), static_cast<long long>(g.ComponentCount),
        static_cast<long long>(g.RelationshipCount), types["contains"], types["member_of"], types["depends_on_local"],
        static_cast<long long>(g.QualifiedReferenceCount), g.Status.c_str(), g.DeclarationsStatus.c_str(),
        m.Nodes.size(), m.Edges.size(), static_cast<long long>(m.Omitted.Components),
        static_cast<long long>(m.Omitted.EvidencePaths), static_cast<long long>(m.Omitted.WithheldValues),
        err ? err.message().c_str() : "valid");
    // The members of the top-level components, transitively (a Maven reactor, an npm or Cargo workspace).
    std::set<std::string> reach;
    for (const componentmap::Component& c : g.Components) {
      if (c.Root == ".") reach.insert(c.Key);
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (const componentmap::Relationship& r : g.Relationships) {
        if (r.Type == mapdoc::EdgeType::kMemberOf && reach.contains(r.To) && reach.insert(r.From).second) grew = true;
      }
    }
    std::printf("  reachable from the top through member_of: %zu\n", reach.size());
    for (const auto& [kind, n] : kinds) std::printf("  %s %d\n", kind.c_str(), n);
    std::map<std::string, int> reasons;
    for (const componentmap::QualifiedReference& q : g.QualifiedReferences)
      ++reasons[q.DeclarationKind + " " + q.Reason];
    for (const auto& [reason, n] : reasons) std::printf("  qualified %s %d\n", reason.c_str(), n);
  }
  return failures == 0 ? 0 : 1;
}

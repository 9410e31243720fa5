// The entry-point rows of the structural summary and their installation.
#include "assessment/entry_points.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "assessment/structure.h"
#include "assessment/tables.h"
#include "base/path.h"
#include "base/strings.h"
#include "declarations/records.h"
#include "deployables/kinds.h"
#include "deployables/report.h"
#include "mapdoc/mapdoc.h"
#include "projects/kinds.h"

namespace tovrik::assessment {

namespace kinds = projects::kinds;

namespace {

// The enrichment step spells the same scope and ecosystem when it writes its coverage row. The two
// must agree, or its row would stand beside the provisional one instead of replacing it.
constexpr std::string_view kCoverageScope = "entry_points";
constexpr std::string_view kCoverageEcosystem = "all";
// Has the form that DeploymentEntries gives its kinds, deployment: and then provider and kind, so
// Skaffold rows read like the other deployment rows.
constexpr std::string_view kSkaffoldKind = "deployment:skaffold:container_build";

using RunnableTable = std::unordered_map<std::string_view, bool>;

// Keys are provider and kind joined by a colon. A pair marked false and a pair not listed get the
// same answer from RunnableDeployablePair; the false entries record that the pair was considered.
// The table is allocated once and never freed, so it stays usable until the process ends.
const RunnableTable& runnablePairs() {
  static const RunnableTable* table = new RunnableTable{
      {"dockerfile:container_build", true},
      {"skaffold:container_build", true},
      {"compose:service", true},
      {"kubernetes:workload", true},
      {"kubernetes:service", false},
      {"kubernetes:infrastructure", false},
      {"kubernetes:resource", false},
      {"helm:infrastructure", true},
      {"helm:library", false},
      {"terraform:infrastructure", false},
      {"cloudformation:infrastructure", false},
      {"cloudformation:function", true},
      {"cloudformation:container_task", true},
      {"github-actions:workflow", false},
      {"gitlab-ci:workflow", false},
      {"jenkins:workflow", false},
      {"tekton:workflow", false},
      {"maven:archive", true},
      {"procfile:process", true},
      {"makefile:build_invocation", false},
      {"aspire-apphost:service", true},
      {"serverless-framework:service", true},
  };
  return *table;
}

using BasisTable = std::unordered_map<std::string_view, std::string_view>;

// The basis an owning edge's association reason stands for.
const BasisTable& associationBases() {
  // When adding a key, keep it a literal or other permanent text: the views do not own their
  // characters.
  static const BasisTable* table = new BasisTable{
      {"service_declares_build_context", "declared_config"},
      {"maven_pom_declares_war_packaging", "declared_config"},
      {"declared_context_matches_component_root", "declared_config"},
      {"dockerfile_co_located_with_component", "directory_co_location"},
      {"dockerfile_co_located_with_multiple_components", "directory_co_location"},
      {"image_matches_compose_build_declaration", "image_reference_match"},
      {"kubernetes_image_matches_skaffold_artifact_and_context", "image_reference_match"},
      {"dockerfile_copy_source_matches_maven_archive", "rule_inferred"},
      {"dockerfile_copy_and_build_evidence_matches_cargo_component", "rule_inferred"},
      {"image_basename_matches_unique_component_with_dockerfile_evidence", "rule_inferred"},
  };
  return *table;
}

// The ecosystem comes from classifying the project string itself, so callers pass the project's
// manifest path.
std::string manifestEcosystem(std::string_view project) { return classifyManifest(project).ecosystem; }

// The first reason in the edge's own order that the table knows decides. Only if none is known
// does the first evidence item count, and rule_inferred is the last resort. Reasons other,
// dockerfile_co_located_with_component thus give directory_co_location, even if the evidence names
// another basis.
std::string edgeBasis(const mapdoc::Edge& e) {
  const BasisTable& bases = associationBases();
  for (const std::string& reason : e.coverage.reasons) {
    if (auto it = bases.find(reason); it != bases.end()) return std::string(it->second);
  }
  if (!e.evidence.empty()) return e.evidence.front().basis;
  return "rule_inferred";
}

// The state and reason an owning edge's coverage gives.
void setEdgeState(StructureEntryPoint& row, const mapdoc::Edge& e) {
  // A complete edge leaves the reason empty. Any other status makes the row qualified and always
  // gives it a reason: reasons a and b become a;b, and an empty list gets the general one.
  if (e.coverage.status == mapdoc::CoverageStatus::kComplete) {
    row.state = "associated";
    return;
  }
  row.state = "qualified";
  row.reason = e.coverage.reasons.empty() ? std::string("entry_point_association_partially_qualified")
                                          : base::Join(e.coverage.reasons, ";");
}

// Component node id -> its project (the path of its first evidence item), for components that have one.
std::unordered_map<std::string, std::string> componentProjects(const mapdoc::Document& doc) {
  std::unordered_map<std::string, std::string> out;
  for (const mapdoc::Node& n : doc.nodes) {
    // If a node id occurs twice, emplace keeps the project of the first node.
    if (n.kind == mapdoc::NodeKind::kComponent && !n.evidence.empty()) out.emplace(n.id, n.evidence.front().path);
  }
  return out;
}

}  // namespace

// Serves as both sort key and duplicate test for the rows, so a field left out would merge rows
// that differ only there. The project comes first, which groups rows by project; rows without one
// start with the separator and sort ahead of the others.
std::string EntryPointKey(const StructureEntryPoint& e) {
  std::string k = e.project_id;
  for (const std::string* f :
       {&e.evidence_path, &e.ecosystem, &e.role, &e.kind, &e.name, &e.target, &e.basis, &e.reason, &e.state}) {
    // The separator keeps ab, c apart from a, bc. It is added as a character, because a string
    // literal holding only a null would append nothing.
    k += '\0';
    k += *f;
  }
  return k;
}

// Identifies the entry point itself, whoever owns it: project, state and basis are left out and
// the edge prefix is removed. With equal path and name, builds:deployment:compose:service and
// runs:deployment:compose:service are one entry point.
std::string EntryPointIdentity(const StructureEntryPoint& e) {
  std::string_view kind = e.kind;
  if (kind.starts_with("builds:")) {
    // Seven is the length of builds: and five that of runs: below. At most one prefix is removed.
    kind.remove_prefix(7);
  } else if (kind.starts_with("runs:")) {
    kind.remove_prefix(5);
  }
  std::string k = e.evidence_path;
  k += '\0';
  k += kind;
  k += '\0';
  k += e.name;
  return k;
}

bool RunnableDeployablePair(std::string_view pair) {
  const RunnableTable& t = runnablePairs();
  auto it = t.find(pair);
  // An unknown pair is not runnable, so a new provider or kind yields no rows until it is added to
  // the table.
  return it != t.end() && it->second;
}

// The match is exact. An interface kind that is not in this list gives no row in
// ManifestEntryPoints and is not counted anywhere there.
bool RunnableInterfaceKind(std::string_view kind) {
  static constexpr std::string_view kKinds[] = {"binary",
                                                "script",
                                                kinds::kCargoBin,
                                                "cargo-test",
                                                "cargo-bench",
                                                "cargo-example",
                                                kinds::kCargoDefaultRun,
                                                kinds::kCargoBuildScript,
                                                "entrypoint",
                                                "main-class",
                                                "maven-main-class",
                                                "gradle-main-class",
                                                "spring-boot-main-class",
                                                kinds::kDotnetApplication,
                                                "python-entry-point",
                                                kinds::kPythonConsoleScript,
                                                kinds::kPythonGuiScript};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// Replaces the row with the same scope and ecosystem, or adds it, and leaves other rows alone. The
// list ends up sorted by scope and then ecosystem, so its order does not depend on the order of
// the calls.
void SetEntryPointCoverage(Report& report, StructureCoverage row) {
  if (!report.structure) return;
  std::vector<StructureCoverage>& rows = report.structure->coverage;
  // The comparison reads row by reference, so the removal has to come before row is moved into the
  // list.
  std::erase_if(rows,
                [&row](const StructureCoverage& c) { return c.scope == row.scope && c.ecosystem == row.ecosystem; });
  rows.push_back(std::move(row));
  std::sort(rows.begin(), rows.end(), [](const StructureCoverage& a, const StructureCoverage& b) {
    return std::tie(a.scope, a.ecosystem) < std::tie(b.scope, b.ecosystem);
  });
}

// Replaces all entry-point rows and their totals; it does not add to earlier ones, so callers pass
// the full set each time. The input may be in any order and hold duplicates. A null report or a
// missing structure makes it do nothing.
void SetStructureEntryPoints(Report* report, const std::vector<StructureEntryPoint>& rows) {
  if (report == nullptr || !report->structure) return;
  // Provisional coverage: a caller that knows more writes its own row after this call.
  SetEntryPointCoverage(*report, {std::string(kCoverageScope),
                                  std::string(kCoverageEcosystem),
                                  "partial",
                                  {"entry_point_scope_not_established"}});
  StructureReport& s = *report->structure;
  // Cleared here because the count is written below only when rows are cut; a second, shorter
  // install would otherwise keep the old number.
  s.omitted_entry_points = 0;

  std::vector<std::pair<std::string, const StructureEntryPoint*>> keyed;
  keyed.reserve(rows.size());
  // The pairs point into rows, so the sort moves only keys and pointers and copies a row only if
  // it is kept.
  for (const StructureEntryPoint& e : rows) keyed.emplace_back(EntryPointKey(e), &e);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Removing neighbours is enough because equal keys are adjacent after the sort.
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              keyed.end());

  std::unordered_set<std::string> identities;
  int64_t associations = 0;
  for (const auto& [key, e] : keyed) {
    // Counts rows with a project, not entry points. A deployable owned by two projects and another
    // with no owner give three rows, two associations and two identities.
    if (!e->project_id.empty()) ++associations;
    identities.insert(EntryPointIdentity(*e));
  }
  const int64_t row_count = static_cast<int64_t>(keyed.size());
  std::vector<StructureEntryPoint> kept;
  kept.reserve(std::min(keyed.size(), internal::kEntryPoints));
  for (size_t i = 0; i < keyed.size() && i < internal::kEntryPoints; ++i) kept.push_back(*keyed[i].second);
  // The totals are taken before the cut, so they cover omitted rows too. Three rows above the
  // limit give an omitted count of three, while the row total still includes them.
  if (keyed.size() > internal::kEntryPoints) s.omitted_entry_points = row_count - int64_t{internal::kEntryPoints};

  // The kept rows are already copies, so replacing the old list is harmless even if the caller
  // passed that same list.
  s.entry_points = std::move(kept);
  s.entry_point_row_count = row_count;
  s.entry_point_association_count = associations;
  s.entry_point_count = static_cast<int64_t>(identities.size());
  // Comes last, so it works on the rows and totals just installed.
  internal::boundStructureForReport(*report);
}

// Gives one row for each runnable interface, in the order of the declarations; sorting and
// removing duplicates are left to the install. Without declarations the result is empty.
std::vector<StructureEntryPoint> ManifestEntryPoints(const declarations::Report* declarations) {
  std::vector<StructureEntryPoint> out;
  if (declarations == nullptr) return out;
  for (const declarations::Project& p : declarations->Projects) {
    for (const declarations::Interface& i : p.Interfaces) {
      if (!RunnableInterfaceKind(i.Kind)) continue;
      StructureEntryPoint e;
      e.project_id = p.ID;
      e.evidence_path = i.Evidence;
      e.ecosystem = manifestEcosystem(p.ID);
      e.role = roleOf(p.ID);
      e.kind = "manifest_interface:" + i.Kind;
      e.name = i.Name;
      e.target = i.Target;
      e.basis = "declared_manifest";
      // Both parts are needed: a resolved interface that carries a condition is still qualified,
      // since whether it applies depends on evaluating that condition.
      if ((i.State == "declared" || i.State == "resolved") && i.Condition.empty()) {
        e.state = "declared";
      } else {
        e.state = "qualified";
        e.reason = "entry_point_declaration_requires_evaluation";
      }
      out.push_back(std::move(e));
    }
  }
  return out;
}

// Works in two passes: the edges are first gathered under the deployable they start from, then
// each deployable node becomes one row per owning edge, or a single unassociated row. The gathered
// edges are pointers into the document, which has to stay unchanged meanwhile.
DeploymentEntryPoints DeploymentEntries(const mapdoc::Document& doc) {
  DeploymentEntryPoints out;
  const std::unordered_map<std::string, std::string> projects = componentProjects(doc);
  std::unordered_map<std::string, std::vector<const mapdoc::Edge*>> owners;
  for (const mapdoc::Edge& e : doc.edges) {
    if (e.type != mapdoc::EdgeType::kBuilds && e.type != mapdoc::EdgeType::kRuns) continue;
    auto it = projects.find(e.to);
    // An edge to something other than a component with a known project is dropped. A deployable
    // with only such edges ends up unassociated.
    if (it != projects.end() && !it->second.empty()) owners[e.from].push_back(&e);
  }
  for (const mapdoc::Node& n : doc.nodes) {
    // A deployable without evidence has no path to report, so it is skipped and does not enter the
    // excluded counts either.
    if (n.kind != mapdoc::NodeKind::kDeployable || n.evidence.empty()) continue;
    const std::string provider = n.Property("provider");
    const std::string pair = provider + ":" + n.Property("kind");
    if (!RunnableDeployablePair(pair)) {
      ++out.excluded[pair];
      continue;
    }
    // These rows come from SkaffoldEntryPoints, so adding them here would report the build twice.
    // The test stands after the exclusion, so a Skaffold pair that is not runnable is still
    // counted as excluded.
    if (provider == deployables::providers::kSkaffold) continue;
    StructureEntryPoint base;
    base.evidence_path = n.evidence.front().path;
    base.role = roleOf(base.evidence_path);
    base.name = n.name;
    // Stays only on unassociated rows; an owned row takes the ecosystem of its project.
    base.ecosystem = std::string(kOtherEcosystem);
    base.basis = n.evidence.front().basis;
    base.kind = "deployment:" + pair;
    auto owned = owners.find(n.id);
    if (owned == owners.end()) {
      base.state = "unassociated";
      base.reason = "entry_point_owner_unresolved";
      out.rows.push_back(std::move(base));
      continue;
    }
    // A Dockerfile built for two components gives two rows that differ in project but share one
    // identity, so it counts as one entry point with two associations.
    for (const mapdoc::Edge* e : owned->second) {
      StructureEntryPoint row = base;
      row.kind = std::string(mapdoc::Spell(e->type)) + ":" + base.kind;
      // The lookup cannot fail, because only edges whose target is in projects were gathered.
      row.project_id = projects.at(e->to);
      row.ecosystem = manifestEcosystem(row.project_id);
      setEdgeState(row, *e);
      row.basis = edgeBasis(*e);
      out.rows.push_back(std::move(row));
    }
  }
  return out;
}

// Matches build contexts to components by directory instead of by map edges. Each build context of
// a Skaffold container build gives one row per component rooted there, or one unassociated row.
// Without a deployment report there are none.
std::vector<StructureEntryPoint> SkaffoldEntryPoints(const deployables::Report* deployed, const mapdoc::Document& doc) {
  std::vector<StructureEntryPoint> out;
  if (deployed == nullptr) return out;
  std::unordered_map<std::string, std::vector<std::string>> roots;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind != mapdoc::NodeKind::kComponent || n.evidence.empty()) continue;
    const std::string root = n.Property("root");
    if (root.empty()) continue;
    // Several components can share a root, so each root keeps a list. Roots and contexts are both
    // cleaned before comparing, so different spellings of one directory still meet.
    roots[base::path::Clean(root)].push_back(n.evidence.front().path);
  }
  for (const deployables::Definition& d : deployed->Definitions) {
    if (d.Provider != deployables::providers::kSkaffold || d.Kind != deployables::kinds::kContainerBuild) continue;
    for (const deployables::Reference& r : d.References) {
      // A definition with two build contexts gives rows for both, and one with none gives no row
      // at all.
      if (r.Kind != "build_context") continue;
      StructureEntryPoint base;
      base.evidence_path = d.Path;
      base.role = roleOf(d.Path);
      base.name = d.Name;
      base.ecosystem = std::string(kOtherEcosystem);
      base.basis = "declared_config";
      base.kind = std::string(kSkaffoldKind);
      // Checked before the path is built, since an unresolved value cannot be trusted to name a
      // directory.
      if (r.Qualification == "unresolved") {
        base.state = "unassociated";
        base.reason = "entry_point_build_context_unresolved";
        out.push_back(std::move(base));
        continue;
      }
      // The context is relative to the directory of the Skaffold file: ../web in
      // deploy/skaffold.yaml becomes web. Only an exact match with a root counts, so a context
      // above or below a component's root finds no owner.
      const std::string context = base::path::Clean(base::path::Join({base::path::Dir(d.Path), r.Value}));
      auto it = roots.find(context);
      if (it == roots.end() || it->second.empty()) {
        base.state = "unassociated";
        base.reason = "entry_point_owner_unresolved";
        out.push_back(std::move(base));
        continue;
      }
      // One project at the root is a clear owner. With two, both get a row, but each is qualified
      // because the directory alone cannot tell which one is built.
      const bool several = it->second.size() > 1;
      for (const std::string& project : it->second) {
        StructureEntryPoint row = base;
        row.kind = "builds:" + base.kind;
        row.project_id = project;
        row.ecosystem = manifestEcosystem(project);
        row.state = several ? "qualified" : "associated";
        if (several) row.reason = "build_context_matches_multiple_projects";
        out.push_back(std::move(row));
      }
    }
  }
  return out;
}

}  // namespace tovrik::assessment

// The structural summary's assembly: populations by ecosystem and path role, the four coverage rows of every
// ecosystem, and the reasons that decide every completeness and status.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "assessment/structure.h"
#include "assessment/tables.h"
#include "base/strings.h"
#include "pathrole/pathrole.h"
#include "projects/kinds.h"

namespace tovrik::assessment::internal {

namespace kinds = projects::kinds;

namespace {

// The scope texts are literals with static storage, so a Population can keep a view of one until
// it is copied into the finished metric.
constexpr std::string_view kScopeCandidates =
    "selected filename candidates classified by manifest filename and path role";
constexpr std::string_view kScopeParsed = "parsed counted project records";
constexpr std::string_view kScopeRoots =
    "distinct roots of counted projects within this ecosystem; a physical root may occur in multiple ecosystems";
constexpr std::string_view kScopeGroups =
    "explicitly declared workspace/module/solution group records retained by the declaration parser";

// A row while it is being added up. The set keeps the reasons sorted and distinct however many
// projects or groups contribute the same one, and an empty set at the end is what makes the row
// complete.
struct Population {
  int64_t count = 0;
  std::string_view scope;
  std::set<std::string> reasons;
};

// Joins the three parts with NUL, the same form the incoming populations use, so both kinds of key
// share one map. NUL sorts below every other byte, so the map's order is by population, then
// ecosystem, then role.
std::string populationKey(std::string_view population, std::string_view ecosystem, std::string_view role) {
  std::string k(population);
  k += '\0';
  k += ecosystem;
  k += '\0';
  k += role;
  return k;
}

void addAll(std::set<std::string>& into, const Reasons& from) { into.insert(from.begin(), from.end()); }

// Looks up without inserting. Using operator[] instead would create empty entries, and an
// ecosystem key in the membership or dependency map is enough to produce coverage rows. The static
// empty list gives the returned reference something to refer to when there is no entry.
const Reasons& reasonsOf(const ReasonsByEcosystem& m, const std::string& ecosystem) {
  static const Reasons kNone;
  auto it = m.find(ecosystem);
  return it == m.end() ? kNone : it->second;
}

// Classifies all the paths together into one role; an empty answer from the classifier stands for
// the primary role.
std::string roleOfPaths(const std::vector<std::string>& paths) {
  const std::string_view role = pathrole::Classify(std::span<const std::string>(paths));
  return role.empty() ? std::string(kPrimary) : std::string(role);
}

using ImpactTable = std::unordered_map<std::string_view, std::string_view>;

// Built on the first call and kept for the life of the process. Keys and values are views of
// string literals, so the table owns no text. Function-local static initialization makes a
// concurrent first call wait for the finished table.
const ImpactTable& impactTable() {
  static const ImpactTable* table = [] {
    auto* t = new ImpactTable();
    const std::pair<std::string_view, std::vector<std::string_view>> rows[] = {
        {"membership",
         {"cargo-ambiguous-workspace",
          "cargo-conflicting-workspace",
          "cargo-member-not-package",
          "cargo-missing-project",
          "cargo-nested-workspace",
          "cargo-pattern-limit",
          "cargo-resolution-limit",
          "cargo-unlisted-nested-package",
          "cargo-unsupported-pattern",
          "cargo-workspace-conflict",
          "cargo-workspace-member-unavailable",
          "cargo-workspace-membership-unresolved",
          "cargo-workspace-pattern-unresolved",
          "cargo-workspace-selection-unresolved",
          "cargo-default-not-member",
          "cargo-workspace-pattern-unmatched",
          "duplicate-npm-workspace-name",
          "npm-workspace-match-limit",
          "unmatched-npm-workspace-pattern",
          "unsupported-npm-workspace-field",
          "unsupported-npm-workspace-identity",
          "unsupported-npm-workspace-pattern",
          "unsupported-npm-workspaces",
          "ambiguous-python-workspace",
          "duplicate-python-member-name",
          "missing-python-workspace-member",
          "nested-python-workspace",
          "python-member-without-project",
          "python-workspace-match-limit",
          "python-workspace-pattern-limit",
          "unmatched-python-workspace-pattern",
          "unsupported-python-workspace-pattern",
          "invalid-module",
          "invalid-solution-project"}},
        {"dependencies",
         {"cargo-dependency-inheritance-unresolved",
          "cargo-dependency-limit",
          "cargo-dependency-name-mismatch",
          "cargo-dependency-overrides-unevaluated",
          "cargo-inheritance-unresolved",
          "external-go-ignore",
          "external-go-reference",
          "unsupported-go-module-path",
          "unparsed-go-target",
          "external-npm-dependency",
          "npm-resolution-limit",
          "unparsed-npm-target",
          "unresolved-npm-workspace-dependency",
          "unsupported-npm-dependency",
          "unsupported-npm-workspace-dependency",
          "external-pub-path-dependency",
          "dynamic-python-requirements",
          "duplicate-uv-source-name",
          "empty-uv-source",
          "external-python-backend",
          "missing-static-python-requirements",
          "python-requirement-source-withheld",
          "python-requirements-constraint",
          "python-requirements-line-limit",
          "unsupported-python-group-include",
          "unsupported-python-group-item",
          "unsupported-python-marker",
          "unsupported-python-requirement",
          "unsupported-python-requirements-line",
          "unsupported-uv-archive-source",
          "unsupported-uv-source",
          "unattributed-project-references",
          "invalid-reference-target",
          "legacy-reference-withheld"}},
        {"none",
         {"cargo-build-script-unavailable",
          "cargo-external-build-script",
          "cargo-external-target",
          "cargo-nightly-features",
          "cargo-target-limit",
          "cargo-target-unavailable",
          "external-npm-bin",
          "invalid-npm-bin",
          "invalid-npm-script",
          "unnamed-npm-bin",
          "unsupported-npm-bin-directory",
          "unsupported-npm-engine",
          "unsupported-npm-version",
          "invalid-python-script-name",
          "unsupported-python-script-target",
          "clojure-name-from-directory",
          "erlang-name-from-directory",
          "haskell-stack-name-from-directory",
          "perl-name-from-directory",
          "zig-name-from-directory"}},
        {"both",
         {"invalid-npm-dependency",
          "invalid-npm-field",
          "invalid-npm-manifest",
          "unsupported-npm-field",
          "unsupported-npm-name",
          "invalid-dart-pubspec",
          "missing-dart-package-name",
          "ambiguous-python-setup",
          "conflicting-python-metadata",
          "dynamic-python-name",
          "dynamic-python-setup-metadata",
          "invalid-python-array",
          "invalid-python-array-item",
          "invalid-python-dynamic",
          "invalid-python-extra",
          "invalid-python-group",
          "invalid-python-manifest",
          "invalid-python-metadata",
          "invalid-python-project",
          "invalid-python-requirement",
          "invalid-python-requirements",
          "invalid-python-setup",
          "invalid-python-setup-cfg",
          "invalid-python-table",
          "invalid-uv-managed",
          "invalid-uv-package",
          "invalid-uv-source",
          "invalid-uv-source-name",
          "missing-python-name",
          "missing-python-setup-cfg-name",
          "python-array-limit",
          "unsupported-python-backend",
          "unsupported-python-setup",
          "declaration-budget-exceeded",
          "invalid_manifest",
          "manifest-too-large",
          "unresolved_build_script",
          "unsupported_manifest",
          "invalid-json",
          "invalid-solution",
          "invalid-solution-filter",
          "unsupported-solution-encoding",
          "ambiguous-graph-project-id",
          "invalid-graph-project-id",
          "legacy-value-withheld",
          "declaration-limit",
          "file-read-error",
          "read-error",
          "invalid-manifest",
          "invalid-xml",
          "unexpected-root",
          "invalid-autoconf",
          "invalid-bazel-manifest",
          "invalid-cargo-declaration",
          "invalid-cargo-toml",
          "invalid-clojure-deps",
          "invalid-clojure-project",
          "invalid-cmake",
          "invalid-deno-config",
          "invalid-elixir-mix",
          "invalid-erlang-rebar",
          "invalid-go-manifest",
          "invalid-haskell-cabal",
          "invalid-haskell-stack",
          "invalid-julia-project",
          "invalid-kbuild-marker",
          "invalid-meson",
          "invalid-perl-cpanfile",
          "invalid-perl-makefile-pl",
          "invalid-php-composer",
          "invalid-r-description",
          "invalid-ruby-gemfile",
          "invalid-ruby-gemspec",
          "invalid-scala-sbt",
          "invalid-swift-package",
          "invalid-zig-build",
          "missing-autoconf-project-name",
          "missing-bazel-project-name",
          "missing-clojure-project-name",
          "missing-cmake-project-name",
          "missing-elixir-app-name",
          "missing-haskell-package-name",
          "missing-julia-project-name",
          "missing-meson-project-name",
          "missing-perl-dist-name",
          "missing-php-package-name",
          "missing-r-package-name",
          "missing-ruby-gem-name",
          "missing-scala-project-name",
          "missing-swift-package-name",
          "unsupported-package-manager",
          "unsupported-package-manager-semantics"}},
    };
    for (const auto& [impact, codes] : rows) {
      // emplace keeps an existing entry, so a code listed under two impacts would silently keep
      // the one from the earlier row. Each code belongs in one list only.
      for (std::string_view code : codes) t->emplace(code, impact);
    }
    return t;
  }();
  return *table;
}

}  // namespace

// The sort has to come first, since std::unique only drops neighbours that are equal.
void uniqueSort(Reasons& r) {
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
}

// A code missing from the table lowers both membership and dependency coverage, so a new
// diagnostic is overstated until it is given a row. For example, "invalid-module" gives
// "membership", while an unlisted code gives "both".
std::string_view diagnosticImpact(std::string_view code) {
  const ImpactTable& t = impactTable();
  auto it = t.find(code);
  return it == t.end() ? std::string_view("both") : it->second;
}

// Counts distinct codes, as a repeated one takes a single entry.
size_t diagnosticImpactSize() { return impactTable().size(); }

// The project id is classified as a manifest path here, so the ecosystem follows from the manifest
// and the project's Kind matters only as the fallback.
std::string projectEcosystem(const declarations::Project& p) {
  std::string e = classifyManifest(p.ID).ecosystem;
  return e == kOtherEcosystem ? p.Kind : e;
}

bool hasUnappliedSharedMSBuildReferences(const declarations::Report* report) {
  if (report == nullptr) return false;
  for (const declarations::Project& p : report->Projects) {
    // Any Kind containing the word "configuration" qualifies, wherever the word stands in it. One
    // project reference in such a record is enough for the answer.
    if (p.Kind.find("configuration") == std::string::npos) continue;
    for (const declarations::Reference& r : p.References) {
      if (r.Kind == kinds::kProjectReference) return true;
    }
  }
  return false;
}

// `reasons` is taken by value, so a caller can pass the same list for two scopes and keep it
// unchanged.
StructureCoverage structureCoverageEntry(std::string_view scope, std::string_view ecosystem, Reasons reasons) {
  uniqueSort(reasons);
  StructureCoverage c;
  c.scope = std::string(scope);
  c.ecosystem = std::string(ecosystem);
  // The status follows from the reasons alone: a partial row always names at least one and a
  // complete row has none. It has to be set before the list is moved away below.
  c.status = reasons.empty() ? kCoverageComplete : kCoveragePartial;
  c.reasons = std::move(reasons);
  return c;
}

// The order of the tests decides when several apply. A reason starting with "parent_" is returned
// whole, even if it also contains "missing". A word in the reason outranks a present target:
// "ambiguous_x" with "present" gives "ambiguous", and "present_qualified" is reached only when the
// reason contains none of the three words.
std::string qualifiedResolution(std::string_view reason, std::string_view target_status) {
  auto has = [reason](std::string_view w) { return reason.find(w) != std::string_view::npos; };
  if (reason.starts_with("parent_")) return std::string(reason);
  if (target_status == "external" || has("external")) return "external";
  if (target_status == "missing" || has("missing")) return "missing";
  if (has("ambiguous")) return "ambiguous";
  if (target_status == "present") return "present_qualified";
  return "unresolved";
}

// Works in stages that depend on each other: reasons are gathered first, then projects, roots and
// groups are counted with those reasons attached, then the dependency graph is built, and last
// come the coverage and population rows. A reason added to one of the maps after the stage that
// reads it would be missing from the result.
std::shared_ptr<StructureReport> buildStructure(const StructureInputs& in) {
  auto s = std::make_shared<StructureReport>();
  const declarations::Report& decl = *in.declarations;
  std::map<std::string, Population> table;

  if (in.populations != nullptr) {
    for (const auto& [key, count] : *in.populations) {
      // Keys without exactly three parts are dropped here, because the output loop at the end
      // indexes all three. The separator needs its explicit length of 1, since a view made from
      // the bare literal would stop at the NUL and be empty.
      if (base::Split(key, std::string_view("\0", 1)).size() != 3) continue;
      Population& p = table[key];
      p.count += count;
      p.scope = kScopeCandidates;
      if (!in.inventory_reasons.empty()) p.reasons = {in.inventory_reasons.begin(), in.inventory_reasons.end()};
    }
  }
  // `summary` holds reasons that apply to every ecosystem and ends up in all the project, root and
  // group rows. The three maps beside it hold reasons for one ecosystem each.
  Reasons summary = in.structure_reasons;
  ReasonsByEcosystem population, membership, dependency;
  for (const std::string& e : in.unparsed_ecosystems) {
    for (ReasonsByEcosystem* m : {&population, &membership, &dependency}) {
      (*m)[e].emplace_back("manifest_candidates_unparsed");
    }
  }
  // Unparsed workspaces leave only npm membership in doubt; the project count and the dependencies
  // are not qualified by them.
  for (const std::string& code : in.unparsed_workspaces) membership["npm"].push_back(code);
  if (hasUnappliedSharedMSBuildReferences(&decl)) {
    dependency["nuget"].emplace_back("shared_msbuild_project_references_not_applied");
  }
  for (const declarations::Diagnostic& d : decl.Diagnostics) {
    // A diagnostic that has no path, or whose path classifies as "other", cannot be charged to one
    // ecosystem. It goes to the summary instead and so qualifies all of them.
    const std::string e = d.Path.empty() ? std::string(kOtherEcosystem) : classifyManifest(d.Path).ecosystem;
    if (e == kOtherEcosystem) {
      summary.emplace_back("unattributed_declaration_diagnostic");
      continue;
    }
    const std::string_view impact = diagnosticImpact(d.Code);
    // These are two separate tests, so "both" reaches the two maps and "none" reaches neither. The
    // diagnostic's own code is not carried over, only the fact that one is present.
    if (impact == "membership" || impact == "both") membership[e].emplace_back("declaration_diagnostics_present");
    if (impact == "dependencies" || impact == "both") dependency[e].emplace_back("declaration_diagnostics_present");
  }

  std::unordered_set<std::string_view> counted_ids;
  for (const declarations::Project& p : *in.counted) counted_ids.insert(p.ID);
  // Several records can carry the same id, and this set lets only the first parsed one add to the
  // population. Like counted_ids, it holds views into the caller's data, which stays in place for
  // the whole call.
  std::unordered_set<std::string_view> seen;
  for (const declarations::ProjectRecord& rec : *in.records) {
    const declarations::Project& p = rec.Project;
    if (!rec.Parsed || p.ID.empty()) continue;
    const std::string e = projectEcosystem(p);
    // An unevaluated Gradle build leaves its modules and dependencies uncertain but not the
    // project itself, so the population map gets no reason.
    if (p.Kind == "gradle" &&
        std::any_of(p.Requirements.begin(), p.Requirements.end(), [](const declarations::Requirement& r) {
          return r.Kind == "build-evaluation" && r.State == "unresolved";
        })) {
      membership[e].emplace_back("build_declarations_require_evaluation");
      dependency[e].emplace_back("build_declarations_require_evaluation");
    }
    // This comes before the counted test on purpose of scope: an incomplete record qualifies its
    // ecosystem even when its project is not counted.
    if (!rec.Complete) {
      for (ReasonsByEcosystem* m : {&population, &membership, &dependency}) {
        (*m)[e].emplace_back("parsed_project_observations_incomplete");
      }
    }
    // The insert runs only for a counted id, and its result keeps a later record with the same id
    // from raising the count again.
    if (counted_ids.count(p.ID) != 0 && seen.insert(p.ID).second) {
      Population& row = table[populationKey("parsed_projects", e, roleOf(p.ID))];
      ++row.count;
      row.scope = kScopeParsed;
      addAll(row.reasons, summary);
      addAll(row.reasons, reasonsOf(population, e));
    }
  }

  // Distinct roots per ecosystem.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> roots;
  // The pair of ecosystem and root is the unit counted. Two npm projects in one root add 1 to npm,
  // while an npm and a Cargo project in the same root add 1 to each. The ids are kept so that the
  // role can be judged from all projects of the root together.
  for (const declarations::Project& p : *in.counted) roots[{projectEcosystem(p), p.Root}].push_back(p.ID);
  for (const auto& [key, ids] : roots) {
    Population& row = table[populationKey("distinct_roots", key.first, roleOfPaths(ids))];
    ++row.count;
    row.scope = kScopeRoots;
    addAll(row.reasons, summary);
    addAll(row.reasons, reasonsOf(population, key.first));
  }

  // One graph serves the qualifications, the groups and the dependencies below, so the three
  // cannot disagree about the relationships.
  const componentmap::ComponentGraph graph = componentmap::Build(&decl);
  // These reasons have to be merged before graph_reasons and the coverage rows are formed, since
  // both read the dependency map.
  for (auto& [e, codes] : structuralDependencyQualifications(*in.counted, graph)) {
    Reasons& into = dependency[e];
    into.insert(into.end(), codes.begin(), codes.end());
  }

  GroupsResult groups = buildStructureGroups(decl, *in.records, summary, membership, graph);
  s->workspace_groups = std::move(groups.workspace_groups);
  s->solution_groups = std::move(groups.solution_groups);
  s->workspace_group_count = groups.workspace_count;
  s->solution_group_count = groups.solution_count;
  s->omitted_workspace_groups = groups.omitted_workspace;
  s->omitted_solution_groups = groups.omitted_solution;
  // Counts come from every group found and not from the retained lists. With 300 workspace groups
  // the list stops at 256, but the population rows still add up to 300.
  for (const auto& [kind, ecosystem, role] : groups.all) {
    Population& row =
        table[populationKey(kind == "solution" ? "solution_groups" : "workspace_groups", ecosystem, role)];
    ++row.count;
    row.scope = kScopeGroups;
    addAll(row.reasons, summary);
    addAll(row.reasons, reasonsOf(population, ecosystem));
  }

  // Reasons from all ecosystems are pooled, so one ecosystem with unparsed manifests makes the
  // overall project count a lower bound.
  Reasons projects_reasons = summary;
  for (const auto& [e, codes] : population) projects_reasons.insert(projects_reasons.end(), codes.begin(), codes.end());
  uniqueSort(projects_reasons);
  Reasons graph_reasons = summary;
  for (const auto& [e, codes] : dependency) {
    for (const std::string& c : codes) {
      // A qualified self-reference does not make the graph as a whole incomplete, so it is left
      // out here. It stays in the dependency map and still makes that ecosystem's two dependency
      // rows partial.
      if (c != "self_reference_qualified") graph_reasons.push_back(c);
    }
  }
  uniqueSort(graph_reasons);
  s->dependencies = buildStructureDependencies(*in.counted, projects_reasons.empty() ? kComplete : kLowerBound,
                                               projects_reasons, graph, graph_reasons);

  // Coverage: four rows for every ecosystem that a population, a membership or a dependency reason names.
  std::set<std::string> ecosystems;
  for (const auto& [key, row] : table) {
    const std::vector<std::string_view> parts = base::Split(key, std::string_view("\0", 1));
    if (parts.size() == 3) ecosystems.insert(std::string(parts[1]));
  }
  // An ecosystem can have reasons without a single counted item, for instance when none of its
  // manifests parsed, and it still needs its rows. The population map needs no loop of its own, as
  // each reason put there also goes into the other two.
  for (const auto& [e, codes] : membership) ecosystems.insert(e);
  for (const auto& [e, codes] : dependency) ecosystems.insert(e);
  // Workspace and solution membership share one list of reasons, and so do dependencies and
  // connectivity. Repeats between the summary and the ecosystem's own reasons are removed in
  // structureCoverageEntry.
  for (const std::string& e : ecosystems) {
    Reasons m = summary;
    const Reasons& own_m = reasonsOf(membership, e);
    m.insert(m.end(), own_m.begin(), own_m.end());
    Reasons d = summary;
    const Reasons& own_d = reasonsOf(dependency, e);
    d.insert(d.end(), own_d.begin(), own_d.end());
    s->coverage.push_back(structureCoverageEntry("workspace_membership", e, m));
    s->coverage.push_back(structureCoverageEntry("solution_membership", e, m));
    s->coverage.push_back(structureCoverageEntry("project_dependencies", e, d));
    s->coverage.push_back(structureCoverageEntry("dependency_connectivity", e, d));
  }
  // The reason is fixed, so this row is partial in every summary. It is the one row that covers
  // all ecosystems at once.
  s->coverage.push_back(structureCoverageEntry("entry_points", "all", {"entry_point_observer_not_run"}));
  // Rows were added ecosystem by ecosystem; the sort regroups them by scope so that the output
  // order is stable.
  std::sort(s->coverage.begin(), s->coverage.end(), [](const StructureCoverage& a, const StructureCoverage& b) {
    return std::tie(a.scope, a.ecosystem) < std::tie(b.scope, b.ecosystem);
  });

  // The map is already in key order, so the populations need no sort of their own.
  for (const auto& [key, row] : table) {
    const std::vector<std::string_view> parts = base::Split(key, std::string_view("\0", 1));
    StructurePopulation p;
    p.population = std::string(parts[0]);
    p.ecosystem = std::string(parts[1]);
    p.role = std::string(parts[2]);
    p.metric.count = row.count;
    p.metric.scope = std::string(row.scope);
    p.metric.reasons.assign(row.reasons.begin(), row.reasons.end());
    // A count is exact only when nothing qualified it; a single reason turns it into a lower
    // bound, and the reasons are stored beside it.
    p.metric.completeness = std::string(p.metric.reasons.empty() ? kComplete : kLowerBound);
    s->populations.push_back(std::move(p));
  }
  return s;
}

}  // namespace tovrik::assessment::internal

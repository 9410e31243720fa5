// Finish of the assessment collector: the snapshot checks, the choice of the records that count as projects,
// the project, root and role counts with their completeness, and the assembly of the section.
#include <algorithm>
#include <limits>

#include "assessment/collector.h"
#include "assessment/internal.h"
#include "assessment/structure.h"
#include "assessment/tables.h"
#include "assessment/validate.h"
#include "base/path.h"
#include "base/strings.h"
#include "declarations/readers.h"
#include "lockfiles/lockfiles.h"
#include "pathrole/pathrole.h"
#include "profile/section.h"
#include "projects/kinds.h"
#include "projects/projects.h"

namespace tovrik::assessment {

namespace kinds = projects::kinds;

// Finish returns this with the text of the failed check when ValidateReport refuses the section.
// Bad inputs give plain errors instead, so a caller can tell the two apart.
const base::Error kErrSectionInvalid = base::NewSentinel("the finished assessment section failed its validation");

namespace {

// The longest project id, root or reference target accepted, in bytes. A longer one makes Finish
// fail; it is not dropped or cut.
constexpr size_t kDeclarationPathBytes = 8192;
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
// The scope texts are shared by Finish and Degraded, so a metric describes the same population
// whether it was measured or withheld.
constexpr std::string_view kScopeFiles = "selected regular files";
constexpr std::string_view kScopeBytes = "logical bytes in selected regular files";
constexpr std::string_view kScopeVendoredFiles =
    "selected regular files that Linguist vendor path rules or a linguist-vendored attribute mark as vendored";
constexpr std::string_view kScopeVendoredBytes = "logical bytes in vendored selected regular files";
constexpr std::string_view kScopeManifests =
    "selected files with a recognized manifest filename, excluding installed node_modules";
constexpr std::string_view kScopeUnparsed =
    "manifest candidates the declaration parser did not interpret because they were unreadable, invalid, "
    "unsupported, or over a declaration input limit";
constexpr std::string_view kScopeFilenames = "selected files with discovery filename classification evidence";
constexpr std::string_view kScopeRoots = "distinct roots of counted projects";
constexpr std::string_view kScopeProjects =
    "parsed package and project records; virtual workspace roots and configuration, solution, annotation, and "
    "tool-settings records are excluded";
constexpr std::string_view kScopeUnsupported = "parsed projects outside npm/NuGet static lockfile association";

// A directory must have no tree id, and a git snapshot needs exactly 40 lowercase hexadecimal
// digits. Upper case, a shortened id and any other mode are refused.
bool validIdentity(std::string_view mode, std::string_view tree) {
  if (mode == "directory") return tree.empty();
  if (mode != "git" || tree.size() != 40) return false;
  return std::all_of(tree.begin(), tree.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The root must be the parent directory of the id: "a/b/package.json" goes with "a/b" and nothing
// else. One bad path refuses the whole report, because later steps group and look up by these
// values.
base::Error validateDeclarationPaths(const declarations::Project& p) {
  if (p.ID.size() > kDeclarationPathBytes || !validSelectedPath(p.ID) || !validRoot(p.Root, kDeclarationPathBytes) ||
      parentDir(p.ID) != p.Root) {
    return base::NewError("declaration report contains a project path outside the selected root");
  }
  for (const declarations::Reference& r : p.References) {
    // A reference may have an empty target, which names no path to check.
    if (!r.Target.empty() && (r.Target.size() > kDeclarationPathBytes || !validSelectedPath(r.Target))) {
      return base::NewError("declaration report contains a reference target outside the selected root");
    }
  }
  return base::Error();
}

// The outcome of one pass over the records. Every counted project is also in parsed, and seen
// holds exactly the ids of parsed.
struct Selection {
  std::vector<declarations::Project> parsed;
  std::vector<declarations::Project> counted;
  std::set<std::string, std::less<>> seen;
  // Set by a repeated id or by a record that was only partly read; either makes the project counts
  // lower bounds.
  bool incomplete = false;
  // Set when a kind is not known to the classification: such a project stays out of counted, and
  // the counts become lower bounds.
  bool unclassified = false;
};

// Recognizes a pyproject.toml that only holds tool settings. Each sign of a real project rules
// this out: a Python lockfile in the same directory, a build system, or a build requirement.
bool toolSettingsPyproject(const std::set<std::string, std::less<>>& python_lock_dirs,
                           const declarations::ProjectRecord& rec) {
  const declarations::Project& p = rec.Project;
  if (p.Kind != "python" || base::path::Base(p.ID) != "pyproject.toml") return false;
  if (python_lock_dirs.count(p.Root) != 0 || rec.PythonBuildSystemSeen) return false;
  const declarations::Requirement* table = nullptr;
  for (const declarations::Requirement& r : p.Requirements) {
    if (r.Kind == kinds::kPythonBuildBackend || r.Kind == kinds::kPythonBuildRequirement) return false;
    if (r.Kind == kinds::kPythonProjectTable) table = &r;
  }
  // The reader must have recorded the project table as "missing". Without such a record nothing is
  // proved, and the file counts as a project.
  return table != nullptr && table->State == "missing";
}

// Sorts the records into parsed and counted. Unparsed records are skipped and do not enter seen,
// so their manifests can still be reported as unparsed candidates.
Selection selectProjects(const std::vector<declarations::ProjectRecord>& records,
                         const std::vector<declarations::Diagnostic>& diagnostics,
                         const std::set<std::string, std::less<>>& python_lock_dirs) {
  std::set<std::string, std::less<>> cargo_missing;
  for (const declarations::Diagnostic& d : diagnostics) {
    if (d.Code == "cargo-missing-project") cargo_missing.insert(d.Path);
  }
  Selection s;
  for (const declarations::ProjectRecord& rec : records) {
    if (!rec.Parsed) continue;
    const declarations::Project& p = rec.Project;
    // The first record of an id wins. A repeat is dropped, so no project counts twice, but it
    // marks the selection as incomplete.
    if (!s.seen.insert(p.ID).second) {
      s.incomplete = true;
      continue;
    }
    // Must come before the classification: workspace roots and other records that are not counted
    // are still needed to resolve relationships.
    s.parsed.push_back(p);
    if (!rec.Complete) s.incomplete = true;
    // Inside this switch, continue moves on to the next record, while break only leaves the switch
    // and lets a counted kind reach the two exclusions below.
    switch (classifyDeclarationKind(p.Kind)) {
      case KindClass::kUnclassified: s.unclassified = true; continue;
      case KindClass::kNotCounted: continue;
      case KindClass::kCounted: break;
    }
    // A Cargo manifest with this diagnostic has no package of its own, as with a virtual workspace
    // root. It stays in parsed but is not counted.
    if (p.Kind == "cargo" && cargo_missing.count(p.ID) != 0) continue;
    if (toolSettingsPyproject(python_lock_dirs, rec)) continue;
    s.counted.push_back(p);
  }
  return s;
}

// Tells whether a manifest may be among the omitted files. Any doubt answers true, since a wrong
// false would present a lower bound as a complete count.
bool manifestOmitted(const declarations::Report& d, const FinishInputs& in) {
  const int64_t omitted = d.Coverage.OmittedFiles;
  if (omitted == 0) return false;
  if (!in.omission_attribution_complete || !in.omitted_trees.empty()) return true;
  // More names listed than files omitted means that the two sources disagree, for example two
  // paths against a count of 1, so the list cannot be relied on.
  if (omitted < static_cast<int64_t>(in.omitted_manifest_paths.size() + in.omitted_trees.size())) return true;
  return std::any_of(in.omitted_manifest_paths.begin(), in.omitted_manifest_paths.end(),
                     [](const std::string& p) { return declarations::IsManifest(p); });
}

// A backslash can be part of a file name on Unix but separates directories in .NET project files,
// so such an id could stand for two different paths.
bool hasDotnetSelectedPathIdentityIssue(const declarations::Report& d) {
  return std::any_of(d.Projects.begin(), d.Projects.end(), [](const declarations::Project& p) {
    return p.ID.find('\\') != std::string::npos && projects::IsDotnet(p.ID);
  });
}

std::vector<RoleCount> sortedRoleCounts(const std::map<std::string, int64_t>& by_role) {
  std::vector<RoleCount> out;
  for (const auto& [role, count] : by_role) out.push_back({role, count});
  return out;  // the map is ordered by role already
}

std::vector<RoleCount> projectRoles(const std::vector<declarations::Project>& projects) {
  std::map<std::string, int64_t> by_role;
  for (const declarations::Project& p : projects) ++by_role[roleOf(p.ID)];
  return sortedRoleCounts(by_role);
}

struct Roots {
  std::vector<std::string> roots;  // sorted, distinct
  std::vector<RoleCount> by_role;
};

// Groups the projects by root, so a directory with both Cargo.toml and package.json is one root
// but two projects. The map keeps the roots distinct and sorted.
Roots projectRoots(const std::vector<declarations::Project>& projects) {
  std::map<std::string, std::vector<std::string>> ids_by_root;
  for (const declarations::Project& p : projects) {
    if (!p.Root.empty()) ids_by_root[p.Root].push_back(p.ID);
  }
  Roots out;
  std::map<std::string, int64_t> by_role;
  for (const auto& [root, ids] : ids_by_root) {
    out.roots.push_back(root);
    // The role is judged from all ids under the root together, and an empty answer means primary.
    // Each root adds to one role, so the role counts sum to the number of roots.
    const std::string_view role = pathrole::Classify(std::span<const std::string>(ids));
    ++by_role[role.empty() ? std::string(kPrimary) : std::string(role)];
  }
  out.by_role = sortedRoleCounts(by_role);
  return out;
}

// A count from incomplete coverage is marked as a lower bound and carries the reasons; the number
// itself is not changed.
Metric metricOf(int64_t count, std::string_view scope, const internal::Coverage& cov) {
  Metric m;
  m.count = count;
  m.scope = std::string(scope);
  m.completeness = std::string(cov.complete ? kComplete : kLowerBound);
  m.reasons = cov.reasons;
  return m;
}

// The sums of a group list; an overflowing byte sum restarts at 0 and is reported.
template <typename Group>
std::pair<int64_t, bool> groupSums(const std::vector<Group>& groups, int64_t& files) {
  int64_t bytes = 0;
  bool overflow = false;
  files = 0;
  for (const Group& g : groups) {
    files += g.files;
    // The comparison is made before adding, because signed overflow is undefined in C++. With
    // bytes at kMaxInt64 - 5 and a group of 10, the limit is kMaxInt64 - 10, so the sum restarts
    // at 0. A negative size is treated the same way. The files of the group are counted already.
    if (g.bytes < 0 || bytes < 0 || bytes > kMaxInt64 - g.bytes) {
      overflow = true;
      bytes = 0;
      continue;
    }
    bytes += g.bytes;
  }
  return {bytes, overflow};
}

// Tells whether the inventory itself recorded a byte overflow. It reads the finished metric, so
// the inventory must be filled in first.
bool inventoryOverflowed(const Report& r) {
  const Metric& b = r.inventory.bytes;
  return b.completeness != kComplete &&
         std::find(b.reasons.begin(), b.reasons.end(), "inventory_bytes_overflow") != b.reasons.end();
}

}  // namespace

// Checks that all inputs describe the collector's snapshot, then builds the section in dependency
// order: inventory, candidates, projects, relationships, lockfiles, structure. The collector is
// not changed. An input error returns before any report is allocated; later consistency errors
// discard the partly built one.
base::Result<std::shared_ptr<Report>> Collector::Finish(const FinishInputs& in) const {
  if (in.declarations == nullptr) return base::NewError("assessment requires a declaration report");
  const declarations::Report& decl = *in.declarations;
  if (!validIdentity(mode_, tree_)) return base::NewError("assessment source identity is invalid");
  if (decl.Source != mode_ || decl.Tree != tree_) {
    return base::NewError("assessment and declaration source identities do not match");
  }
  // Lockfiles are optional, unlike the declarations, but when given they must come from the same
  // mode and tree.
  if (in.lockfiles != nullptr && (in.lockfiles->Source != mode_ || in.lockfiles->Tree != tree_)) {
    return base::NewError("assessment and lockfile source identities do not match");
  }
  for (const declarations::Project& p : decl.Projects) TOVRIK_RETURN_IF_ERROR(validateDeclarationPaths(p));
  if (in.records.empty() && !decl.Projects.empty()) {
    return base::NewError(
        "assessment requires declaration project records to distinguish parsed projects from configuration and "
        "invalid documents");
  }
  // The records hold their own project values, and the selection below reads those and not
  // decl.Projects, so they need the same check.
  for (const declarations::ProjectRecord& rec : in.records) {
    TOVRIK_RETURN_IF_ERROR(validateDeclarationPaths(rec.Project));
  }
  const Selection sel = selectProjects(in.records, decl.Diagnostics, python_lock_dirs_);

  auto r = std::make_shared<Report>();
  r->version = std::string(kVersionStructured);
  r->source.mode = mode_;
  r->source.tree = tree_;
  r->source.consistency = mode_ == "git" ? "selected_git_tree" : "live_directory_metadata";
  r->definitions = Glossary();
  for (const auto& [key, group] : manifest_groups_) r->manifest_candidates.push_back(group);
  // Fixes the output order by filename, kind and ecosystem, independent of the key order of the
  // groups.
  std::sort(r->manifest_candidates.begin(), r->manifest_candidates.end(),
            [](const CandidateCount& a, const CandidateCount& b) {
              return std::tie(a.filename, a.kind, a.ecosystem) < std::tie(b.filename, b.kind, b.ecosystem);
            });
  for (const auto& [kind, group] : kind_groups_) r->filename_candidates.push_back(group);

  // The inventory.
  const internal::Coverage inventory{profile::Is(status_, profile::Status::kComplete), internal::mapKeys(omissions_)};
  r->inventory.files = metricOf(files_, kScopeFiles, inventory);
  r->inventory.bytes = metricOf(bytes_, kScopeBytes, inventory);
  r->inventory.vendored_files = metricOf(vendored_files_, kScopeVendoredFiles, inventory);
  r->inventory.vendored_bytes = metricOf(vendored_bytes_, kScopeVendoredBytes, inventory);

  // The candidate populations.
  int64_t manifest_files = 0;
  const auto [manifest_bytes, manifest_overflow] = groupSums(r->manifest_candidates, manifest_files);
  // Manifest candidates are part of the inventory, so their bytes can overflow only if the
  // inventory's did. Otherwise the two disagree and no section is made.
  if (manifest_overflow && !inventoryOverflowed(*r)) {
    return base::NewError("manifest candidate bytes overflow without matching inventory overflow");
  }
  // A part cannot exceed the whole. The test is skipped after an overflow, because the sum has
  // restarted and no longer means anything.
  if (!manifest_overflow && manifest_bytes > bytes_) {
    return base::NewError("manifest candidate bytes exceed inventory bytes");
  }
  r->manifest_candidate_population = metricOf(manifest_files, kScopeManifests, inventory);
  std::set<std::string, std::less<>> interpreted(in.interpreted_paths.begin(), in.interpreted_paths.end());
  int64_t unparsed = 0;
  for (const std::string& p : manifest_paths_) {
    // A candidate is unparsed only if it has neither a parsed record nor an entry among the
    // interpreted paths. A file interpreted without giving a project is therefore not reported.
    if (sel.seen.count(p) == 0 && interpreted.count(p) == 0) ++unparsed;
  }
  r->unparsed_manifest_candidates = metricOf(unparsed, kScopeUnparsed, inventory);
  int64_t filename_files = 0;
  const auto [filename_bytes, filename_overflow] = groupSums(r->filename_candidates, filename_files);
  if (filename_overflow && !inventoryOverflowed(*r)) {
    return base::NewError("filename candidate bytes overflow without matching inventory overflow");
  }
  if (!filename_overflow && filename_bytes > bytes_) {
    return base::NewError("filename candidate bytes exceed inventory bytes");
  }
  r->filename_candidate_population = metricOf(filename_files, kScopeFilenames, inventory);
  for (const auto& [kind, heap] : evidence_) {
    for (discovery::Candidate& c : heap.Sorted()) r->candidate_evidence.push_back(std::move(c));
  }
  // The candidates were gathered kind by kind, so the joined list has to be sorted again by path,
  // then kind.
  std::sort(r->candidate_evidence.begin(), r->candidate_evidence.end(),
            [](const discovery::Candidate& a, const discovery::Candidate& b) {
              return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
            });
  for (const auto& [key, count] : omissions_) {
    // Only omissions of evidence belong here. The prefix is cut off, leaving the rest of the key
    // as the name, and zero counts are left out.
    if (count > 0 && base::HasPrefix(key, internal::kEvidenceOmissionPrefix)) {
      r->omitted_candidate_evidence[key.substr(internal::kEvidenceOmissionPrefix.size())] = count;
    }
  }

  // Projects and roots.
  internal::Coverage projects;
  // Each condition means that a project may be missing or wrongly identified. One that holds is
  // enough to turn the project and root counts into lower bounds.
  const std::pair<std::string_view, bool> conditions[] = {
      {"declarations_skipped", profile::Is(decl.Status, profile::Status::kSkipped)},
      {"declaration_files_omitted", manifestOmitted(decl, in)},
      {"declaration_diagnostics_omitted", decl.Coverage.OmittedDiagnostics > 0},
      {"manifest_candidates_unparsed", unparsed > 0},
      {"dotnet_selected_path_identity_ambiguous", hasDotnetSelectedPathIdentityIssue(decl)},
      {"parsed_project_observations_incomplete", sel.incomplete},
      {"unclassified_declaration_kind", sel.unclassified},
  };
  for (const auto& [reason, holds] : conditions) {
    if (holds) projects.reasons.emplace_back(reason);
  }
  // The table is not in alphabetical order, so the reasons are sorted before they are copied into
  // the metrics.
  std::sort(projects.reasons.begin(), projects.reasons.end());
  projects.complete = projects.reasons.empty();

  const Roots roots = projectRoots(sel.counted);
  r->project_roots = metricOf(static_cast<int64_t>(roots.roots.size()), kScopeRoots, projects);
  r->project_roots_by_role = roots.by_role;
  r->projects = metricOf(static_cast<int64_t>(sel.counted.size()), kScopeProjects, projects);
  r->projects_by_role = projectRoles(sel.counted);

  // Built from parsed, not counted, so that a relationship can still find the root of a workspace
  // manifest that is no project itself.
  std::map<std::string, std::string, std::less<>> root_of;
  for (const declarations::Project& p : sel.parsed) {
    if (!p.ID.empty() && !p.Root.empty()) root_of[p.ID] = p.Root;
  }
  for (const std::string& root : roots.roots) {
    // A root that is too long is skipped and the scan goes on, whereas a full list ends it.
    if (root.size() > kEvidencePathBytes) continue;
    if (r->project_root_evidence.size() >= kRootEvidence) break;
    r->project_root_evidence.push_back(root);
  }
  // Covers both causes. With 10 roots, one too long and the others within the limit, 9 are kept
  // and 1 is omitted.
  r->omitted_project_root_evidence = static_cast<int64_t>(roots.roots.size() - r->project_root_evidence.size());

  // Relationships.
  const internal::Coverage related = internal::relationshipCoverage(decl, projects, unparsed_workspaces_);
  internal::RelationshipResult ws =
      internal::relationshipMetric(sel.parsed, root_of, internal::RelationshipFamily::kWorkspace, related);
  r->workspace_membership = std::move(ws.metric);
  r->workspace_by_kind = std::move(ws.by_kind);
  r->workspace_evidence = std::move(ws.evidence);
  r->omitted_workspace_evidence = ws.omitted;
  internal::RelationshipResult local =
      internal::relationshipMetric(sel.parsed, root_of, internal::RelationshipFamily::kLocal, related);
  r->local_dependencies = std::move(local.metric);
  r->local_dependency_by_kind = std::move(local.by_kind);
  r->local_dependency_evidence = std::move(local.evidence);
  r->omitted_local_dependency_evidence = local.omitted;

  // Lockfile association.
  internal::LockfileRows rows = internal::lockfileMetrics(sel.counted, in.lockfiles, projects);
  if (r->version == kVersionLegacy) internal::legacyLockfileRows(rows);
  r->lockfiles = std::move(rows.rows);
  r->lockfiles_overall = std::move(rows.overall);
  int64_t unsupported = 0;
  // Sums the projects of the ecosystems other than npm and NuGet from the lockfile rows, which
  // therefore have to be built first.
  for (const LockfileEcosystem& e : r->lockfiles) {
    if (e.ecosystem != "npm" && e.ecosystem != "nuget") unsupported += e.projects.count;
  }
  r->unsupported_ecosystem_projects = metricOf(unsupported, kScopeUnsupported, projects);

  // A built section is "1.1.0": lockfile rows in their structured form beside the structural summary, made from
  // the records, the counted projects, the collector's populations and the declaration-level reasons.
  internal::StructureInputs structure_in;
  structure_in.records = &in.records;
  structure_in.counted = &sel.counted;
  structure_in.declarations = &decl;
  structure_in.populations = &populations_;
  for (const std::string& p : manifest_paths_) {
    // The same test as for the unparsed count above; the two must stay alike, or the summary would
    // blame ecosystems for files the metric does not count. The set keeps each ecosystem once.
    if (sel.seen.count(p) == 0 && interpreted.count(p) == 0) {
      structure_in.unparsed_ecosystems.insert(classifyManifest(p).ecosystem);
    }
  }
  structure_in.inventory_reasons = inventory.reasons;
  structure_in.unparsed_workspaces = unparsed_workspaces_;
  for (const std::string& reason : projects.reasons) {
    // Only these four reasons apply to the structure as a whole. The unparsed manifests are passed
    // separately by ecosystem, and the other reasons are not forwarded.
    if (reason == "declarations_skipped" || reason == "declaration_diagnostics_omitted" ||
        reason == "declaration_files_omitted" || reason == "unclassified_declaration_kind") {
      structure_in.structure_reasons.push_back(reason);
    }
  }
  r->structure = internal::buildStructure(structure_in);
  // The order matters: the older evidence lists are bounded first, and the structural summary gets
  // only what remains of the allowance.
  const int64_t remaining = internal::boundEvidence(*r);
  if (r->structure) {
    int64_t left = remaining;
    internal::boundStructureEvidence(r->structure.get(), left);
  }
  // Validation comes last, so it sees the section after the bounds have cut it. A refused section
  // is not returned.
  if (base::Error err = ValidateReport(r.get())) return base::WrapWithText(kErrSectionInvalid, err.message());
  return r;
}

// Builds a section for a collection that could not be finished. It keeps the inventory gathered so
// far as lower bounds, has no structural summary, leaves the version at its default and returns
// without validation.
std::shared_ptr<Report> Collector::Degraded(std::string_view reason) const {
  auto r = std::make_shared<Report>();
  r->source.mode = mode_;
  r->source.tree = tree_;
  r->source.consistency = mode_ == "git" ? "selected_git_tree" : "live_directory_metadata";
  r->definitions = Glossary();
  internal::Coverage inventory{false, internal::mapKeys(omissions_)};
  // The given reason may already be an omission key. Sorting first puts equal reasons side by
  // side, which std::unique needs in order to remove the repeat.
  inventory.reasons.emplace_back(reason);
  std::sort(inventory.reasons.begin(), inventory.reasons.end());
  inventory.reasons.erase(std::unique(inventory.reasons.begin(), inventory.reasons.end()), inventory.reasons.end());
  r->inventory.files = metricOf(files_, kScopeFiles, inventory);
  r->inventory.bytes = metricOf(bytes_, kScopeBytes, inventory);
  r->inventory.vendored_files = metricOf(vendored_files_, kScopeVendoredFiles, inventory);
  r->inventory.vendored_bytes = metricOf(vendored_bytes_, kScopeVendoredBytes, inventory);
  // Everything else is withheld: zero lower bounds that name why.
  const internal::Coverage withheld{false, {std::string(reason)}};
  r->manifest_candidate_population = metricOf(0, kScopeManifests, withheld);
  r->unparsed_manifest_candidates = metricOf(0, kScopeUnparsed, withheld);
  r->filename_candidate_population = metricOf(0, kScopeFilenames, withheld);
  r->project_roots = metricOf(0, kScopeRoots, withheld);
  r->projects = metricOf(0, kScopeProjects, withheld);
  // Running the normal builders on empty input gives these metrics the same form as in a finished
  // section, with the withheld reason attached.
  r->workspace_membership =
      internal::relationshipMetric({}, {}, internal::RelationshipFamily::kWorkspace, withheld).metric;
  r->local_dependencies = internal::relationshipMetric({}, {}, internal::RelationshipFamily::kLocal, withheld).metric;
  internal::LockfileRows none = internal::lockfileMetrics({}, nullptr, withheld);
  if (r->version == kVersionLegacy) internal::legacyLockfileRows(none);
  r->lockfiles_overall = std::move(none.overall);
  r->unsupported_ecosystem_projects = metricOf(0, kScopeUnsupported, withheld);
  return r;
}

}  // namespace tovrik::assessment

/*
 * Checks a report against its own rules and returns the first broken one as an error, without
 * changing the report. ValidateReport starts with the version and source, then checks metrics one
 * by one, and then reconciles lists with totals: groups with populations, kept plus omitted
 * evidence with counts, and roles with their metric. That order matters, because later comparisons
 * build on counts and groups already checked. Sums go through addCount, so a total beyond 64 bits
 * is noticed instead of wrapping. Relationships, lockfiles and structure have their own helpers,
 * and the serialized size is measured last.
 */
#include "assessment/validate.h"

#include <algorithm>
#include <limits>

#include "assessment/internal.h"
#include "assessment/structure.h"
#include "assessment/tables.h"
#include "base/quote.h"
#include "base/unicode.h"

namespace tovrik::assessment {
namespace internal {

// The map iterates in key order, so the result is sorted and free of duplicates, the form
// validateMetric demands of a reason list. Counts are ignored: a key with a count of zero is still
// returned.
std::vector<std::string> mapKeys(const std::map<std::string, int64_t, std::less<>>& omissions) {
  std::vector<std::string> out;
  for (const auto& [key, count] : omissions) {
    if (!key.starts_with(kEvidenceOmissionPrefix)) out.push_back(key);
  }
  return out;
}

// The limit is tested by subtraction because a signed a + b that overflows is undefined. With b =
// 1, the largest accepted a is the maximum minus 1. The inputs are copies, so out may be the same
// variable as a, as in the running totals below. On false, out keeps its old value.
bool addCount(int64_t a, int64_t b, int64_t& out) {
  if (a < 0 || b < 0 || a > std::numeric_limits<int64_t>::max() - b) return false;
  out = a + b;
  return true;
}

}  // namespace internal

namespace {

// Capital hex digits are refused, so one object id has just one accepted spelling.
bool hex40(std::string_view s) {
  return s.size() == 40 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool hasReason(const Metric& m, std::string_view reason) {
  return std::find(m.reasons.begin(), m.reasons.end(), reason) != m.reasons.end();
}

// Running totals over one list of groups. Once byte_overflow is set it stays set, and bytes then
// holds only a partial sum that must not be compared with anything.
struct GroupSums {
  int64_t files = 0;
  int64_t bytes = 0;
  bool byte_overflow = false;
};

// Adds one group's counts; false when the file sum overflows. A byte overflow only marks the sums.
bool addGroup(GroupSums& s, int64_t files, int64_t bytes) {
  if (!internal::addCount(s.files, files, s.files)) return false;
  // addCount also fails on a negative value, which would be marked as an overflow here. Callers
  // therefore reject negative counts before they add a group.
  if (!s.byte_overflow && !internal::addCount(s.bytes, bytes, s.bytes)) s.byte_overflow = true;
  return true;
}

}  // namespace

// Judges one metric on its own. Completeness and reasons must agree in both directions: a complete
// metric has no reasons, and the other three states need at least one.
base::Error validateMetric(const Metric& m) {
  // A scope made only of white space counts as empty.
  if (m.count < 0 || base::unicode::TrimSpace(m.scope).empty()) {
    return base::NewError("metric has a negative count or empty scope");
  }
  const bool known = m.completeness == kComplete || m.completeness == kLowerBound || m.completeness == kUpperBound ||
                     m.completeness == kObservedOnly;
  if (!known) {
    return base::NewError("metric completeness must be complete, lower_bound, upper_bound, or observed_only");
  }
  if (m.completeness != kComplete && m.reasons.empty()) return base::NewError("non-complete metric has no reason");
  if (m.completeness == kComplete && !m.reasons.empty()) {
    return base::NewError("complete metric cannot carry omission reasons");
  }
  // Requiring each reason to be greater than the one before proves order and uniqueness in one
  // pass: both "b, a" and "a, a" fail.
  for (size_t i = 0; i < m.reasons.size(); ++i) {
    if (m.reasons[i].empty() || (i > 0 && m.reasons[i] <= m.reasons[i - 1])) {
      return base::NewError("metric reasons must be non-empty, sorted, and unique");
    }
  }
  return base::Error();
}

// The roles must split the total exactly, so primary 3 and test 2 fit only a total of 5. As each
// listed role needs a count of at least 1, a total of zero is valid only with an empty list.
base::Error validateRoleCounts(const std::vector<RoleCount>& groups, int64_t total) {
  int64_t sum = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const RoleCount& g = groups[i];
    if (!isProjectRole(g.role) || g.count < 1 || (i > 0 && g.role <= groups[i - 1].role)) {
      return base::NewError("role groups are invalid or unsorted");
    }
    if (!internal::addCount(sum, g.count, sum)) return base::NewError("role totals overflow");
  }
  if (sum != total) return base::NewError("role groups do not partition their metric");
  return base::Error();
}

// The evidence is a capped sample, so for each kind the kept entries plus the omitted count must
// equal the group's files: 3 kept and 2 omitted need 5 files. Kinds are also checked the other
// way, so that neither list can name one without a group.
base::Error validateCandidateEvidence(const Report& r) {
  // The keys are views into strings owned by the report, which stays alive and unchanged for the
  // whole call.
  std::map<std::string_view, int64_t> per_kind;
  for (size_t i = 0; i < r.candidate_evidence.size(); ++i) {
    const discovery::Candidate& c = r.candidate_evidence[i];
    // The root is stored although it follows from the path, so the two must agree: a/b.txt needs
    // the root "a", and a file at the top needs ".".
    const bool valid = c.path.size() <= kEvidencePathBytes && validSelectedPath(c.path) &&
                       validRoot(c.root, kEvidencePathBytes) && c.root == parentDir(c.path) && !c.kind.empty() &&
                       !c.format.empty() && !c.basis.empty() && c.bytes >= 0;
    if (!valid) return base::NewError("candidate evidence entry is invalid");
    if (i > 0) {
      const discovery::Candidate& p = r.candidate_evidence[i - 1];
      // The key is the pair, so one path may appear under several kinds, but not twice under the
      // same kind.
      if (std::tie(c.path, c.kind) <= std::tie(p.path, p.kind)) {
        return base::NewError("candidate evidence is not strictly sorted");
      }
    }
    // The count is raised before the comparison, so exactly the limit passes and the next entry of
    // that kind fails.
    if (++per_kind[c.kind] > static_cast<int64_t>(kCandidateEvidencePerKind)) {
      return base::NewError("candidate evidence exceeds its per-kind limit");
    }
  }
  std::set<std::string_view> kinds;
  for (const CandidateKindCount& g : r.filename_candidates) kinds.insert(g.kind);
  // A kind with nothing omitted must be absent, not listed as zero. A stray kind has to be caught
  // here because the reconciling loop below visits only known groups.
  for (const auto& [kind, count] : r.omitted_candidate_evidence) {
    if (kind.empty() || count < 1) return base::NewError("omitted candidate evidence count is invalid");
    if (kinds.count(kind) == 0) return base::NewError("omitted evidence names an unknown candidate kind");
  }
  for (const CandidateKindCount& g : r.filename_candidates) {
    auto kept = per_kind.find(g.kind);
    auto omitted = r.omitted_candidate_evidence.find(g.kind);
    int64_t sum = 0;
    // A missing entry on either side counts as zero, so a group with no files and no evidence
    // still reconciles.
    if (!internal::addCount(kept == per_kind.end() ? 0 : kept->second,
                            omitted == r.omitted_candidate_evidence.end() ? 0 : omitted->second, sum) ||
        sum != g.files) {
      return base::NewError("candidate evidence for " + base::Quote(g.kind) + " does not reconcile");
    }
  }
  for (const auto& [kind, count] : per_kind) {
    if (kinds.count(kind) == 0) return base::NewError("candidate evidence names an unknown candidate kind");
  }
  return base::Error();
}

// Unlike writeAssessment, this treats a null report as an error. Each failed check returns at
// once, so only the first problem in this order is reported.
base::Error ValidateReport(const Report* report) {
  if (report == nullptr) return base::NewError("assessment report is nil");
  const Report& r = *report;
  if (r.version != kVersionStructured && r.version != kVersionLegacy) {
    return base::NewError("unsupported assessment version " + base::Quote(r.version));
  }
  // Version and structure must agree in both directions: the legacy version forbids the structure
  // and the structured one requires it.
  if (r.version == kVersionLegacy && r.structure) {
    return base::NewError("legacy assessment version cannot contain structural summary");
  }
  if (r.version == kVersionStructured && !r.structure) {
    return base::NewError("assessment structural summary is required");
  }
  const discovery::Source& s = r.source;
  // Any mode other than directory or git fails here, which is why the consistency check below can
  // treat everything that is not git as a directory.
  if (!((s.mode == "directory" && s.tree.empty()) || (s.mode == "git" && hex40(s.tree)))) {
    return base::NewError("assessment source identity is invalid");
  }
  // The commit is optional for git, where the tree is the required identity, but it must be a full
  // id when given. A directory can have neither.
  if ((s.mode == "directory" && !s.commit.empty()) || (s.mode == "git" && !s.commit.empty() && !hex40(s.commit))) {
    return base::NewError("assessment source commit is invalid for its source mode");
  }
  if (s.consistency != (s.mode == "git" ? "selected_git_tree" : "live_directory_metadata")) {
    return base::NewError("assessment source consistency does not match source mode");
  }
  for (const NamedMetric& m : Metrics(r)) {
    if (base::Error err = validateMetric(m.Value)) return base::Wrap(err, m.Name);
    // An unseen edge can only join two groups into one, so a count made from partial edges may be
    // too high: three groups become two when a missing link turns up. A lower bound would claim
    // the opposite.
    if (m.Name == "structure:connected_groups" && m.Value.completeness == kLowerBound) {
      return base::NewError(
          "structure:connected_groups: lower_bound completeness is not valid; use upper_bound or observed_only");
    }
  }
  if (r.inventory.files.count < r.inventory.vendored_files.count ||
      r.inventory.bytes.count < r.inventory.vendored_bytes.count) {
    return base::NewError("vendored inventory exceeds the selected inventory");
  }
  if (r.projects.count != r.lockfiles_overall.projects.count) {
    return base::NewError("project total does not match overall lockfile project population");
  }
  if (r.manifest_candidates.size() > kManifestGroups) {
    return base::NewError("manifest candidate groups exceed the schema limit");
  }
  // The inventory admits an overflow by being incomplete and carrying this reason. Candidate files
  // are part of the inventory, so their byte sums may overflow only if the inventory's did.
  const bool inventory_overflow =
      r.inventory.bytes.completeness != kComplete && hasReason(r.inventory.bytes, "inventory_bytes_overflow");
  GroupSums manifests;
  for (size_t i = 0; i < r.manifest_candidates.size(); ++i) {
    const CandidateCount& g = r.manifest_candidates[i];
    if (g.filename.empty() || !isCandidateKind(g.kind) || g.files < 0 || g.bytes < 0 || g.ecosystem.empty()) {
      return base::NewError("manifest candidate group is invalid");
    }
    if (i > 0) {
      const CandidateCount& p = r.manifest_candidates[i - 1];
      // The same filename pattern may occur again with another kind or ecosystem; only the full
      // triple must be unique.
      if (std::tie(g.filename, g.kind, g.ecosystem) <= std::tie(p.filename, p.kind, p.ecosystem)) {
        return base::NewError("manifest candidate groups are not strictly sorted");
      }
    }
    if (!addGroup(manifests, g.files, g.bytes)) return base::NewError("manifest candidate file totals overflow");
  }
  if (manifests.byte_overflow && !inventory_overflow) {
    return base::NewError("manifest candidate bytes overflow without matching inventory overflow");
  }
  // Files must equal the population exactly, while the inventory is only an upper bound. The byte
  // comparison is skipped after an overflow because the sum is then partial.
  if (manifests.files != r.manifest_candidate_population.count || manifests.files > r.inventory.files.count ||
      (!manifests.byte_overflow && manifests.bytes > r.inventory.bytes.count)) {
    return base::NewError("manifest candidate groups do not reconcile with their population metric");
  }
  if (r.unparsed_manifest_candidates.count > r.manifest_candidate_population.count) {
    return base::NewError("unparsed manifest candidates exceed the manifest candidate population");
  }
  // These groups are keyed by kind alone, so each kind may appear once, and their sums start from
  // zero because they are reconciled with a different population.
  GroupSums names;
  for (size_t i = 0; i < r.filename_candidates.size(); ++i) {
    const CandidateKindCount& g = r.filename_candidates[i];
    if (g.kind.empty() || g.files < 0 || g.bytes < 0) return base::NewError("filename candidate group is invalid");
    if (i > 0 && g.kind <= r.filename_candidates[i - 1].kind) {
      return base::NewError("filename candidate groups are not strictly sorted");
    }
    if (!addGroup(names, g.files, g.bytes)) return base::NewError("filename candidate file totals overflow");
  }
  if (names.byte_overflow && !inventory_overflow) {
    return base::NewError("filename candidate bytes overflow without matching inventory overflow");
  }
  if (names.files != r.filename_candidate_population.count || names.files > r.inventory.files.count ||
      (!names.byte_overflow && names.bytes > r.inventory.bytes.count)) {
    return base::NewError("filename candidate groups do not reconcile with their population metric");
  }
  // This runs after the group checks because it relies on filename_candidates having unique kinds
  // and non-negative file counts.
  TOVRIK_RETURN_IF_ERROR(validateCandidateEvidence(r));
  int64_t roots = 0;
  // Listed roots plus omitted ones must give the metric: 3 listed and 2 omitted need 5. addCount
  // also rejects a negative omitted count. Distinct roots come from projects, so there cannot be
  // more roots than projects.
  if (r.project_root_evidence.size() > kRootEvidence ||
      !internal::addCount(static_cast<int64_t>(r.project_root_evidence.size()), r.omitted_project_root_evidence,
                          roots) ||
      roots != r.project_roots.count || r.projects.count < r.project_roots.count) {
    return base::NewError("project root evidence does not reconcile with the root metric");
  }
  for (size_t i = 0; i < r.project_root_evidence.size(); ++i) {
    const std::string& root = r.project_root_evidence[i];
    // The top directory is written as ".", which validSelectedPath refuses, so it is allowed
    // separately.
    if (root != "." && !validSelectedPath(root))
      return base::NewError("project root evidence contains an invalid root");
    if (i > 0 && root <= r.project_root_evidence[i - 1]) {
      return base::NewError("project root evidence is not strictly sorted");
    }
  }
  // One function serves both role lists, so the wrapping text is what tells a reader which of them
  // failed.
  if (base::Error err = validateRoleCounts(r.projects_by_role, r.projects.count)) {
    return base::Wrap(err, "projects by role");
  }
  if (base::Error err = validateRoleCounts(r.project_roots_by_role, r.project_roots.count)) {
    return base::Wrap(err, "project roots by role");
  }
  if (base::Error err = internal::validateRelationships(r.workspace_membership, r.omitted_workspace_evidence,
                                                        r.workspace_by_kind, r.workspace_evidence)) {
    return base::Wrap(err, "workspace membership");
  }
  if (base::Error err = internal::validateRelationships(r.local_dependencies, r.omitted_local_dependency_evidence,
                                                        r.local_dependency_by_kind, r.local_dependency_evidence)) {
    return base::Wrap(err, "local dependencies");
  }
  TOVRIK_RETURN_IF_ERROR(internal::validateLockfileRows(r));
  // Presence was matched to the version above, so only a legacy report skips this. The helper
  // receives the project and candidate totals because it sees just the structure, not the whole
  // report.
  if (r.structure) {
    if (base::Error err =
            internal::validateStructure(r.structure.get(), r.projects.count, r.manifest_candidate_population.count)) {
      return base::Wrap(err, "structure");
    }
  }
  // A negative length is treated as a failure just like one that is too large. A section of
  // exactly kSectionBytes still passes.
  const int64_t size = CompactLength(r);
  if (size < 0 || size > kSectionBytes) return base::NewError("assessment JSON exceeds its serialized size limit");
  return base::Error();
}

}  // namespace tovrik::assessment

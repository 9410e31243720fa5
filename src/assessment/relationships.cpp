// The two relationship metrics: declared workspace membership and local dependencies between parsed projects,
// counted once per (kind, declaring project, target, state), with a sample of the 64 smallest relationship keys.
#include <algorithm>

#include "assessment/internal.h"
#include "assessment/tables.h"
#include "base/bounded_heap.h"
#include "projects/kinds.h"

namespace tovrik::assessment::internal {

namespace kinds = projects::kinds;

namespace {

// Counts the references between parsed projects for one family of kinds at a time and keeps a
// bounded sample of them as evidence. relationshipCoverage first decides whether such a count is
// complete or only a lower bound, and relationshipMetric takes that answer along with the
// projects. validateRelationships checks a finished result by the same rules the metric follows:
// sorted groups, ordered evidence, and a total equal to listed plus omitted.
bool ofFamily(RelationshipFamily family, std::string_view kind) {
  return family == RelationshipFamily::kWorkspace ? kinds::OneOf(kinds::kWorkspaceMemberKinds, kind)
                                                  : kinds::OneOf(kinds::kLocalDependencyKinds, kind);
}

// Orders the heap by the same key that validation later expects to rise strictly from one entry to
// the next.
struct EvidenceKey {
  std::string operator()(const RelationshipEvidence& e) const { return e.Key(); }
};

}  // namespace

bool isWorkspaceReferenceKind(std::string_view kind) { return ofFamily(RelationshipFamily::kWorkspace, kind); }
bool isLocalDependencyKind(std::string_view kind) { return ofFamily(RelationshipFamily::kLocal, kind); }

Coverage relationshipCoverage(const declarations::Report& d, const Coverage& projects,
                              const std::set<std::string>& unparsed_workspaces) {
  Coverage out;
  out.reasons = projects.reasons;
  if (!d.Diagnostics.empty()) out.reasons.emplace_back("declaration_diagnostics_present");
  // A total limit of 0 turns this test off. Reaching the limit exactly already counts, since
  // further observations may have been cut: 500 retained at a limit of 500 adds the reason.
  if (d.Limits.TotalObservations > 0 && d.Coverage.RetainedObservations >= d.Limits.TotalObservations) {
    out.reasons.emplace_back("declaration_observation_limit_reached");
  }
  out.reasons.insert(out.reasons.end(), unparsed_workspaces.begin(), unparsed_workspaces.end());
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(out.reasons.begin(), out.reasons.end());
  out.reasons.erase(std::unique(out.reasons.begin(), out.reasons.end()), out.reasons.end());
  // Both parts are needed, because the project coverage may be incomplete without giving a reason.
  out.complete = projects.complete && out.reasons.empty();
  return out;
}

RelationshipResult relationshipMetric(const std::vector<declarations::Project>& parsed,
                                      const std::map<std::string, std::string, std::less<>>& roots,
                                      RelationshipFamily family, const Coverage& coverage) {
  std::set<std::string> seen;
  std::map<std::string, int64_t> by_kind;
  int64_t total = 0;
  base::BoundedHeap<RelationshipEvidence, EvidenceKey> heap(kRelationshipEvidence);
  for (const declarations::Project& p : parsed) {
    for (const declarations::Reference& ref : p.References) {
      if (!ofFamily(family, ref.Kind) || ref.Target.empty() || ref.TargetStatus == "external") continue;
      // The zero bytes keep the fields apart; without them "ab" + "c" and "a" + "bc" would be
      // taken for the same relationship.
      std::string identity = ref.Kind + '\0' + p.ID + '\0' + ref.Target + '\0' + ref.State;
      if (!seen.insert(std::move(identity)).second) continue;
      ++by_kind[ref.Kind];
      ++total;
      RelationshipEvidence e{ref.Kind, p.ID, p.Root, ref.Target, "", ref.State};
      // A target that is not among the known roots keeps an empty target_root, which validation
      // accepts.
      if (auto it = roots.find(ref.Target); it != roots.end()) e.target_root = it->second;
      // An overlong path keeps the relationship out of the sample only. It has already been
      // counted, so it ends up in omitted.
      if (e.source_project.size() > kEvidencePathBytes || e.source_root.size() > kEvidencePathBytes ||
          e.target_path.size() > kEvidencePathBytes || e.target_root.size() > kEvidencePathBytes) {
        continue;
      }
      heap.Offer(std::move(e));
    }
  }
  RelationshipResult out;
  // The map iterates in kind order, giving the sorted, duplicate-free groups that validation
  // demands.
  for (const auto& [kind, count] : by_kind) out.by_kind.push_back({kind, count});
  out.evidence = heap.TakeSorted();
  out.metric.count = total;
  out.metric.scope = family == RelationshipFamily::kLocal
                         ? "supported explicit local package/project references with a confined target; conditional "
                           "declarations are counted without evaluating build logic"
                         : "supported explicit workspace/module declarations with a confined target; conditional "
                           "declarations are counted without evaluating build logic";
  out.metric.completeness = std::string(coverage.complete ? kComplete : kLowerBound);
  out.metric.reasons = coverage.reasons;
  // Covers both overlong entries and those beyond the sample size: 70 distinct relationships with
  // 64 listed leave 6.
  out.omitted = total - static_cast<int64_t>(out.evidence.size());
  return out;
}

base::Error validateRelationships(const Metric& metric, int64_t omitted, const std::vector<RelationshipCount>& by_kind,
                                  const std::vector<RelationshipEvidence>& evidence) {
  if (evidence.size() > kRelationshipEvidence) {
    return base::NewError("relationship evidence exceeds the aggregate sample limit");
  }
  int64_t total = 0;
  // The keys are views into by_kind's strings, so they are valid only while that vector is
  // unchanged.
  std::map<std::string_view, int64_t> limit;
  for (size_t i = 0; i < by_kind.size(); ++i) {
    const RelationshipCount& row = by_kind[i];
    // Requiring each kind to be greater than the one before rules out duplicates as well as wrong
    // order.
    if (row.kind.empty() || row.count < 1 || (i > 0 && row.kind <= by_kind[i - 1].kind)) {
      return base::NewError("relationship kind groups are invalid or unsorted");
    }
    if (!addCount(total, row.count, total)) return base::NewError("relationship group totals overflow");
    limit[row.kind] = row.count;
  }
  int64_t listed = 0;
  // The sum goes through addCount so that a huge omitted value is refused instead of overflowing.
  if (metric.count != total || omitted < 0 || !addCount(omitted, static_cast<int64_t>(evidence.size()), listed) ||
      metric.count != listed) {
    return base::NewError("relationship counts or evidence do not reconcile");
  }
  auto bounded = [](const std::string& p) { return p.size() <= kEvidencePathBytes && validSelectedPath(p); };
  std::string previous;
  std::map<std::string_view, int64_t> met;
  for (size_t i = 0; i < evidence.size(); ++i) {
    const RelationshipEvidence& e = evidence[i];
    // An empty root means the target was not a known project; any other value must be the folder
    // of the target path.
    const bool target_root_ok = e.target_root.empty() || (validRoot(e.target_root, kEvidencePathBytes) &&
                                                          e.target_root == parentDir(e.target_path));
    if (e.kind.empty() || e.state.empty() || !bounded(e.source_project) ||
        !validRoot(e.source_root, kEvidencePathBytes) || e.source_root != parentDir(e.source_project) ||
        !bounded(e.target_path) || !target_root_ok) {
      return base::NewError("relationship evidence is invalid");
    }
    std::string key = e.Key();
    if (i > 0 && key <= previous) return base::NewError("relationship evidence is duplicate or unsorted");
    previous = std::move(key);
    auto it = limit.find(e.kind);
    // The sample may hold fewer entries of a kind than were counted, but not more: a third entry
    // fails for a group of 2.
    if (it == limit.end() || ++met[e.kind] > it->second) {
      return base::NewError("relationship evidence kind does not reconcile with its count group");
    }
  }
  return base::Error();
}

}  // namespace tovrik::assessment::internal

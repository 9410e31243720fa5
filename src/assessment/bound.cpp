// The evidence budget: every retained sample of the section together costs at most 7 MiB of compact JSON,
// charged item by item in a fixed order; what does not fit moves into its omitted count, and a later, shorter
// item can still fit.
#include "assessment/internal.h"

namespace tovrik::assessment::internal {
namespace {

template <typename T, typename Dropped>
void charge(std::vector<T>& items, int64_t& budget, Dropped dropped) {
  std::vector<T> kept;
  kept.reserve(items.size());
  for (T& item : items) {
    const int64_t length = CompactLength(item);
    if (length < 0 || length > budget) {
      dropped(item);
      continue;
    }
    budget -= length;
    kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

}  // namespace

int64_t boundEvidence(Report& r, int64_t budget) {
  charge(r.candidate_evidence, budget, [&r](const discovery::Candidate& c) { ++r.omitted_candidate_evidence[c.kind]; });
  charge(r.project_root_evidence, budget, [&r](const std::string&) { ++r.omitted_project_root_evidence; });
  charge(r.workspace_evidence, budget, [&r](const RelationshipEvidence&) { ++r.omitted_workspace_evidence; });
  charge(r.local_dependency_evidence, budget,
         [&r](const RelationshipEvidence&) { ++r.omitted_local_dependency_evidence; });
  // What is left passes to the structural evidence trim of a structured section.
  return budget;
}

}  // namespace tovrik::assessment::internal

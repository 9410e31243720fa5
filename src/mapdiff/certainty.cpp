// What makes a comparison uncertain: the rule `map compare --exit-code` answers 2 by.
#include <optional>

#include "mapdiff/mapdiff.h"

namespace tovrik::mapdiff {
namespace {

// The status of the map's own source binding, none when it states none.
std::optional<mapdoc::CoverageStatus> bindingStatus(const mapdoc::Document& d) {
  for (const mapdoc::QuestionCoverage& q : d.coverage) {
    // An answer for a narrower scope says nothing about the whole map, so entries with a scope
    // other than "." are passed over.
    if (q.question == mapdoc::questions::kSourceBinding && q.scope == ".") return q.coverage.status;
  }
  return std::nullopt;
}

int coverageRank(mapdoc::CoverageStatus status) {
  switch (status) {
    case mapdoc::CoverageStatus::kComplete: return 3;
    case mapdoc::CoverageStatus::kPartial: return 2;
    case mapdoc::CoverageStatus::kUnknown: return 1;
  }
  return 0;
}

}  // namespace

// Works on the coverage entries of `r`: a question the base lacked cannot decrease, one missing
// from the head has, and otherwise the ranks decide, so partial (2) to unknown (1) is a decrease
// and equal ranks with other reasons are not.
bool CoverageDecreased(const Report& r) {
  for (const CoverageChange& c : r.coverage_changes) {
    if (!c.base.present) continue;
    if (!c.head.present) return true;
    if (coverageRank(*c.head.status) < coverageRank(*c.base.status)) return true;
  }
  return false;
}

bool Uncertain(const mapdoc::Document& base, const mapdoc::Document& head, const Report& r) {
  // An absent binding differs from kComplete too, since an empty optional is unequal to a value.
  if (bindingStatus(base) != mapdoc::CoverageStatus::kComplete ||
      bindingStatus(head) != mapdoc::CoverageStatus::kComplete) {
    return true;
  }
  return r.status == ComparisonStatus::kIndeterminate || r.counts.indeterminate_removal > 0 ||
         r.source_binding == SourceComparison::kUnknown ||
         (r.base.mode == mapdoc::SourceMode::kDirectory && !r.base.digest) ||
         (r.head.mode == mapdoc::SourceMode::kDirectory && !r.head.digest) || r.observer_compatibility == "different" ||
         CoverageDecreased(r);
}

}  // namespace tovrik::mapdiff

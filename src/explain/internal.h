// What the two builders share: the source identity rules, the status rule and the bounding of the lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "explain/explain.h"

namespace tovrik::explain::internal {

// The six source identity rules, in order, with their messages; `evidence` is the scope's evidence mode.
base::Error checkSourceIdentity(const Source& s, Evidence evidence);
// Partial when there is an omission or the decision is unavailable, else complete.
DocumentStatus statusOf(const Decision& d, const std::vector<Omission>& omissions);
// The caller's omissions: all of them up to 16, else the first 15 and "omission_limit" with the number dropped.
std::vector<Omission> boundReceivedOmissions(const std::vector<Omission>& received);
// Adds `count` to the omission carrying `reason`, or appends one.
void recordMarker(std::vector<Omission>& omissions, std::string_view reason, int64_t count);
// Every omission has a non-empty bounded-text reason and a count of at least 1.
bool validOmissions(const std::vector<Omission>& omissions);
// The first 256 facts, sorted and with repeats removed (the caller has validated them).
std::vector<Fact> keptFacts(const std::vector<Fact>& received);
// The first `n` entries of a received list.
template <typename T>
std::vector<T> firstN(const std::vector<T>& v, int64_t n) {
  return std::vector<T>(v.begin(),
                        v.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(v.size(), static_cast<size_t>(n))));
}
// Non-empty bounded-text rule, provider and outcome, bounded-text evidence.
bool validStep(const Step& s);

}  // namespace tovrik::explain::internal

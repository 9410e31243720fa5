// The comparisons Compare delegates: source binding, producers, question coverage, the coverage ledger and the
// certainty of removed provider-only entities.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdiff::internal {

SourceComparison compareSourceDocuments(const mapdoc::Document& base, const mapdoc::Document& head);
std::vector<std::string> producerSet(const mapdoc::Document& d);
bool compatibleProducers(const std::vector<std::string>& base, const std::vector<std::string>& head);
std::vector<CoverageChange> coverageChanges(const std::vector<mapdoc::QuestionCoverage>& base,
                                            const std::vector<mapdoc::QuestionCoverage>& head);
std::vector<LedgerChange> coverageLedgerChanges(const std::vector<mapdoc::CoverageLedgerEntry>& base,
                                                const std::vector<mapdoc::CoverageLedgerEntry>& head);
// Certainty and reason of a removed provider-only node or edge.
std::pair<std::string, std::string> providerRemovalCertainty(const std::vector<mapdoc::Evidence>& evidence,
                                                             const mapdoc::Document& head);

}  // namespace tovrik::mapdiff::internal

// The checks on the decoded report: each present section's own check (its folder's, through the section
// catalog; the agreement of sections built on one another is their folders' too), and the status and source
// words of the line counter.
#include "profile/saved.h"
#include "profile/sections.h"
#include "savedreport/internal.h"
#include "sections/catalog.h"

namespace tovrik::savedreport::internal {

bool ValidStates(const profile::Report& r) {
  for (const sections::SectionFunctions& row : sections::Catalog()) {
    if (row.check != nullptr && profile::SlotOf(r, row.id) && !row.check(r)) return false;
  }
  return !r.metrics || (profile::ValidSavedStatus(r.metrics->status) && profile::ValidSavedMode(r.metrics->source));
}

}  // namespace tovrik::savedreport::internal

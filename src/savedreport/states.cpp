// The checks on the decoded report: each present section's own check (its folder's, through the section
// catalog), the status and source words of the line counter, and the source identity the sections built on the
// declarations share with them.
#include "profile/saved.h"
#include "profile/sections.h"
#include "savedreport/internal.h"
#include "sections/catalog.h"

namespace tovrik::savedreport::internal {
namespace {

using S = profile::SectionId;

// Whether section `id`, when present, states the declarations' mode and tree, when they are present.
bool SameIdentity(const profile::Report& r, S id) {
  const auto declarations = sections::Functions(S::kDeclarations).source(r);
  const auto stated = sections::Functions(id).source(r);
  return !declarations || !stated || *declarations == *stated;
}

}  // namespace

bool ValidStates(const profile::Report& r) {
  for (const sections::SectionFunctions& row : sections::Catalog()) {
    if (row.check != nullptr && profile::SlotOf(r, row.id) && !row.check(r)) return false;
  }
  if (r.metrics && !(profile::ValidSavedStatus(r.metrics->status) && profile::ValidSavedMode(r.metrics->source))) {
    return false;
  }
  for (S id : {S::kEnvironments, S::kLockfiles, S::kAvailability}) {
    if (!SameIdentity(r, id)) return false;
  }
  return true;
}

}  // namespace tovrik::savedreport::internal

/*
 * Turns any status text except "skipped" into "partial", a section's own words included.
 */
#include "profile/section.h"

namespace tovrik::profile {

void MarkPartial(std::string& status) {
  if (!Is(status, Status::kSkipped)) status = std::string(Spell(Status::kPartial));
}

}  // namespace tovrik::profile

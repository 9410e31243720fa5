// The text form of the discovery section, for `analyze` output as text.
#pragma once

#include <iosfwd>

#include "base/error.h"
#include "discovery/census.h"

namespace tovrik::discovery {

// Writes `report` (nothing when it is null): the source and inventory lines, one line per category, one per
// candidate (its path quoted), then the omitted-candidate and omitted-input counts in key order. The first failed
// write ends the writer and is returned; lines already written stay written.
base::Error writeDiscovery(std::ostream& out, const Report* report);

}  // namespace tovrik::discovery

// The text writer of the package evidence section (an absent section writes nothing).
#pragma once

#include <iosfwd>

#include "base/error.h"

namespace tovrik::packageevidence {

class Report;

base::Error writePackageEvidence(std::ostream& out, const packageevidence::Report* report);

}  // namespace tovrik::packageevidence

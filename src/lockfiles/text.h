// The text writer of the lockfiles section (an absent section writes nothing).
#pragma once

#include <iosfwd>

#include "base/error.h"

namespace tovrik::lockfiles {

class Report;

base::Error writeLockfiles(std::ostream& out, const lockfiles::Report* report);

}  // namespace tovrik::lockfiles

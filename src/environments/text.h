// The text writer of the environments section (an absent section writes nothing).
#pragma once

#include <iosfwd>

#include "base/error.h"

namespace tovrik::environments {

class Report;

base::Error writeEnvironments(std::ostream& out, const environments::Report* report);

}  // namespace tovrik::environments

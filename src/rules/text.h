// The text writer of the rules section (an absent section writes nothing).
#pragma once

#include <iosfwd>

#include "base/error.h"

namespace tovrik::rules {

struct Report;

base::Error writeRules(std::ostream& out, const rules::Report* report);

}  // namespace tovrik::rules

// The text writers of the registries and rules sections (an absent section writes nothing).
#pragma once

#include <iosfwd>

#include "base/error.h"

namespace tovrik::registries {
struct Report;
}
namespace tovrik::rules {
struct Report;
}

namespace tovrik::cli {

base::Error writeRegistries(std::ostream& out, const registries::Report* report);
base::Error writeRules(std::ostream& out, const rules::Report* report);

}  // namespace tovrik::cli

// The text writer of the registries section (an absent section writes nothing).
#pragma once

#include <iosfwd>

#include "base/error.h"

namespace tovrik::registries {

struct Report;

base::Error writeRegistries(std::ostream& out, const registries::Report* report);

}  // namespace tovrik::registries

// The text form of the declarations section.
#pragma once

#include <ostream>

#include "base/error.h"
#include "declarations/records.h"

namespace tovrik::declarations {

// The heading line, each project with its declaration lines and interfaces, the diagnostics and the coverage
// line. An absent section writes nothing; the first failed write ends the writer.
base::Error writeProjectDeclarations(std::ostream& out, const declarations::Report* report);

}  // namespace tovrik::declarations

// The seam through which the sections that know project references (the project inventory and the ecosystem
// declarations) hand their missing targets to the availability section. A section implements
// `MissingReferenceSource`; the availability accumulator asks every section of the report that does.
#pragma once

#include <vector>

#include "availability/report.h"

namespace tovrik::availability {

class MissingReferenceSource {
 public:
  virtual ~MissingReferenceSource() = default;
  // Appends every reference whose target status is "missing" and whose target is not empty, as (project, kind,
  // target, evidence): a project's id or a configuration's path as project, the reference's own kind, target
  // and evidence.
  virtual void AppendMissingReferences(std::vector<MissingReference>& out) const = 0;
};

}  // namespace tovrik::availability

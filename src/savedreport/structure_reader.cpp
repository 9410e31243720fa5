// Reads the structure section back.
#include "savedreport/internal.h"
#include "structure/section.h"

namespace tovrik::savedreport::internal {

bool ReadStructure(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<structure::StructureReport>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

// Reads the declarations section back.
#include "declarations/records.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadDeclarations(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<declarations::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

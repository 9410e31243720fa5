// Reads the availability section back.
#include "availability/report.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadAvailability(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<availability::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

// Reads the discovery census back.
#include "discovery/census.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadDiscovery(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<discovery::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

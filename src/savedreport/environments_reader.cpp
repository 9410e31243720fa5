// Reads the environments section back.
#include "environments/environments.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadEnvironments(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<environments::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

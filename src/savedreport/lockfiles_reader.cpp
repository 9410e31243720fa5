// Reads the lockfiles section back.
#include "lockfiles/lockfiles.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadLockfiles(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<lockfiles::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

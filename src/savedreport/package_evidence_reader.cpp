// Reads the package_evidence section back.
#include "packageevidence/packageevidence.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadPackageEvidence(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<packageevidence::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

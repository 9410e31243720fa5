// Reads the registries section back.
#include "registries/registries.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadRegistries(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<registries::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

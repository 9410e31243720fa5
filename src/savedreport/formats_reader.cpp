// Reads the formats section back.
#include "formats/census.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadFormats(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<formats::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

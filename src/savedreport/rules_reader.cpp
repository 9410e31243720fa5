// Reads the rules section back.
#include "rules/rules.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadRules(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<rules::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

// Reads the explanation section back, as the description of its records (explain/explain.h) makes it. Whether the
// document is the one its builder makes of its own members is the question of its folder's saved check
// (explain::ValidSaved).
#include "explain/explain.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadExplanation(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<explain::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

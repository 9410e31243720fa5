// The sections not read back yet: only their absence is accepted.
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

namespace {
bool AbsentOnly(const json::Value& v, profile::SectionPtr* out) {
  if (out) out->reset();
  return v.is_null();
}
}  // namespace

bool ReadPackageEvidence(In&, const json::Value& v, profile::SectionPtr* out) { return AbsentOnly(v, out); }

}  // namespace tovrik::savedreport::internal

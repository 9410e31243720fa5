// Reads the focus section back.
#include "focus/accumulator.h"
#include "focus/focus.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<focus::FocusedProjectMetrics>& r) {
  using T = focus::FocusedProjectMetrics;
  r.Req("project", &T::Project).Req("metrics", &T::Metrics);
}

void Fields(Rec<focus::FocusedMetrics>& r) {
  using T = focus::FocusedMetrics;
  // A saved report may leave out primary, but scope_id and related must both be there. The shared
  // section reader finds this description through the namespace of In.
  r.Req("scope_id", &T::ScopeID).Opt("primary", &T::Primary).Req("related", &T::Related);
}

bool ReadFocus(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<focus::Report>(in, v, out);
}

// Decodes the focused metrics separately from the focus section; agreement between the two is not
// checked here.
bool ReadFocusedMetrics(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<focus::FocusedMetrics>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

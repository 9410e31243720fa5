// Reads the projects section back.
#include "projects/graph.h"
#include "projects/records.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

bool ReadProjects(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<projects::Report>(in, v, out);
}

// The graph has its own slot and report type, so this decodes it without looking at whether the
// projects section agrees.
bool ReadGraph(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<projects::GraphReport>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

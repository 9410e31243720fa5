/*
 * Writes a section's source block as one JSON object: mode, tree, then consistency.
 */
#include "profile/source.h"

#include "json/writer.h"

namespace tovrik::profile {

void WriteJson(json::Writer& w, const SectionSource& s) {
  json::ObjectWriter o(w);
  o.Field("mode", s.mode).FieldOmitEmpty("tree", s.tree).Field("consistency", s.consistency);
}

}  // namespace tovrik::profile

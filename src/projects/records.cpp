/*
 * Writes a Report as JSON; the json:: qualifier stops the call from finding the member itself.
 */
#include "projects/records.h"

#include "json/writer.h"

namespace tovrik::projects {

void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

}  // namespace tovrik::projects

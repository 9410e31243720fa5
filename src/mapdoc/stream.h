// A normalised map written straight to its output, a piece at a time.
//
//   TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document doc, mapdoc::Normalize(std::move(built)));
//   TOVRIK_RETURN_IF_ERROR(mapdoc::StreamNormalized(doc, [&](std::string_view piece) { return Put(out, piece); }));
#pragma once

#include <functional>
#include <string_view>

#include "base/error.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {

// The text of MarshalNormalized handed to `sink` a piece at a time, in order, so that a large map goes to its
// output without ever being held whole; the first failure of the sink ends the writing and is returned. `workers`
// is the run's worker setting: it bounds the spare threads of the run's task group that encode the long record
// lists (json::Writer::EncodeOn; below 1, the group's size); the text is the same for any value. So the WriteJson
// of every record of a map must be safe to run for different records at the same time.
base::Error StreamNormalized(const Document& doc, const std::function<base::Error(std::string_view)>& sink,
                             int workers = 0);

}  // namespace tovrik::mapdoc

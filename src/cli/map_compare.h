// `map compare`: two saved map documents compared entity by entity, written as JSON, Markdown or text, with an
// optional exit status for automation (0 unchanged, 1 changed, 2 uncertain, 3 handled error). The loader of saved
// maps is shared with `map route` and `map locate`.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli {

// The byte bound of one saved map.
inline constexpr int64_t kMapInputBytes = 67108864;

// Reads the saved map at `path`, named by `label` in every message ("base map", "head map", "map document"):
// opened with openInputFile (else a diagnosticError "cannot open <label>; supply a readable regular JSON document
// saved by <name> map --json" caused by the open error), at most kMapInputBytes by its size and by the bytes read,
// refused with a pointer to `<name> compare` when it is a document of another kind or a saved profile report, then
// decoded strictly ("<label>: <cause>").
base::Result<mapdoc::Document> loadMapDocument(const std::string& path, const std::string& label,
                                               const std::string& name);

// Whether a question covered in the base map is missing from the head map or covered there at a lower rank
// (complete > partial > unknown > anything else).
bool comparisonCoverageDecreased(const mapdiff::Report& r);

// The outcome of a comparison under --exit-code: nil for exit 0, else a ComparisonExit (1 "changed", 2
// "uncertain"). `on_uncertain` is "fail" or "allow"; under "allow" an uncertain comparison takes the exit of its
// observed status.
base::Error comparisonOutcome(const std::string& on_uncertain, const mapdiff::Report& r);

}  // namespace tovrik::cli

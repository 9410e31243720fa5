// The loader of saved map documents that `map compare`, `map route` and `map locate` read.
#pragma once

#include <cstdint>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli {

// The byte bound of one saved map.
inline constexpr int64_t kMapInputBytes = 67108864;

// Reads the saved map at `path`, named by `label` in every message ("base map", "head map", "map document"):
// opened with openInputFile (else a diagnosticError "cannot open <label>; supply a readable regular JSON document
// saved by <name> map --json" caused by the open error), at most kMapInputBytes by its size and by the bytes read,
// refused with a pointer to `<name> compare` when it is a document of another kind or a saved profile report, then
// decoded strictly ("<label>: <cause>"). The context is looked at between the 32 KiB reads and after the decoding;
// once it is cancelled the outcome is its error, unwrapped.
base::Result<mapdoc::Document> loadMapDocument(const base::Context& ctx, const std::string& path,
                                               const std::string& label, const std::string& name);

}  // namespace tovrik::cli

// The text form of the code-metrics section, for `analyze` output as text.
#pragma once

#include <iosfwd>

#include "base/error.h"
#include "codemetrics/metrics.h"

namespace tovrik::codemetrics {

// Writes `report` (nothing when it is null): the engine line, the aligned table of languages and the total,
// one line per skip reason, and, when `files` is set and the report lists files, one line per file. The first
// failed write ends the writer and is returned; lines already written stay written.
base::Error writeMetrics(std::ostream& out, const MetricsReport* report, bool files);

}  // namespace tovrik::codemetrics

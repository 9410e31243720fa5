// The availability section's accumulator of the scan (see scanner/collectors.h for the calling order).
#pragma once

#include <memory>

#include "base/error.h"
#include "scanner/collectors.h"

namespace tovrik::availability {

// The accumulator when the scan selects the availability profiler, else nullptr. A Git source reads its blobs and
// never looks at `.git` on disk; a directory source reads below the scan root only, and inspects the root's
// local checkout metadata (.git/config, .git/config.worktree, .git/info/sparse-checkout, .git/index).
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup);

}  // namespace tovrik::availability

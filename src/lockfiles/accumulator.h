// The lockfiles accumulator the scan engine feeds (see scanner/collectors.h for the calling order): it records
// the whole selected inventory and the lock candidates while results are merged, then either marks the section
// skipped (the inventory was incomplete) or runs the analysis with the declarations evidence and a bounded read
// over the selected files.
#pragma once

#include <memory>

#include "base/error.h"
#include "lockfiles/lockfiles.h"
#include "scanner/collectors.h"

namespace tovrik::lockfiles {

// The accumulator of a scan that selects the lockfiles profiler.
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup);

}  // namespace tovrik::lockfiles

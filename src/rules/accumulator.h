// The rules accumulator the scan engine feeds: one per run when a rules program is set.
#pragma once

#include <memory>

#include "base/error.h"
#include "scanner/collectors.h"

namespace tovrik::rules {

// None unless the run has a rules program; "initialize rules: ..." when the collector refuses its context.
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup);

}  // namespace tovrik::rules

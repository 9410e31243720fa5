// The registries accumulator the scan engine feeds: one per run when the registries section is selected.
#pragma once

#include <memory>

#include "base/error.h"
#include "scanner/collectors.h"

namespace tovrik::registries {

// None unless the run selects registries; an error when the source identity or limits are refused.
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup);

}  // namespace tovrik::registries

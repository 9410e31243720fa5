// The environments section's accumulator of the scan (see scanner/collectors.h for the calling order): it keeps
// the environment configuration paths of the inventory (global.json, Directory.Build.props and the toolchain
// files, at any depth, names compared exactly) and the jobs of those it may read, then either marks the section
// skipped (an incomplete inventory) or runs Analyze over them with the finished declarations.
#pragma once

#include <memory>

#include "base/error.h"
#include "environments/environments.h"
#include "scanner/collectors.h"

namespace tovrik::environments {

inline constexpr int64_t kInventoryPathLimit = kMaxInventoryPaths;

// The accumulator when the scan selects the environments profiler, else nullptr.
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup);

}  // namespace tovrik::environments

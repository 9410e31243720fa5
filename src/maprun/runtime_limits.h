// The processor and memory settings of one map run, applied process-wide for the run and restored after it.
#pragma once

#include <functional>

#include "maprun/settings.h"

namespace tovrik::maprun {

// Sets the processors used (runtime.cpu) and the soft memory budget (runtime.memory_bytes) when each is above
// 0, and returns the action that puts back first the memory budget, then the processor count, each only if it
// was changed. The automatic worker counts of the scan and of the digest read the processor count when they
// start.
std::function<void()> ApplyMapRuntimeSettings(const ResolvedMapSettings& settings);

}  // namespace tovrik::maprun

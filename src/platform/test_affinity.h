// For tests: runs the calling thread on fewer processors for a scope, as `taskset` runs a process, so that a test
// can check that a thread count follows the processors this process may use rather than the machine's.
#pragma once

#include "platform/thread/thread.h"

namespace tovrik::platform::testing {

// Keeps the first `n` processors of the current set (all of them when it has fewer); ok() and count() as
// ProcessorPin gives them.
using PinnedProcessors = ProcessorPin;

}  // namespace tovrik::platform::testing

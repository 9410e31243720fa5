// Sampling profilers of the process: CPU time through the profiling timer signal, heap allocations through a
// sampled allocation hook. Each records raw call stacks (return addresses); making a profile of them is the
// caller's business. The recording side never allocates: the CPU samples go into a buffer made when sampling
// starts and the heap samples into a table made when heap sampling is enabled; what does not fit is counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace tovrik::platform {

// One call stack, the innermost frame first, with how often it was seen and what it stands for.
struct StackRecord {
  std::vector<uint64_t> frames;
  int64_t count = 0;       // samples (CPU) or sampled allocations (heap)
  int64_t bytes = 0;       // heap only: bytes of the sampled allocations
  int64_t live_count = 0;  // heap only: the sampled allocations not freed yet
  int64_t live_bytes = 0;
};

// An executable mapping of the process, for resolving addresses to files.
struct ExecutableMapping {
  uint64_t start = 0;
  uint64_t limit = 0;
  uint64_t offset = 0;
  std::string file;
};
// The executable mappings of the process now (from the system's table of the process's mappings).
std::vector<ExecutableMapping> ExecutableMappings();

// ---- CPU -------------------------------------------------------------------------------------------------
// Starts sampling the whole process (all threads) `hz` times per second of CPU time it uses. Fails when
// sampling already runs or the timer cannot be set.
base::Error StartCPUSampling(int hz);
struct CPUSamples {
  std::vector<StackRecord> stacks;
  int64_t period_ns = 0;  // CPU time one sample stands for
  int64_t start_unix_ns = 0;
  int64_t duration_ns = 0;  // wall time from start to stop
  int64_t dropped = 0;      // samples that found the buffer full
};
// Stops sampling (nothing when it does not run) and returns what was recorded.
CPUSamples StopCPUSampling();

// ---- heap ------------------------------------------------------------------------------------------------
// The mean bytes allocated between two heap samples.
inline constexpr int64_t kHeapSampleRate = 512 * 1024;
// Starts recording sampled allocations for the rest of the process's life; later calls do nothing.
void EnableHeapSampling();
bool HeapSamplingEnabled();
// The sampled allocations so far, by stack (raw figures: the caller scales them by the sampling rate).
std::vector<StackRecord> HeapSamples(int64_t* dropped);

}  // namespace tovrik::platform

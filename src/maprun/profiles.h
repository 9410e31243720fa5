// The CPU and heap profiles of a run (`--cpuprofile`, `--memprofile`), written as gzip-compressed pprof.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"

namespace tovrik::maprun {

// Starts the CPU profile (100 samples per second of CPU time). The stop action, always callable, ends the
// sampling and writes the profile to `path`; it returns the write's error. An empty path does nothing. Fails
// with "--cpuprofile: create %s: %w" when the file cannot be made and "--cpuprofile: start: %w" when sampling
// cannot start; the stop action then does nothing.
struct CPUProfileRun {
  std::function<base::Error()> stop;
  base::Error err;
};
CPUProfileRun StartCPUProfile(const std::string& path);

// Begins sampling allocations for a later heap profile (the map command does so when --memprofile is given,
// before the scan); allocations made before it are not in the profile.
void StartHeapProfile();

// Writes the heap profile of the sampled allocations to `path`; an empty path does nothing. Fails with
// "--memprofile: create %s: %w" or "--memprofile: write %s: %w".
base::Error WriteHeapProfile(const std::string& path);

}  // namespace tovrik::maprun

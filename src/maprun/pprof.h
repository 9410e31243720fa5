// Profiles in the pprof format: the profile.proto message, gzip-compressed, from call stacks of return
// addresses. Each location carries its address and mapping, each mapping its file, offset and build id; a
// location whose mapped file's symbol table names the function around it carries that function (its mangled
// name, which pprof readers demangle), since readers that symbolise from the file need debugging information a
// release build does not carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "maprun/symbols.h"
#include "platform/sampling.h"

namespace tovrik::maprun {

struct PprofValueType {
  std::string type;
  std::string unit;
};

struct PprofProfile {
  std::vector<PprofValueType> sample_types;
  // One value per sample type for each stack.
  std::vector<std::pair<std::vector<uint64_t>, std::vector<int64_t>>> samples;
  std::vector<platform::ExecutableMapping> mappings;
  // The symbols of each mapping's file, by the mapping's position; missing or empty ones name nothing.
  std::vector<FileSymbols> symbols;
  PprofValueType period_type;
  int64_t period = 0;
  int64_t time_nanos = 0;
  int64_t duration_nanos = 0;
  std::string default_sample_type;  // empty: the reader's choice (the last type)
  std::vector<std::string> comments;
};

// The profile.proto message, uncompressed.
std::string EncodePprof(const PprofProfile& profile);
// gzip of `bytes` (the container pprof readers expect).
base::Result<std::string> Gzip(const std::string& bytes);

// The CPU profile of recorded samples: sample types samples/count and cpu/nanoseconds.
PprofProfile CPUProfile(const platform::CPUSamples& samples, std::vector<platform::ExecutableMapping> mappings);
// The heap profile of sampled allocations (scaled by the sampling rate): alloc_objects/count,
// alloc_space/bytes, inuse_objects/count and inuse_space/bytes; period space/bytes of the rate.
PprofProfile HeapProfile(const std::vector<platform::StackRecord>& samples,
                         std::vector<platform::ExecutableMapping> mappings);

}  // namespace tovrik::maprun

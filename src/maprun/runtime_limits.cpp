/*
 * Changes process-wide runtime limits and hands back a closure that undoes them, where an empty
 * optional marks a limit this call left alone.
 */
#include "maprun/runtime_limits.h"

#include <optional>

#include "platform/runtime.h"

namespace tovrik::maprun {

std::function<void()> ApplyMapRuntimeSettings(const ResolvedMapSettings& settings) {
  std::optional<int> processors;
  std::optional<int64_t> memory;
  if (settings.CPULimit > 0) processors = platform::SetProcessorsUsed(settings.CPULimit);
  if (settings.MemoryLimit > 0) memory = platform::SetSoftMemoryLimit(settings.MemoryLimit);
  // Captured by value, so the closure stays usable after this call's locals are gone.
  return [processors, memory] {
    if (memory) platform::SetSoftMemoryLimit(*memory);
    if (processors) platform::SetProcessorsUsed(*processors);
  };
}

}  // namespace tovrik::maprun

#include "platform/runtime.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>

#include "platform/sanitizer.h"

#if defined(TOVRIK_ASAN_ALLOCATOR)
// The sanitizer runtime's public allocator interface (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tovrik::platform {
namespace {

std::atomic<int> processors_used{0};
std::atomic<int64_t> soft_memory_limit{0};

}  // namespace

int ProcessorsUsed() { return processors_used.load(std::memory_order_relaxed); }
int SetProcessorsUsed(int n) { return processors_used.exchange(n < 0 ? 0 : n); }

int64_t SoftMemoryLimit() { return soft_memory_limit.load(std::memory_order_relaxed); }
int64_t SetSoftMemoryLimit(int64_t bytes) { return soft_memory_limit.exchange(bytes < 0 ? 0 : bytes); }

uint64_t HeapInUse() {
#if defined(TOVRIK_ASAN_ALLOCATOR)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 mi = ::mallinfo2();
  return static_cast<uint64_t>(mi.uordblks) + static_cast<uint64_t>(mi.hblkhd);
#endif
}

}  // namespace tovrik::platform

#include "platform/runtime.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>

#include "platform/sanitizer.h"

#if defined(TOVRIK_SANITIZER_ALLOCATOR)
// The sanitizer runtime's public allocator interface (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
// tcmalloc's statistics, present when the program is linked with it (the release binary); weak, so that the
// libraries and tests linked without it ask the C library instead.
extern "C" int MallocExtension_GetNumericProperty(const char* property, size_t* value) __attribute__((weak));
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
#if defined(TOVRIK_SANITIZER_ALLOCATOR)
  return __sanitizer_get_current_allocated_bytes();
#else
  size_t allocated = 0;
  if (MallocExtension_GetNumericProperty != nullptr &&
      MallocExtension_GetNumericProperty("generic.current_allocated_bytes", &allocated) != 0) {
    return allocated;
  }
  const struct mallinfo2 mi = ::mallinfo2();
  return static_cast<uint64_t>(mi.uordblks) + static_cast<uint64_t>(mi.hblkhd);
#endif
}

}  // namespace tovrik::platform

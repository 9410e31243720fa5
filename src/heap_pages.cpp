// The allocator's heap in large pages.
//
// tcmalloc takes its heap from the system in runs of a megabyte or more, and the program touches all of it: tens
// of megabytes on a small repository's map, hundreds on a large join. Each first touch of a 4 KiB page is a fault,
// and on a virtual machine a dear one: on the machine this was measured on, touching 16 MiB took 14 ms in 4 KiB
// pages and under 5 ms in 2 MiB pages reused from a process just ended (fresh ones, which the host must back
// again, cost more), and giving it back at exit 3.5 ms against 1 ms. tcmalloc asks, once and
// before its first use of one, which system allocator to take its heap from; the one given here hands out regions
// marked for large pages, so that one fault maps 2 MiB. Where the kernel has no large page to give, the region
// simply stays in small ones; what tcmalloc gives back to the kernel is still given back.
#include <gperftools/malloc_extension.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/system.h"

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
// Address space reserved at a time, aligned to its size; what is never touched costs nothing.
constexpr size_t kRegion = size_t{64} << 20;

// Hands out the heap from the current region, a bump at a time; tcmalloc never gives its heap back to the system
// allocator (it returns pages to the kernel in place). Called under tcmalloc's own lock, so it allocates nothing
// and throws nothing.
class LargePageHeap final : public SysAllocator {
 public:
  explicit LargePageHeap(SysAllocator* fallback) : fallback_(fallback) {}

  void* Alloc(size_t size, size_t* actual_size, size_t alignment) override {
    if (size <= kRegion && alignment <= kLargePage && alignment != 0 && (alignment & (alignment - 1)) == 0) {
      uintptr_t at = (next_ + alignment - 1) & ~(alignment - 1);
      if (next_ == 0 || at + size > end_ || at + size < at) {
        if (!Reserve()) return fallback_->Alloc(size, actual_size, alignment);
        at = next_;
      }
      next_ = at + size;
      if (actual_size != nullptr) *actual_size = size;
      return reinterpret_cast<void*>(at);
    }
    return fallback_->Alloc(size, actual_size, alignment);
  }

 private:
  bool Reserve() {
    void* region = tovrik::platform::MapAlignedPagesOrNull(kRegion, true);
    if (region == nullptr) return false;
    next_ = reinterpret_cast<uintptr_t>(region);
    end_ = next_ + kRegion;
    return true;
  }

  SysAllocator* fallback_;
  uintptr_t next_ = 0;
  uintptr_t end_ = 0;
};

alignas(LargePageHeap) unsigned char heap_storage[sizeof(LargePageHeap)];

}  // namespace

// tcmalloc's hook for the program's own system allocator, asked once before its first use of one. The object is
// never destroyed: the heap outlives every destructor.
SysAllocator* tc_get_sysalloc_override(SysAllocator* def) { return new (heap_storage) LargePageHeap(def); }

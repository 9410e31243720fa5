// Heap sampling: about one allocation per kHeapSampleRate bytes allocated (the gap drawn at random, so that
// allocation patterns cannot hide from it) has its call stack and size recorded, and its free noticed.
//
// The hook: in the sanitizer build the sanitizer allocator's own malloc and free hooks (its allocator must stay
// the one that serves every allocation); elsewhere the replaceable global operator new and delete of this
// translation unit, over malloc and free. Recording takes a spin lock and never allocates: the table of
// sampled allocations is made once, from pages of its own, when sampling is enabled.
#include <execinfo.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <new>

#include "platform/sampling.h"
#include "platform/sanitizer.h"
#include "platform/system.h"

#if defined(TOVRIK_SANITIZER_ALLOCATOR)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace tovrik::platform {
namespace {

constexpr int kHeapFrames = 24;
constexpr size_t kHeapSlots = 1 << 16;  // a power of two
constexpr size_t kHeapTableBytes = size_t{1} << 24;
// Frames of the hook itself at the top of every stack.
constexpr int kSkipHookFrames = 2;

struct HeapSlot {
  uintptr_t ptr;  // 0: empty; the live allocation's address, or kFreed once freed
  int64_t size;
  int32_t depth;
  void* frames[kHeapFrames];
};
static_assert(sizeof(HeapSlot) * kHeapSlots <= kHeapTableBytes);
constexpr uintptr_t kFreed = 1;

std::atomic<bool> enabled{false};
std::atomic<int64_t> used_slots{0};
std::atomic<int64_t> dropped{0};
std::atomic_flag table_lock = ATOMIC_FLAG_INIT;
HeapSlot* table = nullptr;

// One bit per hash of a sampled address, never cleared: a free whose bit is clear was never sampled and skips
// the lock and the table (128 KiB, so the test stays in the cache while the table, 16 MiB, would not).
constexpr size_t kFilterWords = 1 << 14;
std::atomic<uint64_t> sampled_filter[kFilterWords];

size_t FilterBit(uintptr_t p) { return static_cast<size_t>(((p >> 4) * 0xD6E8FEB86659FD93ULL) >> 44); }

thread_local int64_t until_sample = 0;
thread_local uint64_t rng_state = 0;
thread_local bool in_hook = false;

struct SpinLock {
  SpinLock() {
    while (table_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinLock() { table_lock.clear(std::memory_order_release); }
};

// An exponentially distributed gap with mean kHeapSampleRate, from a per-thread xorshift generator.
int64_t NextGap() {
  if (rng_state == 0) rng_state = reinterpret_cast<uintptr_t>(&rng_state) | 1;
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 7;
  rng_state ^= rng_state << 17;
  const double u = (static_cast<double>(rng_state >> 11) + 1.0) / 9007199254740992.0;  // (0, 1]
  const double gap = -std::log(u) * static_cast<double>(kHeapSampleRate);
  return gap < 1 ? 1 : static_cast<int64_t>(gap);
}

size_t SlotOf(uintptr_t p) { return static_cast<size_t>((p >> 4) * 0x9E3779B97F4A7C15ULL) & (kHeapSlots - 1); }

}  // namespace

// The hook's two sides, called by the allocation functions below or by the sanitizer allocator.
void SampleAllocation(const void* p, size_t size) {
  if (p == nullptr || !enabled.load(std::memory_order_acquire) || in_hook) return;
  until_sample -= static_cast<int64_t>(size);
  if (until_sample > 0) return;
  in_hook = true;
  until_sample = NextGap();
  void* frames[kHeapFrames];
  const int n = ::backtrace(frames, kHeapFrames);
  {
    SpinLock lock;
    if (static_cast<size_t>(used_slots.load(std::memory_order_relaxed)) >= kHeapSlots / 2) {
      dropped.fetch_add(1, std::memory_order_relaxed);
    } else {
      size_t i = SlotOf(reinterpret_cast<uintptr_t>(p));
      while (table[i].ptr != 0) i = (i + 1) & (kHeapSlots - 1);
      HeapSlot& s = table[i];
      s.ptr = reinterpret_cast<uintptr_t>(p);
      s.size = static_cast<int64_t>(size);
      s.depth = n;
      for (int f = 0; f < n; ++f) s.frames[f] = frames[f];
      used_slots.fetch_add(1, std::memory_order_relaxed);
      const size_t bit = FilterBit(s.ptr);
      sampled_filter[bit >> 6].fetch_or(uint64_t{1} << (bit & 63), std::memory_order_relaxed);
    }
  }
  in_hook = false;
}

void SampleFree(const void* p) {
  if (p == nullptr || used_slots.load(std::memory_order_relaxed) == 0 || in_hook) return;
  const uintptr_t key = reinterpret_cast<uintptr_t>(p);
  const size_t bit = FilterBit(key);
  if ((sampled_filter[bit >> 6].load(std::memory_order_relaxed) & (uint64_t{1} << (bit & 63))) == 0) return;
  SpinLock lock;
  for (size_t i = SlotOf(key); table[i].ptr != 0; i = (i + 1) & (kHeapSlots - 1)) {
    if (table[i].ptr == key) {
      table[i].ptr = kFreed;
      return;
    }
  }
}

namespace {

#if defined(TOVRIK_SANITIZER_ALLOCATOR)
void MallocHook(const volatile void* p, size_t size) { SampleAllocation(const_cast<const void*>(p), size); }
void FreeHook(const volatile void* p) { SampleFree(const_cast<const void*>(p)); }
#endif

}  // namespace

void EnableHeapSampling() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  table = static_cast<HeapSlot*>(MapAlignedPages(kHeapTableBytes));
  void* warm[4];
  (void)::backtrace(warm, 4);
#if defined(TOVRIK_SANITIZER_ALLOCATOR)
  __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
#endif
  enabled.store(true, std::memory_order_release);
}

bool HeapSamplingEnabled() { return enabled.load(); }

std::vector<StackRecord> HeapSamples(int64_t* dropped_out) {
  if (dropped_out != nullptr) *dropped_out = dropped.load();
  if (table == nullptr) return {};
  // Copy the used slots under the lock into room made before it (nothing allocates while it is held), then
  // fold them by stack.
  std::vector<HeapSlot> copied;
  copied.reserve(static_cast<size_t>(used_slots.load()) + 1024);
  {
    const bool was = in_hook;
    in_hook = true;
    SpinLock lock;
    for (size_t i = 0; i < kHeapSlots && copied.size() < copied.capacity(); ++i) {
      if (table[i].ptr != 0) copied.push_back(table[i]);
    }
    in_hook = was;
  }
  std::map<std::vector<uint64_t>, size_t> index;
  std::vector<StackRecord> out;
  for (const HeapSlot& s : copied) {
    if (s.depth <= kSkipHookFrames) continue;
    std::vector<uint64_t> key;
    for (int f = kSkipHookFrames; f < s.depth; ++f) key.push_back(reinterpret_cast<uint64_t>(s.frames[f]));
    auto [it, fresh] = index.emplace(std::move(key), out.size());
    if (fresh) {
      out.emplace_back();
      out.back().frames = it->first;
    }
    StackRecord& r = out[it->second];
    r.count++;
    r.bytes += s.size;
    if (s.ptr != kFreed) {
      r.live_count++;
      r.live_bytes += s.size;
    }
  }
  return out;
}

}  // namespace tovrik::platform

#if !defined(TOVRIK_SANITIZER_ALLOCATOR)
// The replaceable global allocation functions, over malloc and free, with the sampling hook.
namespace {

void* AllocateOrNull(size_t n, size_t align) {
  if (n == 0) n = 1;
  for (;;) {
    void* p = nullptr;
    if (align <= alignof(std::max_align_t)) {
      p = std::malloc(n);
    } else if (::posix_memalign(&p, align, n) != 0) {
      p = nullptr;
    }
    if (p != nullptr) {
      tovrik::platform::SampleAllocation(p, n);
      return p;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}

void* Allocate(size_t n, size_t align) {
  void* p = AllocateOrNull(n, align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  tovrik::platform::SampleFree(p);
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n, 0); }
void* operator new[](size_t n) { return Allocate(n, 0); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return AllocateOrNull(n, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return AllocateOrNull(n, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t n, std::align_val_t a) { return Allocate(n, static_cast<size_t>(a)); }
void* operator new[](size_t n, std::align_val_t a) { return Allocate(n, static_cast<size_t>(a)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return AllocateOrNull(n, static_cast<size_t>(a));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return AllocateOrNull(n, static_cast<size_t>(a));
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
#endif

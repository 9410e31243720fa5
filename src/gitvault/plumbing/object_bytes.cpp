#include "gitvault/plumbing/object_bytes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "gitvault/sync/spin_mutex.h"
#include "platform/system.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVRIK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIK_POOL_ASAN 1
#endif
#endif
#ifdef TOVRIK_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tovrik::gitvault::plumbing {

namespace object_pool {

namespace {

constexpr size_t kChunkSize = size_t{2} << 20;
constexpr size_t kPageSize = 8192;
constexpr int kPages = static_cast<int>(kChunkSize / kPageSize);  // 256; page 0 is the chunk's header
constexpr size_t kMaxSlabBlock = 32768;
constexpr size_t kMaxPageRun = size_t{1} << 20;
constexpr size_t kMinSlabBytes = 65536;
constexpr int kClasses = 40;
constexpr size_t kSpareChunks = 2;  // wholly free chunks kept mapped for the next objects
// When the free pages of all chunks fall below this (half a chunk) and no chunk is wholly free, the task that took
// the room maps the next chunk before it goes on.
constexpr size_t kMapAheadPages = kPages / 2;

// Blocks handed out and taken back are poisoned for the address sanitizer, so that a read of freed
// content is caught as it would be with the general heap.
void Poison(const void* p, size_t n) {
#ifdef TOVRIK_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
void Unpoison(const void* p, size_t n) {
#ifdef TOVRIK_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

// Classes: 16 to 128 bytes in steps of 16, then four to each doubling up to 32 KiB.
int ClassOf(size_t n) {
  if (n <= 128) return static_cast<int>((n + 15) / 16) - 1;
  const int msb = 63 - __builtin_clzll(static_cast<unsigned long long>(n - 1));
  const size_t base = size_t{1} << msb;
  return 8 + (msb - 7) * 4 + static_cast<int>((n - 1 - base) / (base / 4));
}
size_t ClassSize(int cls) {
  if (cls < 8) return 16 * static_cast<size_t>(cls + 1);
  const size_t base = size_t{128} << ((cls - 8) / 4);
  return base + static_cast<size_t>((cls - 8) % 4 + 1) * (base / 4);
}

struct Slab;

struct Chunk {
  uint64_t free_bits[kPages / 64];  // bit set: page free
  int free_pages;
  Slab* slab_of_page[kPages];  // the slab every page of a slab belongs to; null for page runs and free pages
};
static_assert(sizeof(Chunk) <= kPageSize, "the header must fit in page 0");

// A run of pages cut into blocks of one class.
struct Slab {
  char* base = nullptr;
  int pages = 0;
  int cls = 0;
  size_t block_size = 0;
  uint32_t total = 0;
  uint32_t bumped = 0;  // blocks handed out at least once; the rest have never been touched
  uint32_t used = 0;
  std::vector<uint32_t> free_blocks;  // indexes of returned blocks
  Slab* prev = nullptr;               // in its class's list of slabs with a free block
  Slab* next = nullptr;
  bool listed = false;
};

void SetPages(Chunk& c, int first, int count, bool free) {
  for (int i = first; i < first + count; ++i) {
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (free) {
      c.free_bits[i / 64] |= bit;
    } else {
      c.free_bits[i / 64] &= ~bit;
    }
  }
  c.free_pages += free ? count : -count;
}

// The first page at or after `i` that is free (`want_free`) or used; kPages when there is none.
int NextPage(const Chunk& c, int i, bool want_free) {
  while (i < kPages) {
    const uint64_t word = want_free ? c.free_bits[i / 64] : ~c.free_bits[i / 64];
    const uint64_t rest = word >> (i % 64);
    if (rest != 0) return i + __builtin_ctzll(rest);
    i = (i / 64 + 1) * 64;
  }
  return kPages;
}

// First page of a run of `count` free pages, or -1.
int FindRun(const Chunk& c, int count) {
  for (int i = NextPage(c, 1, true); i + count <= kPages;) {
    const int end = NextPage(c, i, false);
    if (end - i >= count) return i;
    i = NextPage(c, end, true);
  }
  return -1;
}

// Each task keeps a few freed small blocks of each class for its next objects of that size, so that most
// objects are made and freed without the pool's lock: blocks are taken from the pool a few at a time and given
// back half a class at a time. What a task keeps is bounded by kMaxSpareBytes; a task's spares go back to the
// pool when it ends. Plain data, so that it can still be read after the task's destructors have run (a block freed
// then goes straight to the pool).
constexpr int kSparesPerClass = 8;
constexpr size_t kMaxSpareBytes = size_t{256} << 10;
constexpr size_t kRefillBytes = size_t{32} << 10;
struct Spares {
  Block blocks[kClasses][kSparesPerClass];
  int count[kClasses];
  size_t bytes;
  bool closed;  // the task's destructors ran: nothing is kept from then on
};
thread_local Spares spares{};
// Sees to it that the calling task's spares go back to the pool when it ends.
void KeepSparesUntilTaskEnds();

class Pool {
 public:
  Block Allocate(size_t n) {
    if (n > kMaxPageRun) {
      void* p = std::malloc(n);
      if (p == nullptr) throw std::bad_alloc();
      heap_blocks_.fetch_add(1, std::memory_order_relaxed);
      return {static_cast<char*>(p), n};
    }
    Block b;
    if (n > kMaxSlabBlock) {
      const int pages = static_cast<int>((n + kPageSize - 1) / kPageSize);
      std::unique_lock lock(mu_);
      b = {TakePages(lock, pages, nullptr), static_cast<size_t>(pages) * kPageSize};
    } else {
      b = TakeSmall(ClassOf(n));
    }
    Unpoison(b.data, b.capacity);
    return b;
  }

  void Free(const Block& b) {
    if (b.capacity > kMaxPageRun) {
      std::free(b.data);
      heap_blocks_.fetch_sub(1, std::memory_order_relaxed);
      return;
    }
    Poison(b.data, b.capacity);
    if (b.capacity <= kMaxSlabBlock) {
      GiveSmall(b);
      return;
    }
    Chunk* unmapped = nullptr;
    {
      std::lock_guard lock(mu_);
      Chunk* c = ChunkOf(b.data);
      unmapped = ReturnPages(c, PageOf(c, b.data), static_cast<int>(b.capacity / kPageSize));
    }
    Unmap(unmapped);
  }

  // Gives the calling task's spare blocks back, for good when `closing` (the task ends).
  void GiveBackSpares(bool closing) {
    Spares& sp = spares;
    if (closing) sp.closed = true;
    std::vector<Chunk*> unmapped;
    unmapped.reserve(static_cast<size_t>(kClasses) * kSparesPerClass);
    {
      std::lock_guard lock(mu_);
      for (int cls = 0; cls < kClasses; ++cls) {
        while (sp.count[cls] > 0) {
          if (Chunk* c = ReturnBlock(sp.blocks[cls][--sp.count[cls]])) unmapped.push_back(c);
        }
      }
      sp.bytes = 0;
    }
    for (Chunk* c : unmapped) Unmap(c);
  }

  Stats Current() {
    if (!spares.closed) GiveBackSpares(false);
    std::lock_guard lock(mu_);
    Stats st;
    st.chunks = chunks_.size();
    st.empty_chunks = empty_chunks_;
    for (const Chunk* c : chunks_) st.pages_in_use += static_cast<size_t>(kPages - 1 - c->free_pages);
    st.heap_blocks = heap_blocks_.load(std::memory_order_relaxed);
    return st;
  }

 private:
  static Chunk* ChunkOf(const char* p) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kChunkSize} - 1));
  }
  static int PageOf(const Chunk* c, const char* p) {
    return static_cast<int>(static_cast<size_t>(p - reinterpret_cast<const char*>(c)) / kPageSize);
  }

  // A small block from the calling task's spares, which are refilled from the pool a few blocks at a time.
  Block TakeSmall(int cls) {
    Spares& sp = spares;
    if (sp.count[cls] == 0) {
      if (sp.closed) {
        std::unique_lock lock(mu_);
        return TakeBlock(lock, cls);
      }
      KeepSparesUntilTaskEnds();
      const int refill = RefillCount(cls);
      std::unique_lock lock(mu_);
      while (sp.count[cls] < refill) {
        const Block b = TakeBlock(lock, cls);
        sp.blocks[cls][sp.count[cls]++] = b;
        sp.bytes += b.capacity;
      }
    }
    const Block b = sp.blocks[cls][--sp.count[cls]];
    sp.bytes -= b.capacity;
    return b;
  }

  // Keeps a freed small block among the calling task's spares; when they are full, gives it back to the pool with
  // half of the spares of its class.
  void GiveSmall(const Block& b) {
    Spares& sp = spares;
    const int cls = ClassOf(b.capacity);
    if (!sp.closed && sp.count[cls] < kSparesPerClass && sp.bytes + b.capacity <= kMaxSpareBytes) {
      KeepSparesUntilTaskEnds();
      sp.blocks[cls][sp.count[cls]++] = b;
      sp.bytes += b.capacity;
      return;
    }
    Chunk* unmapped[kSparesPerClass / 2 + 1] = {};
    int n = 0;
    {
      std::lock_guard lock(mu_);
      if (Chunk* c = ReturnBlock(b)) unmapped[n++] = c;
      for (int keep = sp.count[cls] / 2; sp.count[cls] > keep;) {
        const Block spare = sp.blocks[cls][--sp.count[cls]];
        sp.bytes -= spare.capacity;
        if (Chunk* c = ReturnBlock(spare)) unmapped[n++] = c;
      }
    }
    for (int i = 0; i < n; ++i) Unmap(unmapped[i]);
  }

  // How many blocks of a class the spares take from the pool at once: a few small ones, a single large one.
  static int RefillCount(int cls) {
    return static_cast<int>(std::clamp<size_t>(kRefillBytes / ClassSize(cls), 1, kSparesPerClass / 2));
  }

  Block TakeBlock(std::unique_lock<sync::SpinMutex>& lock, int cls) {
    Slab* s = available_[cls];
    if (s == nullptr) s = NewSlab(lock, cls);
    uint32_t index;
    if (!s->free_blocks.empty()) {
      index = s->free_blocks.back();
      s->free_blocks.pop_back();
    } else {
      index = s->bumped++;
    }
    if (++s->used == s->total) Unlist(s);
    return {s->base + static_cast<size_t>(index) * s->block_size, s->block_size};
  }

  // Gives a small block back to its slab; the chunk to unmap once the lock is let go, if that emptied one.
  Chunk* ReturnBlock(const Block& b) {
    Chunk* c = ChunkOf(b.data);
    Slab* s = c->slab_of_page[PageOf(c, b.data)];
    s->free_blocks.push_back(static_cast<uint32_t>(static_cast<size_t>(b.data - s->base) / s->block_size));
    --s->used;
    if (s->used == 0) return DropSlab(s);
    if (!s->listed) List(s);
    return nullptr;
  }

  Slab* NewSlab(std::unique_lock<sync::SpinMutex>& lock, int cls) {
    auto* s = new Slab;
    s->cls = cls;
    s->block_size = ClassSize(cls);
    const size_t bytes = std::max(kMinSlabBytes, 8 * s->block_size);
    s->pages = static_cast<int>((bytes + kPageSize - 1) / kPageSize);
    s->total = static_cast<uint32_t>(static_cast<size_t>(s->pages) * kPageSize / s->block_size);
    s->base = TakePages(lock, s->pages, s);
    List(s);
    return s;
  }

  Chunk* DropSlab(Slab* s) {
    if (s->listed) Unlist(s);
    Chunk* c = ChunkOf(s->base);
    Chunk* unmapped = ReturnPages(c, PageOf(c, s->base), s->pages);
    delete s;
    return unmapped;
  }

  void List(Slab* s) {
    s->prev = nullptr;
    s->next = available_[s->cls];
    if (s->next != nullptr) s->next->prev = s;
    available_[s->cls] = s;
    s->listed = true;
  }
  void Unlist(Slab* s) {
    if (s->prev != nullptr) {
      s->prev->next = s->next;
    } else {
      available_[s->cls] = s->next;
    }
    if (s->next != nullptr) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
  }

  // A run of `count` free pages (the lock held). A new chunk is mapped and set up with the lock let go: its first
  // touch faults in a whole large page, and tasks that find room meanwhile need not wait for it. One task maps at
  // a time; a task finding no room while another maps waits for that chunk and looks again. When the workers
  // start they all find the pool empty at once, and each mapping a chunk of its own zeroed a large page apiece,
  // 13 to 16 chunks where one was needed. Once the room runs low, the task that took the last of it maps the next
  // chunk ahead (MapAhead), so that most tasks never wait here.
  char* TakePages(std::unique_lock<sync::SpinMutex>& lock, int count, Slab* owner) {
    for (;;) {
      for (Chunk* c : chunks_) {
        if (c->free_pages < count) continue;
        const int at = FindRun(*c, count);
        if (at >= 0) {
          char* taken = Mark(c, at, count, owner);
          MapAhead(lock);
          return taken;
        }
      }
      if (mapping_) {
        const uint32_t seen = mapped_.load(std::memory_order_relaxed);
        lock.unlock();
        mapped_.wait(seen, std::memory_order_acquire);
        lock.lock();
        continue;
      }
      MapChunk(lock, true);
    }
  }

  // With the lock held: maps the next chunk while the pool still has room, so that the tasks that come to need it
  // find it ready instead of waiting for its first fault (which clears a large page, 0.3 ms where the memory was
  // used moments before, 5 to 9 ms where it was fresh), and that one task clears it: tasks writing into a fresh
  // chunk at once each had the kernel clear a large page of its own for it, all but one for nothing. A failure
  // to map here is no error: the task has its room, and the next one to need a chunk tries again.
  void MapAhead(std::unique_lock<sync::SpinMutex>& lock) {
    if (mapping_ || empty_chunks_ > 0 || free_pages_ >= kMapAheadPages) return;
    MapChunk(lock, false);
  }

  // With the lock held and no task mapping: maps a chunk with the lock let go and adds it to the pool. What the
  // mapping throws is thrown again when `rethrow`, else dropped.
  void MapChunk(std::unique_lock<sync::SpinMutex>& lock, bool rethrow) {
    mapping_ = true;
    lock.unlock();
    Chunk* fresh = nullptr;
    try {
      fresh = NewChunk();
    } catch (...) {
      lock.lock();
      MappingDone();
      if (rethrow) throw;
      return;
    }
    lock.lock();
    chunks_.push_back(fresh);
    ++empty_chunks_;
    free_pages_ += kPages - 1;
    MappingDone();
  }

  // With the lock held: the chunk being mapped is in the pool (or failed); wakes the tasks waiting for it.
  void MappingDone() {
    mapping_ = false;
    mapped_.fetch_add(1, std::memory_order_release);
    mapped_.notify_all();
  }

  char* Mark(Chunk* c, int first, int count, Slab* owner) {
    if (c->free_pages == kPages - 1) --empty_chunks_;
    SetPages(*c, first, count, false);
    free_pages_ -= static_cast<size_t>(count);
    for (int i = first; i < first + count; ++i) c->slab_of_page[i] = owner;
    return reinterpret_cast<char*>(c) + static_cast<size_t>(first) * kPageSize;
  }

  // Frees the pages; a chunk left wholly free beyond the reserve leaves the pool, and is returned for the caller
  // to unmap once the lock is let go.
  Chunk* ReturnPages(Chunk* c, int first, int count) {
    SetPages(*c, first, count, true);
    free_pages_ += static_cast<size_t>(count);
    for (int i = first; i < first + count; ++i) c->slab_of_page[i] = nullptr;
    if (c->free_pages != kPages - 1) return nullptr;
    if (++empty_chunks_ <= kSpareChunks) return nullptr;
    --empty_chunks_;
    free_pages_ -= kPages - 1;
    chunks_.erase(std::find(chunks_.begin(), chunks_.end(), c));
    return c;
  }

  static void Unmap(Chunk* c) {
    if (c == nullptr) return;
    Unpoison(c, kChunkSize);
    platform::UnmapPages(c, kChunkSize);
  }

  static Chunk* NewChunk() {
    // Aligned to its size, so that a block's chunk is found by masking its address. In large pages: the objects
    // of a scan fill a chunk within moments, and one fault a chunk instead of one every 4 KiB is most of the
    // system time of reading many small objects on eight workers.
    void* aligned = platform::MapAlignedPages(kChunkSize, true);
    auto* c = new (aligned) Chunk{};
    c->free_bits[0] = ~uint64_t{1};
    for (int w = 1; w < kPages / 64; ++w) c->free_bits[w] = ~uint64_t{0};
    c->free_pages = kPages - 1;
    Poison(reinterpret_cast<char*>(c) + kPageSize, kChunkSize - kPageSize);
    return c;
  }

  sync::SpinMutex mu_;
  std::vector<Chunk*> chunks_;
  size_t empty_chunks_ = 0;          // of chunks_, those with every page free
  size_t free_pages_ = 0;            // free pages of all chunks_
  bool mapping_ = false;             // a task is mapping a new chunk
  std::atomic<uint32_t> mapped_{0};  // chunk mappings ended; waited on by tasks needing room meanwhile
  Slab* available_[kClasses] = {};
  std::atomic<size_t> heap_blocks_{0};
};

// Never destroyed: objects freed by other static destructors at exit still find it.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

struct SparesCloser {
  SparesCloser() = default;
  SparesCloser(const SparesCloser&) = delete;
  SparesCloser& operator=(const SparesCloser&) = delete;
  ~SparesCloser() { ThePool().GiveBackSpares(true); }
};

void KeepSparesUntilTaskEnds() {
  thread_local SparesCloser closer;
  (void)closer;
}

}  // namespace

Block Allocate(size_t n) { return ThePool().Allocate(n == 0 ? 1 : n); }
void Free(const Block& b) { ThePool().Free(b); }
Stats CurrentStats() { return ThePool().Current(); }

}  // namespace object_pool

void ObjectBytes::Reallocate(size_t n) {
  object_pool::Block fresh = object_pool::Allocate(n);
  if (size_ > 0) std::memcpy(fresh.data, block_.data, size_);
  Release();
  block_ = fresh;
}

}  // namespace tovrik::gitvault::plumbing

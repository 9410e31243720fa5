// The bytes of one object held whole in memory, and the pool they come from.
//
// Objects read whole fill the shared object cache (96 MiB by default) and stay there until evicted, so a scan
// touches that much fresh memory before any of it is reused. The pool hands out blocks from 2 MiB chunks mapped
// once (in large pages where the system has them, so the first touch of a chunk maps all of it with one fault),
// keeps two empty chunks mapped for the next objects, and gives a freed block to the next object of its size.
//
// Pool layout: a chunk is 256 pages of 8 KiB; page 0 holds the chunk's bookkeeping. Requests up to 32 KiB are
// served from slabs (runs of pages cut into blocks of one size class, four classes per doubling); requests up to
// 1 MiB take a run of whole pages; larger ones come from the general heap. One mutex guards the pool; each task
// keeps a few freed small blocks of its own (at most 256 KiB, given back when it ends), so that most objects are
// made and freed without it, and a new chunk is mapped and first touched outside it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tovrik::gitvault::plumbing {

namespace object_pool {

struct Block {
  char* data = nullptr;
  size_t capacity = 0;  // at least what was asked for
};

// Memory for `n` bytes (n > 0). Throws std::bad_alloc when the system has none.
Block Allocate(size_t n);
// Gives back a block exactly as Allocate returned it.
void Free(const Block& b);

// The pool as it stands; the calling task's spare blocks are given back first, so that a task's own blocks count
// as in use only while it holds them.
struct Stats {
  size_t chunks = 0;        // chunks mapped now
  size_t pages_in_use = 0;  // pages of those chunks given to slabs and page runs
  size_t empty_chunks = 0;  // of those chunks, the ones with every page free
  size_t heap_blocks = 0;   // live blocks taken from the general heap
};
Stats CurrentStats();

}  // namespace object_pool

class ObjectBytes {
 public:
  ObjectBytes() noexcept = default;
  explicit ObjectBytes(std::string_view s) { append(s); }
  ObjectBytes(const ObjectBytes&) = delete;
  ObjectBytes& operator=(const ObjectBytes&) = delete;
  ObjectBytes(ObjectBytes&& o) noexcept : block_(o.block_), size_(o.size_) {
    o.block_ = {};
    o.size_ = 0;
  }
  ObjectBytes& operator=(ObjectBytes&& o) noexcept {
    if (this != &o) {
      Release();
      block_ = o.block_;
      size_ = o.size_;
      o.block_ = {};
      o.size_ = 0;
    }
    return *this;
  }
  ~ObjectBytes() { Release(); }

  const char* data() const { return block_.data; }
  char* data() { return block_.data; }
  size_t size() const { return size_; }
  size_t capacity() const { return block_.capacity; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {block_.data, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)

  // Room for `n` bytes in all, exactly as asked (rounded up by the pool), keeping the content.
  void reserve(size_t n) {
    if (n > block_.capacity) Reallocate(n);
  }
  // Sets the size. Bytes past the old size are not initialised: the caller writes them.
  void resize_uninitialized(size_t n) {
    reserve(n);
    size_ = n;
  }
  void append(const char* p, size_t n) {
    if (n == 0) return;
    if (n > block_.capacity - size_) Reallocate(Grown(n));
    std::memcpy(block_.data + size_, p, n);
    size_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void clear() { size_ = 0; }

 private:
  size_t Grown(size_t extra) const {
    const size_t need = size_ + extra;
    return need < 2 * block_.capacity ? 2 * block_.capacity : need;
  }
  void Reallocate(size_t n);
  void Release() {
    if (block_.data != nullptr) object_pool::Free(block_);
    block_ = {};
  }

  object_pool::Block block_;
  size_t size_ = 0;
};

}  // namespace tovrik::gitvault::plumbing

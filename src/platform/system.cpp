/*
 * Small helpers over system calls for path lookup, worker counts, complete writes and aligned page
 * mappings, reporting failure as an errno value, a null pointer or std::bad_alloc.
 */
#include "platform/system.h"

#include "platform/runtime.h"
#include "platform/thread/thread.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>

namespace tovrik::platform {

PathLookup LookupPath(const std::string& path, bool follow_links) {
  struct stat st;
  const int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  // An error of 0 means success to the caller, so a failed call never returns it.
  if (rc != 0) return PathLookup{errno == 0 ? EIO : errno, false, false};
  return PathLookup{0, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

int ProcessorLimit() {
  if (const int used = ProcessorsUsed(); used > 0) return used;
  return AvailableProcessors();
}

// With 16 processors, workers 0 and cap 4 give 4; a cap of 0 still gives 1.
size_t BoundedThreads(int workers, size_t cap) {
  const int n = workers < 1 ? ProcessorLimit() : workers;
  return std::clamp<size_t>(static_cast<size_t>(n), 1, std::max<size_t>(cap, 1));
}

// Returns 0 or the errno of the failed write; by then a leading part of the data may already be
// written.
int WriteAllFd(int fd, const char* p, size_t n) {
  const char* end = p + n;
  while (p < end) {
    const ssize_t w = ::write(fd, p, static_cast<size_t>(end - p));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
  }
  return 0;
}

void* MapAlignedPages(size_t size, bool large_pages) {
  void* p = MapAlignedPagesOrNull(size, large_pages);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* MapAlignedPagesOrNull(size_t size, bool large_pages) noexcept {
  // Twice the size, then trimmed to an aligned run.
  void* raw = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  // The mask works only when size is a power of two. With size 0x200000 and start 0x300000,
  // aligned is 0x400000, and 0x100000 bytes are unmapped on each side.
  const uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + 2 * size;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  if (large_pages) (void)::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void UnmapPages(void* p, size_t size) { ::munmap(p, size); }

// Rounds the start up and the end down, so only whole 2 MiB pages inside the range are advised; a
// range holding none is left alone.
void AdviseLargePages(void* p, size_t size) {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~(kLargePage - 1);
  if (end > start) (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace tovrik::platform

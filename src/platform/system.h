// Small questions and requests to the operating system that have no better home: what a path names, how many
// CPUs the process may use, writing to a descriptor, and whole pages of anonymous memory.
#pragma once

#include <cstddef>
#include <string>

namespace tovrik::platform {

// The descriptor of standard output.
inline constexpr int kStdoutFd = 1;

// What a path names as the system reports it, links followed or not: `err` is 0 when it exists, else the errno of
// the failed lookup.
struct PathLookup {
  int err = 0;
  bool directory = false;
  bool regular = false;
};
PathLookup LookupPath(const std::string& path, bool follow_links);

// The processors set for the process (SetProcessorsUsed, runtime.h) when set; else the CPUs this process may run on
// (affinity and cpuset limits), else the online count; at least 1.
int ProcessorLimit();
// The threads of a step bounded by `cap`: `workers` (a run's worker setting; below 1, ProcessorLimit), at least 1
// and at most `cap`.
size_t BoundedThreads(int workers, size_t cap);

// Writes all `n` bytes to `fd`, retrying interrupted writes: 0, or the errno of the write that failed.
int WriteAllFd(int fd, const char* p, size_t n);

// `size` bytes of zeroed, private, unreserved memory aligned to `size` (a power of two); std::bad_alloc when the
// system refuses. Pages are the system's default kind unless `large_pages` asks for large ones (advice only; a
// system without them gives small pages). A large page is zeroed whole at its first touch, so ask only for memory
// that is filled soon after it is mapped: there one fault replaces hundreds, and the address translations fit the
// processor's caches; memory touched here and there is cheaper in small pages.
void* MapAlignedPages(size_t size, bool large_pages = false);
// The same, but null where the system refuses: for callers that may neither throw nor allocate (an allocator's
// own source of memory).
void* MapAlignedPagesOrNull(size_t size, bool large_pages = false) noexcept;
// Gives back what MapAlignedPages gave (the same address and size).
void UnmapPages(void* p, size_t size);
// Asks for large pages behind the whole large pages that lie within [p, p + size) (advice only, as above): for a
// buffer about to be filled front to back, such as a large document's text.
void AdviseLargePages(void* p, size_t size);

}  // namespace tovrik::platform

// Process-wide runtime settings that a command may scope to itself: the processors the automatic worker counts
// use and a soft memory budget, and the heap-in-use figure of the C library's allocator. These are cooperative:
// nothing here sets an operating-system limit (no setrlimit, no affinity change); code that sizes its workers or
// caches reads them when it starts.
#pragma once

#include <cstdint>

namespace tovrik::platform {

// The processor count set for the process, or 0 when none is set (ProcessorLimit then answers the CPUs the
// process may run on). Every automatic worker count reads ProcessorLimit, which honours this setting.
int ProcessorsUsed();
// Sets it (0 clears it) and returns the previous value.
int SetProcessorsUsed(int n);

// The soft memory budget in bytes, or 0 when none is set. Large caches may shrink to fit it; it is never a hard
// limit and nothing fails for exceeding it.
int64_t SoftMemoryLimit();
// Sets it (0 clears it) and returns the previous value.
int64_t SetSoftMemoryLimit(int64_t bytes);

// Bytes the allocator reports as handed out and not yet freed (in the sanitizer build, the sanitizer
// allocator's own count).
uint64_t HeapInUse();

}  // namespace tovrik::platform

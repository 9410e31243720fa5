// Whether this build runs on a sanitizer's allocator (TOVRIK_SANITIZER_ALLOCATOR): the address or the thread
// sanitizer's malloc replaces the C library's, so heap counts and allocation hooks must come from the sanitizer
// runtime instead.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVRIK_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVRIK_SANITIZER_ALLOCATOR 1
#endif
#endif

// Whether this build runs on the address sanitizer's allocator (TOVRIK_ASAN_ALLOCATOR): its malloc replaces the C
// library's, so heap counts and allocation hooks must come from the sanitizer runtime instead.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TOVRIK_ASAN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIK_ASAN_ALLOCATOR 1
#endif
#endif

// Sixteen bytes at a time, for scans that look for a few kinds of byte in long runs of others: on x86-64 each
// operation on these vectors is one SSE2 instruction, elsewhere the compiler's nearest equivalent. A comparison
// gives all ones in each byte where it holds and zero elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

namespace tovrik::base::bytes16 {

using Bytes16 = unsigned char __attribute__((vector_size(16)));
// The same bytes as signed values: one comparison, `v < 0x20`, then takes both the controls and every byte from
// 0x80 up.
using Signed16 = signed char __attribute__((vector_size(16)));
// The same bytes as two words, the first eight bytes in the first.
using Halves16 = uint64_t __attribute__((vector_size(16)));

template <typename Vector = Bytes16>
inline Vector Load(const void* p) {
  Vector v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit k set where byte k of the comparison result `m` holds.
template <typename Vector>
inline uint32_t Mask(Vector m) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<__attribute__((vector_size(16))) char>(m)));
#else
  uint32_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= static_cast<uint32_t>(m[k] & 1) << k;
  return bits;
#endif
}

}  // namespace tovrik::base::bytes16

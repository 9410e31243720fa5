#include "gitvault/sync/adler32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tovrik::gitvault::sync {
namespace {

constexpr uint32_t kBase = 65521;
// The most bytes whose sums cannot overflow 32 bits from sums below kBase (zlib's NMAX), rounded down to whole
// 32-byte chunks.
constexpr size_t kBlock = 5552 / 32 * 32;

#if defined(__x86_64__)

__attribute__((target("avx2"))) uint32_t SumLanes(__m256i v) {
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  uint64_t sum = 0;
  for (uint32_t lane : lanes) sum += lane;
  return static_cast<uint32_t>(sum % kBase);
}

// Per block: s1 gains the bytes' sum; s2 gains n * s1 (the s1 before the block) plus each byte times the number of
// positions from it to the block's end. Each 32-byte chunk adds its bytes to the s1 lanes, the s1 lanes before it
// (times 32, applied at the end) and its bytes weighted 32 down to 1 to the s2 lanes.
__attribute__((target("avx2"))) uint32_t Adler32Avx2(uint32_t adler, const uint8_t* p, size_t len) {
  uint32_t s1 = adler & 0xFFFF;
  uint32_t s2 = adler >> 16;
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (len >= 32) {
    const size_t n = std::min(len, kBlock) / 32 * 32;
    len -= n;
    __m256i vs1 = _mm256_setr_epi32(static_cast<int>(s1), 0, 0, 0, 0, 0, 0, 0);
    __m256i vs2 = _mm256_setr_epi32(static_cast<int>(s2), 0, 0, 0, 0, 0, 0, 0);
    __m256i before = zero;  // the s1 lanes summed over the chunks, each taken before its chunk
    for (size_t k = n / 32; k > 0; --k) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      p += 32;
      before = _mm256_add_epi32(before, vs1);
      vs1 = _mm256_add_epi32(vs1, _mm256_sad_epu8(bytes, zero));
      vs2 = _mm256_add_epi32(vs2, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
    }
    vs2 = _mm256_add_epi32(vs2, _mm256_slli_epi32(before, 5));
    s1 = SumLanes(vs1);
    s2 = SumLanes(vs2);
  }
  for (; len > 0; --len) {
    s1 += *p++;
    s2 += s1;
  }
  return (s2 % kBase) << 16 | (s1 % kBase);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif

}  // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t len) {
#if defined(__x86_64__)
  if (HasAvx2()) return Adler32Avx2(adler, p, len);
#endif
  // zlib takes at most 4 GiB a call.
  while (len > 0) {
    const auto n = static_cast<uInt>(std::min<size_t>(len, size_t{1} << 30));
    adler = static_cast<uint32_t>(adler32(adler, p, n));
    p += n;
    len -= n;
  }
  return adler;
}

}  // namespace tovrik::gitvault::sync

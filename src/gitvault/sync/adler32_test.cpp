#include "gitvault/sync/adler32.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tovrik::gitvault::sync {
namespace {

uint32_t Zlib(uint32_t adler, const std::vector<uint8_t>& bytes, size_t from, size_t n) {
  return static_cast<uint32_t>(adler32(adler, bytes.data() + from, static_cast<uInt>(n)));
}

// zlib's checksum for every length around the 32-byte chunks and the blocks whose sums must be reduced, at every
// alignment, from start values up to the largest, over random bytes and over the largest bytes (where the sums grow
// fastest), whole and carried over pieces.
TEST(Adler32Test, AgreesWithZlib) {
  std::mt19937 rng(7);
  std::vector<uint8_t> random(70000);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> full(70000, 0xFF);
  const std::vector<size_t> lengths = {0,    1,    31,   32,   33,    63,    64,    5535,
                                       5536, 5537, 5552, 5553, 11072, 11104, 65536, 69990};
  const std::vector<uint32_t> starts = {1, 0, 0xFFF0FFF0, 0x12345678, (65520u << 16) | 65520u};
  for (const std::vector<uint8_t>* bytes : {&random, &full}) {
    for (size_t n : lengths) {
      for (size_t from : {size_t{0}, size_t{1}, size_t{7}}) {
        for (uint32_t start : starts) {
          SCOPED_TRACE(::testing::Message() << n << " from " << from << " start " << start);
          EXPECT_EQ(Adler32(start, bytes->data() + from, n), Zlib(start, *bytes, from, n));
        }
      }
    }
  }
  uint32_t ours = 1;
  uint32_t theirs = 1;
  for (size_t at = 0; at < random.size();) {
    const size_t n = std::min<size_t>(random.size() - at, rng() % 9000);
    ours = Adler32(ours, random.data() + at, n);
    theirs = Zlib(theirs, random, at, n);
    at += n;
  }
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace tovrik::gitvault::sync

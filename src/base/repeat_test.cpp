/*
 * Runs one table of key lists through FirstRepeat, with sizes 16 and 17 on either side of the
 * point where pairwise comparison gives way to sorting, so both ways are held to the same rule.
 */
#include "base/repeat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::base {
namespace {

// n distinct keys "k0", "k1", ..., then `same` pairs (from, to) making key `to` equal to key `from`.
std::vector<std::string> Keys(size_t n, std::vector<std::pair<size_t, size_t>> same) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < n; ++i) keys.push_back("k" + std::to_string(i));
  for (const auto& [from, to] : same) keys[to] = keys[from];
  return keys;
}

TEST(FirstRepeat, PairwiseAndSorted) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    size_t want;
  };
  // In the 40-item case with two pairs, string order puts "k20" before "k5", so the sorted pass
  // meets index 35 first and must still lower its answer to 30.
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {"a"}, 1},
      {"few distinct", Keys(16, {}), 16},
      {"few, repeat next to its first", {"a", "a", "b"}, 1},
      {"few, the earliest second occurrence wins", {"a", "b", "c", "b", "a"}, 3},
      {"many distinct", Keys(40, {}), 40},
      {"many, the earliest second occurrence wins", Keys(40, {{5, 30}, {20, 35}}), 30},
      {"many, three alike", Keys(40, {{3, 25}, {3, 10}}), 10},
      {"many, repeat of the last", Keys(17, {{0, 16}}), 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstRepeat(c.keys.size(), [&](size_t i) -> const std::string& { return c.keys[i]; }), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tovrik::base

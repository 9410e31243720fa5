// Finding the first repeated key among a few items, such as the attributes of one element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace tovrik::base {

// The index of the first of `n` items whose key(i) equals an earlier item's, or `n` when every key is distinct.
// A few items are compared pairwise; more are sorted by key, so that a long list costs n log n, not n².
template <typename Key>
size_t FirstRepeat(size_t n, Key key) {
  if (n <= 16) {
    for (size_t j = 1; j < n; ++j) {
      for (size_t i = 0; i < j; ++i) {
        if (key(i) == key(j)) return j;
      }
    }
    return n;
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  size_t first = n;
  for (size_t k = 1; k < n; ++k) {
    if (key(order[k]) == key(order[k - 1])) first = std::min(first, order[k]);
  }
  return first;
}

}  // namespace tovrik::base

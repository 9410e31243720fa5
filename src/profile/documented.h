// For the tests that pin a list made from the section registry's rows (the command tree, the comparison's
// modules, the scan's orders, the planner's modules): the documented items of a list, in its order. A test
// compares them with the documented list, so that a reordering or a lost item fails, and a section added later
// finds its place among them without touching the test.
#pragma once

#include <algorithm>
#include <vector>

namespace tovrik::profile::testing {

// `listed` without the items `documented` does not hold.
template <typename T, typename U>
std::vector<T> Documented(std::vector<T> listed, const std::vector<U>& documented) {
  std::erase_if(listed, [&](const T& item) {
    return std::find_if(documented.begin(), documented.end(), [&](const U& d) { return d == item; }) ==
           documented.end();
  });
  return listed;
}

}  // namespace tovrik::profile::testing

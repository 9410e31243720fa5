// What a section's folder states of its fixed bounds: the rows the map settings report as fixed safety bounds
// that no preset or `--set` changes. A folder with such bounds defines them in `<folder>/limit_rows.h`; the
// section catalog points to them and the map settings gather them in the order of their table.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrik::profile {

struct LimitRow {
  std::string_view name;  // "<section>.<bound>", unique among all settings
  int64_t value;
  std::string_view unit;
  std::string_view description;
};

}  // namespace tovrik::profile

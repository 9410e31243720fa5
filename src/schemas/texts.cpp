// The table of built-in schema texts. Each text is compiled into the program from data/<name>.schema.json (one
// generated translation unit per text); the table only points at them, so nothing runs at load time.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "schemas/schemas.h"

extern const char tovrik_schema_explanation[];
extern const std::size_t tovrik_schema_explanation_size;
extern const char tovrik_schema_findings[];
extern const std::size_t tovrik_schema_findings_size;
extern const char tovrik_schema_forest[];
extern const std::size_t tovrik_schema_forest_size;
extern const char tovrik_schema_languages[];
extern const std::size_t tovrik_schema_languages_size;
extern const char tovrik_schema_map[];
extern const std::size_t tovrik_schema_map_size;
extern const char tovrik_schema_map_compare[];
extern const std::size_t tovrik_schema_map_compare_size;
extern const char tovrik_schema_stats[];
extern const std::size_t tovrik_schema_stats_size;

namespace tovrik::schemas {
namespace {

struct Entry {
  std::string_view name;
  const char* text;
  const std::size_t* size;
};

// Sorted bytewise by name.
constexpr Entry kTexts[] = {
    {"explanation", tovrik_schema_explanation, &tovrik_schema_explanation_size},
    {"findings", tovrik_schema_findings, &tovrik_schema_findings_size},
    {"forest", tovrik_schema_forest, &tovrik_schema_forest_size},
    {"languages", tovrik_schema_languages, &tovrik_schema_languages_size},
    {"map", tovrik_schema_map, &tovrik_schema_map_size},
    {"map-compare", tovrik_schema_map_compare, &tovrik_schema_map_compare_size},
    {"stats", tovrik_schema_stats, &tovrik_schema_stats_size},
};

}  // namespace

std::vector<std::string> Names() {
  std::vector<std::string> names;
  names.reserve(std::size(kTexts));
  for (const Entry& e : kTexts) names.emplace_back(e.name);
  return names;
}

namespace internal {

std::string_view StoredText(std::string_view name) {
  const Entry* end = std::end(kTexts);
  const Entry* it =
      std::lower_bound(std::begin(kTexts), end, name, [](const Entry& e, std::string_view n) { return e.name < n; });
  if (it == end || it->name != name) return {};
  return std::string_view(it->text, *it->size);
}

}  // namespace internal
}  // namespace tovrik::schemas

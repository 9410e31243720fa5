// The table of built-in schema texts. Each text is compiled into the program from data/<name>.schema.json (one
// generated translation unit per text); the table only points at them, so nothing runs at load time.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "schemas/schemas.h"

extern const char tovrik_schema_assessment[];
extern const std::size_t tovrik_schema_assessment_size;
extern const char tovrik_schema_availability[];
extern const std::size_t tovrik_schema_availability_size;
extern const char tovrik_schema_capabilities[];
extern const std::size_t tovrik_schema_capabilities_size;
extern const char tovrik_schema_cli_capabilities[];
extern const std::size_t tovrik_schema_cli_capabilities_size;
extern const char tovrik_schema_comparison[];
extern const std::size_t tovrik_schema_comparison_size;
extern const char tovrik_schema_declarations[];
extern const std::size_t tovrik_schema_declarations_size;
extern const char tovrik_schema_environments[];
extern const std::size_t tovrik_schema_environments_size;
extern const char tovrik_schema_explanation[];
extern const std::size_t tovrik_schema_explanation_size;
extern const char tovrik_schema_findings[];
extern const std::size_t tovrik_schema_findings_size;
extern const char tovrik_schema_focus[];
extern const std::size_t tovrik_schema_focus_size;
extern const char tovrik_schema_forest[];
extern const std::size_t tovrik_schema_forest_size;
extern const char tovrik_schema_formats[];
extern const std::size_t tovrik_schema_formats_size;
extern const char tovrik_schema_guide[];
extern const std::size_t tovrik_schema_guide_size;
extern const char tovrik_schema_hotspots[];
extern const std::size_t tovrik_schema_hotspots_size;
extern const char tovrik_schema_languages[];
extern const std::size_t tovrik_schema_languages_size;
extern const char tovrik_schema_lockfiles[];
extern const std::size_t tovrik_schema_lockfiles_size;
extern const char tovrik_schema_map[];
extern const std::size_t tovrik_schema_map_size;
extern const char tovrik_schema_map_compare[];
extern const std::size_t tovrik_schema_map_compare_size;
extern const char tovrik_schema_planning[];
extern const std::size_t tovrik_schema_planning_size;
extern const char tovrik_schema_profile[];
extern const std::size_t tovrik_schema_profile_size;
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
    {"assessment", tovrik_schema_assessment, &tovrik_schema_assessment_size},
    {"availability", tovrik_schema_availability, &tovrik_schema_availability_size},
    {"capabilities", tovrik_schema_capabilities, &tovrik_schema_capabilities_size},
    {"cli-capabilities", tovrik_schema_cli_capabilities, &tovrik_schema_cli_capabilities_size},
    {"comparison", tovrik_schema_comparison, &tovrik_schema_comparison_size},
    {"declarations", tovrik_schema_declarations, &tovrik_schema_declarations_size},
    {"environments", tovrik_schema_environments, &tovrik_schema_environments_size},
    {"explanation", tovrik_schema_explanation, &tovrik_schema_explanation_size},
    {"findings", tovrik_schema_findings, &tovrik_schema_findings_size},
    {"focus", tovrik_schema_focus, &tovrik_schema_focus_size},
    {"forest", tovrik_schema_forest, &tovrik_schema_forest_size},
    {"formats", tovrik_schema_formats, &tovrik_schema_formats_size},
    {"guide", tovrik_schema_guide, &tovrik_schema_guide_size},
    {"hotspots", tovrik_schema_hotspots, &tovrik_schema_hotspots_size},
    {"languages", tovrik_schema_languages, &tovrik_schema_languages_size},
    {"lockfiles", tovrik_schema_lockfiles, &tovrik_schema_lockfiles_size},
    {"map", tovrik_schema_map, &tovrik_schema_map_size},
    {"map-compare", tovrik_schema_map_compare, &tovrik_schema_map_compare_size},
    {"planning", tovrik_schema_planning, &tovrik_schema_planning_size},
    {"profile", tovrik_schema_profile, &tovrik_schema_profile_size},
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

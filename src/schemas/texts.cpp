// The table of built-in schema texts. Each text is compiled into the program from data/<name>.schema.json (one
// generated translation unit per text); the table only points at them, so nothing runs at load time. The build
// lists every text of data/, sorted by name, as TOVRIK_SCHEMA_TEXT(name, symbol) lines (schemas/text_list.inc),
// so no list here names a schema.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "schemas/schemas.h"

#define TOVRIK_SCHEMA_TEXT(name, symbol) \
  extern const char symbol[];            \
  extern const std::size_t symbol##_size;
#include "schemas/text_list.inc"
#undef TOVRIK_SCHEMA_TEXT

namespace tovrik::schemas {
namespace {

struct Entry {
  std::string_view name;
  const char* text;
  const std::size_t* size;
};

constexpr Entry kTexts[] = {
#define TOVRIK_SCHEMA_TEXT(name, symbol) {name, symbol, &symbol##_size},
#include "schemas/text_list.inc"
#undef TOVRIK_SCHEMA_TEXT
};

constexpr bool ByName(const Entry& a, const Entry& b) { return a.name < b.name; }
// Names() and the look-up below rely on the bytewise order.
static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts), ByName));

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

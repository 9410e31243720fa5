// Hash maps over the constant table arrays, built once at start-up and only read afterwards.
#include "vexalang/data/ident_tables.h"

#include <cassert>
#include <unordered_map>

#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data {
namespace {

using RowMap = std::unordered_map<std::string_view, LanguageList>;

// Each map is created by its builder and never freed or changed afterwards. The pointers are constant-
// initialised, so builders may run from any start-up code without depending on static construction order.
constinit const std::unordered_map<std::string_view, std::string_view>* g_alias = nullptr;
constinit const RowMap* g_extension = nullptr;
constinit const RowMap* g_filename = nullptr;
constinit const RowMap* g_interpreter = nullptr;
constinit const std::unordered_map<std::string_view, std::string_view>* g_group = nullptr;
constinit const std::unordered_map<std::string_view, std::int64_t>* g_id = nullptr;
constinit const std::unordered_map<std::string_view, std::uint8_t>* g_type = nullptr;

const RowMap* BuildRowMap(std::span<const internal::KeyedRow> rows, std::span<const std::string_view> names) {
  auto* map = new RowMap();
  map->reserve(rows.size());
  for (const internal::KeyedRow& row : rows) {
    assert(row.count > 0 && std::size_t{row.first} + row.count <= names.size());
    [[maybe_unused]] bool inserted = map->emplace(row.key, names.subspan(row.first, row.count)).second;
    assert(inserted);
  }
  return map;
}

template <typename V>
const std::unordered_map<std::string_view, V>* BuildParallelMap(std::span<const std::string_view> keys,
                                                                std::span<const V> values) {
  assert(keys.size() == values.size());
  auto* map = new std::unordered_map<std::string_view, V>();
  map->reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    [[maybe_unused]] bool inserted = map->emplace(keys[i], values[i]).second;
    assert(inserted);
  }
  return map;
}

LanguageList FindRow(const RowMap* map, std::string_view key) {
  assert(map != nullptr && "table read before it was built");
  auto it = map->find(key);
  return it == map->end() ? LanguageList() : it->second;
}

}  // namespace

// A builder that already ran does nothing: the tables are fixed, so building them twice could only repeat work.

void BuildAliasTable() {
  if (g_alias != nullptr) return;
  g_alias = BuildParallelMap(internal::AliasKeys(), internal::AliasNames());
}

void BuildExtensionAndFilenameTables() {
  if (g_extension != nullptr) return;
  g_extension = BuildRowMap(internal::ExtensionRows(), internal::ExtensionRowNames());
  g_filename = BuildRowMap(internal::FilenameRows(), internal::FilenameRowNames());
}

void BuildGroupIdInterpreterTables() {
  if (g_group != nullptr) return;
  g_group = BuildParallelMap(internal::GroupMembers(), internal::GroupNames());
  g_id = BuildParallelMap(internal::LanguageNameArray(), internal::LanguageIDArray());
  g_interpreter = BuildRowMap(internal::InterpreterRows(), internal::InterpreterRowNames());
}

void BuildLanguageTypes() {
  if (g_type != nullptr) return;
  g_type = BuildParallelMap(internal::LanguageNameArray(), internal::LanguageTypeArray());
}

std::string_view LanguageByAliasKey(std::string_view alias_key) {
  assert(g_alias != nullptr && "alias table read before it was built");
  auto it = g_alias->find(alias_key);
  return it == g_alias->end() ? std::string_view() : it->second;
}

LanguageList ExtensionLanguages(std::string_view extension) { return FindRow(g_extension, extension); }
LanguageList FilenameLanguages(std::string_view filename) { return FindRow(g_filename, filename); }
LanguageList InterpreterLanguages(std::string_view interpreter) { return FindRow(g_interpreter, interpreter); }

std::string_view LanguageGroup(std::string_view name) {
  assert(g_group != nullptr && "group table read before it was built");
  auto it = g_group->find(name);
  return it == g_group->end() ? std::string_view() : it->second;
}

std::optional<std::int64_t> LanguageID(std::string_view name) {
  assert(g_id != nullptr && "id table read before it was built");
  auto it = g_id->find(name);
  if (it == g_id->end()) return std::nullopt;
  return it->second;
}

int LanguageType(std::string_view name) {
  assert(g_type != nullptr && "type table read before it was built");
  auto it = g_type->find(name);
  return it == g_type->end() ? 0 : it->second;
}

std::span<const std::string_view> LanguageNames() { return internal::LanguageNameArray(); }
std::span<const std::int64_t> LanguageIDValues() { return internal::LanguageIDArray(); }
std::span<const std::uint8_t> LanguageTypeValues() { return internal::LanguageTypeArray(); }

}  // namespace tovrik::vexalang::data

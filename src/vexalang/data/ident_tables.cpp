// Hash maps over the constant table arrays, each built once on its first lookup and only read afterwards.
#include "vexalang/data/ident_tables.h"

#include <cassert>
#include <unordered_map>

#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data {
namespace {

using RowMap = std::unordered_map<std::string_view, LanguageList>;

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

LanguageList FindRow(const RowMap& map, std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? LanguageList() : it->second;
}

// Each map is built on its first lookup (a function-local static: one thread builds it, threads arriving
// meanwhile wait) and is never freed or changed afterwards.
const std::unordered_map<std::string_view, std::string_view>& AliasTable() {
  static const auto* const map = BuildParallelMap(internal::AliasKeys(), internal::AliasNames());
  return *map;
}
const RowMap& ExtensionTable() {
  static const RowMap* const map = BuildRowMap(internal::ExtensionRows(), internal::ExtensionRowNames());
  return *map;
}
const RowMap& FilenameTable() {
  static const RowMap* const map = BuildRowMap(internal::FilenameRows(), internal::FilenameRowNames());
  return *map;
}
const std::unordered_map<std::string_view, std::string_view>& GroupTable() {
  static const auto* const map = BuildParallelMap(internal::GroupMembers(), internal::GroupNames());
  return *map;
}
const std::unordered_map<std::string_view, std::int64_t>& IDTable() {
  static const auto* const map = BuildParallelMap(internal::LanguageNameArray(), internal::LanguageIDArray());
  return *map;
}
const RowMap& InterpreterTable() {
  static const RowMap* const map = BuildRowMap(internal::InterpreterRows(), internal::InterpreterRowNames());
  return *map;
}
const std::unordered_map<std::string_view, std::uint8_t>& TypeTable() {
  static const auto* const map = BuildParallelMap(internal::LanguageNameArray(), internal::LanguageTypeArray());
  return *map;
}

}  // namespace

// A builder that already ran does nothing: the tables are fixed, so building them twice could only repeat work.

void BuildAliasTable() { (void)AliasTable(); }

void BuildExtensionAndFilenameTables() {
  (void)ExtensionTable();
  (void)FilenameTable();
}

void BuildGroupIdInterpreterTables() {
  (void)GroupTable();
  (void)IDTable();
  (void)InterpreterTable();
}

void BuildLanguageTypes() { (void)TypeTable(); }

std::string_view LanguageByAliasKey(std::string_view alias_key) {
  const auto& table = AliasTable();
  auto it = table.find(alias_key);
  return it == table.end() ? std::string_view() : it->second;
}

LanguageList ExtensionLanguages(std::string_view extension) { return FindRow(ExtensionTable(), extension); }
LanguageList FilenameLanguages(std::string_view filename) { return FindRow(FilenameTable(), filename); }
LanguageList InterpreterLanguages(std::string_view interpreter) { return FindRow(InterpreterTable(), interpreter); }

std::string_view LanguageGroup(std::string_view name) {
  const auto& table = GroupTable();
  auto it = table.find(name);
  return it == table.end() ? std::string_view() : it->second;
}

std::optional<std::int64_t> LanguageID(std::string_view name) {
  const auto& table = IDTable();
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

int LanguageType(std::string_view name) {
  const auto& table = TypeTable();
  auto it = table.find(name);
  return it == table.end() ? 0 : it->second;
}

std::span<const std::string_view> LanguageNames() { return internal::LanguageNameArray(); }
std::span<const std::int64_t> LanguageIDValues() { return internal::LanguageIDArray(); }
std::span<const std::uint8_t> LanguageTypeValues() { return internal::LanguageTypeArray(); }

}  // namespace tovrik::vexalang::data

// Hash maps over the constant table arrays, each built once on its first lookup and only read afterwards.
#include "vexalang/data/ident_tables.h"

#include <cassert>
#include <unordered_map>

#include "vexalang/data/ident_data.h"

namespace tovrik::vexalang::data {
namespace {

using RowMap = std::unordered_map<std::string_view, LanguageList>;

// Every value is a view into `names`, so the map holds no copies of the language names: a row with
// first 3 and count 2 maps its key to `names[3]` and `names[4]`. The arrays must therefore outlive
// the map.
const RowMap* BuildRowMap(std::span<const internal::KeyedRow> rows, std::span<const std::string_view> names) {
  auto* map = new RowMap();
  map->reserve(rows.size());
  for (const internal::KeyedRow& row : rows) {
    // Widening `first` before the addition keeps the sum from wrapping in a narrower type. A zero
    // count is refused because an empty list already means that the key was not found.
    assert(row.count > 0 && std::size_t{row.first} + row.count <= names.size());
    // `emplace` keeps the existing entry when a key repeats, so the first row would win. The call
    // stays outside the `assert`, since under NDEBUG the assert and anything inside it disappear.
    [[maybe_unused]] bool inserted = map->emplace(row.key, names.subspan(row.first, row.count)).second;
    assert(inserted);
  }
  return map;
}

// Pairs the two arrays by index, so `keys[i]` maps to `values[i]`. `V` comes from the value array,
// which lets one function serve names, ids and type codes.
template <typename V>
const std::unordered_map<std::string_view, V>* BuildParallelMap(std::span<const std::string_view> keys,
                                                                std::span<const V> values) {
  assert(keys.size() == values.size());
  auto* map = new std::unordered_map<std::string_view, V>();
  map->reserve(keys.size());
  // The bound comes from `keys` alone, which is why equal lengths are a precondition.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    [[maybe_unused]] bool inserted = map->emplace(keys[i], values[i]).second;
    assert(inserted);
  }
  return map;
}

// A miss gives a default, empty span; a hit copies only the span, not the names it covers.
LanguageList FindRow(const RowMap& map, std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? LanguageList() : it->second;
}

// The maps, each made from its constant arrays.
const auto* MakeAliases() { return BuildParallelMap(internal::AliasKeys(), internal::AliasNames()); }
const RowMap* MakeExtensions() { return BuildRowMap(internal::ExtensionRows(), internal::ExtensionRowNames()); }
const RowMap* MakeFilenames() { return BuildRowMap(internal::FilenameRows(), internal::FilenameRowNames()); }
const auto* MakeGroups() { return BuildParallelMap(internal::GroupMembers(), internal::GroupNames()); }
const auto* MakeIDs() { return BuildParallelMap(internal::LanguageNameArray(), internal::LanguageIDArray()); }
const RowMap* MakeInterpreters() { return BuildRowMap(internal::InterpreterRows(), internal::InterpreterRowNames()); }
const auto* MakeTypes() { return BuildParallelMap(internal::LanguageNameArray(), internal::LanguageTypeArray()); }

// The map that `Make` makes, made on its first lookup (a function-local static: one thread makes it, threads
// arriving meanwhile wait) and never freed or changed afterwards.
template <auto Make>
const auto& Table() {
  // `Make` is a template argument, so each maker gets its own static. The extension and filename
  // maps share a type yet stay separate tables.
  static const auto* const table = Make();
  return *table;
}

// The optional keeps a stored zero apart from a miss, which matters for ids, where 0 is a real
// value.
template <typename Map>
auto FindValue(const Map& map, std::string_view key) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// A builder that already ran does nothing: the tables are fixed, so building them twice could only repeat work.

void BuildAliasTable() { (void)Table<MakeAliases>(); }

void BuildExtensionAndFilenameTables() {
  (void)Table<MakeExtensions>();
  (void)Table<MakeFilenames>();
}

void BuildGroupIdInterpreterTables() {
  (void)Table<MakeGroups>();
  (void)Table<MakeIDs>();
  (void)Table<MakeInterpreters>();
}

void BuildLanguageTypes() { (void)Table<MakeTypes>(); }

std::string_view LanguageByAliasKey(std::string_view alias_key) {
  return FindValue(Table<MakeAliases>(), alias_key).value_or(std::string_view());
}

LanguageList ExtensionLanguages(std::string_view extension) { return FindRow(Table<MakeExtensions>(), extension); }
LanguageList FilenameLanguages(std::string_view filename) { return FindRow(Table<MakeFilenames>(), filename); }
LanguageList InterpreterLanguages(std::string_view interpreter) {
  return FindRow(Table<MakeInterpreters>(), interpreter);
}

std::string_view LanguageGroup(std::string_view name) {
  return FindValue(Table<MakeGroups>(), name).value_or(std::string_view());
}

std::optional<std::int64_t> LanguageID(std::string_view name) { return FindValue(Table<MakeIDs>(), name); }

// The stored byte widens to `int`. Folding a miss into 0 works because the stored codes start at
// 1.
int LanguageType(std::string_view name) { return FindValue(Table<MakeTypes>(), name).value_or(0); }

std::span<const std::string_view> LanguageNames() { return internal::LanguageNameArray(); }
std::span<const std::int64_t> LanguageIDValues() { return internal::LanguageIDArray(); }
std::span<const std::uint8_t> LanguageTypeValues() { return internal::LanguageTypeArray(); }

}  // namespace tovrik::vexalang::data

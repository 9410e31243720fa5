// The constant arrays behind the identification tables, one translation unit per table. Only the table
// builders (ident_tables.cpp) and the tests read these; everyone else uses ident_tables.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovrik::vexalang::data::internal {

// One row of a key-to-languages table: the row's languages are names[first, first + count).
struct KeyedRow {
  std::string_view key;
  std::uint16_t first;
  std::uint16_t count;
};

// Extension table: 1,486 rows in ascending byte order of the keys, 1,746 names.
std::span<const KeyedRow> ExtensionRows();
std::span<const std::string_view> ExtensionRowNames();

// File-name table: 419 rows, 423 names.
std::span<const KeyedRow> FilenameRows();
std::span<const std::string_view> FilenameRowNames();

// Interpreter table: 168 rows, 176 names.
std::span<const KeyedRow> InterpreterRows();
std::span<const std::string_view> InterpreterRowNames();

// Alias table: 1,265 keys in ascending byte order and the parallel canonical names.
std::span<const std::string_view> AliasKeys();
std::span<const std::string_view> AliasNames();

// The 833 language names in ascending byte order with their parallel ids and type codes.
std::span<const std::string_view> LanguageNameArray();
std::span<const std::int64_t> LanguageIDArray();
std::span<const std::uint8_t> LanguageTypeArray();

// Group table: the 85 grouped languages in ascending byte order and the parallel group names.
std::span<const std::string_view> GroupMembers();
std::span<const std::string_view> GroupNames();

}  // namespace tovrik::vexalang::data::internal

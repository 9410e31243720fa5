// The language-identification tables: extensions, file names, interpreters, aliases, groups, ids and types,
// and the content tests that recognise generated files.
//
// Every table is built exactly once, on its first lookup: nothing is built at load time, and a run that never
// identifies a language builds none. The first lookup of a table builds it while any other thread looking it up
// at the same moment waits; afterwards the tables never change, so any number of threads may read them at the
// same time without locks. The builders below build their tables at once (the knowledge base's `Initialize`
// calls them to build everything ahead of use):
//
//   BuildAliasTable();                    // languageByAliasKey
//   BuildExtensionAndFilenameTables();    // extensionLanguages, filenameLanguages
//   BuildGeneratedContentDetectors();     // the 16 detector patterns
//   BuildGroupIdInterpreterTables();      // languageGroups, languageIDs, interpreterLanguages
//   BuildLanguageTypes();                 // languageTypes
//
// A builder whose table exists returns at once.
//
// Lookups are one hash probe on the exact key and allocate nothing: a row is handed out as a view of the
// table's own constant storage, valid for the life of the process. Language names are the canonical names,
// compared byte for byte; multi-language rows are in ascending byte order of the names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovrik::vexalang::data {

// A row of languages: canonical names, shared and read-only. Empty when the key is not in the table
// (no table holds an empty row, so empty means "not found").
using LanguageList = std::span<const std::string_view>;

// --- builders (optional: every lookup builds its table) ----------------------------------------------------

void BuildAliasTable();
void BuildExtensionAndFilenameTables();
void BuildGeneratedContentDetectors();
void BuildGroupIdInterpreterTables();
void BuildLanguageTypes();

// --- lookups -----------------------------------------------------------------------------------------------

// The canonical name for an alias key exactly as given (the caller normalises: text
// before the first ",", spaces turned into "_", lower case). Empty view when the key is unknown.
std::string_view LanguageByAliasKey(std::string_view alias_key);

// The candidates of a lower-case extension with its leading dot (".js", ".tar.gz").
LanguageList ExtensionLanguages(std::string_view extension);

// The languages of an exact base file name ("Makefile", ".bashrc"), case-sensitive.
LanguageList FilenameLanguages(std::string_view filename);

// The languages of an interpreter command name ("python3", "node"), case-sensitive.
LanguageList InterpreterLanguages(std::string_view interpreter);

// The group language of a canonical name; empty view when it has none.
std::string_view LanguageGroup(std::string_view name);

// The numeric id of a canonical name; nullopt when the name is not a language (0 is a real id).
std::optional<std::int64_t> LanguageID(std::string_view name);

// The type code of a canonical name: 1 data, 2 programming, 3 markup, 4 prose; 0 for a name
// that is not a language.
int LanguageType(std::string_view name);

// The 833 canonical names in ascending byte order (the name array of the id and type tables), and the
// parallel arrays of their ids and type codes. Constant data, available before any builder runs.
std::span<const std::string_view> LanguageNames();
std::span<const std::int64_t> LanguageIDValues();
std::span<const std::uint8_t> LanguageTypeValues();

// --- generated-file content tests ------------------------------------------------------------------------

// One content test: (lower-cased path, lower-cased final extension with its dot or empty, content) -> true
// when the content shows that a tool wrote the file. Pure; no state, no failure.
using GeneratedContentDetector = bool (*)(std::string_view path, std::string_view extension, std::string_view content);

// The 31 tests in their fixed order. The caller walks them and stops at the first true answer. The tests build
// their patterns and sets on their first call.
std::span<const GeneratedContentDetector> GeneratedContentDetectors();

}  // namespace tovrik::vexalang::data

// Placeholder bodies; the tables are filled in by the table files of this folder.
#include "vexalang/data/ident_tables.h"

namespace tovrik::vexalang::data {

void BuildAliasTable() {}
void BuildExtensionAndFilenameTables() {}
void BuildGeneratedContentDetectors() {}
void BuildGroupIdInterpreterTables() {}
void BuildLanguageTypes() {}

std::string_view LanguageByAliasKey(std::string_view) { return {}; }
LanguageList ExtensionLanguages(std::string_view) { return {}; }
LanguageList FilenameLanguages(std::string_view) { return {}; }
LanguageList InterpreterLanguages(std::string_view) { return {}; }
std::string_view LanguageGroup(std::string_view) { return {}; }
std::optional<std::int64_t> LanguageID(std::string_view) { return std::nullopt; }
int LanguageType(std::string_view) { return 0; }
std::span<const std::string_view> LanguageNames() { return {}; }
std::span<const std::int64_t> LanguageIDValues() { return {}; }
std::span<const std::uint8_t> LanguageTypeValues() { return {}; }
std::span<const GeneratedContentDetector> GeneratedContentDetectors() { return {}; }

}  // namespace tovrik::vexalang::data

// Questions about one language name or one path, answered from the language tables: the canonical language of
// an alias, a language's id, record, type and group, and whether a path is vendored, documentation or
// generated.
//
// Every operation only reads tables built once, on their first use (knowledge_base.h), so any
// number of threads may call them at once. Names are canonical language names compared byte for byte, except
// where an alias is resolved. Paths are taken exactly as passed (relative, "/"-separated, case kept) and never
// touch the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "vexalang/data/language_info.h"
#include "vexalang/data/type.h"

namespace tovrik::vexalang {

// The alias key of a name: the text before the first ",", each space turned into "_", lower-cased (Unicode
// lower-case mapping per character; bytes that are not valid UTF-8 are kept as they are).
std::string ConvertToAliasKey(std::string_view name);

// The canonical language of an alias ("ruby", "Common Lisp", "c#"); nullopt when no language has it. The
// view points into the language tables.
std::optional<std::string_view> GetLanguageByAlias(std::string_view alias);
inline std::optional<std::string_view> LanguageByAlias(std::string_view alias) { return GetLanguageByAlias(alias); }

// The numeric id of an exact canonical name; nullopt for any other text (0 is a real id).
std::optional<std::int64_t> GetLanguageID(std::string_view name);

// The record of an exact canonical name, or the error `language "<name>" not found`.
base::Result<data::LanguageInfo> GetLanguageInfo(std::string_view name);
// The record of an id, or the error "language <id> not found".
base::Result<data::LanguageInfo> GetLanguageInfoByID(std::int64_t id);

// The type of an exact canonical name; kTypeUnknown (0) for any other text.
data::Type GetLanguageType(std::string_view name);

// The group language of an exact canonical name ("TypeScript" for "TSX"); empty when it has none.
std::string_view GetLanguageGroup(std::string_view name);

// True when the vendored-path rules match the path.
bool IsVendor(std::string_view path);
// True when one of the documentation path rules matches the path.
bool IsDocumentation(std::string_view path);
// True when the path's extension, one of the generated-path rules, or one of the generated-content tests (asked
// with the lower-cased path and extension and `content`, a prefix of the file) shows that a tool wrote the file.
bool IsGenerated(std::string_view path, std::string_view content);

// The final extension of a path: from its last "." to the end, provided no "/" or "\" follows that dot; empty
// otherwise. Letter case kept.
std::string_view FinalExtension(std::string_view path);

}  // namespace tovrik::vexalang

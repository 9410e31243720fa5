// JVM and .NET imports: the source files whose imports the intent detector reads with the token lexer, and the
// reader of Java and Kotlin `import` statements. Each imported name counts only through the capability
// catalogue ("maven-import"); every capability found becomes one capability observation with the statement's
// lines. Nothing is resolved against a build. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/observation.h"
#include "intentmap/observer.h"
#include "intentmap/source_lexer.h"

namespace tovrik::intentmap {

// Whether the path's extension (from the last '.' of its last segment), lower-cased, is one of the source
// languages whose imports are read: .java .kt .cs .vb .ts .tsx .js .jsx .mjs .cjs.
bool IsExtraImport(std::string_view path);

struct ImportsResult {
  std::vector<Observation> Observations;
  bool Truncated = false;  // the token bound cut the file short; the observations of its first tokens are kept
};

// Lexes `content` ("kotlin" when the lower-cased path ends with ".kt", else "java") in a pooled buffer and reads
// its imports.
ImportsResult ParseJVMImportsBounded(std::string_view path, std::string_view content);

// The observations of the top-level import statements of `tokens`, in file order.
std::vector<Observation> ParseJVMImportsTokens(std::string_view path, SourceLanguage language,
                                               const std::vector<SourceToken>& tokens);

// A capability observation of an import: kind "capability", state "observed", basis "imported", the path as
// given, the lines, and the properties "import" (a copy of `import_name`) and "evidence_scope" (from the path).
Observation NewImportObservation(std::string_view path, std::string_view capability, std::string_view import_name,
                                 int64_t start_line, int64_t end_line);

// The detector's view of an import reader's result: its observations, and the omission "import_token_limit"
// when the token bound cut the file short.
ReadResult ImportReadResult(ImportsResult r);

namespace internal {
// One statement as read, before the catalogue.
struct ImportStatement {
  std::string Name;
  int32_t StartLine = 0;
  int32_t EndLine = 0;
  bool Static = false;
  bool Alias = false;
};
std::vector<ImportStatement> ReadJVMImportStatements(SourceLanguage language, const std::vector<SourceToken>& tokens);
// One observation per capability that the catalogue gives each statement's name under `kind`, with
// "import_static" and "import_alias" as read.
std::vector<Observation> StatementObservations(std::string_view path, std::string_view kind,
                                               const std::vector<ImportStatement>& statements);
}  // namespace internal

}  // namespace tovrik::intentmap

// JavaScript and TypeScript imports: the module each top-level import statement, TypeScript import-equals-require
// declaration and CommonJS require call names, reduced to its npm package root and looked up in the capability
// catalogue; one capability observation per capability found, marked "type_only" when only types come in.
//
// Guards against text that only looks like an import: JSX element content, a file that declares its own
// `require`, Node built-ins, relative and absolute paths, URLs and names that are no npm package names. Not read:
// `import(` and `import.`, re-exports, and anything inside braces. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/jvm_imports.h"
#include "intentmap/observation.h"
#include "intentmap/source_lexer.h"

namespace tovrik::intentmap {

// Lexes `content` as "js" in a pooled buffer and reads its imports.
ImportsResult ParseJSImportsBounded(std::string_view path, std::string_view content);

// The observations of `tokens` in statement order; `complete` is false when the token list was cut short, and then
// no require call counts (a declaration of require beyond the bound would stay unseen).
std::vector<Observation> ParseJSImportsTokens(std::string_view path, const std::vector<SourceToken>& tokens,
                                              bool complete);

// One flag per token: true inside JSX element content.
std::vector<bool> JsJSXTextMask(const std::vector<SourceToken>& tokens);

// Whether the file declares a binding of its own named require.
bool JsRequireShadowed(const std::vector<SourceToken>& tokens);

// Whether the import statement whose "import" token is at `n` brings in types only.
bool TsImportTypeOnly(const std::vector<SourceToken>& tokens, std::size_t n);

struct ImportEqualsRequire {
  std::string_view Module;
  std::size_t Close = 0;  // index of the ')'
  bool Matched = false;
};
// `import [type] Name = require("module")` at the "import" token `n`.
ImportEqualsRequire TsImportEqualsRequire(const std::vector<SourceToken>& tokens, std::size_t n);

// Appends the observations of one imported module.
void AddJSImport(std::vector<Observation>& out, std::string_view path, int64_t start_line, int64_t end_line,
                 std::string_view module, bool type_only);

// The npm package root of a module specifier ("lodash/fp" -> "lodash", "@s/n/x" -> "@s/n"), or empty when the
// module is no package (a built-in, a path, a URL, an invalid name).
std::string JsImportPackageName(std::string_view module);

bool ValidNPMImportName(std::string_view text);

namespace internal {

// One module reference as the reader finds it, before the package root and the catalogue.
struct JsModuleReference {
  std::string_view Module;
  int32_t StartLine = 0;
  int32_t EndLine = 0;
  bool TypeOnly = false;
  bool Require = false;
};
std::vector<JsModuleReference> ReadJSModuleReferences(std::string_view path, const std::vector<SourceToken>& tokens,
                                                      bool complete);

// The JSX mask computed by re-scanning each element's content token by token, as a reference for the tests.
std::vector<bool> JsJSXTextMaskDirect(const std::vector<SourceToken>& tokens);

}  // namespace internal

}  // namespace tovrik::intentmap

// .NET imports: C# `using` directives (also `global using` and `using static`, at the top level or directly in a
// namespace body) and Visual Basic `Imports` statements. Each name counts only through the capability catalogue
// ("nuget-import" for C#, "nuget-import-vb" for Visual Basic); every capability found becomes one capability
// observation. Pure functions; thread-safe.
#pragma once

#include <string_view>
#include <vector>

#include "intentmap/jvm_imports.h"
#include "intentmap/observation.h"
#include "intentmap/source_lexer.h"

namespace tovrik::intentmap {

// Lexes `content` ("vb" when the lower-cased path ends with ".vb", else "cs") in a pooled buffer and reads its
// directives.
ImportsResult ParseDotnetImportsBounded(std::string_view path, std::string_view content);

std::vector<Observation> ParseDotnetImportsTokens(std::string_view path, bool visual_basic,
                                                  const std::vector<SourceToken>& tokens);

// One flag per token: true for a token whose innermost enclosing brace block is a C# namespace body.
std::vector<bool> CsNamespaceScopes(const std::vector<SourceToken>& tokens);

namespace internal {
std::vector<ImportStatement> ReadDotnetImportStatements(bool visual_basic, const std::vector<SourceToken>& tokens);
}  // namespace internal

}  // namespace tovrik::intentmap

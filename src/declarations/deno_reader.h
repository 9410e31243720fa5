// The Deno configuration reader: deno.json and deno.jsonc, comments removed, decoded with the strict JSON
// decoder, for the package name and version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "deno".
std::optional<Document> ParseDeno(std::string_view path, std::string_view content);

// The bytes without their "//" line comments and "/* */" block comments; text inside JSON strings is kept
// whole. An unterminated block comment runs to the end. Nothing else of JSONC (trailing commas) is handled.
std::string stripJSONC(std::string_view bytes);

}  // namespace tovrik::declarations

// The Deno configuration reader: deno.json and deno.jsonc, comments blanked (jsontext::BlankComments), decoded with the
// strict JSON decoder, for the package name and version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "deno".
std::optional<Document> ParseDeno(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

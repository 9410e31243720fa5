// The Composer manifest reader: composer.json decoded with the strict JSON decoder, for the package name and
// version and the names of the packages it requires.
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "php-composer".
std::optional<Document> ParsePHP(std::string_view path, std::string_view content);

// A Composer package name: lower-case vendor and package separated by one "/", at most 8192 bytes.
bool phpNameOK(std::string_view name);

}  // namespace tovrik::declarations

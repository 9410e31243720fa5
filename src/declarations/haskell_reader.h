// The Haskell manifest readers: a *.cabal package description (its name: and version: fields, read with two
// anchored patterns) and stack.yaml (recognised only: it names no package).
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A base name ending ".cabal" gives a document of kind "haskell-cabal"; any other (stack.yaml) one of kind
// "haskell-stack".
std::optional<Document> ParseHaskell(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

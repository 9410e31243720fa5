// The Dart pub manifest reader: pubspec.yaml read line by line, without a YAML decoder.
//
// It takes the top-level name and version, one "dart-dependency" requirement per entry of the dependencies and
// dev_dependencies sections (none for dependency_overrides), and a "pub-path-dependency" reference to the
// pubspec.yaml of each local path dependency that stays inside the scanned tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "dart-pub".
std::optional<Document> ParseDart(std::string_view path, std::string_view content);

// The value of the first top-level "key: value" line for that key (quotes and a trailing comment left out), or
// "" when there is none.
std::string parseSimpleYAMLIdentifier(std::string_view content, std::string_view key);

// The text before the first " #", or "" for a text that begins with "#".
std::string_view stripDartComment(std::string_view text);

}  // namespace tovrik::declarations

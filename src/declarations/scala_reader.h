// The sbt build reader: build.sbt, never run, for its first static name := "..." and version := "..." settings.
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "scala-sbt".
std::optional<Document> ParseScala(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

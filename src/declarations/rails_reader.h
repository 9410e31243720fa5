// The Rails application reader: config/application.rb names its application by its first top-level module.
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// A document of kind "ruby-rails-app" whose project name is the first module name, with no requirements and
// no diagnostics; none when the content is over 64 KiB or declares no module name of at most 128 bytes.
std::optional<Document> ParseRailsApp(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

// The Ruby manifest readers: Bundler Gemfiles and gem specifications, both Ruby programs that are never run.
//
// A Gemfile is read line by line: each gem line gives a "ruby-gem-dependency" requirement whose state and
// condition come from the group, optional-group and conditional blocks around it (tracked as a stack of open
// blocks; other do/end blocks are transparent) or from a trailing if/unless. A gem specification gives the
// first static `.name =` and `.version =` string assignments.
#pragma once

#include <optional>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// "Gemfile" gives a document of kind "ruby-bundler", a base name ending ".gemspec" one of kind "ruby-gem";
// none for anything else.
std::optional<Document> ParseRuby(std::string_view path, std::string_view content);

}  // namespace tovrik::declarations

// config/application.rb into a Rails application document.
#include "declarations/rails_reader.h"

#include <string>

#include "base/lazy_regex.h"
#include "declarations/lines_common.h"

namespace tovrik::declarations {
namespace {

constexpr size_t kRailsAppBytes = 65536;
constexpr size_t kRailsModuleBytes = 128;

// With (?m), ^ and $ match at line ends, and only a comment may follow the name: "module Conduit #
// the app" gives "Conduit", while "module Admin::Panel" does not match. A name needs at least two
// characters.
const base::LazyRegex kRailsModule(R"re((?m)^\s*module\s+([A-Z][A-Za-z0-9]+)\s*(?:#.*)?$)re");

}  // namespace

std::optional<Document> ParseRailsApp(std::string_view path, std::string_view content) {
  if (content.size() > kRailsAppBytes) return std::nullopt;
  std::optional<std::string_view> name = firstGroup(*kRailsModule, content);
  // The length is checked after the search, so an over-long name gives no document and no later
  // module is tried.
  if (!name || name->size() > kRailsModuleBytes) return std::nullopt;
  Document doc = NewDocument(path, "ruby-rails-app");
  doc.Project->Name = std::string(*name);
  return doc;
}

}  // namespace tovrik::declarations

/*
 * Answers questions about one language name or one path by handing them to the data tables. The
 * code here adds the steps around those calls: it normalizes aliases, turns absent entries into
 * nullopt or an error, and prepares the lower-cased path for the generated-content tests. A record
 * asked for by name is found through its id.
 */
#include "vexalang/lookups.h"

#include "base/quote.h"
#include "base/unicode.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/vendor.h"
#include "vexalang/regex/regex.h"

namespace tovrik::vexalang {

std::string ConvertToAliasKey(std::string_view name) {
  // Without a comma, find gives npos and substr keeps the whole name.
  std::string_view head = name.substr(0, name.find(','));
  std::string spaced(head);
  // "Common Lisp" becomes "Common_Lisp" here and "common_lisp" below.
  for (char& c : spaced) {
    if (c == ' ') c = '_';
  }
  return base::unicode::ToLower(spaced);
}

std::optional<std::string_view> GetLanguageByAlias(std::string_view alias) {
  std::string_view name = data::LanguageByAliasKey(ConvertToAliasKey(alias));
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::int64_t> GetLanguageID(std::string_view name) { return data::LanguageID(name); }

base::Result<data::LanguageInfo> GetLanguageInfo(std::string_view name) {
  std::optional<std::int64_t> id = GetLanguageID(name);
  // Tests whether an id is present, not its value, because 0 is a real id.
  if (!id) return base::NewError("language " + base::Quote(name) + " not found");
  return GetLanguageInfoByID(*id);
}

base::Result<data::LanguageInfo> GetLanguageInfoByID(std::int64_t id) {
  const data::LanguageRecordTable& records = data::LanguageRecordsByID();
  auto it = records.find(id);
  if (it == records.end()) return base::NewError("language " + std::to_string(id) + " not found");
  return it->second;
}

data::Type GetLanguageType(std::string_view name) { return static_cast<data::Type>(data::LanguageType(name)); }

std::string_view GetLanguageGroup(std::string_view name) { return data::LanguageGroup(name); }

bool IsVendor(std::string_view path) { return data::MatchesVendorPath(path); }

bool IsDocumentation(std::string_view path) { return data::MatchesDocumentationPath(path); }

std::string_view FinalExtension(std::string_view path) {
  // i stays one above the index read, so the unsigned counter ends at 0 without wrapping.
  // "a/b.tar.gz" gives ".gz", "a.d/b" gives nothing, and "x." gives ".".
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '/' || c == '\\') return {};
    if (c == '.') return path.substr(i - 1);
  }
  return {};
}

bool IsGenerated(std::string_view path, std::string_view content) {
  // The extension and path steps (generated extensions, then the path predicates on the path as given).
  if (data::MatchesGeneratedPath(path)) return true;
  // The content tests search parts of the content: each part is checked as UTF-8 once.
  const regex::CheckedText checked(content);
  const std::string lower_path = base::unicode::ToLower(path);
  // The extension keeps its dot, so "A/B.JS" yields ".js".
  const std::string lower_extension = base::unicode::ToLower(FinalExtension(path));
  for (data::GeneratedContentDetector detector : data::GeneratedContentDetectors()) {
    if (detector(lower_path, lower_extension, content)) return true;
  }
  return false;
}

}  // namespace tovrik::vexalang

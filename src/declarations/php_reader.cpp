// composer.json into one declaration document.
#include "declarations/php_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/lazy_regex.h"
#include "declarations/lines_common.h"
#include "declarations/strict.h"
#include "json/value.h"
#include "projects/kinds.h"

namespace tovrik::declarations {

namespace kinds = projects::kinds;

namespace {

// Exactly one slash fits, since neither character set contains it. A bare "php" therefore fails,
// and ParsePHP lets it through by a separate comparison.
const base::LazyRegex kComposerName(R"re(^[a-z0-9_-]+/[a-z0-9_.-]+$)re");

}  // namespace

bool phpNameOK(std::string_view name) {
  // The length is tested before the expression, so overlong names never reach the matcher.
  return !name.empty() && name.size() <= kStaticFieldBytes && kComposerName->Match(name);
}

// Input that cannot be decoded gives a refused document; a missing name or an unusable require
// member still gives a parsed one with whatever else was found.
std::optional<Document> ParsePHP(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "php-composer", content, "invalid-php-composer",
                                     "composer.json exceeds the byte limit or is not valid UTF-8.", "");
  if (!doc.Parsed) return doc;
  base::Result<json::Value> decoded = ValidateJSON(content);
  if (!decoded.ok()) {
    return refuseStaticDocument(std::move(doc), "invalid-php-composer",
                                "composer.json could not be parsed within JSON limits.");
  }
  // Added only after decoding has succeeded, so a refused document does not carry it.
  addDeclaredRequirement(doc, "declaration-semantics", "composer-json-v2");
  const json::Value& top = decoded.value();
  const std::optional<std::string_view> name = jsonStringMember(top, "name");
  if (name && phpNameOK(*name)) {
    doc.Project->Name = std::string(*name);
    addDeclaredRequirement(doc, "php-package-name", *name);
  } else {
    AddDiagnostic(doc, "missing-php-package-name", "composer.json has no supported static name field.");
  }
  takeVersionValue(doc, jsonStringMember(top, "version"));
  const json::Value* require = top.Find("require");
  if (require == nullptr || !require->is_object()) return doc;
  // Byte order, so which names survive a spent budget does not depend on the manifest's member order.
  std::vector<std::string_view> names;
  for (const json::Value::Member& m : require->members()) names.push_back(m.name);
  std::sort(names.begin(), names.end());
  for (std::string_view n : names) {
    // Once the budget is spent, the rest of the sorted names are not tried.
    if (doc.limited) break;
    // Only the name is recorded, never the version constraint. Names without a vendor, such as
    // "ext-json", are passed over without a diagnostic.
    if (n == "php" || phpNameOK(n)) addDeclaredRequirement(doc, kinds::kPhpDependency, n);
  }
  return doc;
}

}  // namespace tovrik::declarations

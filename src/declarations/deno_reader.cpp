// deno.json / deno.jsonc into one declaration document.
#include "declarations/deno_reader.h"

#include "declarations/lines_common.h"
#include "declarations/strict.h"
#include "json/value.h"
#include "jsontext/jsontext.h"

namespace tovrik::declarations {

std::optional<Document> ParseDeno(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "deno", content, "invalid-deno-config",
                                     "deno.json/deno.jsonc exceeds the byte limit or is not valid UTF-8.", "");
  if (!doc.Parsed) return doc;
  // Comments read as white space; a block comment left open runs to the end of the text.
  const std::optional<std::string> plain = jsontext::BlankComments(content, nullptr, jsontext::Unclosed::kToEnd);
  base::Result<json::Value> decoded = ValidateJSON(*plain);
  // The text as given gets a second try when its blanked form does not decode; only if both fail
  // is the document refused.
  if (!decoded.ok()) decoded = ValidateJSON(content);
  if (!decoded.ok()) {
    return refuseStaticDocument(std::move(doc), "invalid-deno-config",
                                "deno.json could not be parsed within JSON limits.");
  }
  // Added only after decoding succeeds, so a refused config carries no semantics requirement.
  addDeclaredRequirement(doc, "declaration-semantics", "deno-json-v2");
  const json::Value& top = decoded.value();
  const std::optional<std::string_view> name = jsonStringMember(top, "name");
  // A name that is missing, not a string, empty or too long is left out without a diagnostic, and
  // the document still counts as parsed.
  if (name && staticFieldOK(*name)) {
    doc.Project->Name = std::string(*name);
    addDeclaredRequirement(doc, "deno-package-name", *name);
  }
  takeVersionValue(doc, jsonStringMember(top, "version"));
  return doc;
}

}  // namespace tovrik::declarations

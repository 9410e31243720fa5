// deno.json / deno.jsonc into one declaration document.
#include "declarations/deno_reader.h"

#include "declarations/lines_common.h"
#include "declarations/strict.h"
#include "json/value.h"

namespace tovrik::declarations {

std::string stripJSONC(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool inString = false;
  bool escaped = false;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (inString) {
      out.push_back(c);
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < bytes.size()) {
      if (bytes[i + 1] == '/') {
        const size_t lf = bytes.find('\n', i + 2);
        i = lf == std::string_view::npos ? bytes.size() : lf;
        continue;
      }
      if (bytes[i + 1] == '*') {
        const size_t close = bytes.find("*/", i + 2);
        i = close == std::string_view::npos ? bytes.size() : close + 2;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::optional<Document> ParseDeno(std::string_view path, std::string_view content) {
  Document doc = startStaticDocument(path, "deno", content, "invalid-deno-config",
                                     "deno.json/deno.jsonc exceeds the byte limit or is not valid UTF-8.", "");
  if (!doc.Parsed) return doc;
  base::Result<json::Value> decoded = ValidateJSON(stripJSONC(content));
  if (!decoded.ok()) decoded = ValidateJSON(content);
  if (!decoded.ok()) {
    return refuseStaticDocument(std::move(doc), "invalid-deno-config",
                                "deno.json could not be parsed within JSON limits.");
  }
  addDeclaredRequirement(doc, "declaration-semantics", "deno-json-v2");
  const json::Value& top = decoded.value();
  const std::optional<std::string_view> name = jsonStringMember(top, "name");
  if (name && staticFieldOK(*name)) {
    doc.Project->Name = std::string(*name);
    addDeclaredRequirement(doc, "deno-package-name", *name);
  }
  takeVersionValue(doc, jsonStringMember(top, "version"));
  return doc;
}

}  // namespace tovrik::declarations

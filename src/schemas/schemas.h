// The program's built-in JSON Schemas (draft 2020-12): their names, their export as self-contained texts, and a
// validator for the keyword subset they are written in.
//
//   for (const std::string& name : schemas::Names()) ...
//   TOVRIK_ASSIGN_OR_RETURN(std::string text, schemas::Export("map"));    // sorted, indented, "$id" set
//   TOVRIK_ASSIGN_OR_RETURN(schemas::Validator v, schemas::BuiltinValidator("map"));
//   if (base::Error err = v.Validate(document)) ...                        // document: a decoded json::Value
//
// Schema texts are compiled into the program (data/*.schema.json); nothing is read from a file or the network,
// and references resolve only inside the table. Every schema's identity is kBaseUri, its name and ".schema.json";
// the base names a reserved host that is never dereferenced.
//
// Export(name) decodes the named text afresh (numbers keep their exact text), sets its "$id", follows every
// "$ref" and "$dynamicRef" (each must resolve to a schema of the table) and, when it refers to other schemas,
// embeds each of them with its own "$id" under "$defs"."_tovrik_bundled_resources"."$defs"; the result is written
// with members sorted bytewise at every level, two-space indentation and one final newline. Errors:
//   "unknown bundled schema %q"                    the name is not in the table (names are case-sensitive)
//   "schema resource is not bundled"               a dependency has no text
//   "invalid bundled schema %s: %w"                a text that is not one JSON object
//   "bundled schema %s: %w"                        around "invalid resource identity: %w",
//                                                  "invalid schema reference: %w" or "schema reference is not bundled"
//   "bundled schema uses reserved definition %s"   the root already defines _tovrik_bundled_resources
//
// Validator: compiled from one schema value (its "$id" or kBaseUri as the base), it answers whether a decoded
// JSON value satisfies it. It knows exactly these keywords: $schema $id $ref $defs title description type enum
// const properties required additionalProperties propertyNames items minItems maxItems minLength maxLength
// uniqueItems contains pattern minimum maximum allOf anyOf oneOf not if then else; any other keyword fails the
// compilation. Numbers are compared on their decimal text, never through floating point, so bounds such as
// 18446744073709551615 are exact; "integer" means mathematically integral (2.0 and 1e2 are integers); lengths
// count code points; equality of enum, const and uniqueItems is JSON equality (1 equals 1.0, member order does
// not matter); patterns are RE2 and search anywhere in the string. Validation takes time linear in the size of
// the value for a fixed schema, and its recursion is bounded: nesting deeper than kMaxDepth schema applications
// fails the value. Only the first failure is reported; its wording is free and meant for people.
//
// Everything here is safe to call from several threads; a compiled Validator is immutable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::json {
class Value;
}

namespace tovrik::schemas {

inline constexpr std::string_view kBaseUri = "https://tovrik.invalid/schema/";
inline constexpr std::string_view kBundledResources = "_tovrik_bundled_resources";

// The names of the built-in schemas, sorted bytewise; a fresh list on each call.
std::vector<std::string> Names();
// kBaseUri + name + ".schema.json".
std::string Identity(std::string_view name);
// The exported text of one schema (see above).
base::Result<std::string> Export(std::string_view name);

class Validator {
 public:
  // How deep schema applications may nest while validating one value.
  static constexpr size_t kMaxDepth = 1024;

  static base::Result<Validator> Compile(const json::Value& schema);
  // Nil when `value` satisfies the schema; otherwise the first failure, naming where in the value it is.
  base::Error Validate(const json::Value& value) const;

  struct Compiled;

 private:
  explicit Validator(std::shared_ptr<const Compiled> c) : compiled_(std::move(c)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// The validator of a built-in schema, compiled from its export.
base::Result<Validator> BuiltinValidator(std::string_view name);
// Nil when `value` satisfies the profile schema set: the profile schema and its section schemas.
base::Error ValidateProfile(const json::Value& value);

namespace internal {
// The stored text of a built-in schema; empty when the name is not in the table.
std::string_view StoredText(std::string_view name);
// Export over another table of texts (empty: no such schema), for the bundling rules that the built-in table
// does not reach.
using TextSource = std::function<std::string_view(std::string_view)>;
base::Result<std::string> ExportFrom(std::string_view name, const TextSource& texts);
}  // namespace internal

}  // namespace tovrik::schemas

/*
 * Checks the built-in schema table from three sides: the names it lists, the stored texts, and the
 * texts and validators made from them. The stored texts are walked by CheckSubset, which collects
 * problems as path strings and passes patterns to PatternProblem; a separate test feeds the walker
 * small schemas with known verdicts. Export is checked first on the real table, then through
 * internal::ExportFrom over FakeText, whose entries hold cycles, bad references and malformed
 * roots. The section registry in profile::SectionRows supplies part of the expected names and
 * references, so a change there has to be matched by the schema data.
 */
#include "schemas/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/quote.h"
#include "base/test_source.h"
#include "json/value.h"
#include "json/writer.h"
#include "profile/sections.h"

namespace tovrik::schemas {
namespace {

namespace fs = std::filesystem;

// A decoding error is recorded as a non-fatal failure, so this helper can still return a value;
// the caller then continues with a default-constructed Value and may report further failures that
// follow from the first.
json::Value Decoded(std::string_view text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << v.error().message() << "\n" << text;
  return v.ok() ? *v : json::Value();
}

// Names() is compared with two independent lists, the data directory and the names expected by the
// program, so a data file nobody uses fails here just as a section without a data file does.
TEST(SchemaNames, AreTheDataFilesSortedBytewise) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(tovrik::testing::SourceDir() + "/src/schemas/data")) {
    const std::string name = e.path().filename().string();
    ASSERT_TRUE(name.ends_with(".schema.json")) << name;
    // Cuts the suffix by length, which the assertion above makes valid: "map-compare.schema.json"
    // becomes "map-compare".
    files.push_back(name.substr(0, name.size() - std::string(".schema.json").size()));
  }
  // Directory iteration has no specified order, so the list is sorted before it is compared with
  // the bytewise order of Names().
  std::sort(files.begin(), files.end());
  EXPECT_EQ(Names(), files);
  // The documents' schemas, and the text each section's registry row names.
  std::vector<std::string> expected = {"capabilities", "cli-capabilities", "comparison", "findings", "forest",
                                       "guide",        "hotspots",         "languages",  "map",      "map-compare",
                                       "planning",     "profile",          "stats"};
  // Rows with an empty schema name have no text of their own and add nothing. Duplicates are not
  // removed, so a row naming a schema already listed above, or one that another row names, makes
  // the comparison below fail.
  for (const profile::SectionRow& row : profile::SectionRows()) {
    if (!row.schema.empty()) expected.emplace_back(row.schema);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// The keywords the texts may use: a subset that python's jsonschema, ajv and our validator read alike.
const std::set<std::string> kKeywords = {
    "$schema",       "$id",      "$ref",          "$defs",         "title",     "description",
    "type",          "enum",     "const",         "properties",    "required",  "additionalProperties",
    "propertyNames", "items",    "minItems",      "maxItems",      "minLength", "maxLength",
    "uniqueItems",   "contains", "minProperties", "maxProperties", "pattern",   "minimum",
    "maximum",       "allOf",    "anyOf",         "oneOf",         "not",       "if",
    "then",          "else"};

// A pattern reads the same in RE2, ECMAScript (ajv's "u" mode) and Python's re only when it avoids "$" (Python's
// matches before a final newline), "." and the escape classes (\d, \w, \s and \b are Unicode-aware in Python),
// and anything outside ASCII. Full matches are written as a prefix pattern with a length bound, or as a negated
// class under "not".
std::string PatternProblem(const std::string& p) {
  // Scans left to right and returns the first problem found, or an empty string when the pattern
  // is portable. For "^[0-9a-f]{40}" the anchor passes, the class is skipped as a unit and the
  // braces pass, so the result is empty; "^a.b" stops at the dot.
  for (size_t i = 0; i < p.size(); ++i) {
    // Unsigned, so that bytes of a UTF-8 sequence compare as 0x80 and above on platforms where
    // char is signed.
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x80 || c < 0x20) return "non-ASCII or control character";
    if (c == '$') return "\"$\" anchor";
    if (c == '.') return "\".\" outside a class";
    if (c == '\\') {
      if (i + 1 >= p.size()) return "trailing backslash";
      // Steps over the escaped character as well, so an escaped "." or "$" is not taken for the
      // bare one on the next turn. Only escapes followed by a letter or digit are refused; escaped
      // punctuation passes.
      const char next = p[++i];
      if (std::isalnum(static_cast<unsigned char>(next))) return std::string("escape \\") + next;
      continue;
    }
    if (c == '[') {  // inside a class "." and "$" are literal; escapes are still checked
      // Leaves i on the closing bracket, and the outer loop's increment then moves past it. In
      // "[^0-9a-f.$]" the dot and the dollar sign are therefore never seen by the checks above.
      for (++i; i < p.size() && p[i] != ']'; ++i) {
        if (p[i] == '\\' && i + 1 < p.size() && std::isalnum(static_cast<unsigned char>(p[i + 1]))) {
          return std::string("escape \\") + p[i + 1];
        }
        // Skips the escaped character, so an escaped "]" does not end the class early.
        if (p[i] == '\\') ++i;
      }
    }
    // Refuses every group opening with "(?", which covers lookaheads such as "(?=a)" and also
    // non-capturing and named groups.
    if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') return "group extension";
  }
  return "";
}

// The schemas the profile schema refers to by relative references: the section texts the registry's rows name,
// and the hotspots schema of the structure section's definition; every other reference points into "$defs".
const std::set<std::string> kSectionSchemas = [] {
  // Hotspots is seeded by hand because the structure definition refers to it, whether or not a row
  // names it; being a set, it absorbs a repeated name.
  std::set<std::string> names = {"hotspots"};
  for (const profile::SectionRow& row : profile::SectionRows()) {
    if (!row.schema.empty()) names.emplace(row.schema);
  }
  return names;
}();

// Walks every schema position of a text, noting keywords outside the subset and unportable patterns. `sections`
// says whether references to the section schemas are allowed.
void CheckSubset(const json::Value& schema, const std::string& where, std::vector<std::string>* problems,
                 bool sections = false) {
  // true and false are complete schemas, as in "additionalProperties": false, and have nothing to
  // walk.
  if (schema.is_bool()) return;
  if (!schema.is_object()) {
    problems->push_back(where + ": not a schema");
    return;
  }
  for (const json::Value::Member& m : schema.members()) {
    const std::string at = where + "/" + m.name;
    // The value of an unknown keyword is not walked, since nothing says whether it holds a schema;
    // it yields one problem and the loop goes on to the next member.
    if (kKeywords.count(m.name) == 0) {
      problems->push_back(at + ": keyword outside the subset");
      continue;
    }
    // The member names here are property or definition names chosen by the schema, not keywords,
    // so only their values are checked. A property called "format" is accepted, while a keyword
    // "format" is not.
    if (m.name == "properties" || m.name == "$defs") {
      for (const json::Value::Member& p : m.value.members()) {
        CheckSubset(p.value, at + "/" + p.name, problems, sections);
      }
    } else if (m.name == "allOf" || m.name == "anyOf" || m.name == "oneOf") {
      for (size_t i = 0; i < m.value.size(); ++i) {
        CheckSubset(m.value.items()[i], at + "/" + std::to_string(i), problems, sections);
      }
    } else if (m.name == "additionalProperties" || m.name == "propertyNames" || m.name == "items" ||
               m.name == "contains" || m.name == "not" || m.name == "if" || m.name == "then" || m.name == "else") {
      CheckSubset(m.value, at, problems, sections);
    } else if (m.name == "pattern") {
      // The pattern is checked after JSON decoding, so a doubled backslash in the text reaches
      // PatternProblem as a single one.
      if (std::string p = PatternProblem(m.value.string_value()); !p.empty()) problems->push_back(at + ": " + p);
    } else if (m.name == "$ref") {
      const std::string& r = m.value.string_value();
      // The whole reference must be a section name plus the suffix. "focus.schema.json#/$defs/x"
      // fails because it does not end in the suffix, and an absolute URI fails because what
      // remains after the cut is not a bare name in the set.
      const bool section = sections && r.ends_with(".schema.json") &&
                           kSectionSchemas.count(r.substr(0, r.size() - std::string(".schema.json").size()));
      if (!r.starts_with("#/$defs/") && !section) problems->push_back(at + ": not a reference into $defs");
    }
  }
}

TEST(SchemaStoredTexts, KeepToTheKeywordSubsetAndTheCommonRules) {
  const std::set<std::string> with_id = {"forest", "map", "map-compare", "stats"};
  const std::set<std::string> untitled = {"availability", "environments", "explanation", "focus"};
  for (const std::string& name : Names()) {
    SCOPED_TRACE(name);
    const std::string_view text = internal::StoredText(name);
    // Besides non-ASCII bytes, the three characters "<", ">" and "&" are kept out of the stored
    // texts.
    for (unsigned char c : text) {
      ASSERT_TRUE(c < 0x80 && c != '<' && c != '>' && c != '&') << "byte " << int(c);
    }
    const json::Value schema = Decoded(text);
    ASSERT_TRUE(schema.is_object());
    json::Writer indented(json::Style::kIndent);  // stored indented by two spaces, members in written order
    indented.WriteValue(schema);
    // Decoding and writing again must reproduce the text byte for byte, so spacing, number
    // spelling and the final newline are all pinned to the writer's form.
    EXPECT_EQ(*indented.Document(), text);
    ASSERT_NE(schema.Find("$schema"), nullptr);
    EXPECT_EQ(schema.Find("$schema")->string_value(), "https://json-schema.org/draft/2020-12/schema");
    EXPECT_NE(schema.Find("type"), nullptr);
    // Compares two truths, so it fails both when a listed schema gains a title and when any other
    // schema lacks one.
    EXPECT_EQ(schema.Find("title") == nullptr, untitled.count(name) == 1);
    const json::Value* id = schema.Find("$id");
    // Both lists are exact: a schema outside with_id must not store an identity, and Export
    // supplies it instead.
    if (with_id.count(name)) {
      ASSERT_NE(id, nullptr);
      EXPECT_EQ(id->string_value(), Identity(name));
    } else {
      EXPECT_EQ(id, nullptr);
    }
    std::vector<std::string> problems;
    CheckSubset(schema, "#", &problems, name == "profile");
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  }
}

TEST(SchemaStoredTexts, SubsetCheckRefusesWhatTheValidatorsReadDifferently) {
  const struct {
    const char* schema;
    bool accepted;
  } cases[] = {
      {R"({"type": "string", "pattern": "^[0-9a-f]{40}", "maxLength": 40})", true},
      {R"({"not": {"pattern": "[^0-9a-f.$]"}})", true},
      {R"({"pattern": "^[a-z]+$"})", false},
      {R"({"pattern": "^\\d+"})", false},
      {R"({"pattern": "^a.b"})", false},
      {R"j({"pattern": "^(?=a)"})j", false},
      {R"({"format": "uri"})", false},
      {R"({"prefixItems": [true]})", false},
      {R"({"properties": {"a": {"minContains": 1}}})", false},
      {R"({"$ref": "other.schema.json"})", false},
      {R"({"$ref": "focus.schema.json"})", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    // Leaves `sections` at its default of false, which is why "focus.schema.json" is refused here
    // and accepted in the loop below.
    CheckSubset(Decoded(c.schema), "#", &problems);
    EXPECT_EQ(problems.empty(), c.accepted) << c.schema;
  }
  // Only the profile schema refers to other schemas, and only to its sections.
  for (const auto& [schema, accepted] : {std::pair{R"({"$ref": "focus.schema.json"})", true},
                                         std::pair{R"({"items": {"$ref": "hotspots.schema.json"}})", true},
                                         std::pair{R"({"$ref": "map.schema.json"})", false},
                                         std::pair{R"({"$ref": "focus.schema.json#/$defs/x"})", false}}) {
    std::vector<std::string> problems;
    CheckSubset(Decoded(schema), "#", &problems, true);
    EXPECT_EQ(problems.empty(), accepted) << schema;
  }
}

TEST(SchemaExport, SetsTheIdentitySortsMembersAndKeepsNumbers) {
  for (const std::string& name : Names()) {
    SCOPED_TRACE(name);
    auto text = Export(name);
    ASSERT_TRUE(text.ok()) << text.error().message();
    ASSERT_TRUE(text->ends_with("}\n"));
    const json::Value exported = Decoded(*text);
    EXPECT_EQ(exported.Find("$id")->string_value(), Identity(name));
    // Stays null both when the schema has no "$defs" and when its "$defs" holds no bundle.
    const json::Value* bundle =
        exported.Find("$defs") == nullptr ? nullptr : exported.Find("$defs")->Find(kBundledResources);
    if (name == "profile") {
      // The section schemas, each with its own identity; the references to them stay as written, each section's
      // under its key.
      ASSERT_NE(bundle, nullptr);
      std::set<std::string> embedded;
      for (const json::Value::Member& m : bundle->Find("$defs")->members()) {
        embedded.insert(m.name);
        EXPECT_EQ(m.value.Find("$id")->string_value(), Identity(m.name));
      }
      // Set equality catches a section schema that was not embedded as well as an extra one that
      // was.
      EXPECT_EQ(embedded, kSectionSchemas);
      for (const profile::SectionRow& row : profile::SectionRows()) {
        if (row.schema.empty()) continue;
        const json::Value* member = exported.Find("properties")->Find(row.key);
        ASSERT_NE(member, nullptr) << row.key;
        EXPECT_EQ(member->Find("$ref")->string_value(), std::string(row.schema) + ".schema.json");
      }
      // 9223372036854775807 is 2^63 - 1, which a double cannot hold; a trip through floating point
      // would give 9223372036854775808 and lose this text.
      EXPECT_NE(text->find("\"maximum\": 9223372036854775807"), std::string::npos);
      continue;
    }
    EXPECT_EQ(bundle, nullptr);
    // Sorted at every level, two-space indentation: writing the stored text sorted gives the same bytes.
    json::Value stored = Decoded(internal::StoredText(name));
    // Identity is the one difference expected between a stored text and its export when nothing is
    // bundled, so setting it here makes the byte comparison below possible.
    stored.Set("$id", json::Value::String(Identity(name)));
    json::Writer w(json::Style::kIndent);
    w.WriteValue(stored, json::MemberOrder::kSorted);
    EXPECT_EQ(*text, *w.Document());
    // "$defs" sorts before "$id", so an export opens with the definitions if it has some and with
    // the identity otherwise.
    EXPECT_TRUE(text->starts_with("{\n  \"$defs\": {") || text->starts_with("{\n  \"$id\": ")) << *text;
  }
  const std::string map = *Export("map");
  EXPECT_NE(map.find("\"maximum\": 9223372036854775807"), std::string::npos);
  EXPECT_NE(map.find("\"$id\": \"https://tovrik.invalid/schema/map.schema.json\""), std::string::npos);
  // The newline and exactly two spaces confine each search to members of the root. "$" is 0x24,
  // below every letter, so the "$" keywords come before "additionalProperties".
  EXPECT_LT(map.find("\n  \"$defs\""), map.find("\n  \"$id\""));
  EXPECT_LT(map.find("\n  \"$id\""), map.find("\n  \"$schema\""));
  EXPECT_LT(map.find("\n  \"$schema\""), map.find("\n  \"additionalProperties\""));
  EXPECT_LT(map.find("\n  \"required\""), map.find("\n  \"title\""));
  // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer as well as a double.
  EXPECT_NE(Export("stats")->find("\"maximum\": 18446744073709551615"), std::string::npos);
  EXPECT_EQ(kBaseUri.size(), 30u);
}

TEST(SchemaExport, RefusesNamesOutsideTheTable) {
  for (const char* name : {"", "Map", "map ", "profile\n"}) {
    auto text = Export(name);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().message(), "unknown bundled schema " + base::Quote(name));
  }
  EXPECT_EQ(Export("Map").error().message(), "unknown bundled schema \"Map\"");
}

// A table of its own: a root that refers to two schemas by relative references, one of which refers back to the
// root and to itself, so the walk meets a cycle and a self-reference.
std::string_view FakeText(std::string_view name) {
  // Static storage keeps the strings alive behind the returned views, and std::less<> lets find
  // take a string_view without building a string.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"root", R"({"$schema": "https://json-schema.org/draft/2020-12/schema", "type": "object",
                   "properties": {"a": {"$ref": "a.schema.json"}, "b": {"$ref": "./b.schema.json#/$defs/n"},
                                  "c": {"$ref": "#/$defs/c"}},
                   "$defs": {"c": {"maximum": 9223372036854775807}}})"},
      {"a", R"({"$id": "ignored.json", "type": "string", "not": {"$ref": "root.schema.json"}})"},
      {"b", R"({"type": "object", "$defs": {"n": {"type": "number"}}, "items": {"$ref": "#/$defs/n"},
                "properties": {"up": {"$ref": "https://tovrik.invalid/schema/root.schema.json"}}})"},
      {"reserved", R"({"$defs": {"_tovrik_bundled_resources": {}}, "$ref": "a.schema.json"})"},
      {"outside", R"({"properties": {"x": {"$ref": "https://example.com/x.schema.json"}}})"},
      {"missing", R"({"$ref": "nothere.schema.json"})"},
      {"near-miss", R"({"$ref": "https://tovrik.invalid/schema/./a.schema.json?x"})"},
      {"bad-id", R"({"type": "object", "properties": {"p": {"$id": "%zz", "type": "string"}}})"},
      {"bad-ref", R"({"items": {"$ref": "a b"}})"},
      {"array", R"([])"},
      {"uses-array", R"({"$ref": "array.schema.json"})"},
      {"defs-not-object", R"({"$defs": [], "$ref": "a.schema.json"})"},
  };
  auto it = texts.find(name);
  // An empty view is how a TextSource says that it has no such schema.
  return it == texts.end() ? std::string_view() : std::string_view(it->second);
}

TEST(SchemaExport, BundlesReferencedSchemasUnderTheReservedDefinition) {
  auto text = internal::ExportFrom("root", FakeText);
  ASSERT_TRUE(text.ok()) << text.error().message();
  const json::Value exported = Decoded(*text);
  EXPECT_EQ(exported.Find("$id")->string_value(), Identity("root"));
  const json::Value* bundle = exported.Find("$defs")->Find(kBundledResources);
  ASSERT_NE(bundle, nullptr);
  // The reserved definition holds nothing but its own "$defs"; the embedded schemas sit one level
  // further down, away from the root's definitions such as "c".
  ASSERT_EQ(bundle->size(), 1u);
  const json::Value* embedded = bundle->Find("$defs");
  ASSERT_NE(embedded, nullptr);
  ASSERT_EQ(embedded->size(), 2u);  // a and b; the root is not embedded in itself
  EXPECT_EQ(embedded->Find("a")->Find("$id")->string_value(), Identity("a"));
  EXPECT_EQ(embedded->Find("b")->Find("$id")->string_value(), Identity("b"));
  // References stay as written, and the exported text validates through the embedded resources.
  EXPECT_EQ(exported.Find("properties")->Find("a")->Find("$ref")->string_value(), "a.schema.json");
  EXPECT_NE(text->find("9223372036854775807"), std::string::npos);
  auto v = Validator::Compile(exported);
  ASSERT_TRUE(v.ok()) << v.error().message();
  // "a" must be a string that does not satisfy the root schema; "x" qualifies because the root
  // requires an object. "b" resolves through the embedded resource to its definition "n", a
  // number, and "c" equals its maximum exactly.
  EXPECT_TRUE(v->Validate(Decoded(R"({"a": "x", "b": 5, "c": 9223372036854775807})")).ok());
  EXPECT_FALSE(v->Validate(Decoded(R"({"a": 1})")).ok());
  EXPECT_FALSE(v->Validate(Decoded(R"({"b": "not a number"})")).ok());
  // One above the maximum. As doubles both numbers would round to 2^63 and compare equal, so this
  // passes only with exact decimal comparison.
  EXPECT_FALSE(v->Validate(Decoded(R"({"c": 9223372036854775808})")).ok());
}

// "missing" exists but refers to an absent schema, whereas "nothing" is itself absent, hence the
// different messages. "uses-array" shows that a malformed dependency is reported under its own
// name, not that of the schema asked for. "near-miss" is refused for its spelling although "a" is
// in the table.
TEST(SchemaExport, FailsWithTheDocumentedMessages) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"reserved", "bundled schema uses reserved definition _tovrik_bundled_resources"},
      {"outside", "bundled schema outside: schema reference is not bundled"},
      {"missing", "bundled schema missing: schema reference is not bundled"},
      {"near-miss", "bundled schema near-miss: schema reference is not bundled"},
      {"bad-id", "bundled schema bad-id: invalid resource identity: invalid percent-encoding in URI reference"},
      {"bad-ref", "bundled schema bad-ref: invalid schema reference: invalid character in URI reference"},
      {"array", "invalid bundled schema array: not a JSON object"},
      {"uses-array", "invalid bundled schema array: not a JSON object"},
      {"nothing", "unknown bundled schema \"nothing\""},
  };
  for (const auto& c : cases) {
    auto text = internal::ExportFrom(c.name, FakeText);
    ASSERT_FALSE(text.ok()) << c.name;
    EXPECT_EQ(text.error().message(), c.message);
  }
  // A "$defs" that is not an object gives way to one holding the bundle.
  auto text = internal::ExportFrom("defs-not-object", FakeText);
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_NE(Decoded(*text).Find("$defs")->Find(kBundledResources), nullptr);
}

// BuiltinValidator compiles the export rather than the stored text, so this also requires each
// schema to export and, for "profile", its embedded sections to compile.
TEST(SchemaBuiltinValidator, CompilesEverySchema) {
  for (const std::string& name : Names()) {
    auto v = BuiltinValidator(name);
    EXPECT_TRUE(v.ok()) << name << ": " << v.error().message();
  }
}

}  // namespace
}  // namespace tovrik::schemas

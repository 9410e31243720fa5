/*
 * Checks the Deno reader by comparing one-line summaries of the documents it returns. The first
 * test runs a table of configs through ParseDeno, covering comments, strings that look like
 * comments and inputs that must be refused. The second pins the exact size limits for the whole
 * file and for the name.
 */
#include "declarations/deno_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

TEST(DenoReader, RealShapedConfigs) {
  struct Case {
    std::string path;
    std::string content;
    // The summary reads kind, name and version, with "-" for an absent one, then requirements and
    // diagnostics in that order.
    std::string want;
  };
  const Case cases[] = {
      {"deno.json",
       R"({"name": "@std/path", "version": "1.0.8", "exports": "./mod.ts", "imports": {"@std/assert": "jsr:@std/assert@^1"}})",
       "deno @std/path 1.0.8; req declaration-semantics=deno-json-v2; req deno-package-name=@std/path"},
      {"app/deno.jsonc",
       "{\n  // the task runner \"entry\"\n  \"name\": \"@scope/app\", /* a block\n comment */\n  \"version\": "
       "\"0.1.0\",\n  \"tasks\": {\"dev\": \"deno run --watch main.ts // not a comment\"}\n}\n",
       "deno @scope/app 0.1.0; req declaration-semantics=deno-json-v2; req deno-package-name=@scope/app"},
      {"deno.json", R"({"tasks": {"start": "deno run main.ts"}})", "deno - -; req declaration-semantics=deno-json-v2"},
      {"deno.json", R"({"name": 7, "version": ""})", "deno - -; req declaration-semantics=deno-json-v2"},
      {"deno.json", R"({"name": ""})", "deno - -; req declaration-semantics=deno-json-v2"},
      // An escaped quote keeps the string open; a "//" inside a string is text.
      {"deno.jsonc", "{\"name\": \"a\\\"//b\" // c\n}",
       R"(deno a"//b -; req declaration-semantics=deno-json-v2; req deno-package-name=a"//b)"},
      // Trailing commas are not JSONC that is handled.
      {"deno.jsonc", "{\"name\": \"x\",}", "deno - - unparsed; diag invalid-deno-config"},
      // An unterminated block comment removes everything after it.
      {"deno.jsonc", "{\"name\": \"x\"} /* open",
       "deno x -; req declaration-semantics=deno-json-v2; req deno-package-name=x"},
      {"deno.jsonc", "{\"name\": \"x\" /* open }", "deno - - unparsed; diag invalid-deno-config"},
      {"deno.json", "[1]", "deno - - unparsed; diag invalid-deno-config"},
      {"deno.json", R"({"name": "a", "name": "b"})", "deno - - unparsed; diag invalid-deno-config"},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(ParseDeno(c.path, c.content)), c.want) << c.content;
  // The summary shows only a diagnostic's code, so the message is checked separately. "{,}" has no
  // comments to blank and fails both decoding tries.
  EXPECT_EQ(ParseDeno("deno.jsonc", "{,}")->Diagnostics[0].Message,
            "deno.json could not be parsed within JSON limits.");
}

TEST(DenoReader, Limits) {
  const std::string body = R"({"name": "x"})";
  // Padding with spaces keeps the JSON valid, so size alone decides: 1048576 bytes pass and one
  // more is refused.
  EXPECT_TRUE(ParseDeno("deno.json", PadTo(body, 1048576, "", ' '))->Parsed);
  // The second input is tiny but holds the byte 0xFF, which cannot occur in UTF-8. Both inputs
  // must give the same diagnostic, raised before any JSON decoding.
  for (const std::string& refused : {PadTo(body, 1048577, "", ' '), std::string("{\"name\": \"\xff\"}")}) {
    std::optional<Document> doc = ParseDeno("deno.json", refused);
    EXPECT_EQ(Summary(doc), "deno - - unparsed; diag invalid-deno-config");
    EXPECT_EQ(doc->Diagnostics[0].Message, "deno.json/deno.jsonc exceeds the byte limit or is not valid UTF-8.");
  }
  // A name of 8192 bytes is kept whole. At 8193 the name and its requirement disappear, yet the
  // document stays parsed and has no diagnostic.
  EXPECT_EQ(ParseDeno("deno.json", "{\"name\": \"" + std::string(8192, 'n') + "\"}")->Project->Name.size(), 8192u);
  EXPECT_EQ(Summary(ParseDeno("deno.json", "{\"name\": \"" + std::string(8193, 'n') + "\"}")),
            "deno - -; req declaration-semantics=deno-json-v2");
}

}  // namespace
}  // namespace tovrik::declarations

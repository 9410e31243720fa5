/*
 * Checks the composer.json reader from whole manifests down to its exact limits. Manifest cases
 * are run through ParsePHP and flattened by Summary into one line, so a single comparison covers
 * the name, version, requirements and diagnostic codes along with their order. Message texts are
 * compared separately on the documents themselves. The remaining tests probe the name check
 * directly and feed generated input at and just past the size and requirement limits.
 */
#include "declarations/php_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

TEST(PhpReader, RealShapedManifests) {
  struct Case {
    std::string content;
    std::string want;
  };
  // The expected dependencies follow byte order, not manifest order: "php" is written first in the
  // first case but comes after the two laravel packages. The require-dev names must not appear at
  // all.
  const Case cases[] = {
      // The shape of laravel/laravel's composer.json.
      {R"({
    "$schema": "https://getcomposer.org/schema.json",
    "name": "laravel/laravel",
    "type": "project",
    "description": "The skeleton application for the Laravel framework.",
    "keywords": ["laravel", "framework"],
    "license": "MIT",
    "require": {
        "php": "^8.2",
        "laravel/framework": "^11.31",
        "laravel/tinker": "^2.9"
    },
    "require-dev": {"fakerphp/faker": "^1.23", "phpunit/phpunit": "^11.0.1"},
    "autoload": {"psr-4": {"App\\": "app/"}},
    "minimum-stability": "stable"
})",
       "php-composer laravel/laravel -; req declaration-semantics=composer-json-v2; req "
       "php-package-name=laravel/laravel; req php-dependency=laravel/framework; req php-dependency=laravel/tinker; "
       "req php-dependency=php"},
      // Platform packages without a vendor are skipped; byte order of the names.
      {R"({"name": "acme/lib", "version": "2.0.0-beta", "require": {"zeta/z": "*", "ext-json": "*", "php": ">=8", "a_b/c.d": "1", "lib-pcre": "*"}})",
       "php-composer acme/lib 2.0.0-beta; req declaration-semantics=composer-json-v2; req "
       "php-package-name=acme/lib; req php-dependency=a_b/c.d; req php-dependency=php; req php-dependency=zeta/z"},
      {R"({"name": "Acme/lib"})",
       "php-composer - -; req declaration-semantics=composer-json-v2; diag missing-php-package-name"},
      {R"({"name": "acme/lib/extra", "require": []})",
       "php-composer - -; req declaration-semantics=composer-json-v2; diag missing-php-package-name"},
      {R"({"description": "no name", "version": 1})",
       "php-composer - -; req declaration-semantics=composer-json-v2; diag missing-php-package-name"},
      {"[]", "php-composer - - unparsed; diag invalid-php-composer"},
      {R"({"name": "a/b",})", "php-composer - - unparsed; diag invalid-php-composer"},
  };
  // The manifest is printed on failure, because the cases have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(Summary(ParsePHP("composer.json", c.content)), c.want) << c.content;
  // The expected summaries hold only diagnostic codes, so the two messages need checks of their
  // own.
  EXPECT_EQ(ParsePHP("composer.json", "[]")->Diagnostics[0].Message,
            "composer.json could not be parsed within JSON limits.");
  EXPECT_EQ(ParsePHP("composer.json", "{}")->Diagnostics[0].Message,
            "composer.json has no supported static name field.");
}

TEST(PhpReader, NameCheck) {
  EXPECT_TRUE(phpNameOK("vendor/package"));
  EXPECT_TRUE(phpNameOK("a-b_c/d.e-f"));
  EXPECT_FALSE(phpNameOK("php"));
  EXPECT_FALSE(phpNameOK("vendor/Package"));
  // In some expression engines "$" also matches before a final newline; this case makes sure such
  // a name is refused.
  EXPECT_FALSE(phpNameOK("vendor/package\n"));
  EXPECT_FALSE(phpNameOK("/package"));
  EXPECT_FALSE(phpNameOK(""));
  // With the two bytes of "v/", 8190 more make 8192, the longest accepted name; one more byte is
  // refused.
  EXPECT_TRUE(phpNameOK("v/" + std::string(8190, 'p')));
  EXPECT_FALSE(phpNameOK("v/" + std::string(8191, 'p')));
}

TEST(PhpReader, Limits) {
  const std::string body = R"({"name": "a/b"})";
  // 1048576 bytes is the largest accepted input, and the next size up is refused below. Padding
  // with spaces keeps the JSON valid, so only the size can decide.
  EXPECT_TRUE(ParsePHP("composer.json", PadTo(body, 1048576, "", ' '))->Parsed);
  // The byte 0xff never occurs in valid UTF-8, so the second input is refused for its encoding
  // although it is short.
  for (const std::string& refused : {PadTo(body, 1048577, "", ' '), std::string("{\"name\": \"a/\xff\"}")}) {
    std::optional<Document> doc = ParsePHP("composer.json", refused);
    EXPECT_EQ(Summary(doc), "php-composer - - unparsed; diag invalid-php-composer");
    EXPECT_EQ(doc->Diagnostics[0].Message, "composer.json exceeds the byte limit or is not valid UTF-8.");
  }
  // The budget: 2048 observations, the semantics and name requirements included; the reader stops at the first
  // refusal, so the survivors are the first names in byte order.
  std::string many = R"({"name": "a/b", "require": {)";
  // Counting from 10000 keeps every number at five digits, so byte order and numeric order agree
  // and the last survivor can be predicted.
  for (int i = 0; i < 2100; ++i)
    many += (i ? ", " : "") + std::string("\"v/p") + std::to_string(10000 + i) + "\": \"*\"";
  many += "}}";
  std::optional<Document> doc = ParsePHP("composer.json", many);
  EXPECT_TRUE(doc->Parsed);
  EXPECT_TRUE(doc->limited);
  ASSERT_EQ(doc->Project->Requirements.size(), 2048u);
  EXPECT_EQ(doc->Project->Requirements[2].Value, "v/p10000");
  // Two of the 2048 places go to the semantics and the package name, leaving 2046 for
  // dependencies: v/p10000 to v/p12045.
  EXPECT_EQ(doc->Project->Requirements.back().Value, "v/p12045");
  EXPECT_EQ(doc->Diagnostics.back().Code, "declaration-limit");
}

}  // namespace
}  // namespace tovrik::declarations

// The readers that take fields from structured manifests, against python3's own decoders on fixtures written
// here: tomllib for Project.toml, PyYAML for pubspec.yaml, json for composer.json and deno.json (and for
// deno.jsonc once the reader has removed its comments). Without python3 (or PyYAML) the tests skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/dart_reader.h"
#include "declarations/deno_reader.h"
#include "declarations/lines_reader.h"
#include "declarations/lines_test_util.h"
#include "declarations/php_reader.h"
#include "json/value.h"
#include "jsontext/jsontext.h"

namespace tovrik::declarations {
namespace {

using testing::RequirementValues;
using testing::Scratch;
using testing::Strings;

class StaticReaderOracle : public ::testing::Test {
 protected:
  void SetUp() override { TOVRIK_REQUIRE_TOOL("python3-yaml", "python3 -c 'import tomllib, json, yaml'"); }
  // Writes each fixture as dir/I/NAME and runs the script over the paths; its JSON output, one item per file.
  std::vector<json::Value> Run(const std::string& name, const std::vector<std::string>& fixtures,
                               const std::string& script) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < fixtures.size(); ++i) {
      paths.push_back(scratch_.Write(std::to_string(i) + "/" + name, fixtures[i]));
    }
    return scratch_.RunJson("python3", script, paths, fixtures.size());
  }
  Scratch scratch_;
};

// The string a python value stands for here: a string itself, or "" for anything else (absent included).
std::string Text(const json::Value& v) { return v.is_string() ? v.string_value() : ""; }

TEST_F(StaticReaderOracle, JuliaProjectToml) {
  const std::vector<std::string> fixtures = {
      "name = \"Example\"\nuuid = \"7876af07-990d-54b4-ab0e-23690620f79a\"\nversion = \"0.1.0\"\n",
      "authors = [\"A <a@example.com>\"]\nname = 'Literal.jl'\nversion = \"1.2.3-DEV\"\n\n[deps]\nLinearAlgebra = "
      "\"37e2e46d-f89d-539d-b4ee-838fcccc9c8e\"\n\n[compat]\njulia = \"1.6\"\n",
      "name = \"\"\"\nMulti\"\"\"\n[extras]\nname = \"Test\"\n",
      "name = 3\nversion = 1.0\n",
      "[deps]\nname = \"inside a table\"\n",
      "name = \"Esc\\u00e9aped\"  # comment\n",
  };
  const std::string script = R"(
import json, sys, tomllib
out = []
for p in sys.argv[1:]:
    t = tomllib.load(open(p, 'rb'))
    out.append([t.get('name'), t.get('version')])
print(json.dumps(out))
)";
  std::vector<json::Value> want = Run("Project.toml", fixtures, script);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(fixtures[i]);
    std::optional<Document> doc = ParseJulia("Project.toml", fixtures[i]);
    EXPECT_EQ(doc->Project->Name, Text(want[i].items()[0]));
    EXPECT_EQ(doc->Project->Version, Text(want[i].items()[1]));
  }
}

TEST_F(StaticReaderOracle, PubspecFields) {
  const std::vector<std::string> fixtures = {
      "name: http\nversion: 1.2.2\ndescription: A composable API.\n\nenvironment:\n  sdk: ^3.4.0\n\ndependencies:\n"
      "  async: ^2.5.0\n  http_parser: ^4.0.0\n  web: '>=0.5.0 <2.0.0'\n\ndev_dependencies:\n  fake_async: ^1.2.0\n"
      "  conformance:\n    path: ../conformance/\n  test: ^1.21.2\n",
      "name: 'quoted_name' # the package\nversion: \"2.0.0+3\"\npublish_to: none\ndependencies:\n  flutter:\n"
      "    sdk: flutter\n  local_pkg:\n    path: packages/local_pkg\n  kit:\n    git:\n      url: https://x/kit.git\n"
      "      path: kit\ndependency_overrides:\n  shared:\n    path: ../shared\n",
      "name: app\r\nversion: 0.0.1\r\ndependencies:\r\n  a: any\r\n  b:\r\n    path: ../b\r\n",
  };
  // What the line reader takes: the top-level name and version scalars, the entry names of the two dependency
  // sections, and "NAME path:PATH" for an entry whose mapping's first key is path (the override included).
  const std::string script = R"(
import json, sys, yaml
out = []
for p in sys.argv[1:]:
    d = yaml.safe_load(open(p, encoding='utf-8'))
    deps = []
    paths = []
    for section in ('dependencies', 'dev_dependencies', 'dependency_overrides'):
        for name, spec in (d.get(section) or {}).items():
            if section != 'dependency_overrides':
                deps.append(name)
            if isinstance(spec, dict) and spec and next(iter(spec)) == 'path':
                paths.append(name + ' path:' + spec['path'])
    out.append([str(d.get('name')), str(d.get('version')), deps, paths])
print(json.dumps(out))
)";
  std::vector<json::Value> want = Run("pubspec.yaml", fixtures, script);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(fixtures[i]);
    std::optional<Document> doc = ParseDart("pkgs/app/pubspec.yaml", fixtures[i]);
    const std::vector<json::Value>& w = want[i].items();
    EXPECT_EQ(doc->Project->Name, w[0].string_value());
    EXPECT_EQ(doc->Project->Version, w[1].string_value());
    EXPECT_EQ(RequirementValues(*doc, "dart-dependency"), Strings(w[2]));
    std::vector<std::string> paths;
    for (const Reference& r : doc->Project->References) paths.push_back(r.Value);
    EXPECT_EQ(paths, Strings(w[3]));
  }
}

TEST_F(StaticReaderOracle, ComposerJson) {
  const std::vector<std::string> fixtures = {
      R"({"name": "laravel/laravel", "type": "project", "require": {"php": "^8.2", "laravel/framework": "^11.31", "laravel/tinker": "^2.9"}, "require-dev": {"phpunit/phpunit": "^11"}})",
      R"({"name": "acme/lib", "version": "2.0.0", "require": {"ext-mbstring": "*", "psr/log": "^3", "Bad/Case": "1", "a/b": "1"}})",
      R"({"name": "acme/\u006cib", "require": {"\u0070hp": ">=8"}})",
  };
  // The names the reader keeps: php and the vendor/package names, in byte order.
  const std::string script = R"(
import json, re, sys
ok = re.compile(r'[a-z0-9_-]+/[a-z0-9_.-]+')
out = []
for p in sys.argv[1:]:
    d = json.load(open(p, encoding='utf-8'))
    req = sorted(n for n in d.get('require', {}) if n == 'php' or ok.fullmatch(n))
    out.append([d.get('name'), d.get('version'), req])
print(json.dumps(out))
)";
  std::vector<json::Value> want = Run("composer.json", fixtures, script);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(fixtures[i]);
    std::optional<Document> doc = ParsePHP("composer.json", fixtures[i]);
    const std::vector<json::Value>& w = want[i].items();
    EXPECT_EQ(doc->Project->Name, Text(w[0]));
    EXPECT_EQ(doc->Project->Version, Text(w[1]));
    EXPECT_EQ(RequirementValues(*doc, "php-dependency"), Strings(w[2]));
  }
}

TEST_F(StaticReaderOracle, DenoJson) {
  const std::vector<std::string> fixtures = {
      R"({"name": "@std/path", "version": "1.0.8", "exports": "./mod.ts"})",
      "{\n  // comment with \"quotes\"\n  \"name\": \"@scope/app\", /* block */ \"version\": \"0.1.0\",\n"
      "  \"tasks\": {\"dev\": \"deno run https://x//y.ts /* kept */\"}\n}\n",
      R"({"name": "esc\"aped\\", "version": "\u0031.0"})",
  };
  // The comment-free text the reader decodes, given to python's json: the same name and version.
  const std::string script = R"(
import json, sys
out = []
for p in sys.argv[1:]:
    d = json.load(open(p, encoding='utf-8'))
    out.append([d.get('name'), d.get('version')])
print(json.dumps(out))
)";
  std::vector<std::string> stripped;
  for (const std::string& f : fixtures)
    stripped.push_back(*jsontext::BlankComments(f, nullptr, jsontext::Unclosed::kToEnd));
  std::vector<json::Value> want = Run("deno.json", stripped, script);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(fixtures[i]);
    std::optional<Document> doc = ParseDeno("deno.jsonc", fixtures[i]);
    EXPECT_EQ(doc->Project->Name, Text(want[i].items()[0]));
    EXPECT_EQ(doc->Project->Version, Text(want[i].items()[1]));
  }
}

}  // namespace
}  // namespace tovrik::declarations

// The JavaScript and TypeScript import reader against TypeScript's ts.preProcessFile and es-module-lexer on small
// real-shaped files (tests/intent_imports_oracle/fixtures): every module reference they find in a form the reader
// reads (a top-level import, import-equals-require or require call) is read, and every difference is one the
// reader's rules make, listed below with its rule. bench/intent_imports_oracle.sh runs the same comparison over a
// whole tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/test_source.h"
#include "intentmap/js_imports.h"
#include "json/value.h"
#include "testsupport/test_tools.h"

namespace tovrik::intentmap {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(JsImportsOracleTest, AgreesWithTypeScriptAndEsModuleLexer) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  const std::string modules = testsupport::NpmOracleDir() + "/node_modules";
  TOVRIK_REQUIRE_TOOL("typescript", "test -f " + testsupport::ShellQuote(modules + "/typescript/package.json"));
  TOVRIK_REQUIRE_TOOL("es-module-lexer",
                      "test -f " + testsupport::ShellQuote(modules + "/es-module-lexer/package.json"));
  const std::string dir = testing::SourceDir() + "/tests/intent_imports_oracle";
  const testsupport::CommandResult r = testsupport::RunCommand(
      "cd " + testsupport::ShellQuote(dir + "/fixtures") +
      " && ls *.js *.jsx *.mjs *.ts *.tsx | node ../js_imports.js " + testsupport::ShellQuote(modules));
  ASSERT_EQ(r.status, 0) << r.out;

  std::set<std::string> differences;
  int agreed = 0, esm_agreed = 0, files = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto rec = json::Decode(line);
    ASSERT_TRUE(rec.ok()) << line;
    const std::string file = rec->Find("file")->string_value();
    ++files;
    const std::string content = ReadFile(dir + "/fixtures/" + file);
    std::vector<SourceToken> tokens;
    const bool cut = LexSourceInto(content, SourceLanguage::kJavaScript, tokens);
    std::map<std::string, internal::JsModuleReference> ours;
    for (const auto& ref : internal::ReadJSModuleReferences(file, tokens, !cut)) {
      ours[std::string(ref.Module) + "@" + std::to_string(ref.StartLine)] = ref;
    }
    std::set<std::string> theirs;
    for (const json::Value& item : rec->Find("pre")->items()) {
      const std::string form = item.items()[2].string_value();
      const bool read_form = form == "import" || form == "import_type_only" || form == "import_equals" ||
                             form == "import_equals_type_only" || form == "require";
      if (!read_form || *item.items()[3].AsInt64() != 0) continue;
      const std::string key = item.items()[0].string_value() + "@" + std::to_string(*item.items()[1].AsInt64());
      theirs.insert(key);
      auto it = ours.find(key);
      if (it == ours.end()) {
        differences.insert(file + " " + key + " typescript only");
        continue;
      }
      ++agreed;
      const bool type_only = form == "import_type_only" || form == "import_equals_type_only";
      if (it->second.TypeOnly != type_only) differences.insert(file + " " + key + " type-only differs");
    }
    for (const auto& [key, ref] : ours) {
      if (theirs.count(key) == 0) differences.insert(file + " " + key + " ours only");
    }
    const json::Value* esm = rec->Find("esm");
    if (esm->is_null()) continue;
    std::set<std::string> esm_imports;
    for (const json::Value& item : esm->items()) {
      if (item.items()[2].string_value() != "import") continue;
      esm_imports.insert(item.items()[0].string_value() + "@" + std::to_string(*item.items()[1].AsInt64()));
    }
    for (const std::string& key : esm_imports) {
      if (ours.count(key) != 0) {
        ++esm_agreed;
      } else {
        differences.insert(file + " " + key + " es-module-lexer only");
      }
    }
    for (const auto& [key, ref] : ours) {
      if (!ref.Require && esm_imports.count(key) == 0)
        differences.insert(file + " " + key + " ours, not es-module-lexer");
    }
  }
  EXPECT_EQ(files, 7);
  EXPECT_EQ(agreed, 23);
  EXPECT_EQ(esm_agreed, 6);
  const std::set<std::string> explained = {
      // A string broken by a line feed ends lexing: the apostrophe in the JSX text opens one.
      "Notice.jsx dayjs@13 typescript only",
      // The file declares its own require (const require = createRequire(...)): no require call counts.
      "loader.mjs ./package.json@4 typescript only",
      "loader.mjs pg@5 typescript only",
      // The module lies more than 12 lines below its "import".
      "icons.ts @acme/icons@1 typescript only",
      "icons.ts @acme/icons@1 es-module-lexer only",
  };
  EXPECT_EQ(differences, explained);
}

}  // namespace
}  // namespace tovrik::intentmap

/*
 * Checks the import reader on short sources: which statements are read, when a file's own require
 * binding or a cut token list silences require calls, how specifiers become package roots, and
 * what the finished observations hold. The statement tests go through Refs, which lexes a source
 * and prints its references as one line, so they do not depend on the catalogue; the tests of
 * observations run the whole path and do. A last test compares the table-based JSX mask with the
 * direct one on generated sources.
 */
#include "intentmap/js_imports.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "intentmap/observer.h"

namespace tovrik::intentmap {
namespace {

// The module references read from `src` as "module@start-end" (+ "T" when type-only, "R" for a require call).
std::string Refs(std::string_view path, std::string_view src) {
  std::vector<SourceToken> tokens;
  // A cut list is passed on as incomplete, just as ParseJSImportsBounded does; the truncation test
  // relies on this.
  const bool cut = LexSourceInto(src, SourceLanguage::kJavaScript, tokens);
  std::string out;
  for (const auto& r : internal::ReadJSModuleReferences(path, tokens, !cut)) {
    if (!out.empty()) out += ' ';
    out += std::string(r.Module) + "@" + std::to_string(r.StartLine) + "-" + std::to_string(r.EndLine);
    if (r.TypeOnly) out += "T";
    if (r.Require) out += "R";
  }
  return out;
}

TEST(JsImportsTest, Statements) {
  struct Case {
    const char* name;
    const char* path;
    std::string src;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"default import", "a.js", "import React from 'react';", "react@1-1"},
      {"named import over lines", "a.js", "import {\n a,\n b\n} from \"@s/x/y\"", "@s/x/y@1-4"},
      {"side effect", "a.js", "import './styles.css'", "./styles.css@1-1"},
      {"namespace", "a.mjs", "import * as fp from 'lodash/fp'", "lodash/fp@1-1"},
      {"dynamic import and meta", "a.js", "import('pg'); import.meta.url; const x = 1", ""},
      {"re-export", "a.js", "export { a } from 'pg'; export * from 'redis'", ""},
      {"import inside braces", "a.ts", "declare module 'm' { import x from 'pg' }", ""},
      {"from 13 lines down", "a.js", "import {\n\n\n\n\n\n\n\n\n\n\n\n\n} from 'pg'", ""},
      {"from 12 lines down", "a.js", "import {\n\n\n\n\n\n\n\n\n\n\n\n} from 'pg'", "pg@1-13"},
      {"a ; ends the search", "a.js", "import x; from 'pg'", ""},
      {"a from without string is passed over", "a.js", "import { from } from 'pg'", "pg@1-1"},
      {"type import", "a.ts", "import type { A } from 'pg'", "pg@1-1T"},
      {"type specifiers", "a.ts", "import { type A, type B } from 'pg'", "pg@1-1T"},
      {"mixed specifiers", "a.ts", "import { type A, B } from 'pg'", "pg@1-1"},
      {"default and type specifier", "a.ts", "import React, { type A } from 'pg'", "pg@1-1"},
      {"type renamed", "a.ts", "import { type as X } from 'pg'", "pg@1-1"},
      {"binding named type", "a.ts", "import { type as } from 'pg'", "pg@1-1T"},
      {"empty braces", "a.ts", "import {} from 'pg'", "pg@1-1"},
      {"type default", "a.ts", "import type X from 'pg'", "pg@1-1T"},
      {"default named type", "a.ts", "import type from 'pg'", "pg@1-1"},
      {"import equals require", "a.ts", "import type X = require(\n'pg'\n)\nimport y from 'redis'",
       "pg@1-3T redis@4-4"},
      {"import equals named type", "a.ts", "import type = require('pg')", "pg@1-1"},
      {"require at top level", "a.js", "const pg = require('pg')\nfoo(require(\"redis\"))", "pg@1-1R redis@2-2R"},
      {"require in a body", "a.js", "function f() { require('pg') }", ""},
      {"member require", "a.js", "obj.require('pg'); obj?.require('pg')", ""},
      {"require after slash", "a.js", "x = 1 /require('pg')", ""},
      {"require with two arguments", "a.js", "require('pg', 1)", ""},
      {"jsx text holds an import", "a.jsx", "const el = <p>\nimport x from 'pg'\n</p>;\nimport y from 'redis'",
       "redis@4-4"},
      {"same text in a .ts file", "a.TS", "const el = <p>\nimport x from 'pg'\n</p>;", "pg@2-2"},
      {"unclosed lower-case element masks the rest", "a.js", "x = <div>\nimport a from 'pg'\nrequire('redis')", ""},
      {"unclosed capitalised element masks nothing", "a.js", "x = <Div>\nimport a from 'pg'", "pg@2-2"},
      {"self-closing element has no content", "a.tsx", "x = <br/>\nimport a from 'pg'", "pg@2-2"},
      {"fragment", "a.tsx", "x = (<>\nimport a from 'pg'\n</>)\nimport b from 'redis'", "redis@4-4"},
      {"nested elements", "a.jsx", "f(<a><b>x</b>\nimport q from 'pg'\n</a>)\nimport r from 'redis'", "redis@4-4"},
      {"comparison is no element", "a.js", "if (a < b) {}\nimport x from 'pg'", "pg@2-2"},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which one it was.
  for (const Case& c : cases) EXPECT_EQ(Refs(c.path, c.src), c.want) << c.name;
}

TEST(JsImportsTest, OwnRequireSilencesRequireCalls) {
  const std::vector<std::string> shadowing = {
      "function require(x) {}",   "const require = createRequire(import.meta.url)",
      "const { require } = m",    "let { a, require: r } = m",
      "f(require => 1)",          "f((a, require) => 1)",
      "f(function (require) {})",  // a parameter list followed by a body, not by "=>": only through "function"
      "import require from 'x'",  "import { a as require } from 'x'",
  };
  for (const std::string& decl : shadowing) {
    const std::string src = decl + "\nconst pg = require('pg')\nimport r from 'redis'";
    std::vector<SourceToken> tokens;
    LexSourceInto(src, SourceLanguage::kJavaScript, tokens);
    // Here the token before `require` is "(", the ")" after it is followed by "{", and no const,
    // let or var lies before it, so none of the checks applies. The expectations below the
    // `continue` do not hold for this entry.
    if (decl == "f(function (require) {})") {
      EXPECT_FALSE(JsRequireShadowed(tokens)) << decl;
      continue;
    }
    EXPECT_TRUE(JsRequireShadowed(tokens)) << decl;
    EXPECT_EQ(Refs("a.js", src).find("pg@"), std::string::npos) << decl;
    // The binding must silence the require call alone; the import below it is still read.
    EXPECT_NE(Refs("a.js", src).find("redis@3-3"), std::string::npos) << decl;
  }
  // The control: with no binding the call is read, so the missing pg above comes from the
  // shadowing.
  EXPECT_EQ(Refs("a.js", "x = require('pg')"), "pg@1-1R");
}

TEST(JsImportsTest, TruncatedFileReadsImportsButNoRequire) {
  std::string src = "import a from 'pg'\nconst r = require('redis')\n";
  while (src.size() < 3 * kMaxSourceTokens) src += ";\n";
  std::vector<SourceToken> tokens;
  // Confirms that the filler did overrun the bound; otherwise the expectations below would be
  // about a complete file.
  ASSERT_TRUE(LexSourceInto(src, SourceLanguage::kJavaScript, tokens));
  EXPECT_EQ(Refs("a.js", src), "pg@1-1");
  const ImportsResult r = ParseJSImportsBounded("a.js", src);
  EXPECT_TRUE(r.Truncated);
  // ASSERT stops the test on a wrong count, as the next line indexes the vector.
  ASSERT_EQ(r.Observations.size(), 1u);
  EXPECT_EQ(r.Observations[0].Name, "datastore:postgresql");
}

TEST(JsImportsTest, PackageRoots) {
  // The rejections come from different checks: "@s" has no slash, "@/x" has an empty scope, "@s/"
  // ends at its slash, "React" and "@S/x" hold a capital, and "_a" and ".a" start with a barred
  // character. The long names sit on both sides of the limit: "@s/" takes 3 bytes, so 211 more
  // reach 214 and 212 exceed it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"react", "react"},
      {"lodash/fp", "lodash"},
      {"@aws-sdk/client-s3/dist/x", "@aws-sdk/client-s3"},
      {"./styles.css", ""},
      {"/abs", ""},
      {"node:fs", ""},
      {"https://x.test/m.js", ""},
      {"React", ""},
      {"@/x", ""},
      {"@s", ""},
      {"@s/", ""},
      {"@S/x", ""},
      {"a?b", ""},
      {"a#b", ""},
      {"a b", ""},
      {"a\\b", ""},
      {"_a", ""},
      {".a", ""},
      {"a~b", ""},
      {"\xC3\xA9", ""},
      {"@s/" + std::string(211, 'a'), "@s/" + std::string(211, 'a')},  // 214 bytes
      {"@s/" + std::string(212, 'a'), ""},                             // 215 bytes
      {std::string(214, 'a'), std::string(214, 'a')},
      {std::string(215, 'a'), ""},
  };
  for (const auto& [module, root] : cases) EXPECT_EQ(JsImportPackageName(module), root) << module;
}

TEST(JsImportsTest, Observations) {
  // The path lies in a `__tests__` folder, and the observations checked below carry the evidence
  // scope test_path_convention.
  const ImportsResult r = ParseJSImportsBounded(
      "web/src/__tests__/db.ts",
      "import type { Pool } from 'pg'\nimport { S3Client } from '@aws-sdk/client-s3'\nimport x from 'react'\n");
  // Three imports, but not one observation each: pg gives one, the S3 client two and react none.
  ASSERT_EQ(r.Observations.size(), 3u);
  const Observation& pg = r.Observations[0];
  EXPECT_EQ(pg.Kind, "capability");
  EXPECT_EQ(pg.Name, "datastore:postgresql");
  EXPECT_EQ(pg.State, "observed");
  EXPECT_EQ(pg.Basis, "imported");
  EXPECT_EQ(pg.Path, "web/src/__tests__/db.ts");
  EXPECT_EQ(pg.StartLine, 1);
  const std::map<std::string, std::string> want = {{"import_representation", "package_root"},
                                                   {"import", "pg"},
                                                   {"evidence_scope", "test_path_convention"},
                                                   {"import_qualifier", "type_only"}};
  // Comparing the whole map also catches a property that should not be there.
  EXPECT_EQ(pg.Properties, want);
  // The catalogue entry first, then the scoped prefix row.
  EXPECT_EQ(r.Observations[1].Name, "storage:object");
  EXPECT_EQ(r.Observations[2].Name, "cloud:aws");
  EXPECT_EQ(r.Observations[2].Properties.at("import"), "@aws-sdk/client-s3");
  // An ordinary import leaves the key out instead of storing a negative value.
  EXPECT_EQ(r.Observations[2].Properties.count("import_qualifier"), 0u);
  EXPECT_EQ(r.Observations[2].Properties.at("evidence_scope"), "test_path_convention");
}

TEST(JsImportsTest, ReaderSelection) {
  const Observer& js = JsImportReader();
  for (const char* p : {"a.js", "a.jsx", "a.mjs", "a.cjs", "a.ts", "a.tsx"}) EXPECT_TRUE(js.Selects(p)) << p;
  // The first four are refused by the suffix loop in Selects at the latest; that loop does not
  // cover .json and .d, so IsExtraImport has to refuse them.
  for (const char* p : {"a.java", "a.kt", "a.cs", "a.vb", "a.json", "a.d"}) EXPECT_FALSE(js.Selects(p)) << p;
  const ReadResult r = js.Read("a.js", "import pg from 'pg'");
  EXPECT_TRUE(r.Recognised);
  EXPECT_EQ(r.Omission, nullptr);
  ASSERT_EQ(r.Observations.size(), 1u);
}

// The JSX mask built from fixed steps agrees with the element-by-element content scans.
TEST(JsImportsTest, MaskAgreesWithContentScans) {
  // The fixed seed gives the same documents on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Whole pieces such as "</" and "/>" stand beside single signs, so that the mixes can hold
  // complete tags as well as stray and unclosed ones.
  const std::vector<std::string> parts = {"<",      ">", "/",  "a",  "B",   "=",  "(",   ",", ";",
                                          "return", "x", "</", "<>", "</>", "/>", "'s'", "=>"};
  std::vector<std::string> corpus = {
      "x = <a><b>t</b><c/></a>; y = (<>\n<p>q</p></>); z = [<i>1</i>, <i>2</i>]",
      "f(<a>{x < y ? <b/> : <c>d</c>}</a>) return <div>unclosed",
  };
  for (int doc = 0; doc < 400; ++doc) {
    std::string s;
    const int len = 10 + static_cast<int>(rng() % 300);
    // The space keeps neighbouring parts apart: two "/" in a row would otherwise open a line
    // comment and hide what follows.
    for (int i = 0; i < len; ++i) s += parts[rng() % parts.size()] + " ";
    corpus.push_back(s);
  }
  for (const std::string& src : corpus) {
    std::vector<SourceToken> tokens;
    LexSourceInto(src, SourceLanguage::kJavaScript, tokens);
    // Both sides share MaskWith, so this compares the two ways of finding a content end, not the
    // rules for where an element starts. The first mismatch stops the test and prints its source.
    ASSERT_EQ(JsJSXTextMask(tokens), internal::JsJSXTextMaskDirect(tokens)) << src;
  }
}

}  // namespace
}  // namespace tovrik::intentmap

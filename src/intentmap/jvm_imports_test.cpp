/*
 * Tests the import readers for Java, Kotlin, C# and Visual Basic at three levels. Source is first
 * read into statements, written as short strings and compared with a table. Then whole files go
 * through the bounded parsers to check capabilities, properties and the token bound. Last, a set
 * of files goes through the detector to check that each reaches its reader and is counted
 * properly. From the second level on, the results also depend on the catalogue's entries.
 */
#include "intentmap/jvm_imports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/context.h"
#include "intentmap/detector.h"
#include "intentmap/dotnet_imports.h"
#include "intentmap/observer.h"
#include "profile/detector.h"

namespace tovrik::intentmap {
namespace {

// The statements read as "name@start-end" (+ "S" static, "A" alias).
std::string Statements(SourceLanguage lang, std::string_view src) {
  std::vector<SourceToken> tokens;
  LexSourceInto(src, lang, tokens);
  const bool dotnet = lang == SourceLanguage::kCSharp || lang == SourceLanguage::kVisualBasic;
  const auto read = dotnet ? internal::ReadDotnetImportStatements(lang == SourceLanguage::kVisualBasic, tokens)
                           : internal::ReadJVMImportStatements(lang, tokens);
  std::string out;
  for (const auto& s : read) {
    // A separator goes only between statements, so source without a readable import gives an empty
    // string.
    if (!out.empty()) out += ' ';
    out += s.Name + "@" + std::to_string(s.StartLine) + "-" + std::to_string(s.EndLine);
    if (s.Static) out += "S";
    if (s.Alias) out += "A";
  }
  return out;
}

TEST(JvmImportsTest, Statements) {
  using L = SourceLanguage;
  struct Case {
    const char* name;
    L lang;
    std::string src;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"static wildcard", L::kJava, "import static org.junit.Assert.*;", "org.junit.Assert@1-1S"},
      {"package wildcard", L::kJava, "import com.acme.*;\nimport a.B;", "com.acme@1-1 a.B@2-2"},
      {"name over lines", L::kJava, "import a\n.b\n.C\n;", "a.b.C@1-4"},
      {"java needs its ;", L::kJava, "import a.b.C", ""},
      {"kotlin does not", L::kKotlin, "import a.b.C\nimport d.E", "a.b.C@1-1 d.E@2-2"},
      {"double dot", L::kJava, "import a..b;", ""},
      {"trailing dot", L::kKotlin, "import a.b.", ""},
      {"kotlin alias", L::kKotlin, "import a.b.C as D\n", "a.b.C@1-1A"},
      {"kotlin backticks", L::kKotlin, "import a.`b`.C", ""},
      {"inside a class", L::kJava, "class A { import a.B; }", ""},
      {"in a comment and a string", L::kJava, "// import a.B;\nString s = \"import c.D;\";", ""},
      {"cs using", L::kCSharp, "using System.Text;\nusing static System.Math;", "System.Text@1-1 System.Math@2-2S"},
      {"cs global", L::kCSharp, "global using System.Text;", "System.Text@1-1"},
      {"cs alias", L::kCSharp, "using Json = Newtonsoft.Json;", "Newtonsoft.Json@1-1A"},
      {"cs namespace body", L::kCSharp, "namespace N {\n using A.B;\n class C { using D.E; }\n}", "A.B@2-2"},
      {"cs file-scoped namespace", L::kCSharp, "namespace N;\nusing A.B;\nclass C { using D; }", "A.B@2-2"},
      {"cs dot on the next line ends the name", L::kCSharp, "using A\n.B;", "A@1-1"},
      {"cs part after a dot on the next line", L::kCSharp, "using A.\nB;", "A.B@1-2"},
      {"cs five lines down is cut", L::kCSharp, "using A.\n\n\n\nB.\n\nC;", "A.B@1-5"},
      {"cs using declaration", L::kCSharp, "using var stream = Open();", "varstream@1-1"},
      {"cs using statement", L::kCSharp, "using (var s = Open()) {}", ""},
      {"vb imports", L::kVisualBasic, "imports system.text\nImports X = A.B : Imports C",
       "system.text@1-1 A.B@2-2A C@2-2"},
      {"vb xml namespace", L::kVisualBasic, "Imports <xmlns:a=\"urn:x\">", ""},
      {"vb ends at the line", L::kVisualBasic, "Imports A.\nB", ""},
  };
  // The row's name is printed on failure, since the loop gives all rows the same source line.
  for (const Case& c : cases) EXPECT_EQ(Statements(c.lang, c.src), c.want) << c.name;

  // The name offers 81 tokens, A and 40 pairs, but the C# reader takes 63 of them, so the last
  // nine pairs are cut. The ';' is never reached, yet the shortened statement is kept.
  std::string long_name = "using A";
  for (int i = 0; i < 40; ++i) long_name += ".B";
  // "using" then 63 more tokens: A and 31 ".B" pairs.
  std::string want = "A";
  for (int i = 0; i < 31; ++i) want += ".B";
  EXPECT_EQ(Statements(SourceLanguage::kCSharp, long_name + ";"), want + "@1-1");
}

TEST(JvmImportsTest, Observations) {
  const ImportsResult j = ParseJVMImportsBounded(
      "src/test/java/com/acme/FooIT.java",
      "package com.acme;\nimport static org.apache.kafka.clients.X.*;\nimport org.springframework.kafkaesque.T;\n");
  ASSERT_EQ(j.Observations.size(), 1u);
  const Observation& o = j.Observations[0];
  EXPECT_EQ(o.Name, "messaging:kafka");
  EXPECT_EQ(o.Kind, "capability");
  EXPECT_EQ(o.Basis, "imported");
  EXPECT_EQ(o.StartLine, 2);
  const std::map<std::string, std::string> props = {{"import", "org.apache.kafka.clients.X"},
                                                    {"evidence_scope", "test_path_convention"},
                                                    {"import_static", "true"}};
  // Comparing the whole map also proves that nothing extra is set, such as import_alias.
  EXPECT_EQ(o.Properties, props);

  // The upper-case extension must still select Kotlin: read as Java, this statement would be
  // dropped for want of a ';'.
  const ImportsResult k = ParseJVMImportsBounded("src/Main.KT", "import org.postgresql.Driver as D");
  ASSERT_EQ(k.Observations.size(), 1u);
  EXPECT_EQ(k.Observations[0].Properties.at("import_alias"), "true");
  EXPECT_EQ(k.Observations[0].Properties.at("evidence_scope"), "non_test_path_convention");

  const ImportsResult cs = ParseDotnetImportsBounded("App/Db.cs", "using npgsql;\nusing Npgsql.EntityFrameworkCore;");
  ASSERT_EQ(cs.Observations.size(), 1u);
  EXPECT_EQ(cs.Observations[0].Name, "datastore:postgresql");
  EXPECT_EQ(cs.Observations[0].StartLine, 2);
  const ImportsResult vb = ParseDotnetImportsBounded("App/Db.vb", "Imports npgsql");
  ASSERT_EQ(vb.Observations.size(), 1u);
  EXPECT_EQ(vb.Observations[0].Properties.at("import"), "npgsql");
}

TEST(JvmImportsTest, TokenLimit) {
  // One import stands before the filler and one after it. The filler alone exceeds the token
  // bound, so only the first import can be read.
  std::string src = "using StackExchange.Redis;\n";
  while (src.size() < 3 * kMaxSourceTokens) src += "x;";
  src += "\nusing RabbitMQ.Client;";
  const ImportsResult r = ParseDotnetImportsBounded("a.cs", src);
  EXPECT_TRUE(r.Truncated);
  ASSERT_EQ(r.Observations.size(), 1u);
  EXPECT_EQ(r.Observations[0].Name, "cache:redis");
  // Goes through the observer as well, to check that the truncation flag arrives as the file's
  // omission.
  const ReadResult read = DotnetImportReader().Read("a.cs", src);
  EXPECT_STREQ(read.Omission, kOmitImportTokenLimit);
}

TEST(JvmImportsTest, Selection) {
  for (const char* p :
       {"a.java", "A.JAVA", "b/c.kt", "x.cs", "x.vb", "x.ts", "x.tsx", "x.js", "x.jsx", "x.mjs", "x.CJS"}) {
    EXPECT_TRUE(IsExtraImport(p)) << p;
  }
  // Near misses: ".kts" and ".map" are not listed, the dot of "a.java/b" belongs to the directory,
  // and "java" has no dot at all.
  for (const char* p : {"a.kts", "a.java/b", "a", "a.d.ts.map", "java"}) EXPECT_FALSE(IsExtraImport(p)) << p;
  EXPECT_TRUE(JvmImportReader().Selects("a/b.java"));
  EXPECT_FALSE(JvmImportReader().Selects("pom.xml"));
  EXPECT_TRUE(DotnetImportReader().Selects("a/b.vb"));
  EXPECT_FALSE(DotnetImportReader().Selects("a/b.js"));
}

// Through the detector: each source file reaches its reader, and a file cut at the token bound still gives its
// first imports and counts one "import_token_limit".
TEST(JvmImportsTest, DetectorDispatch) {
  Detector d(4096);
  // The import comes first so that it survives when the filler runs past the token bound.
  std::string long_js = "import { Kafka } from 'kafkajs'\n";
  while (long_js.size() < 3 * kMaxSourceTokens) long_js += "x;";
  // Seven files go in but six are expected to be selected: docs/x.js holds the same import as
  // web/app.mjs and must leave no observation.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"svc/Main.java", "import org.postgresql.Driver;"},
      {"svc/App.kt", "import software.amazon.awssdk.services.s3.S3Client"},
      {"svc/Db.cs", "using MongoDB.Driver;"},
      {"svc/Db.vb", "Imports StackExchange.Redis"},
      {"web/app.mjs", "import pg from 'pg'"},
      {"web/big.js", long_js},
      {"docs/x.js", "import pg from 'pg'"},
  };
  // Every file is passed to Detect before the single Finish call, which returns the report for all
  // of them.
  for (const auto& [path, content] : files) {
    std::vector<profile::Finding> findings;
    profile::File f;
    f.Path = path;
    f.Content = content;
    f.Size = static_cast<int64_t>(content.size());
    ASSERT_FALSE(d.Detect(base::Context::Background(), f, findings));
  }
  auto r = d.Finish(base::Context::Background());
  ASSERT_TRUE(r.ok());
  std::set<std::string> seen;
  // Only path and name are compared, in a set, so the order and line numbers of the observations
  // do not matter here.
  for (const Observation& o : r->Observations) seen.insert(o.Path + " " + o.Name);
  const std::set<std::string> want = {"svc/Main.java datastore:postgresql", "svc/App.kt cloud:aws",
                                      "svc/Db.cs datastore:mongodb",        "svc/Db.vb cache:redis",
                                      "web/app.mjs datastore:postgresql",   "web/big.js messaging:kafka"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(r->Coverage.SelectedFiles, 6);
  // web/big.js still counts as inspected although it was cut short; its omission is what makes the
  // status "partial".
  EXPECT_EQ(r->Coverage.InspectedFiles, 6);
  EXPECT_EQ(r->Coverage.Status, "partial");
  const std::map<std::string, int64_t> omissions = {{kOmitImportTokenLimit, 1}};
  EXPECT_EQ(r->Coverage.Omissions, omissions);
}

}  // namespace
}  // namespace tovrik::intentmap

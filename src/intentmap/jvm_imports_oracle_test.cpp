// The Java and C# import readers against javac's own parser (JavacTask.parse, through
// tests/intent_imports_oracle/JavaImports.java compiled here) and the tree-sitter C# grammar (cs_usings.js) on
// small real-shaped files (tests/intent_imports_oracle/fixtures). bench/intent_imports_oracle.sh runs the same
// comparisons over whole trees.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/test_source.h"
#include "intentmap/dotnet_imports.h"
#include "intentmap/jvm_imports.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::intentmap {
namespace {

std::string ReadFile(const std::string& path) {
  // Binary mode hands the lexer the bytes as they are on disk. A file that cannot be opened reads
  // as empty text, which then shows up as lines absent from our set.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "file line static name" lines of an oracle (the alias column, when there is one, dropped) and of our reader.
std::set<std::string> OracleLines(const std::string& out, bool has_alias) {
  std::set<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    // A line with too few columns, such as a stray message, is kept whole so that it breaks the
    // comparison instead of vanishing.
    if (f.size() < 4) {
      lines.insert(line);
      continue;
    }
    // The name is the last column with or without an alias column, hence f.back(). With has_alias,
    // the columns Program.cs, 11, 0, 0, RabbitMQ.Client become "Program.cs 11 0 0
    // RabbitMQ.Client".
    lines.insert(f[0] + " " + f[1] + " " + f[2] + (has_alias ? " " + f[3] : "") + " " + f.back());
  }
  return lines;
}

std::set<std::string> OurLines(const std::string& dir, const std::vector<std::string>& files, bool with_alias) {
  std::set<std::string> lines;
  for (const std::string& file : files) {
    const std::string content = ReadFile(dir + "/" + file);
    std::vector<SourceToken> tokens;
    const bool cs = file.size() > 3 && file.substr(file.size() - 3) == ".cs";
    LexSourceInto(content, cs ? SourceLanguage::kCSharp : SourceLanguage::kJava, tokens);
    const auto statements = cs ? internal::ReadDotnetImportStatements(false, tokens)
                               : internal::ReadJVMImportStatements(SourceLanguage::kJava, tokens);
    for (const auto& s : statements) {
      // The spacing and the 1/0 flags must match OracleLines exactly, since the sets are compared
      // as text. End lines are not part of the comparison.
      lines.insert(file + " " + std::to_string(s.StartLine) + " " + (s.Static ? "1" : "0") +
                   (with_alias ? std::string(s.Alias ? " 1" : " 0") : "") + " " + s.Name);
    }
  }
  return lines;
}

TEST(JvmImportsOracleTest, JavaAgreesWithJavac) {
  TOVRIK_REQUIRE_TOOL("javac", "javac -version");
  const std::string dir = testing::SourceDir() + "/tests/intent_imports_oracle";
  testsupport::TempDir classes("tovrik-javac");
  // Merging stderr into the output lets the assertion below print the compiler's messages when the
  // build fails.
  const testsupport::CommandResult built =
      testsupport::RunCommand("javac -d " + testsupport::ShellQuote(classes.path()) + " " +
                              testsupport::ShellQuote(dir + "/JavaImports.java") + " 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  // Running inside the fixtures directory makes `ls` print bare file names, the same form that
  // OurLines puts in its first column. The pipeline's status is that of the java process.
  const testsupport::CommandResult r =
      testsupport::RunCommand("cd " + testsupport::ShellQuote(dir + "/fixtures") + " && ls *.java | java -cp " +
                              testsupport::ShellQuote(classes.path()) + " JavaImports");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::set<std::string> theirs = OracleLines(r.out, false);
  // The count guards against two empty sets comparing equal. The oracle reads every *.java fixture
  // but our side only the files named below, so a new fixture must be added to that list and to
  // the count.
  EXPECT_EQ(theirs.size(), 8u);
  EXPECT_EQ(OurLines(dir + "/fixtures", {"OrderService.java"}, false), theirs);
}

TEST(JvmImportsOracleTest, CSharpAgreesWithTreeSitter) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  const std::string modules = testsupport::NpmOracleDir() + "/node_modules";
  TOVRIK_REQUIRE_TOOL("tree-sitter-c-sharp",
                      "test -f " + testsupport::ShellQuote(modules + "/tree-sitter-c-sharp/tree-sitter-c_sharp.wasm"));
  const std::string dir = testing::SourceDir() + "/tests/intent_imports_oracle";
  const testsupport::CommandResult r =
      testsupport::RunCommand("cd " + testsupport::ShellQuote(dir + "/fixtures") +
                              " && ls *.cs | node ../cs_usings.js " + testsupport::ShellQuote(modules));
  ASSERT_EQ(r.status, 0) << r.out;
  std::set<std::string> theirs = OracleLines(r.out, true);
  std::set<std::string> ours = OurLines(dir + "/fixtures", {"Consumer.cs", "Program.cs"}, true);
  // Counted before the erasures below, so it covers the oracle's full output; nine lines remain
  // for the final comparison.
  EXPECT_EQ(theirs.size(), 10u);
  // A '.' at the start of the line after a name part ends a C# directive's name there.
  EXPECT_EQ(theirs.erase("Program.cs 11 0 0 RabbitMQ.Client"), 1u);
  EXPECT_EQ(ours.erase("Program.cs 11 0 0 RabbitMQ"), 1u);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace tovrik::intentmap

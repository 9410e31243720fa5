/*
 * Tests the strict JSON and TOML decoders in two ways. Hand-written inputs pin the accepted shapes
 * and the exact bounds, most of them as a pair of the last accepted and the first refused size.
 * Then a corpus of small texts is written to a temporary directory, judged by other decoders in
 * child processes, and compared verdict by verdict with ValidateTOML and ValidateJSON. The
 * comparison tests skip when the source directory or Python is not available, and Node is
 * consulted only when it is installed.
 */
#include "declarations/strict.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tovrik::declarations {
namespace {

// Wraps inner in that many array brackets: nested(2, "1") gives "[[1]]", and an empty inner gives
// an empty innermost array.
std::string nested(int levels, const std::string& inner) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "[";
  s += inner;
  for (int i = 0; i < levels; ++i) s += "]";
  return s;
}

bool jsonOK(const std::string& s) { return ValidateJSON(s).ok(); }
bool tomlOK(const std::string& s) { return ValidateTOML(s).ok(); }

TEST(ValidateJSON, Shapes) {
  struct Case {
    std::string text;
    bool ok;
  };
  // White space may follow the object, but a second value, a comma or a leading byte-order mark
  // may not stand beside it. The repeated name is refused inside a nested object too. The escape
  // d83d followed by de00 is a surrogate pair, while d83d followed by 0041 leaves the first half
  // alone.
  const Case cases[] = {
      {R"({"a":1})", true},
      {"{\"a\":1}  \n\t", true},
      {R"([1])", false},
      {R"("s")", false},
      {R"({}{})", false},
      {R"({},)", false},
      {"\xef\xbb\xbf{}", false},
      {R"({"a":1,"a":1})", false},
      {R"({"x":{"a":1,"b":{"a":2,"a":3}}})", false},
      {R"({"a":"\ud800"})", false},
      {R"({"a":"\ud83d\u0041"})", false},
      {R"({"a":"\ud83d\ude00"})", true},
      {R"({"a":NaN})", false},
      {"{\"a\":\"\xff\"}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonOK(c.text), c.ok) << c.text;
  // Numbers keep their spelling, so 1.50 does not become 1.5 and 1e3 does not become 1000. A
  // reader can then tell apart values that are numerically equal.
  auto v = ValidateJSON(R"({"n":1.50,"e":1e3})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->Find("n")->number_text(), "1.50");
  EXPECT_EQ(v->Find("e")->number_text(), "1e3");
}

TEST(ValidateJSON, Limits) {
  // The top object is level 0 and its member's value level 1, so the 64th bracket stands at level 64.
  EXPECT_TRUE(jsonOK("{\"a\":" + nested(64, "") + "}"));   // empty array at level 64
  // The 63 brackets stand at levels 1 to 63, which leaves level 64 for the number.
  EXPECT_TRUE(jsonOK("{\"a\":" + nested(63, "1") + "}"));  // scalar at level 64
  EXPECT_TRUE(jsonOK("{\"a\":" + nested(63, "{}") + "}"));
  // With 64 brackets the number would stand at level 65. The empty array of the same depth passes
  // because nothing lies below it.
  EXPECT_FALSE(jsonOK("{\"a\":" + nested(64, "1") + "}"));  // non-empty array at level 64
  // The inner object stands at level 64 and is allowed there, but its member's value would be at
  // level 65.
  EXPECT_FALSE(jsonOK("{\"a\":" + nested(63, "{\"b\":1}") + "}"));
  EXPECT_FALSE(jsonOK("{\"a\":" + nested(65, "") + "}"));
  auto values = [](int n) {  // the top object plus one array plus n - 2 numbers
    std::string s = "{\"a\":[";
    for (int i = 0; i < n - 2; ++i) s += i ? ",0" : "0";
    return s + "]}";
  };
  // The object, the array and 99998 numbers make exactly 100000 values; one more number crosses
  // the limit.
  EXPECT_TRUE(jsonOK(values(100000)));
  EXPECT_FALSE(jsonOK(values(100001)));
  EXPECT_TRUE(jsonOK("{\"a\":\"" + std::string(65536, 'x') + "\"}"));
  EXPECT_FALSE(jsonOK("{\"a\":\"" + std::string(65537, 'x') + "\"}"));
  EXPECT_TRUE(jsonOK("{\"" + std::string(8192, 'k') + "\":1}"));
  EXPECT_FALSE(jsonOK("{\"" + std::string(8193, 'k') + "\":1}"));
  // The text around the string takes 8 bytes, 6 before it and 2 after, so the whole is exactly
  // 1048576 bytes. The byte limit is met, and the refusal comes from the string limit.
  std::string big = "{\"a\":\"" + std::string(1048576 - 8, 'x') + "\"}";
  EXPECT_EQ(big.size(), 1048576u);
  EXPECT_FALSE(jsonOK(big)) << "string over 65,536 bytes";
  EXPECT_FALSE(jsonOK(big + " "));
  EXPECT_FALSE(tomlOK(std::string(1048577, '#')));
  // The comment and its newline make exactly 1048576 bytes. Content that is all comment is valid
  // TOML and decodes to an empty table.
  EXPECT_TRUE(tomlOK(std::string(1048575, '#') + "\n"));
}

// Builds a dotted key with distinct parts: dotted(3) gives "k0.k1.k2".
std::string dotted(int parts) {
  std::string s;
  for (int i = 0; i < parts; ++i) s += (i ? "." : "") + std::string("k") + std::to_string(i);
  return s;
}

TEST(ValidateTOML, DepthAndCounts) {
  // Each part of a header opens one table below the last, so 64 parts put the innermost table at
  // level 64.
  EXPECT_TRUE(tomlOK("[" + dotted(64) + "]\n"));
  EXPECT_FALSE(tomlOK("[" + dotted(65) + "]\n"));
  // An array of tables puts its table one level below the array, so its header holds one part less.
  EXPECT_TRUE(tomlOK("[[" + dotted(63) + "]]\n"));
  EXPECT_FALSE(tomlOK("[[" + dotted(64) + "]]\n"));
  // The levels of a header and of the dotted key under it add up: 60 + 4 = 64 is accepted, and 60
  // + 5 = 65 is refused.
  EXPECT_TRUE(tomlOK("[" + dotted(60) + "]\n" + dotted(4) + " = 1\n"));
  EXPECT_FALSE(tomlOK("[" + dotted(60) + "]\n" + dotted(5) + " = 1\n"));
  // Arrays nest one level per bracket below the key's own levels.
  EXPECT_TRUE(tomlOK("a = " + nested(63, "1") + "\n"));
  // The first bracket is the value of a at level 1 and the 64th is at level 64, so the number
  // inside would be at level 65.
  EXPECT_FALSE(tomlOK("a = " + nested(64, "1") + "\n"));
  EXPECT_FALSE(tomlOK("a = " + nested(100000, "") + "\n"));  // refused before the decoder sees it
  EXPECT_TRUE(tomlOK("a = \"" + std::string(65536, 'x') + "\"\n"));
  EXPECT_FALSE(tomlOK("a = \"" + std::string(65537, 'x') + "\"\n"));
  EXPECT_FALSE(tomlOK("\"" + std::string(8193, 'k') + "\" = 1\n"));
  std::string many = "a = [";
  for (int i = 0; i < 100000; ++i) many += "1,";
  // TOML allows the trailing comma, so the syntax is valid and the count refuses it: 100000
  // numbers and the array that holds them are more than 100000 values.
  EXPECT_FALSE(tomlOK(many + "]\n"));
  EXPECT_FALSE(tomlOK("a = \"\xff\"\n"));
}

TEST(ValidateTOML, Decodes) {
  // The keys d and inline follow the [[bin]] header, so they belong to its first table. The date
  // uses a space in place of T, and b.c is a dotted key within an inline table.
  auto t = ValidateTOML(
      "[package]\nname = \"x\" # c\nversion = '1.0'\n[[bin]]\nname = \"b\"\n"
      "d = 1979-05-27 07:32:00Z\ninline = { a = [1, 2], b.c = true }\n");
  ASSERT_TRUE(t.ok());
  // The fallback is an empty string, so a missing or wrongly typed name fails the comparison
  // instead of passing unnoticed.
  EXPECT_EQ(t->at_path("package.name").value_or(std::string()), "x");
  EXPECT_TRUE(t->at_path("bin[0].d").is_date_time());
  EXPECT_TRUE(t->at_path("bin[0].inline.b.c").value_or(false));
}

// ---- differential corpus against the real decoders ----

struct Oracle {
  bool available = false;
  std::map<std::string, bool> verdicts;
};

// An unset variable gives an empty string, which the comparison tests take as the signal to skip,
// since the path of the oracle script is built from it.
std::string sourceDir() {
  const char* d = std::getenv("TOVRIK_SOURCE_DIR");
  return d ? d : "";
}

std::string run(const std::string& command) { return testsupport::RunCommand(command).out; }

// Owns a temporary directory with one file per text and keeps the same texts in memory under the
// file names. The names are the keys that join an outside verdict to its text. The destructor
// removes the directory, so Judge must run while the object is alive.
class Corpus {
 public:
  Corpus() {
    char tmpl[] = "/tmp/decl-corpus-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  ~Corpus() { std::filesystem::remove_all(dir_); }
  void Add(const std::string& text) {
    // Counting from 1000 gives names of equal width, case1000, case1001 and so on, so sorting by
    // name keeps the order of adding for the first 9000 texts.
    const std::string name = "case" + std::to_string(1000 + texts_.size());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a command reads it. Binary mode keeps bytes such as the carriage returns in the line-ending
    // cases unchanged.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    texts_.emplace_back(name, text);
  }
  const std::string& dir() const { return dir_; }
  const std::vector<std::pair<std::string, std::string>>& texts() const { return texts_; }
  // Reads standard output as lines of a name, a space and a verdict. "case1003 accept" gives true,
  // and another word after the space gives false. A line without a space is dropped, so its case
  // is missing from the map and the callers' size check notices.
  std::map<std::string, bool> Judge(const std::string& command) const {
    std::map<std::string, bool> out;
    std::string text = run(command);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // The last line may lack a newline; it then runs to the end of the output.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const size_t space = line.find(' ');
      if (space != std::string::npos) out[line.substr(0, space)] = line.substr(space + 1) == "accept";
      start = end + 1;
    }
    return out;
  }

 private:
  std::string dir_;
  std::vector<std::pair<std::string, std::string>> texts_;
};

TEST(ValidateTOML, AgreesWithTomllib) {
  if (sourceDir().empty()) GTEST_SKIP() << "TOVRIK_SOURCE_DIR is not set (ctest sets it)";
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import tomllib'");
  Corpus c;
  // Key and table conflicts come first, then strings, dates, numbers, comments and white space.
  // The byte-order mark case is split into two literals because the a of the key is a hex digit
  // and would otherwise be read as part of the escape before it.
  const char* cases[] = {
      "a = 1\n",
      "a = 1\na = 2\n",  // duplicate key
      "a = 1\nA = 2\n",
      "[t]\nx = 1\n[t]\ny = 2\n",  // table defined twice
      "[t.u]\n[t]\n",              // super-table after sub-table
      "[t]\n[t.u]\n[t]\n",
      "a.b = 1\na.c = 2\n",
      "a.b = 1\na.b.c = 2\n",  // dotted-key conflict
      "a = 1\na.b = 2\n",
      "a.b = 1\n[a]\nc = 2\n",  // table made by dotted keys, then a header
      "[a]\nb.c = 1\n[a.b]\nd = 2\n",
      "[a.b]\nc = 1\n[a]\nb.d = 2\n",
      "x = { a = 1 }\nx.b = 2\n",  // inline tables are closed
      "x = { a = 1, a = 2 }\n",
      "x = { a.b = 1, a.c = 2 }\n",
      "x = { a = 1, }\n",
      "x = { a = 1\n}\n",
      "[[p]]\na = 1\n[[p]]\na = 2\n",
      "[[p]]\n[p]\n",
      "p = []\n[[p]]\n",
      "p = [1]\n[p.x]\n",
      "[[p.q]]\n[p]\nr = 1\n",
      "[a]\n[[a.b]]\n[a.b.c]\nd = 1\n",
      "a = [1, \"x\"]\n",
      "a = [\n 1, # one\n 2,\n]\n",
      "a = \"\"\"\nline\n\"\"\"\n",
      "a = '''x''''\n",
      "a = \"\"\"x\"\"\"\"\"\n",
      "a = \"\"\"x\"\"\"\"\"\"\n",
      "a = 'lit\\'\n",
      "a = \"esc \\q\"\n",
      "a = \"\\u00e9 \\U0001F600\"\n",
      "a = \"\\ud800\"\n",
      "a = 1979-05-27\nb = 07:32:00\nc = 1979-05-27T07:32:00.5-07:00\nd = 1979-05-27 07:32:00\n",
      "a = 1979-05-27 07:32\n",
      "a = 0x1f\nb = 0o17\nc = 0b101\nd = 1_000\ne = +inf\nf = -nan\ng = 6.626e-34\n",
      "a = 01\n",
      "a = 1__0\n",
      "a = .5\n",
      "a = true\nb = false\n",
      "a = TRUE\n",
      "\"quoted key\" = 1\n'lit key' = 2\n\"\" = 3\n",
      "a . b . c = 1\n",
      "a = 1 b = 2\n",
      "a = \n",
      "= 1\n",
      "[a b]\n",
      "[ a . \"b\" ]\nx = 1\n",
      "[[ a ]]\n",
      "[a]]\n",
      "a = 1\r\nb = 2\r\n",
      "a = 1\rb = 2\n",
      "# comment only\n",
      "a = \"tab\there\"\n",
      "a = \"ctl\x01\"\n",
      "# ctl \x01 in comment\n",
      "\xef\xbb\xbf"
      "a = 1\n",
      "a = [[1], [\"x\"]]\n",
      "a = [{b = 1}, {c = 2}]\n",
      "[a]\nb = 1\n[a.c]\n[a.c.d]\n[a.e]\n",
      "[package]\nname = \"x\"\n[dependencies]\nserde = { version = \"1\", features = [\"derive\"] }\n",
      "[workspace]\nmembers = [\"crates/*\"]\n[workspace.package]\nversion = \"0.1.0\"\n",
      "[target.'cfg(unix)'.dependencies]\nlibc = \"0.2\"\n",
      "a = \"\"\"\\\n   folded\"\"\"\n",
      "a = 'no\nnewline'\n",
      "key = # nothing\n",
      "a = 1 # trailing\n",
      "a = [1,,2]\n",
      "a = [,]\n",
      "a = {}\n",
      "a = { }\nb = {a=1,b={c=2}}\n",
      "a.\"b.c\" = 1\na.b.c = 2\n",
      "1 = 2\n1.2 = 3\n",
      "a = 1979-05-27T07:32:00Z\n",
      "a = 1987-07-05T17:45:00.999999999Z\n",
      "a = 2000-02-30\n",
      "a = 24:00:00\n",
  };
  for (const char* t : cases) c.Add(t);
  const auto verdicts =
      c.Judge("python3 '" + sourceDir() + "/src/declarations/testdata/oracle.py' toml '" + c.dir() + "'");
  // Stops the test before the loop, because at() throws for a name without a verdict. A command
  // that fails to start also ends here, with an empty map.
  ASSERT_EQ(verdicts.size(), c.texts().size()) << "the oracle did not judge every case";
  int disagreements = 0;
  for (const auto& [name, text] : c.texts()) {
    const bool ours = tomlOK(text);
    // A difference in either direction is a failure. Each one is reported with its text and the
    // loop goes on, so a single run lists them all.
    if (ours != verdicts.at(name)) {
      ++disagreements;
      ADD_FAILURE() << "tomllib " << (verdicts.at(name) ? "accepts" : "refuses") << ", we "
                    << (ours ? "accept" : "refuse") << ":\n"
                    << text;
    }
  }
  EXPECT_EQ(disagreements, 0);
  // Where tomllib is laxer than TOML 1.0: integers are 64-bit, so this one is refused here.
  EXPECT_FALSE(tomlOK("a = 9223372036854775808\n"));
  // This is 2^63 - 1, the largest signed 64-bit integer; the value above is one more.
  EXPECT_TRUE(tomlOK("a = 9223372036854775807\n"));
}

TEST(ValidateJSON, AgreesWithPythonAndNode) {
  if (sourceDir().empty()) GTEST_SKIP() << "TOVRIK_SOURCE_DIR is not set (ctest sets it)";
  TOVRIK_REQUIRE_TOOL("python3", "command -v python3");
  Corpus c;
  // An array, a string, a number and null are valid JSON on their own but refused as a top value.
  // A raw tab inside a string is not allowed, while the byte 7f is, and a vertical tab is not JSON
  // white space.
  const char* cases[] = {
      R"({})",
      R"({"a":[1,2,{"b":null}]})",
      R"({"a":1,"a":2})",
      R"({"a":{"b":1,"b":1}})",
      R"({"a":"\ud800"})",
      R"({"a":"\udc00"})",
      R"({"\ud800":1})",
      R"({"a":"\ud800\udc00"})",
      R"({"a":"\ud800\ud800"})",
      R"({"a":"\ud800x"})",
      R"({"a":"\u12"})",
      R"({"a":"\u00zz"})",
      R"({"a":"\x41"})",
      R"({"a":"\/"})",
      R"({"a":1.})",
      R"({"a":-0})",
      R"({"a":01})",
      R"({"a":1e})",
      R"({"a":1E+2})",
      R"({"a":NaN})",
      R"({"a":Infinity})",
      R"({"a":tru})",
      R"({"a":true} )",
      R"({"a":true},)",
      R"({"a":1,})",
      R"({,})",
      R"([])",
      R"("s")",
      R"(1)",
      R"(null)",
      "{\"a\":\"\t\"}",
      "{\"a\":\"\x7f\"}",
      "{\"a\":\"\xc3\xa9\"}",
      "{\"a\":\"\xc3\"}",
      "\xef\xbb\xbf{}",
      " \n{}\r\n",
      "{}\x0b",
      "{'a':1}",
      R"({"a" 1})",
      R"({"a":1 "b":2})",
      R"({"a":[1 2]})",
      "",
  };
  for (const char* t : cases) c.Add(t);
  const auto python =
      c.Judge("python3 '" + sourceDir() + "/src/declarations/testdata/oracle.py' json '" + c.dir() + "'");
  ASSERT_EQ(python.size(), c.texts().size());
  std::map<std::string, bool> node;
  // Without Node the map stays empty, and the checks below that use it are passed over; the
  // comparison with Python still runs.
  if (testsupport::HaveTool("node", "command -v node")) {
    // The fatal TextDecoder serves only to refuse invalid UTF-8, and its result is thrown away.
    // Parsing uses the Buffer's own text, which keeps a byte-order mark that TextDecoder would
    // strip. Only an object that is neither null nor an array is accepted, to match the rule for
    // the top value.
    node = c.Judge(
        "node -e 'const fs=require(\"fs\"),d=process.argv[1];for(const n of fs.readdirSync(d).sort()){let ok=true;"
        "try{const b=fs.readFileSync(d+\"/\"+n);new TextDecoder(\"utf-8\",{fatal:true}).decode(b);"
        "const v=JSON.parse(b.toString());ok=v!==null&&typeof v===\"object\"&&!Array.isArray(v)}catch(e){ok=false}"
        "console.log(n,ok?\"accept\":\"reject\")}' '" +
        c.dir() + "'");
  }
  int lone_surrogates_refused = 0;
  for (const auto& [name, text] : c.texts()) {
    const bool ours = jsonOK(text);
    // Python's verdict must match in both directions, unlike Node's, which is checked only for
    // texts accepted here.
    EXPECT_EQ(ours, python.at(name)) << text;
    // Node agrees on syntax but lets duplicates and lone surrogates through: whatever we accept it accepts.
    if (!node.empty() && ours) {
      EXPECT_TRUE(node.at(name)) << text;
    }
    // Counts the texts Node accepts and ValidateJSON refuses. Repeated member names are among them
    // as well as lone surrogates.
    if (!node.empty() && node.at(name) && !ours) ++lone_surrogates_refused;
  }
  if (!node.empty()) {
    // Shows that the corpus really holds texts on which the strict decoder is stricter than
    // JSON.parse; a count of zero would mean that difference was not exercised.
    EXPECT_GT(lone_surrogates_refused, 0);
  }
}

}  // namespace
}  // namespace tovrik::declarations

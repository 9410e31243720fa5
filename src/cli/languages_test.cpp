/*
 * Checks the writers' output in string streams. Row and Opts build the inputs, and Write runs the
 * language writer, expects success and hands back the text. The failure test calls the writer
 * directly, because there an error is the wanted result. The table compares whole outputs, so one
 * changed space fails a case, while the escaping test searches for fragments.
 */
#include "cli/languages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tovrik::cli {
namespace {

using profile::Language;

Language Row(std::string name, int64_t bytes, double pct, std::vector<std::string> files) {
  Language l;
  l.name = std::move(name);
  l.bytes = bytes;
  l.percentage = pct;
  // The count is taken before files is moved from; first_file below reads the vector it was moved
  // into, and stays empty when there are no paths.
  l.file_count = static_cast<int64_t>(files.size());
  l.files = std::move(files);
  if (!l.files.empty()) l.first_file = l.files.front();
  return l;
}

Options Opts(bool json, bool breakdown = false, bool strategies = false) {
  Options o;
  o.json = json;
  o.breakdown = breakdown;
  o.strategies = strategies;
  return o;
}

std::string Write(const std::vector<Language>& rows, const Options& o) {
  std::ostringstream out;
  base::Error err = WriteLanguages(out, rows, o);
  // EXPECT does not abort, so whatever was written before an error is still returned and compared.
  EXPECT_FALSE(err) << err.message();
  return out.str();
}

TEST(WriteLanguages, Table) {
  const std::vector<Language> python = {Row("Python", 2048, 100, {"a.py"})};
  // Equal bytes: the larger first path first in the table; in the listing by first path, the smaller first.
  const std::vector<Language> tie = {Row("Go", 30, 50, {"b.go", "c.go"}), Row("C", 30, 50, {"z/a.c"})};
  // The two orders differ here: the table puts Text first because x.txt is larger than empty.py,
  // while JSON puts Python first by name.
  const std::vector<Language> zero = {Row("Python", 0, 0, {"empty.py"}), Row("Text", 0, 0, {"x.txt"})};
  const std::vector<Language> third = {Row("Ruby", 1, 100.0 / 3, {"a.rb"}), Row("Shell", 2, 200.0 / 3, {"b.sh"})};
  Options with_map = Opts(false, false, true);
  // c.go has no entry and z/a.c has an empty one; both must print without brackets.
  with_map.fileStrategies = {{"b.go", "Extension"}, {"z/a.c", ""}};
  struct Case {
    const char* name;
    std::vector<Language> rows;
    Options options;
    std::string want;
  };
  const Case cases[] = {
      {"json single", python, Opts(true), "{\"Python\":{\"size\":2048,\"percentage\":\"100.00\"}}\n"},
      {"text single", python, Opts(false), "100.00% 2048       Python\n"},
      {"json empty", {}, Opts(true), "{}\n"},
      {"text empty", {}, Opts(false), ""},
      {"breakdown empty", {}, Opts(false, true), "\n"},
      {"json empty breakdown", {}, Opts(true, true), "{}\n"},
      {"json zero total", zero, Opts(true),
       "{\"Python\":{\"size\":0,\"percentage\":\"NaN\"},\"Text\":{\"size\":0,\"percentage\":\"NaN\"}}\n"},
      {"text zero total", zero, Opts(false), "NaN%    0          Text\nNaN%    0          Python\n"},
      {"json breakdown", tie, Opts(true, true),
       "{\"C\":{\"size\":30,\"percentage\":\"50.00\",\"files\":[\"z/a.c\"]},"
       "\"Go\":{\"size\":30,\"percentage\":\"50.00\",\"files\":[\"b.go\",\"c.go\"]}}\n"},
      {"json strategies only", tie, Opts(true, false, true),
       "{\"C\":{\"size\":30,\"percentage\":\"50.00\"},\"Go\":{\"size\":30,\"percentage\":\"50.00\"}}\n"},
      {"text breakdown", tie, Opts(false, true),
       "50.00%  30         C\n50.00%  30         Go\n\nGo:\n  b.go\n  c.go\n\nC:\n  z/a.c\n\n"},
      {"text strategies", tie, with_map,
       "50.00%  30         C\n50.00%  30         Go\n\nGo:\n  b.go [Extension]\n  c.go\n\nC:\n  z/a.c\n\n"},
      {"rounding", third, Opts(false), "66.67%  2          Shell\n33.33%  1          Ruby\n"},
      // Exact binary ties round to even, as Go's and C's "%.2f" both do.
      {"ties",
       {Row("A", 3, 0.125, {"a"}), Row("B", 2, 0.375, {"b"})},
       Opts(true),
       "{\"A\":{\"size\":3,\"percentage\":\"0.12\"},\"B\":{\"size\":2,\"percentage\":\"0.38\"}}\n"},
  };
  // The case name labels a failure, and the loop goes on to the remaining cases.
  for (const Case& c : cases) EXPECT_EQ(Write(c.rows, c.options), c.want) << c.name;
}

TEST(WriteLanguages, JsonEmptyFileListWithBreakdown) {
  Language no_paths = Row("Python", 5, 100, {});
  // The key depends on the breakdown option, not on the list, so an empty list still appears as
  // [].
  EXPECT_EQ(Write({no_paths}, Opts(true, true)), "{\"Python\":{\"size\":5,\"percentage\":\"100.00\",\"files\":[]}}\n");
}

TEST(WriteLanguages, PathsAreTerminalSafeInTextAndEscapedInJson) {
  const std::vector<Language> rows = {Row("Text", 3, 100, {"bad\x1b[0m.txt", "<a&b>.txt"})};
  std::string text = Write(rows, Opts(false, true));
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  // The escape byte must come out as four visible characters: a backslash, x, 1 and b.
  EXPECT_NE(text.find("\\x1b[0m.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("  <a&b>.txt\n"), std::string::npos) << text;
  std::string json = Write(rows, Opts(true, true));
  EXPECT_NE(json.find("\\u003ca\\u0026b\\u003e.txt"), std::string::npos) << json;
  EXPECT_NE(json.find("\\u001b[0m.txt"), std::string::npos) << json;
}

TEST(WriteLanguages, RowsWithoutFirstFileAreOrderedByName) {
  Language b = Row("B", 1, 50, {});
  Language a = Row("A", 1, 50, {});
  // Both first files are empty and the bytes equal, so the table keeps the input order B, A, while
  // the listing falls back to names and gives A, B. A heading without paths is still followed by
  // its blank line.
  EXPECT_EQ(Write({b, a}, Opts(false, true)), "50.00%  1          B\n50.00%  1          A\n\nA:\n\nB:\n\n");
}

TEST(WriteLanguages, WriteErrorStopsOutput) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_TRUE(WriteLanguages(out, {Row("Go", 1, 100, {"a.go"})}, Opts(false)));
  // JSON writes {} even for no rows, so the bad stream is reached; plain text with no rows would
  // write nothing and report no error.
  EXPECT_TRUE(WriteLanguages(out, {}, Opts(true)));
}

TEST(WriteFindings, OneLinePerFinding) {
  profile::Finding f1{"ecosystem", "npm", ".", {"package.json"}, "manifests"};
  // The bell byte in the name must come out as a backslash and the letter a.
  profile::Finding f2{"ecosystem", "go\x07", "svc/a", {"svc/a/go.mod"}, "manifests"};
  std::ostringstream out;
  EXPECT_FALSE(WriteFindings(out, {f1, f2}));
  EXPECT_EQ(out.str(), "npm\t.\ngo\\a\tsvc/a\n");
  std::ostringstream empty;
  EXPECT_FALSE(WriteFindings(empty, {}));
  EXPECT_EQ(empty.str(), "");
}

}  // namespace
}  // namespace tovrik::cli

/*
 * Checks the field escaper by itself, then the whole command through the program's command tree.
 * The fixture writes small map documents to a temporary directory and hands their paths to command
 * lines. Successful runs are judged by exit code and output, refused ones mainly by their exact
 * error text.
 */
#include "cli/map_route.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/quote.h"
#include "base/strings.h"
#include "cli/cli.h"
#include "cli/entry.h"
#include "cli/map_saved_testing.h"
#include "mapdoc/mapdoc.h"
#include "testsupport/test_support.h"

namespace tovrik::cli {
namespace {

using testing::Component;
using testing::Execute;
using testing::Outcome;
using testing::UnboundMap;

// Compares exact escaped text and also asks that the result be fit for a terminal. Accented
// letters, CJK characters and quotes must come through unchanged, so over-escaping fails as well.
TEST(TsvField, EscapesSeparatorsAndControls) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"observed_framework:express", "observed_framework:express"},
      {"caf\xc3\xa9 \xe6\x97\xa5 \"q\" 'a'", "caf\xc3\xa9 \xe6\x97\xa5 \"q\" 'a'"},
      {"a\tb", "a\\tb"},
      {"line\nnext\r\n", "line\\nnext\\r\\n"},
      {"back\\slash", "back\\\\slash"},
      {"a\\tb", "a\\\\tb"},  // a literal backslash-t stays apart from an escaped tab
      {"\x1b[31mred", "\\x1b[31mred"},
      {"\x7f\x01", "\\x7f\\x01"},
      {"rtl\xe2\x80\xaeoverride", "rtl\\u202eoverride"},  // a format character
      {"c1\xc2\x9b", "c1\\u009b"},
      {"bad\xff\xc3", "bad\\xff\\xc3"},
  };
  for (const Case& c : cases) {
    const std::string got = tsvField(c.in);
    EXPECT_EQ(got, c.want) << base::Quote(c.in);
    EXPECT_TRUE(base::IsTerminalSafe(got)) << base::Quote(c.in);
  }
}

class MapRouteTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"map-route"};

  // Stores the document as map.json and returns its path. A second call in the same test replaces
  // the first file. If marshalling fails, the expectation records it and an empty file is written,
  // so the command under test fails too.
  std::string Save(const mapdoc::Document& d) {
    auto text = mapdoc::Marshal(d);
    EXPECT_TRUE(text.ok()) << text.error().message();
    dir.Write("map.json", text.ok() ? *text : "");
    return dir / "map.json";
  }
};

// No plans: an empty JSON array, or no text at all.
TEST_F(MapRouteTest, EmptyMap) {
  const std::string path = Save(UnboundMap());
  EXPECT_EQ(Execute({"map", "route", "--json", path}).out, "[]\n");
  const Outcome text = Execute({"map", "route", path});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.out, "");
}

// A framework named with separators in the repository stays one field of one line.
TEST_F(MapRouteTest, TextLinesKeepTheirFields) {
  mapdoc::Document d = UnboundMap();
  mapdoc::Node c = Component("web");
  // The tab, line feed and escape character would each break a line-based format if written raw.
  // The expected reason starts with a lower-case "ex", so the value's capital letter is not kept
  // by routing.
  c.properties = {{"framework", "Ex\tpress\nnext\x1b"}, {"language", "JavaScript"}, {"root", "web"}};
  d.nodes = {c};
  const std::string path = Save(d);
  const Outcome text = Execute({"map", "route", path});
  ASSERT_EQ(text.code, 0) << text.err;
  const std::vector<std::string_view> lines = base::SplitLines(text.out);
  ASSERT_FALSE(lines.empty());
  // Without this flag the test would pass when no line for that tool appeared, as the detailed
  // checks sit inside a condition.
  bool noir = false;
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    const std::vector<std::string_view> fields = base::Split(line, "\t");
    // A raw tab from the framework name would make a fifth field. This is an assertion rather than
    // an expectation because the lines below index into the fields.
    ASSERT_EQ(fields.size(), 4u) << text.out;
    EXPECT_EQ(fields[1], "web");
    if (fields[0] == "noir") {
      noir = true;
      EXPECT_EQ(fields[2], "noir-json");
      EXPECT_EQ(fields[3], "observed_framework:ex\\tpress\\nnext\\x1b");
    }
  }
  EXPECT_TRUE(noir) << text.out;
  // The JSON form carries the text itself.
  EXPECT_NE(
      Execute({"map", "route", "--json", path}).out.find(R"("reason": "observed_framework:ex\tpress\nnext\u001b")"),
      std::string::npos);
}

// Covers the order of the refusals: the argument count, then flags, then the file itself. The
// --rev case names a missing file on purpose, and must still complain about the flag.
TEST_F(MapRouteTest, Refusals) {
  const std::string path = Save(UnboundMap());
  EXPECT_EQ(Execute({"map", "route"}).err, "map route requires one saved map file; see: tovrik map route --help");
  EXPECT_EQ(Execute({"map", "route", path, path}).err,
            "map route requires one saved map file; see: tovrik map route --help");
  EXPECT_EQ(Execute({"map", "route", "--rev", "HEAD", dir / "missing.json"}).err,
            "--rev does not apply to saved map input");
  // This JSON parses but has no kind field, which earns a hint at another command instead of a
  // general format error. Nothing may reach standard output.
  dir.Write("profile.json", R"({"schema_version":"1.0.0","root":"/checkout"})");
  const Outcome profile = Execute({"map", "route", dir / "profile.json"});
  EXPECT_EQ(profile.err, "map document appears to be a legacy profile document (no kind field); use: tovrik compare");
  EXPECT_EQ(profile.code, 1);
  EXPECT_EQ(profile.out, "");
  EXPECT_EQ(Execute({"map", "route", dir / "missing.json"}).err,
            "cannot open map document; supply a readable regular JSON document saved by tovrik map --json");
}

}  // namespace
}  // namespace tovrik::cli

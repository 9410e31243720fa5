/*
 * Pins TabWriter's output byte for byte against literal strings. The table test gives each case a
 * new writer and looks only at the end result; the other test keeps one writer and reads the
 * output string between writes, to pin when text becomes final.
 */
#include "base/tabwriter.h"

#include <gtest/gtest.h>

namespace tovrik::base {
namespace {

// Each element goes in by its own Write call, so a case decides where its input is split.
std::string Format(const std::vector<std::string>& writes, bool flush = true) {
  std::string out;
  TabWriter tw(&out);
  for (const auto& w : writes) tw.Write(w);
  if (flush) tw.Flush();
  return out;
}

TEST(TabWriter, AlignsLikeGoTabwriter) {
  struct C {
    const char* name;
    std::vector<std::string> writes;
    std::string want;
  };
  // In "blocks per column" the first column holds a and aa, so it is 2 + 2 = 4 wide; the second
  // holds only b and is 1 + 2 = 3 wide, since bbbb ends its line without a tab and widens nothing.
  const C cases[] = {
      {"two columns", {"Language\tFiles\n", "Go\t12\n"}, "Language  Files\nGo        12\n"},
      {"header alone", {"Project\tKind\tFiles\tBytes\n"}, "Project  Kind  Files  Bytes\n"},
      {"table with totals",
       {"Language\tFiles\tBytes\n", "Go\t1\t100\n", "Total\t1\t100\n"},
       "Language  Files  Bytes\nGo        1      100\nTotal     1      100\n"},
      {"a line without tabs ends the block", {"a\tb\n", "ccc\n", "dddd\te\n"}, "a  b\nccc\ndddd  e\n"},
      {"blocks per column", {"a\tb\tc\n", "aa\tbbbb\n", "aaa\n"}, "a   b  c\naa  bbbb\naaa\n"},
      {"inner block ends before outer", {"x\ty\tz\n", "x\ty\n", "x\ty\tzz\tw\n"}, "x  y  z\nx  y\nx  y  zz  w\n"},
      {"widths count characters", {"\xc3\xa9\tx\n", "ab\ty\n"}, "\xc3\xa9   x\nab  y\n"},
      {"invalid bytes count one each", {"\xfe\xfe\tx\n", "a\ty\n"}, "\xfe\xfe  x\na   y\n"},
      {"empty cells", {"\tx\n", "abc\ty\n"}, "     x\nabc  y\n"},
      {"trailing tab pads an empty last cell", {"a\t\n"}, "a  \n"},
      {"last line without newline", {"a\tb"}, "a  b"},
      {"cells split across writes", {"Lan", "guage\tFi", "les\nG", "o\t1", "2\n"}, "Language  Files\nGo        12\n"},
      {"vertical tab ends a cell", {"a\vb\n", "ccc\vd\n"}, "a    b\nccc  d\n"},
      {"form feed flushes", {"a\tb\fccc\tz\n"}, "a  b\nccc  z\n"},
      {"escaped text is one piece",
       {"\xff"
        "a\tb\xff\tc\n",
        "xx\td\n"},
       "\xff"
       "a\tb\xff  c\nxx   d\n"},
      {"empty input", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.writes), c.want) << c.name;
}

TEST(TabWriter, WritesOnlyFinalTextBeforeFlush) {
  std::string out;
  TabWriter tw(&out);
  tw.Write("a\tb\n");
  EXPECT_EQ(out, "");  // the next line may still widen the column
  tw.Write("plain\n");
  EXPECT_EQ(out, "a  b\nplain\n");  // a line of one cell ends every block
  // This starts a new block, which stays open, and its text buffered, until the Flush.
  tw.Write("x\ty\n");
  tw.Flush();
  EXPECT_EQ(out, "a  b\nplain\nx  y\n");
  tw.Flush();  // nothing left
  EXPECT_EQ(out, "a  b\nplain\nx  y\n");
}

}  // namespace
}  // namespace tovrik::base

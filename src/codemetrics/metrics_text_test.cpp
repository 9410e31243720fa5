/*
 * Compares the whole text output with exact strings for a filled report, an empty one and a null
 * one, then makes the stream fail part way. `Sample` supplies the filled report and `kHead` the
 * text expected from it before any file lines.
 */
#include "codemetrics/metrics_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace tovrik::codemetrics {
namespace {

// The totals agree with the two languages, for example 70 + 1234 = 1304 bytes, but the file rows
// don't add up to them: the writer prints what it is given.
MetricsReport Sample() {
  MetricsReport r = newMetricsReport(MetricsOptions{"source", 100, true}, std::nullopt);
  r.status = "partial";
  r.languages = {{"C", "C", Counts{2, 70, 7, 5, 2, 0, 4}}, {"Go", "Go", Counts{1, 1234, 100, 80, 10, 10, 12}}};
  r.totals = Counts{3, 1304, 107, 85, 12, 10, 16};
  r.skipped = {{"binary", 3}, {"tree_size_limit", std::nullopt}};
  FileMetrics counted = NewFileMetricsRow("a/x.c");
  counted.language = "C";
  counted.status = "counted";
  counted.reason.clear();
  counted.counts = Counts{1, 30, 3, 2, 1, 0, 2};
  // The second row keeps its initial reason, "outside_scope", and its path holds a tab to exercise
  // the quoting.
  r.files = std::vector<FileMetrics>{counted, NewFileMetricsRow("b\tc.bin")};
  return r;
}

// A column is as wide as its longest cell plus two spaces: "Language" has 8 letters, so the next
// column starts after 10. The last column has no padding.
const char kHead[] =
    "ucx 4.1.0; scope: source; status: partial\n"
    "Language  Files  Bytes  Lines  Code  Comment  Blank  Complexity\n"
    "C         2      70     7      5     2        0      4\n"
    "Go        1      1234   100    80    10       10     12\n"
    "Total     3      1304   107    85    12       10     16\n"
    "Skipped: 3 (binary)\n"
    "Skipped: unknown (tree_size_limit)\n";

TEST(WriteMetrics, WritesTheTableSkipsAndFiles) {
  const MetricsReport r = Sample();
  std::ostringstream without;
  ASSERT_TRUE(writeMetrics(without, &r, false).ok());
  EXPECT_EQ(without.str(), kHead);

  std::ostringstream with;
  ASSERT_TRUE(writeMetrics(with, &r, true).ok());
  EXPECT_EQ(with.str(), std::string(kHead) +
                            "\"a/x.c\"\tC\t3 lines\t2 code\t1 comment\t0 blank\t2 complexity\n"
                            "\"b\\tc.bin\"\tskipped (outside_scope)\n");

  // Asking for files has no effect when the report holds no list.
  MetricsReport unlisted = r;
  unlisted.files.reset();
  std::ostringstream asked;
  ASSERT_TRUE(writeMetrics(asked, &unlisted, true).ok());
  EXPECT_EQ(asked.str(), kHead);
}

TEST(WriteMetrics, WritesHeaderAndTotalForAnEmptyReport) {
  const MetricsReport r = newMetricsReport(MetricsOptions{"text", 100, false}, std::nullopt);
  std::ostringstream out;
  ASSERT_TRUE(writeMetrics(out, &r, true).ok());
  EXPECT_EQ(out.str(),
            "ucx 4.1.0; scope: text; status: complete\n"
            "Language  Files  Bytes  Lines  Code  Comment  Blank  Complexity\n"
            "Total     0      0      0      0     0        0      0\n");
  std::ostringstream nothing;
  ASSERT_TRUE(writeMetrics(nothing, nullptr, true).ok());
  EXPECT_EQ(nothing.str(), "");
}

// Accepts `room` bytes, then fails every write.
class FullBuffer : public std::streambuf {
 public:
  explicit FullBuffer(std::size_t room) : room_(room) {}
  std::string got;

 protected:
  // The buffer sets up no put area, so characters arrive here one at a time and `room_` is an
  // exact byte limit. Returning eof is what makes the stream fail.
  int_type overflow(int_type ch) override {
    if (got.size() >= room_ || traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::eof();
    got.push_back(traits_type::to_char_type(ch));
    return ch;
  }

 private:
  std::size_t room_;
};

TEST(WriteMetrics, StopsAtTheFirstFailedWrite) {
  const MetricsReport r = Sample();
  // The engine line is 42 bytes with its newline, so the first byte of the table is refused.
  FullBuffer buf(42);  // the engine line only
  std::ostream out(&buf);
  EXPECT_FALSE(writeMetrics(out, &r, true).ok());
  EXPECT_EQ(buf.got, "ucx 4.1.0; scope: source; status: partial\n");
}

}  // namespace
}  // namespace tovrik::codemetrics

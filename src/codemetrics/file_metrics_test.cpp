/*
 * Runs countFileMetrics over a table of inputs and checks the row, the number of second reads and
 * the errors. Each case runs twice, once for each kind of read function, so both paths must reach
 * the same decisions. A second test covers failures, which must come back as errors and not as
 * skip reasons.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/context.h"
#include "codemetrics/metrics.h"

namespace tovrik::codemetrics {
namespace {

// Compared by identity through SameAs, to show that the error is passed on without wrapping.
const base::Error kReadFailed = base::NewSentinel("read failed");

struct Case {
  std::string name;
  std::string scope;
  std::string language;
  std::string content;  // what the engine read
  std::int64_t size;    // the size that read reported
  bool counts_toward_stats;
  bool lfs_pointer;
  // Used only when the length of content differs from size, which is what marks the first read as
  // a prefix.
  std::string again;        // what a second read returns ...
  std::int64_t again_size;  // ... and the size it reports; -1: the read fails
  // Expected:
  std::string status, reason, grammar;
  std::int64_t bytes, lines;
  int reads;
};

TEST(CountFileMetrics, DecidesAndCounts) {
  // The lines take 7, 5 and 1 bytes, which makes the 13; the last one is blank.
  const std::string full = "int x;\n// c\n\n";  // 13 bytes, 3 lines
  const Case cases[] = {
      {"not a source file", "source", "C", full, 13, false, false, "", 0, "skipped", "outside_scope", "", 0, 0, 0},
      {"text scope counts it", "text", "C", full, 13, false, false, "", 0, "counted", "", "C", 13, 3, 0},
      {"source file", "source", "C", full, 13, true, false, "", 0, "counted", "", "C", 13, 3, 0},
      {"pointer", "source", "C", full, 13, true, true, "", 0, "skipped", "lfs_pointer", "", 0, 0, 0},
      {"unknown language", "source", "", full, 13, true, false, "", 0, "skipped", "unsupported_language", "", 0, 0, 0},
      {"no grammar", "source", "Klingon", full, 13, true, false, "", 0, "skipped", "unsupported_language", "", 0, 0, 0},
      {"over the limit", "source", "C", "int", 101, true, false, "", 0, "skipped", "file_too_large", "C", 0, 0, 0},
      {"prefix read again", "source", "C", "int", 13, true, false, full, 13, "counted", "", "C", 13, 3, 1},
      {"grew past the limit", "source", "C", "int", 13, true, false, std::string(101, 'x'), 101, "skipped",
       "file_too_large", "C", 0, 0, 1},
      {"grew", "source", "C", "int", 13, true, false, full + "x", 14, "skipped", "input_changed", "C", 0, 0, 1},
      {"short read", "source", "C", "int", 13, true, false, "int x;", 13, "skipped", "input_changed", "C", 0, 0, 1},
      {"changed bytes", "source", "C", "INT", 13, true, false, full, 13, "skipped", "input_changed", "C", 0, 0, 1},
      {"binary", "source", "C", std::string("a\0b", 3), 3, true, false, "", 0, "skipped", "binary", "C", 0, 0, 0},
      {"not UTF-8", "source", "C", "a\xff", 2, true, false, "", 0, "skipped", "unsupported_encoding", "C", 0, 0, 0},
  };
  // With a limit of 100, the case of size 101 is one byte over and is refused without a read.
  const MetricsOptions options_source{"source", 100, false};
  const MetricsOptions options_text{"text", 100, false};
  // The second read gives a string of its own, or a view of the reader's memory: the decisions are the same.
  for (const bool view : {false, true})
    for (const Case& c : cases) {
      int reads = 0;
      FileInput in;
      in.path = "a/f.c";
      in.language = c.language;
      in.content = c.content;
      in.size = c.size;
      in.counts_toward_language_stats = c.counts_toward_stats;
      in.lfs_pointer = c.lfs_pointer;
      if (view) {
        // The view points into the case's own string, which outlives the call.
        in.read_again_view = [&](std::int64_t limit) -> base::Result<ReadView> {
          ++reads;
          // The limit of 100 plus one byte, so that a file which has outgrown the limit can be
          // noticed.
          EXPECT_EQ(limit, 101) << c.name;
          return ReadView{c.again, c.again_size};
        };
      } else {
        in.read_again = [&](std::int64_t limit) -> base::Result<ReadResult> {
          ++reads;
          EXPECT_EQ(limit, 101) << c.name;
          return ReadResult{c.again, c.again_size};
        };
      }
      // A new row for each run, since the function relies on the preset status and reason.
      FileMetrics row = NewFileMetricsRow("a/f.c");
      base::Error err = countFileMetrics(base::Context(), c.scope == "text" ? options_text : options_source, in, row);
      ASSERT_TRUE(err.ok()) << c.name << ": " << err.message();
      EXPECT_EQ(row.language, c.language) << c.name;
      EXPECT_EQ(row.status, c.status) << c.name;
      EXPECT_EQ(row.reason, c.reason) << c.name;
      EXPECT_EQ(row.grammar, c.grammar) << c.name;
      // 0 shows that the content at hand was used or that the file was skipped before any read; 1
      // shows that a prefix led to a single new read.
      EXPECT_EQ(reads, c.reads) << c.name;
      EXPECT_EQ(row.counts.has_value(), c.status == "counted") << c.name;
      if (row.counts) {
        EXPECT_EQ(row.counts->files, 1) << c.name;
        EXPECT_EQ(row.counts->bytes, c.bytes) << c.name;
        EXPECT_EQ(row.counts->lines, c.lines) << c.name;
      }
    }
}

TEST(CountFileMetrics, ReturnsReadAndCancellationErrors) {
  const MetricsOptions options{"source", 100, false};
  FileInput in;
  in.path = "a/f.c";
  in.language = "C";
  in.content = "int";
  // Larger than the 3 bytes of content, which forces the second read.
  in.size = 12;
  in.counts_toward_language_stats = true;
  in.read_again = [](std::int64_t) -> base::Result<ReadResult> { return kReadFailed; };
  FileMetrics row = NewFileMetricsRow("a/f.c");
  base::Error err = countFileMetrics(base::Context(), options, in, row);
  EXPECT_TRUE(err.SameAs(kReadFailed));  // returned unchanged
  // read_again is still set, but the view function is preferred when both are there.
  in.read_again_view = [](std::int64_t) -> base::Result<ReadView> { return kReadFailed; };
  FileMetrics row1 = NewFileMetricsRow("a/f.c");
  EXPECT_TRUE(countFileMetrics(base::Context(), options, in, row1).SameAs(kReadFailed));
  in.read_again_view = nullptr;

  base::Context cancelled = base::Context::WithCancel(base::Context());
  cancelled.Cancel();
  in.content = "int x;\n";
  // Equals the length of the content, so no read takes place and the cancelled context is met in
  // the counter. The "count a/f.c: " prefix below confirms that.
  in.size = 7;
  FileMetrics row2 = NewFileMetricsRow("a/f.c");
  err = countFileMetrics(cancelled, options, in, row2);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.message(), "count a/f.c: context canceled");
  // The added text must not hide the cause.
  EXPECT_TRUE(base::Is(err, base::kErrCanceled));
  // The status turns to counted only after a successful count, so a failure leaves the preset one.
  EXPECT_EQ(row2.status, "skipped");
}

}  // namespace
}  // namespace tovrik::codemetrics

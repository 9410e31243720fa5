/*
 * Checks the text writers on small hand-built reports, mostly by comparing the complete output.
 * SmallReport holds only languages and findings, CensusReport adds a discovery and a format census
 * to it, and the Text helper renders either for a named profiler. Further cases cover a stream
 * that has already failed and the warnings, which have a writer of their own. A changed space or
 * line break in a writer therefore shows up here.
 */
#include "cli/report_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "cli/analyze.h"
#include "cli/profilers.h"
#include "discovery/census.h"
#include "formats/census.h"

namespace tovrik::cli {
namespace {

// The frameworks stay empty so that the combined text has to show a heading with nothing beneath
// it.
profile::Report SmallReport() {
  profile::Report r = profile::newReport("/x");
  profile::Language go;
  go.name = "Go";
  go.bytes = 10;
  go.percentage = 100;
  go.files = {"main.go"};
  go.first_file = "main.go";
  r.languages = {go};
  r.ecosystems = {{"ecosystem", "go", ".", {"go.mod"}, "manifests"}};
  r.layouts = {{"layout", "cmd", "cmd", {"cmd/a/main.go"}, "layout"}};
  return r;
}

// A writer error fails the test without ending it, so the caller's comparison still shows how far
// the output got.
std::string Text(const profile::Report& r, std::string_view profiler, Options o = Options()) {
  std::ostringstream out;
  base::Error err = WriteProfilerText(out, r, o, profiler);
  EXPECT_FALSE(err) << err.message();
  return out.str();
}

TEST(WriteProfilerText, AllSequenceAndFindings) {
  const profile::Report r = SmallReport();
  EXPECT_EQ(Text(r, "all"),
            "Languages:\n100.00% 10         Go\n\nEcosystems:\ngo\t.\n\nFrameworks:\n\nLayouts:\ncmd\tcmd\n");
  // The breakdown closes its file list with a blank line, and the next heading opens with another,
  // hence the two blank lines before Ecosystems.
  Options breakdown;
  breakdown.breakdown = true;
  EXPECT_EQ(Text(r, "all", breakdown),
            "Languages:\n100.00% 10         Go\n\nGo:\n  main.go\n\n\nEcosystems:\ngo\t.\n\nFrameworks:\n\nLayouts:\n"
            "cmd\tcmd\n");
  EXPECT_EQ(Text(r, "ecosystems"), "go\t.\n");
  EXPECT_EQ(Text(r, "frameworks"), "");
  // Absent sections write nothing.
  EXPECT_EQ(Text(r, "discovery"), "");
  EXPECT_EQ(Text(r, "metrics"), "");
}

TEST(WriteProfilerText, MetricsSectionUnderAll) {
  profile::Report r = SmallReport();
  // A section with default values already counts as present, which is what brings up the heading.
  r.metrics.emplace();
  r.metrics->engine = "ucx";
  std::string all = Text(r, "all");
  // The first newline ends the last layout line and the second opens the heading, so the marker is
  // 11 characters long and anything beyond it comes from the metrics writer. Without the heading,
  // find returns npos and substr throws, which fails the test too.
  const std::string tail = all.substr(all.find("\n\nMetrics:\n"));
  EXPECT_EQ(tail.substr(0, 11), "\n\nMetrics:\n") << all;
  EXPECT_GT(tail.size(), 11u) << all;
}

// A report with both censuses: one manifest candidate, one observation, one omission each.
profile::Report CensusReport() {
  profile::Report r = SmallReport();
  auto d = std::make_shared<discovery::Report>();
  d->source.mode = "git";
  d->inventory = {2, 12};
  d->categories = {{"manifest", "filename", 1, 2}};
  d->candidates = {{"go.mod", ".", "manifest", "go", "filename", 2}};
  d->omissions = {{"non_regular_file", 1}};
  r.discovery = d;
  auto f = std::make_shared<formats::Report>();
  f->source.mode = "git";
  f->status = "partial";
  // The numbers agree with each other: two files selected, one inspected, and one omitted by the
  // file count limit below. No prefix count is set, and the text is expected to show 0.
  f->coverage.selected_files = 2;
  f->coverage.inspected_files = 1;
  f->coverage.inspected_bytes = 2;
  f->coverage.complete_reads = 1;
  formats::Observation obs;
  obs.path = "go.mod";
  obs.bytes = obs.bytes_read = 2;
  obs.read_scope = "complete";
  obs.evidence = {{"text", "complete_validation", "utf8_without_disallowed_controls"}};
  f->observations = {obs};
  f->omissions = {{"file_count_limit", 1}};
  r.formats = f;
  return r;
}

TEST(WriteProfilerText, CensusSections) {
  // Kept as a constant because four checks reuse it: by itself, inside the combined text, and for
  // rules and registries, whose own sections are absent here, so nothing follows it.
  const std::string discovery =
      "Metadata discovery; source: git; status: complete\n2 regular files, 12 bytes; content inspection: none\n"
      "manifest: 1 files, 2 bytes (filename)\nmanifest: \"go.mod\" (go; filename)\n"
      "Omitted inputs: 1 (non_regular_file)\n";
  const std::string formats =
      "Format evidence; source: git; status: partial\n"
      "Inspected 1 of 2 selected files; read 2 bytes; 1 complete reads and 0 prefixes.\n"
      "\"go.mod\": 2 bytes; inspected 2 (complete)\n  text: complete_validation (utf8_without_disallowed_controls)\n"
      "Format coverage omitted: 1 (file_count_limit)\n"
      "Prefixes and signatures do not validate whole files or establish their purpose.\n";
  const std::string languages =
      "Languages:\n100.00% 10         Go\n\nEcosystems:\ngo\t.\n\nFrameworks:\n\nLayouts:\ncmd\tcmd\n";
  const profile::Report r = CensusReport();
  struct Case {
    std::string profiler, want;
  };
  const Case cases[] = {
      {"discovery", discovery},
      {"formats", formats},
      // all: formats first, discovery after the other inventory sections, then the language statistics.
      {"all", formats + discovery + languages},
      {"ecosystems", "go\t.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(r, c.profiler), c.want) << c.profiler;
  // The discovery census leads the text of the profilers that offer --discovery.
  EXPECT_EQ(Text(r, "rules"), discovery);
  EXPECT_EQ(Text(r, "registries"), discovery);
}

TEST(WriteProfilerText, FailedStreamEndsTheWriter) {
  const profile::Report r = CensusReport();
  // Each of these profilers has something to write for this report; with nothing to write, no
  // write could fail.
  for (std::string p : {"discovery", "formats", "all"}) {
    std::ostringstream out;
    // With badbit set beforehand every insertion fails, so a writer that ignored the stream's
    // state would wrongly return success.
    out.setstate(std::ios::badbit);
    EXPECT_TRUE(WriteProfilerText(out, r, Options(), p)) << p;
  }
}

TEST(WriteReportWarnings, SuppressedCodesAndSafeText) {
  profile::Report r = SmallReport();
  // The first two codes can be suppressed, the third is also about git but has to stay, and the
  // last carries control characters in its path and message.
  r.warnings = {{".git/HEAD", "git_head_not_found", "HEAD reference not found"},
                {".git", "git_no_commits_or_corrupt_gitdir", "no commits"},
                {".git/config", "git_object_format_unsupported", "sha256"},
                {"a\x1b.txt", "read_failed", "bad\nmessage"}};
  const std::string head =
      "warning: .git/HEAD: HEAD reference not found (git_head_not_found)\n"
      "warning: .git: no commits (git_no_commits_or_corrupt_gitdir)\n";
  // The escape byte and the newline must come out as visible escapes, so that one warning stays on
  // one line.
  const std::string rest =
      "warning: .git/config: sha256 (git_object_format_unsupported)\n"
      "warning: a\\x1b.txt: bad\\nmessage (read_failed)\n";
  struct Case {
    std::string profiler, source, want;
  };
  // Suppression needs both the languages profiler and the auto source. Changing either, to metrics
  // or to an explicit git or directory source, brings the two head lines back.
  const Case cases[] = {
      {"languages", "auto", rest},
      {"languages", "git", head + rest},
      {"languages", "directory", head + rest},
      {"metrics", "auto", head + rest},
  };
  for (const Case& c : cases) {
    Options o;
    o.source = c.source;
    std::ostringstream err;
    EXPECT_FALSE(WriteReportWarnings(err, r, o, c.profiler));
    EXPECT_EQ(err.str(), c.want) << c.profiler << " " << c.source;
  }
}

}  // namespace
}  // namespace tovrik::cli

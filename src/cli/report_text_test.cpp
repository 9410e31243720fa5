#include "cli/report_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/analyze.h"

namespace tovrik::cli {
namespace {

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
  r.metrics.emplace();
  r.metrics->engine = "ucx";
  std::string all = Text(r, "all");
  const std::string tail = all.substr(all.find("\n\nMetrics:\n"));
  EXPECT_EQ(tail.substr(0, 11), "\n\nMetrics:\n") << all;
  EXPECT_GT(tail.size(), 11u) << all;
}

TEST(WriteReportWarnings, SuppressedCodesAndSafeText) {
  profile::Report r = SmallReport();
  r.warnings = {{".git/HEAD", "git_head_not_found", "HEAD reference not found"},
                {".git", "git_no_commits_or_corrupt_gitdir", "no commits"},
                {".git/config", "git_object_format_unsupported", "sha256"},
                {"a\x1b.txt", "read_failed", "bad\nmessage"}};
  const std::string head = "warning: .git/HEAD: HEAD reference not found (git_head_not_found)\n"
                           "warning: .git: no commits (git_no_commits_or_corrupt_gitdir)\n";
  const std::string rest = "warning: .git/config: sha256 (git_object_format_unsupported)\n"
                           "warning: a\\x1b.txt: bad\\nmessage (read_failed)\n";
  struct Case {
    std::string profiler, source, want;
  };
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

/*
 * Runs whole analyze command lines and checks the exact error that the package flags produce. The
 * report and the scanned path do not exist, so a flag message shows that the check came before the
 * file was opened. Cases that break two rules at once fix which check comes first.
 */
#include "cli/packages_input.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/context.h"
#include "cli/cli.h"

namespace tovrik::cli {
namespace {

// Runs one command line in process and returns its error text, or "" on success. Standard output
// must stay empty, so a refused command may not print part of a report.
std::string ErrorOf(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  base::Error e = ExecuteAs(base::Context::Background(), "tovrik", args, out, err);
  EXPECT_TRUE(out.str().empty());
  return e ? e.message() : "";
}

// The package flags are checked, in this order, before the report is opened (the report named here does not exist).
TEST(PackageFlags, CheckedInOrder) {
  const std::string missing = "/nonexistent/syft.json";
  const std::string digest(64, 'a');
  const std::string tree(40, 'b');
  const std::string root_message =
      "--syft-root must be a nonempty slash-separated coordinate root without parent traversal, control characters, "
      "query, or fragment";
  // The first case breaks both the byte limit and the root and expects the limit message; the
  // third breaks the root and the pair rule and expects the root message. 134217728 is 128 * 1024
  // * 1024, and one more is refused. The last case has a valid root and so gets as far as opening
  // the file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--syft-report-max-bytes", "0", "--syft-root", "a/../b"},
       "--syft-report-max-bytes must be between 1 and 134217728"},
      {{"--syft-report-max-bytes", "134217729"}, "--syft-report-max-bytes must be between 1 and 134217728"},
      {{"--syft-root", "/a/../b", "--syft-report-sha256", digest}, root_message},
      {{"--syft-root", ""}, root_message},
      {{"--syft-root", "/srv?x"}, root_message},
      {{"--syft-root", "//srv"}, root_message},
      {{"--syft-report-sha256", digest}, "--syft-report-sha256 and --syft-source-tree must be supplied together"},
      {{"--syft-source-tree", tree}, "--syft-report-sha256 and --syft-source-tree must be supplied together"},
      {{"--syft-report-sha256", digest.substr(1), "--syft-source-tree", tree},
       "source binding requires a 64-digit SHA-256 report digest and a 40-digit Git tree ID"},
      {{"--syft-report-sha256", digest, "--syft-source-tree", "g" + tree.substr(1)},
       "source binding requires a 64-digit SHA-256 report digest and a 40-digit Git tree ID"},
      {{"--syft-report-sha256", digest, "--syft-source-tree", tree, "--source", "directory"},
       "--syft-source-tree requires a Git content source"},
      {{"--syft-root", "/"}, "open Syft report: lstat /nonexistent/syft.json: no such file or directory"},
  };
  for (const auto& [flags, want] : cases) {
    // The three profilers must give the same message for the same flags.
    for (std::string profiler : {"packages", "all", "assessment"}) {
      std::vector<std::string> args = {"analyze", profiler, "--syft-report", missing};
      args.insert(args.end(), flags.begin(), flags.end());
      args.push_back("/nonexistent");
      EXPECT_EQ(ErrorOf(args), want) << profiler << " " << flags[0];
    }
  }
  // Without --syft-report the binding flags are refused by name, before the pair rule can speak.
  EXPECT_EQ(ErrorOf({"analyze", "all", "--syft-report-sha256", digest, "/nonexistent"}),
            "--syft-report-sha256 requires a nonempty --syft-report");
  EXPECT_EQ(ErrorOf({"analyze", "assessment", "--syft-source-tree", tree, "/nonexistent"}),
            "--syft-source-tree requires a nonempty --syft-report");
}

}  // namespace
}  // namespace tovrik::cli

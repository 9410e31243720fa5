#include "cli/packages_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/context.h"
#include "cli/cli.h"
#include "packageevidence/packageevidence.h"

namespace tovrik::cli {
namespace {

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
    for (std::string profiler : {"packages", "all", "assessment"}) {
      std::vector<std::string> args = {"analyze", profiler, "--syft-report", missing};
      args.insert(args.end(), flags.begin(), flags.end());
      args.push_back("/nonexistent");
      EXPECT_EQ(ErrorOf(args), want) << profiler << " " << flags[0];
    }
  }
  EXPECT_EQ(ErrorOf({"analyze", "all", "--syft-report-sha256", digest, "/nonexistent"}),
            "--syft-report-sha256 requires a nonempty --syft-report");
  EXPECT_EQ(ErrorOf({"analyze", "assessment", "--syft-source-tree", tree, "/nonexistent"}),
            "--syft-source-tree requires a nonempty --syft-report");
}

TEST(PackageText, Lines) {
  packageevidence::Report r;
  r.provider.version = "1.2.3";
  r.status = "partial";
  r.report_sha256 = std::string(64, 'f');
  packageevidence::Package a;
  a.name = "left\"pad";
  a.version = "1.0";
  a.type = "npm";
  a.basis = "manifest-declaration";
  packageevidence::Location matched;
  matched.association = "matched";
  a.locations = {matched, matched};
  packageevidence::Package b;
  b.type = "deb";
  b.basis = "unknown";
  packageevidence::Location external;
  external.association = "external";
  b.locations = {external, matched};
  r.packages = {a, b};
  r.relationships.resize(3);
  r.diagnostics = {{"package-name-unavailable", 1}, {"redacted-package-name", 1}};
  std::ostringstream out;
  ASSERT_FALSE(writePackageEvidence(out, &r));
  EXPECT_EQ(out.str(),
            "Package evidence: syft 1.2.3; status: partial; source match: unknown\n"
            "2 packages; 3 relationships; report SHA-256: " +
                std::string(64, 'f') +
                "\n"
                "\"left\\\"pad\" \"1.0\" (npm; manifest-declaration)\n"
                "\"\" \"\" (deb; unknown)\n"
                "Package locations, external: 1\n"
                "Package locations, matched: 3\n"
                "package-name-unavailable: 1\n"
                "redacted-package-name: 1\n");

  // Without locations there are no location lines; an absent section writes nothing.
  r.packages = {b};
  r.packages[0].locations.clear();
  r.diagnostics.clear();
  std::ostringstream plain;
  ASSERT_FALSE(writePackageEvidence(plain, &r));
  EXPECT_EQ(plain.str().find("Package locations"), std::string::npos);
  std::ostringstream none;
  ASSERT_FALSE(writePackageEvidence(none, nullptr));
  EXPECT_TRUE(none.str().empty());
}

}  // namespace
}  // namespace tovrik::cli

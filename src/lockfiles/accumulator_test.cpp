/*
 * Runs the lockfile accumulator over small in-memory trees and checks the section it leaves in the
 * report. A test registers files through a helper that builds one scan result per file; the helper
 * then feeds every result to the lockfile accumulator and the manifests also to a declarations
 * collector. The collector is finished first, because the lockfile accumulator gets it through the
 * finish context. Options have to be set before the run, since both are created from them. The
 * cases cover candidate names, reads beyond the candidates for .NET projects, incomplete or
 * duplicate inventories, and the byte limit per file.
 */
#include "lockfiles/accumulator.h"

#include <gtest/gtest.h>

#include "base/context.h"
#include "base/path.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "lockfiles/test_util.h"
#include "platform/mem_fs.h"

namespace tovrik::lockfiles {
namespace {

// A scan in miniature: a memory file system, the declarations collector fed with every manifest, and the
// lockfile accumulator fed with one result per file.
struct Scan {
  // Tests change these before Run, which passes their address rather than a copy to both
  // collectors.
  scanner::Options options;
  platform::MemFileSystem fs;
  std::vector<scanner::result> results;
  // Text by path for the declaration reader. A path registered twice keeps only its last text
  // here, while `results` keeps both entries.
  std::map<std::string, std::string> files;

  // The text is copied into the file system and then moved into the map, so the size has to come
  // from `files[path]`: `content` has been moved from by then.
  void File(const std::string& path, std::string content) {
    fs.AddFile(path, content);
    files[path] = std::move(content);
    scanner::result r;
    r.path = path;
    r.size = static_cast<int64_t>(files[path].size());
    scanner::job j;
    j.path = path;
    j.size = r.size;
    r.selectedJob = j;
    results.push_back(std::move(r));
  }

  // Feeds the results in registration order and returns the first error from creation, Add or
  // Finish. With `keep` set, the accumulator goes to the caller after Finish instead of being
  // destroyed here.
  base::Result<profile::Report> Run(std::unique_ptr<scanner::Accumulator>* keep = nullptr) {
    options.Sections.Add(profile::SectionId::kLockfiles);
    scanner::CollectorSetup setup;
    setup.options = &options;
    setup.source.mode = "directory";
    auto made = NewAccumulator(setup);
    if (!made.ok()) return made.error();
    std::unique_ptr<scanner::Accumulator> acc = std::move(made).value();
    std::unique_ptr<scanner::Accumulator> declared = declarations::NewScanCollector(setup).value();
    for (scanner::result& r : results) {
      // This comes before the declaration fields are filled in below, so the lockfile accumulator
      // sees only what File or the test put in the result.
      TOVRIK_RETURN_IF_ERROR(acc->Add(r));
      if (r.path.empty() || !declarations::IsManifest(r.path)) continue;
      // A copy, which the reader below captures by value, so the reader does not depend on the
      // map.
      const std::string content = files[r.path];
      r.declarationSelected = true;
      r.declarationFile = scanner::DeclarationCandidate{
          r.path, r.size,
          [content](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
            // The data is cut to n bytes but the size is that of the whole text, so a short read
            // can be told from a full one: 10 bytes read with n = 4 give 4 bytes and size 10.
            return scanner::ReadResult{content.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(content.size())};
          },
          nullptr};
      TOVRIK_RETURN_IF_ERROR(declared->Add(r));
    }
    const base::Context ctx;
    profile::Report report = profile::newReport("/r");
    const scanner::FinishContext fc{&ctx, &fs, declared.get(), &report};
    TOVRIK_RETURN_IF_ERROR(declared->Finish(fc));
    TOVRIK_RETURN_IF_ERROR(acc->Finish(fc));
    if (keep != nullptr) *keep = std::move(acc);
    return report;
  }
};

const Report* Section(const profile::Report& r) { return profile::SectionAs<Report>(r.lockfiles); }

TEST(LockfileAccumulator, CandidatesAndReads) {
  Scan s;
  s.File("package.json", R"({"name":"r","version":"1.0.0","dependencies":{"a":"^1.0.0"}})");
  s.File("package-lock.json", R"({"lockfileVersion":3,"packages":{"":{"dependencies":{"a":"^1.0.0"}}}})");
  s.File("Package-Lock.json", "{}");       // npm names are exact: not a candidate
  s.File("src/PACKAGES.LOCK.JSON", "{}");  // NuGet names ignore case
  s.File("src/packages.App.lock.json", "{}");
  s.File("src/packages..lock.json", "{}");  // nothing between the fixed parts: not a candidate
  s.File("src/directory.build.targets", "<Project/>");
  s.File("web/yarn.lock", "# yarn\n");
  s.results.push_back(scanner::result{});  // a warning-only result adds nothing
  auto r = s.Run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Report* section = Section(*r);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->Coverage.InventoryPaths, 5);  // package-lock, two NuGet locks, the MSBuild file, yarn.lock
  EXPECT_EQ(section->Coverage.LockCandidates, 3);
  // Three candidates but one context: contexts come from projects, and package.json is the only
  // manifest here.
  ASSERT_EQ(section->Contexts.size(), 1u);
  EXPECT_EQ(section->Contexts[0].Checks[0].Status, "match");
  EXPECT_EQ(section->Coverage.LockfilesRead, 1);
  EXPECT_GT(s.fs.BytesRequested("package-lock.json"), 0u);
  // The extra byte is there because the analysis asks for one byte more than its file limit.
  EXPECT_LE(s.fs.BytesRequested("package-lock.json"), static_cast<size_t>(kMaxFileBytes + 1));
}

// A .NET project makes the analysis look past the candidates: the selected inventory reaches it, and a file
// that is no candidate (the imported props file) is read through the same read function.
TEST(LockfileAccumulator, DotnetProjectsReadTheSelectedInventory) {
  Scan s;
  s.File("build/Common.props", R"(<Project><ItemGroup><PackageReference Include="Serilog" /></ItemGroup></Project>)");
  s.File("src/App/App.csproj", R"(<Project Sdk="Microsoft.NET.Sdk"><Import Project="../../build/Common.props" />)"
                               R"(<ItemGroup><PackageReference Include="Newtonsoft.Json" /></ItemGroup></Project>)");
  s.File("src/App/packages.lock.json", test::NuGetLock({"net8.0"}, {"Newtonsoft.Json", "Serilog"}));
  s.File("src/App/Program.cs", "class P {}");
  auto r = s.Run();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const Report* section = Section(*r);
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->Contexts.size(), 1u);
  const Context& c = section->Contexts[0];
  EXPECT_EQ(c.Ecosystem, "nuget");
  EXPECT_EQ(c.AssociationState, "observed");
  ASSERT_EQ(c.Checks.size(), 1u);
  EXPECT_EQ(c.Checks[0].Status, "match");
  // Newtonsoft.Json is declared in the project file and Serilog in the imported props file, so 2
  // is reached only if the import was followed.
  EXPECT_EQ(c.Checks[0].Compared, 2);
  EXPECT_GT(s.fs.BytesRequested("build/Common.props"), 0u);
  EXPECT_EQ(s.fs.BytesRequested("src/App/Program.cs"), 0u);
  // The lockfile and the XML files share one byte counter, and each of the three is counted once.
  EXPECT_EQ(section->Coverage.InputBytes,
            static_cast<int64_t>(s.files["build/Common.props"].size() + s.files["src/App/App.csproj"].size() +
                                 s.files["src/App/packages.lock.json"].size()));
}

TEST(LockfileAccumulator, IncompleteInventoryIsSkipped) {
  Scan s;
  s.File("package.json", R"({"name":"r","version":"1.0.0"})");
  scanner::result limit;
  // This result has a warning but no path; the code of the warning comes back as the diagnostic of
  // the skipped section.
  limit.warnings.push_back(profile::Warning{".", "tree_size_limit", "tree too large"});
  s.results.push_back(std::move(limit));
  auto r = s.Run();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Section(*r)->Status, "skipped");
  EXPECT_EQ(Section(*r)->Diagnostics[0].Code, "tree_size_limit");

  // An unreadable file under "continue" leaves the inventory complete; under "fail" its omission skips.
  for (std::string policy : {"continue", "fail"}) {
    Scan t;
    t.options.ErrorPolicy = *profile::ParseErrorPolicy(policy);
    t.File("package.json", R"({"name":"r","version":"1.0.0"})");
    t.results.back().omission = "file_read_error";
    auto got = t.Run();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(Section(*got)->Status, policy == "continue" ? "complete" : "skipped") << policy;
  }

  // A repeated path fails the whole run, even when both entries have the same content.
  Scan dup;
  dup.File("package-lock.json", "{}");
  dup.File("package-lock.json", "{}");
  EXPECT_EQ(dup.Run().error().message(), "duplicate lockfile path");
}

// A scan limit of 100 becomes the limit of the section, while 2097152 yields kMaxFileBytes. Both
// files are shorter than 100 bytes, so the lower limit does not get in the way of the run.
TEST(LockfileAccumulator, FileByteLimitFollowsTheScan) {
  for (int64_t scan : {int64_t(2097152), int64_t(100)}) {
    Scan s;
    s.options.MaxFileBytes = scan;
    s.File("package.json", R"({"name":"r","version":"1.0.0","dependencies":{"a":"1"}})");
    s.File("package-lock.json", R"({"lockfileVersion":3,"packages":{"":{"dependencies":{"a":"1"}}}})");
    auto r = s.Run();
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(Section(*r)->Limits.FileBytes, scan == 100 ? 100 : kMaxFileBytes);
  }
}

}  // namespace
}  // namespace tovrik::lockfiles

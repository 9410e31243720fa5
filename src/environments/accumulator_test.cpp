/*
 * Tests the environments accumulator in two ways. The fixture tests run whole directory scans over
 * one shared temporary tree, with Readers supplying the project parser and the collectors for
 * declarations and environments. The plain tests call Add and Finish by hand, which lets them feed
 * in duplicates, omissions and missing declarations without preparing files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/context.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "environments/accumulator.h"
#include "environments/environments.h"
#include "environments/test_util.h"
#include "projects/projects.h"
#include "projects/scan.h"
#include "scanner/scan.h"

namespace tovrik::environments {
namespace {

// The smallest set of section readers these scans need. Sections other than declarations and
// environments get a null collector.
class Readers : public scanner::SectionReaders {
 public:
  std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                         std::string_view content) const override {
    return projects::ParseShared(path, content);
  }
  // Environments is not claimed for any path: its files are read later through the accumulator's
  // own callback.
  bool Reads(profile::SectionId id, std::string_view path) const override {
    if (id == profile::SectionId::kProjects) return projects::IsManifest(path);
    return id == profile::SectionId::kDeclarations && declarations::IsManifest(path);
  }
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(profile::SectionId id,
                                                                   const scanner::CollectorSetup& s) const override {
    if (id == profile::SectionId::kDeclarations) return declarations::NewScanCollector(s);
    if (id == profile::SectionId::kEnvironments) return NewAccumulator(s);
    return std::unique_ptr<scanner::Accumulator>();
  }
};

// Takes the options by value, so a test's own copy stays as it was. Declarations run alongside
// environments because Finish fails on a complete inventory that has no declaration evidence.
base::Result<profile::Report> scan(const std::string& root, scanner::Options o = scanner::Options()) {
  o.Sections.Add(profile::SectionId::kEnvironments);
  o.Exclusive = scanner::Only::kDeclarations;
  o.Source = "directory";
  return scanner::Scan(base::Context::Background(), root, o, Readers());
}

const Report* section(const profile::Report& r) { return profile::SectionAs<Report>(r.environments); }

class AccumulatorTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share this tree and must not change it.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    dir_->Write("global.json", "{\"sdk\": {\"version\": \"8.0.100\"}}\n");
    dir_->Write("app/app.csproj",
                "<Project Sdk=\"Microsoft.NET.Sdk\"><PropertyGroup><TargetFramework>net8.0"
                "</TargetFramework></PropertyGroup></Project>\n");
    dir_->Write("app/Directory.Build.props", "<Project/>\n");
    dir_->Write("web/.nvmrc", "20\n");
    // Differs from .nvmrc in case alone and must not be recorded, because names are compared
    // exactly. The expected counts and the value "20" depend on that.
    dir_->Write("web/.NVMRC", "18\n");
    dir_->Write("crates/rust-toolchain.toml", "[toolchain]\nchannel = \"1.75.0\"\n");
    dir_->Write("py/.python-version", "3.12\n");
    // The target is relative to py, so the link leads to the root global.json. It adds an
    // inventory path, but the project selection below still names the root file.
    std::filesystem::create_symlink("../global.json", dir_->path() + "/py/global.json");
  }
  static void TearDownTestSuite() { delete dir_; }
  static testing::TempDir* dir_;
};
testing::TempDir* AccumulatorTest::dir_ = nullptr;

TEST_F(AccumulatorTest, DirectoryScan) {
  auto scanned = scan(dir_->path());
  ASSERT_TRUE(scanned.ok()) << scanned.error().message();
  EXPECT_EQ(scanned->schema_version, "1.7.0");
  const Report* r = section(*scanned);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->source, "directory");
  // global.json, app/Directory.Build.props, three toolchain files and the link named global.json.
  EXPECT_EQ(r->coverage.inventory_paths, 6);
  EXPECT_EQ(r->coverage.toolchain_candidates, 3);
  ASSERT_EQ(r->toolchain_declarations.size(), 3u);
  // Results are checked by index, in path order: crates, py, web. That is why index 2 holds the
  // "20" from web/.nvmrc.
  EXPECT_EQ(r->toolchain_declarations[0].source_path, "crates/rust-toolchain.toml");
  EXPECT_EQ(r->toolchain_declarations[0].values, std::vector<std::string>{"1.75.0"});
  EXPECT_EQ(r->toolchain_declarations[2].values, std::vector<std::string>{"20"});
  ASSERT_EQ(r->selections.size(), 1u);
  // The project lies in app, which has no global.json of its own, so the selection names the one
  // at the root.
  EXPECT_EQ(r->selections[0].context_id, "app/app.csproj@app");
  EXPECT_EQ(r->selections[0].global_json, "global.json");
  EXPECT_EQ(r->selections[0].sdk_version, "8.0.100");
  // Searched for, not indexed, so that other boundaries and requirements may appear without
  // breaking the test.
  bool props = false;
  for (const Boundary& b : r->boundaries) props = props || b.path == "app/Directory.Build.props";
  EXPECT_TRUE(props);
  bool framework = false;
  for (const Requirement& q : r->requirements)
    framework = framework || (q.kind == "target-framework" && q.value == "net8.0");
  EXPECT_TRUE(framework);
  // An empty message stands for success, here and in the checks on Add and Finish below.
  EXPECT_EQ((ValidateReport(r)).message(), "");
}

TEST_F(AccumulatorTest, WorkerCountDoesNotChangeTheSection) {
  scanner::Options one, many;
  one.Workers = 1;
  many.Workers = 16;
  auto a = scan(dir_->path(), one);
  auto b = scan(dir_->path(), many);
  ASSERT_TRUE(a.ok() && b.ok());
  // Comparing the serialized sections covers order as well as content, so results that arrive in
  // another order under 16 workers must not show.
  EXPECT_EQ(*CompactJSON(*section(*a)), *CompactJSON(*section(*b)));
}

TEST_F(AccumulatorTest, LimitsFollowTheFileSizeLimit) {
  struct Case {
    int64_t max;
    int64_t global_json, toolchain;
  };
  // The cases cover a limit that fits both ranges, one that fits global.json alone, and zero,
  // which is below the lower bound of 1 and leaves both defaults in place.
  const Case cases[] = {{4096, 4096, 4096},
                        {100000, 100000, kMaxToolchainFileBytes},
                        {0, kMaxGlobalJSONBytes, kMaxToolchainFileBytes}};
  for (const Case& c : cases) {
    scanner::Options o;
    o.MaxFileBytes = c.max;
    auto scanned = scan(dir_->path(), o);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message();
    EXPECT_EQ(section(*scanned)->limits.global_json_bytes, c.global_json) << c.max;
    EXPECT_EQ(section(*scanned)->limits.toolchain_file_bytes, c.toolchain) << c.max;
  }
}

TEST_F(AccumulatorTest, TreeSizeLimitSkipsTheSection) {
  scanner::Options o;
  // Small enough that the fixture tree exceeds it. The scan itself still succeeds; the section
  // alone is marked as skipped, with one boundary that carries the reason.
  o.MaxTreeSize = 2;
  auto scanned = scan(dir_->path(), o);
  ASSERT_TRUE(scanned.ok()) << scanned.error().message();
  const Report* r = section(*scanned);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, "skipped");
  ASSERT_EQ(r->boundaries.size(), 1u);
  EXPECT_EQ(r->boundaries[0].reason, "tree_size_limit");
}

TEST(Accumulator, RecordsAndReads) {
  scanner::Options o;
  o.Sections.Add(profile::SectionId::kEnvironments);
  scanner::CollectorSetup setup;
  setup.options = &o;
  auto made = NewAccumulator(setup);
  ASSERT_TRUE(made.ok());
  scanner::Accumulator& acc = **made;
  scanner::result r;
  r.path = "a/global.json";
  // Having a job is what makes Add treat the path as a regular file and keep it for reading.
  r.selectedJob = scanner::job();
  r.selectedJob->path = r.path;
  r.selectedJob->size = 2;
  EXPECT_EQ((acc.Add(r)).message(), "");
  // The same result again: the path is already in files_, so Add returns an error instead of
  // replacing the entry.
  EXPECT_EQ(acc.Add(r).message(), "duplicate environment configuration path");
  scanner::result other;
  other.path = "src/main.c";
  // The path is no environment file, yet its omission counts, because Add looks at omissions
  // before it filters by name.
  other.omission = "missing_git_object";
  EXPECT_EQ((acc.Add(other)).message(), "");
  profile::Report report;
  base::Context ctx;
  // The null pointers are enough here: an incomplete inventory makes Finish return before it asks
  // for declarations or reads a file.
  scanner::FinishContext fc{&ctx, nullptr, nullptr, &report};
  EXPECT_EQ((acc.Finish(fc)).message(), "");
  const Report* skipped = profile::SectionAs<Report>(report.environments);
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->boundaries[0].reason, "missing_git_object");

  // Without declarations the complete inventory cannot be analysed.
  auto fresh = NewAccumulator(setup);
  profile::Report empty;
  scanner::FinishContext none{&ctx, nullptr, nullptr, &empty};
  EXPECT_EQ((*fresh)->Finish(none).message(), "environments require declaration evidence");
  // The setup holds a pointer to these options, so the removal is seen by the next NewAccumulator
  // call without building a new setup.
  o.Sections.Remove(profile::SectionId::kEnvironments);
  EXPECT_EQ(*NewAccumulator(setup), nullptr);
}

// Under "continue" a file that could not be read leaves the inventory complete (the profiler runs and asks for
// declarations); any other omission, or the same one under "fail", makes the section skipped with its code.
TEST(Accumulator, ReadErrorsUnderContinueKeepTheInventory) {
  // Both rounds feed in the same omission, so the policy is the one thing that can change the
  // outcome.
  for (const std::string policy : {"continue", "fail"}) {
    scanner::Options o;
    o.Sections.Add(profile::SectionId::kEnvironments);
    o.ErrorPolicy = *profile::ParseErrorPolicy(policy);
    scanner::CollectorSetup setup;
    setup.options = &o;
    auto acc = NewAccumulator(setup);
    scanner::result unreadable;
    unreadable.path = "src/a.c";
    unreadable.omission = "file_read_error";
    EXPECT_EQ((*acc)->Add(unreadable).message(), "");
    profile::Report report;
    base::Context ctx;
    scanner::FinishContext fc{&ctx, nullptr, nullptr, &report};
    const base::Error err = (*acc)->Finish(fc);
    if (policy == "continue") {
      // Here the error is the evidence wanted: Finish gets as far as asking for declarations only
      // when the inventory is still complete.
      EXPECT_EQ(err.message(), "environments require declaration evidence");
    } else {
      EXPECT_EQ(err.message(), "");
      EXPECT_EQ(profile::SectionAs<Report>(report.environments)->boundaries[0].reason, "file_read_error");
    }
  }
}

}  // namespace
}  // namespace tovrik::environments

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/census.h"
#include "gitvault/plumbing/errors.h"
#include "json/writer.h"
#include "maprun/forest_document.h"
#include "maprun/forest_run.h"
#include "maprun/forest_testing.h"
#include "maprun/settings_testing.h"
#include "platform/thread/thread.h"
#include "testsupport/git_env.h"
#include "testsupport/test_support.h"

namespace tovrik::maprun {
namespace {

template <typename T>
base::Result<std::string> Compact(const T& value) {
  json::Writer w(json::Style::kCompact);
  w.Write(value);
  return w.Text();
}

// The reason comes from the words of the error's text, in the table's order: the first row that matches wins.
TEST(ForestMapError, ReasonFollowsTheTextTable) {
  struct Case {
    base::Error err;
    std::string want;
  };
  const Case cases[] = {
      {base::NewError("open: no git repository at app"), "no_git_repository"},
      {base::WrapWithText(gitvault::plumbing::ErrReferenceMissing,
                          "resolve Git revision \"HEAD\": reference not found"),
       "head_unresolvable"},
      {base::NewError("scan: tree size limit of 10 entries reached"), "tree_size_limit"},
      {base::WrapWithText(base::kErrCanceled, "scan: context canceled"), "timeout"},
      {base::WrapWithText(base::kErrDeadlineExceeded, "read pack: context deadline exceeded"), "timeout"},
      {base::NewError("read pack: i/o timeout"), "timeout"},
      // Both "HEAD" and "timeout": the HEAD row comes first.
      {base::NewError("read HEAD: i/o timeout"), "head_unresolvable"},
      {base::NewError("no git repository; HEAD unreadable; tree size; timeout"), "no_git_repository"},
      {base::NewError("tree size reached after a context switch"), "tree_size_limit"},
      // The words are matched exactly: case counts.
      {base::NewError("read Git blob docs/head.md: object not found"), "scan_error"},
      {base::NewError("No Git Repository"), "scan_error"},
      {base::NewError("read Git blob a.txt: zlib: invalid header"), "scan_error"},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyMapError(c.err), c.want) << c.err.message();
}

mapdoc::Node Language(std::string name, std::string bytes) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"."}, "language:" + name);
  n.properties = {{"role", "language_population"}, {"language", name}, {"bytes", std::move(bytes)}};
  return n;
}

TEST(ForestRootSummary, LanguagesByBytesThenName) {
  mapdoc::Document map = mapdoc::New();
  map.nodes = {Language("Rust", "10"),
               Language("C", "50"),
               Language("Go", "50"),
               Language("Zig", "x"),
               Language("Ada", "50"),
               mapdoc::NewNode(mapdoc::NodeKind::kComponent, {"a"}, ""),
               mapdoc::NewNode(mapdoc::NodeKind::kComponent, {"b"}, "")};
  ForestRoot root;
  SummarizeRootMap(map, root);
  EXPECT_EQ(root.components, 2);
  EXPECT_EQ(root.languages, (std::vector<std::string>{"Ada", "C", "Go"}));
  // Reversing the nodes changes nothing.
  std::reverse(map.nodes.begin(), map.nodes.end());
  SummarizeRootMap(map, root);
  EXPECT_EQ(root.languages, (std::vector<std::string>{"Ada", "C", "Go"}));
}

// A root entry: members in the documented order, empty ones left out, the map last.
TEST(ForestJson, RootEntry) {
  ForestRoot r = TestRoot("app", "refs/heads/main");
  r.identity.Commit = "c";
  r.identity.Tree = "t";
  r.identity.CommitterTime = 5;
  r.identity.Remotes = {{"origin", "local_path", std::nullopt, true}};
  r.workingTreeOnlyFiles = 2;
  r.map = mapdoc::New();
  auto text = Compact(r);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\"path\":\"app\",\"kind\":\"git_worktree\",\"head\":\"refs/heads/main\",\"commit\":\"c\",\"tree\":\"t\","
            "\"committer_time\":5,\"remotes\":[{\"name\":\"origin\",\"kind\":\"local_path\",\"url\":null,"
            "\"redacted\":true}],\"identity_status\":\"resolved\",\"map_status\":\"ok\",\"working_tree_only_files\":2,"
            "\"map\":" +
                *Compact(*r.map) + "}");
  ForestRoot unknown = TestRoot("u<>", "");
  unknown.identity.IdentityStatus = "unknown";
  unknown.identity.IdentityReason = "head_empty";
  unknown.mapStatus.clear();
  text = Compact(unknown);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\"path\":\"u\\u003c\\u003e\",\"kind\":\"git_worktree\",\"head\":\"\",\"remotes\":[],"
            "\"identity_status\":\"unknown\",\"identity_reason\":\"head_empty\"}");
}

// A document with nothing found: every member the schema requires, in order, the empty residual map and zero
// totals, one newline at the end.
TEST(ForestJson, EmptyDocument) {
  ForestDocument doc;
  doc.status = mapdoc::CoverageStatus::kComplete;
  auto text = ForestJSON(doc);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\"schema_version\":\"1.0.0\",\"kind\":\"forest\",\"status\":\"complete\",\"source\":{\"mode\":"
            "\"directory\",\"path\":\".\"},\"coverage\":[],\"roots\":[],\"residual\":" +
                *Compact(mapdoc::New()) + ",\"residual_totals\":{\"files\":0,\"bytes\":0}}\n");
}

// Readers that count the scans' file workers: each file's analysis asks them whether a section reads it, and
// holds a moment so that the workers of a scan overlap. They note the most that asked at once, and the most
// processors any of them could run on. Of the collectors they make only the discovery census.
class CountingReaders final : public scanner::SectionReaders {
 public:
  bool Reads(profile::SectionId, std::string_view) const override {
    {
      std::lock_guard lock(mu_);
      ++inUse_;
      mostAtOnce = std::max(mostAtOnce, inUse_);
      mostProcessors = std::max(mostProcessors, platform::AvailableProcessors());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(mu_);
    --inUse_;
    return false;
  }
  // The discovery inventory, which the residual's map needs.
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(profile::SectionId id,
                                                                   const scanner::CollectorSetup& s) const override {
    if (id == profile::SectionId::kDiscovery) return discovery::NewCensus(s);
    return std::unique_ptr<scanner::Accumulator>();
  }
  mutable size_t mostAtOnce = 0;
  mutable int mostProcessors = 0;

 private:
  mutable std::mutex mu_;
  mutable size_t inUse_ = 0;
};

// A forest run keeps to its processor setting, whatever its workers: the roots' scans and the residual's run no
// more file workers at once than runtime.cpu, on no more processors than that.
TEST(ForestRun, KeepsToTheProcessorSetting) {
  testsupport::TempDir forest("tovrik-forest-cpu");
  for (const char* root : {"app", "lib"}) {
    for (int k = 0; k < 40; ++k) forest.Write(std::string(root) + "/src/f" + std::to_string(k) + ".py", "x = 1\n");
    const std::string git =
        testsupport::GitEnvironment(forest.path()) + " git -C " + testsupport::ShellQuote(forest / root);
    testing::Sh(git + " init -q -b main . && " + git + " add -A && " + git + " commit -q -m fixture");
  }
  for (int k = 0; k < 40; ++k) forest.Write("notes/n" + std::to_string(k) + ".py", "y = 2\n");
  const int available = platform::AvailableProcessors();
  for (const int cpu : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "runtime.cpu " << cpu);
    ForestRequest request;
    request.path = forest.path();
    request.settings = testing::SettingsOf({"workers=16", "runtime.cpu=" + std::to_string(cpu)});
    CountingReaders readers;
    request.readers = &readers;
    auto doc = RunForest(base::Context::Background(), request);
    ASSERT_TRUE(doc.ok()) << doc.error().message();
    ASSERT_EQ(doc->roots.size(), 2u);
    EXPECT_GT(readers.mostAtOnce, 0u);
    EXPECT_LE(readers.mostAtOnce, static_cast<size_t>(cpu));
    EXPECT_LE(readers.mostProcessors, std::min(cpu, available));
  }
}

}  // namespace
}  // namespace tovrik::maprun

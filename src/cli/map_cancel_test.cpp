// Cancellation and the digest task of the map road, with the scan's real section readers: every step after the
// scan ends with the context's own error, and a Git source stops the directory digest it never reads.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "cli/section_readers.h"
#include "mapdoc/stream.h"
#include "maprun/map_run.h"
#include "maprun/settings_testing.h"
#include "maprun/snapshot.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::cli {
namespace {

using maprun::DigestOutcome;
using maprun::MapRunOutcome;
using maprun::MapRunRequest;
using maprun::MapSnapshot;
using maprun::ResolvedMapSettings;
using maprun::SnapshotFailure;
using maprun::SnapshotRequest;
using maprun::SnapshotStage;
using maprun::testing::SettingsOf;
using maprun::testing::Sh;

// A small project with something for every step after the scan: declarations, Compose services, a Dockerfile.
void WriteCancelProject(const std::string& dir) {
  const auto write = [&dir](const std::string& rel, const std::string& text) {
    testsupport::WriteFile(dir + "/" + rel, text);
  };
  write("package.json", "{\"name\":\"root\",\"version\":\"1.0.0\"}\n");
  write("api/package.json", "{\"name\":\"api\",\"version\":\"1.0.0\"}\n");
  write("api/Dockerfile", "FROM node:20\nCOPY . .\nCMD [\"node\", \"index.js\"]\n");
  write("api/index.js", "require('http').createServer().listen(8080);\n");
  write("compose.yaml",
        "services:\n  api: {build: api}\n  db: {image: postgres}\n  web: {image: nginx, depends_on: [api]}\n");
}

void CommitAll(const std::string& dir) {
  const std::string git = "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -C " + testsupport::ShellQuote(dir);
  Sh(git + " init -q . && " + git + " add -A && " + git +
     " -c user.name=t -c user.email=t@example.com commit -qm fixture");
}

SnapshotRequest SnapshotOf(const ResolvedMapSettings& settings) {
  SnapshotRequest request;
  request.scan = maprun::MapScanOptions(maprun::MapOptions{}, settings);
  request.readers = &AnalyzeSectionReaders();
  return request;
}

// The step after the scan that a run is cancelled in ends the map with the context's own error: cancelled as the
// scan returns (the intent detector, then the deployment reader, are next) and as the digest is handed over (the
// build is next).
TEST(MapSnapshot, CancelledAfterTheScanEndsWithTheContextError) {
  testsupport::TempDir d("tovrik-snapshot-cancel");
  WriteCancelProject(d.path());
  const ResolvedMapSettings settings = SettingsOf({});
  {
    SnapshotRequest request = SnapshotOf(settings);
    auto whole = MapSnapshot(base::Context::Background(), d.path(), request);
    ASSERT_TRUE(whole.ok()) << whole.error().message();
    EXPECT_FALSE(whole->doc.nodes.empty());
  }
  for (bool atDigest : {false, true}) {
    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    SnapshotRequest request = SnapshotOf(settings);
    if (atDigest) {
      request.digest = [&ctx] {
        ctx.Cancel();
        return DigestOutcome{};
      };
    } else {
      request.scanEnded = [&ctx] { ctx.Cancel(); };
    }
    SnapshotFailure failure;
    auto mapped = MapSnapshot(ctx, d.path(), request, &failure);
    ASSERT_FALSE(mapped.ok()) << atDigest;
    EXPECT_TRUE(base::Is(mapped.error(), base::kErrCanceled)) << atDigest;
    EXPECT_EQ(mapped.error().message(), "context canceled");
    EXPECT_EQ(failure.stage, atDigest ? SnapshotStage::kBuild : SnapshotStage::kIntent);
  }
}

// Only a plain directory asks for its digest; any other source says at once, as the scan returns, that it never will.
TEST(MapSnapshot, AGitSourceDeclinesTheDigestAsTheScanReturns) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  testsupport::TempDir d("tovrik-snapshot-digest");
  WriteCancelProject(d.path());
  const ResolvedMapSettings settings = SettingsOf({});
  for (const std::string source : {"directory", "git"}) {
    if (source == "git") CommitAll(d.path());
    int asked = 0, declined = 0;
    bool scanOver = false, declinedAfterScan = false;
    SnapshotRequest request = SnapshotOf(settings);
    request.scanEnded = [&] { scanOver = true; };
    request.digest = [&] {
      ++asked;
      return DigestOutcome{};
    };
    request.digestUnwanted = [&] {
      ++declined;
      declinedAfterScan = scanOver;
    };
    auto mapped = MapSnapshot(base::Context::Background(), d.path(), request);
    ASSERT_TRUE(mapped.ok()) << source;
    EXPECT_EQ(Spell(mapped->doc.source.mode), source);
    EXPECT_EQ(asked, source == "directory" ? 1 : 0) << source;
    EXPECT_EQ(declined, source == "git" ? 1 : 0) << source;
    if (source == "git") {
      EXPECT_TRUE(declinedAfterScan);
    }
  }
}

// The intent report, the deployables' report and the components are made side by side after the scan; the map is
// the same whether the run has one worker (each made in turn on the calling thread) or several, in Git and in
// directory mode, and holds what each of the three contributes, every record under the id its fields give.
TEST(MapSnapshot, TheMapIsTheSameWhateverTheWorkersAfterTheScan) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  testsupport::TempDir d("tovrik-snapshot-workers");
  WriteCancelProject(d.path());
  testsupport::WriteFile(d.path() + "/api/server.js", "const app = require('express')();\napp.get('/health', h);\n");
  CommitAll(d.path());
  for (const std::string source : {"git", "directory"}) {
    std::string first;
    for (const char* workers : {"1", "2", "8"}) {
      const ResolvedMapSettings settings = SettingsOf({std::string("workers=") + workers});
      ASSERT_EQ(settings.Workers, std::stoi(workers));
      maprun::MapOptions options;
      options.source = source;
      SnapshotRequest request = SnapshotOf(settings);
      request.scan = maprun::MapScanOptions(options, settings);
      auto mapped = MapSnapshot(base::Context::Background(), d.path(), request);
      ASSERT_TRUE(mapped.ok()) << source << " " << workers << ": " << mapped.error().message();
      auto text = mapdoc::MarshalNormalized(mapped->doc);
      ASSERT_TRUE(text.ok()) << text.error().message();
      if (first.empty()) {
        first = *text;
        std::set<std::string> kinds;
        for (const mapdoc::Node& n : mapped->doc.nodes) kinds.insert(std::string(Spell(n.kind)));
        EXPECT_TRUE(kinds.count("component") && kinds.count("deployable")) << source << " " << first;
        // The ids the build kept unverified are those the records' fields give: made again from the fields alone,
        // the map is the same.
        mapdoc::Document fresh = mapped->doc;
        for (mapdoc::Node& n : fresh.nodes) n.id.clear();
        for (mapdoc::Edge& e : fresh.edges) e.id.clear();
        auto again = mapdoc::Normalize(std::move(fresh));
        ASSERT_TRUE(again.ok()) << again.error().message();
        EXPECT_EQ(*mapdoc::MarshalNormalized(*again), first) << source;
      } else {
        EXPECT_EQ(*text, first) << source << " " << workers;
      }
    }
  }
}

// Bytes this process has read so far (by read calls, whatever they read).
int64_t ProcessBytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

std::string StreamedText(const mapdoc::Document& doc) {
  std::string text;
  EXPECT_FALSE(mapdoc::StreamNormalized(doc, [&](std::string_view piece) {
    text.append(piece);
    return base::Error();
  }));
  return text;
}

// A bare repository has no ".git" entry, so the digest starts beside the scan; once the scan has read the Git
// source the digest is stopped, not waited for: far less than the large file beside the objects is ever read,
// and the map is the one the run makes with the digest off.
TEST(RunMap, ABareRepositoryStopsTheDigestItNeverReads) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  std::ifstream probe("/proc/self/io");
  if (!probe) GTEST_SKIP() << "no /proc/self/io to count the bytes read";
  testsupport::TempDir d("tovrik-run-bare");
  WriteCancelProject(d / "work");
  CommitAll(d / "work");
  Sh("git clone -q --bare " + testsupport::ShellQuote(d / "work") + " " + testsupport::ShellQuote(d / "bare.git"));
  // Sparse: it takes no room, but a digest without a byte limit would read all of it.
  constexpr int64_t kLarge = int64_t{16} << 30;
  Sh("truncate -s " + std::to_string(kLarge) + " " + testsupport::ShellQuote(d / "bare.git/large.bin"));

  std::string texts[2];
  for (int digestOff : {0, 1}) {
    MapRunRequest request;
    request.path = d / "bare.git";
    request.settings = SettingsOf({"source.digest_bytes=0", digestOff ? "source.digest=off" : "source.digest=git"});
    request.readers = &AnalyzeSectionReaders();
    const int64_t before = ProcessBytesRead();
    MapRunOutcome run = maprun::RunMap(base::Context::Background(), request);
    const int64_t read = ProcessBytesRead() - before;
    ASSERT_FALSE(run.err) << run.err.message();
    EXPECT_EQ(run.doc.source.mode, mapdoc::SourceMode::kGit);
    EXPECT_LT(read, kLarge / 4) << "digest " << (digestOff ? "off" : "on");
    texts[digestOff] = StreamedText(run.doc);
  }
  EXPECT_EQ(texts[0], texts[1]);
}

}  // namespace
}  // namespace tovrik::cli

/*
 * Tests the flag parsers and the bounded reader directly, then runs map locate through the command
 * line. The parser tests compare whole results and exact messages. ReadBoundedTest covers the size
 * bound, files that are not regular and a cancelled context, using real files in a temporary
 * directory. MapLocateTest saves a small map and a log with one result, and its cases check exit
 * code, stdout and stderr. Since error texts are compared literally, rewording a message means
 * changing it here too.
 */
#include "cli/map_locate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/entry.h"
#include "cli/map_saved_testing.h"
#include "mapdoc/mapdoc.h"
#include "testsupport/test_support.h"

namespace tovrik::cli {
namespace {

using testing::Component;
using testing::Execute;
using testing::Outcome;
using testing::UnboundMap;

// Spaces are kept as part of their field, and just the first two colons split. The third member of
// the expected digest is empty in the good rows because the parser leaves it unset.
TEST(ParseMapDigest, ThreePartsTheValueKeepsColons) {
  struct Case {
    std::string text;
    bool ok;
    mapdoc::Digest want;
  } cases[] = {
      {"git-sha1:gitignore_filtered:4b825dc6", true, {"git-sha1", "gitignore_filtered", "", "4b825dc6"}},
      {"a:b:c:d::", true, {"a", "b", "", "c:d::"}},
      {" a : b : c ", true, {" a ", " b ", "", " c "}},
      {"git-sha1:gitignore_filtered", false, {}},
      {"a::c", false, {}},
      {":b:c", false, {}},
      {"a:b:", false, {}},
      {"abc", false, {}},
  };
  for (const Case& c : cases) {
    auto r = parseMapDigest(c.text);
    ASSERT_EQ(r.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(r.error().message(), "--source-digest requires ALGORITHM:SCOPE:VALUE");
      continue;
    }
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, c.want) << c.text;
  }
  auto none = parseMapDigest("");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST(ParseURIBases, NamesLosePercentSignsLaterValuesWin) {
  using Table = std::map<std::string, std::string>;
  // The first two entries name the same base once the percent signs are gone, so the second
  // replaces the first. Spaces around a name or URI stay.
  auto r = parseURIBases({"SRCROOT=/first", "%SRCROOT%=.", "%%DOC=file:///d/=x", " sp = a b "});
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(**r, (Table{{"SRCROOT", "."}, {"DOC", "file:///d/=x"}, {" sp ", " a b "}}));
  auto none = parseURIBases({});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  // The bad value follows a good one, which shows that a single failure rejects the list as a
  // whole.
  for (std::string bad : {"=.", "%%=.", "SRCROOT=", "SRCROOT", "%=", ""}) {
    auto e = parseURIBases({"OK=.", bad});
    ASSERT_FALSE(e.ok()) << bad;
    // The expected message can join the raw value between quotes because none of these values
    // needs escaping.
    EXPECT_EQ(e.error().message(), "--uri-base must be NAME=URI, for example SRCROOT=.; got \"" + bad + "\"");
  }
}

class ReadBoundedTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"map-locate"};
  // Fixes the label, so the expected messages below start with SARIF report.
  base::Result<std::string> Read(const std::string& path, int64_t limit) {
    return readRegularFileBounded(base::Context::Background(), path, limit, "SARIF report");
  }
};

TEST_F(ReadBoundedTest, LimitBeforeAndWhileReading) {
  const std::string chunked(100000, 'x');  // several 32 KiB reads
  dir.Write("exact", chunked);
  auto exact = Read(dir / "exact", 100000);
  ASSERT_TRUE(exact.ok()) << exact.error().message();
  EXPECT_EQ(*exact, chunked);
  auto over = Read(dir / "exact", 99999);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "SARIF report exceeds 99999-byte limit");
  // A regular file that says it is empty but is not, as a file that grows after it was opened: refused while it
  // is read.
  auto grown = Read("/proc/self/status", 16);
  ASSERT_FALSE(grown.ok());
  EXPECT_EQ(grown.error().message(), "SARIF report exceeds 16-byte limit");
  // The bound is inclusive: zero bytes fit a limit of zero.
  dir.Write("empty", "");
  EXPECT_EQ(*Read(dir / "empty", 0), "");
}

TEST_F(ReadBoundedTest, DefaultBound) {
  std::string text(static_cast<size_t>(kSarifInputBytes), ' ');
  dir.Write("exact.sarif", text);
  auto exact = Read(dir / "exact.sarif", kSarifInputBytes);
  ASSERT_TRUE(exact.ok()) << exact.error().message();
  EXPECT_EQ(exact->size(), text.size());
  // One byte past the bound is enough to be refused, while the same text without it was accepted
  // above.
  text.push_back(' ');
  dir.Write("over.sarif", text);
  auto over = Read(dir / "over.sarif", kSarifInputBytes);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "SARIF report exceeds 67108864-byte limit");
}

TEST_F(ReadBoundedTest, OpenFailuresAndCancellation) {
  dir.Write("log.sarif", "{}");
  dir.Mkdir("folder");
  dir.Symlink(dir / "log.sarif", "link.sarif");
  // A pipe without a writer can block whoever opens it for reading, so this case also shows that
  // the refusal comes without a wait.
  dir.Fifo("pipe.sarif");
  for (std::string name : {"folder", "link.sarif", "pipe.sarif"}) {
    auto r = Read(dir / name, 100);
    ASSERT_FALSE(r.ok()) << name;
    // The label appears twice: once from the message of the open step and once from the prefix
    // that readRegularFileBounded puts before it.
    EXPECT_EQ(r.error().message(), "SARIF report: SARIF report must be a regular file") << name;
  }
  auto missing = Read(dir / "missing.sarif", 100);
  ASSERT_FALSE(missing.ok());
  // The rest of the message is the cause of the failed open, so just the prefix is compared.
  EXPECT_EQ(missing.error().message().rfind("SARIF report: ", 0), 0u) << missing.error().message();
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  auto cancelled = readRegularFileBounded(ctx, dir / "log.sarif", 100, "SARIF report");
  ASSERT_FALSE(cancelled.ok());
  // The error comes from the read and not from the open, so it carries no label.
  EXPECT_EQ(cancelled.error().message(), "context canceled");
}

class MapLocateTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"map-locate"};
  void SetUp() override {
    mapdoc::Document d = UnboundMap();
    d.nodes = {Component("src")};
    dir.Write("map.json", *mapdoc::Marshal(d));
    dir.Write("log.sarif", R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"t"}},"results":[
      {"locations":[{"physicalLocation":{"artifactLocation":{"uri":"src/a.c","uriBaseId":"ROOT"}}}]}]}]})");
  }
};

// The options reach the annotation only after both inputs were read; nothing is written on a failure.
TEST_F(MapLocateTest, OptionsAfterInputs) {
  const std::string map = dir / "map.json", log = dir / "log.sarif";
  // The rows follow the order in which the command checks things. Those with a missing file also
  // carry the malformed digest x, and the error must still name the file; with both inputs present
  // the same x is reported. The last row passes the map as the log, which gets as far as the
  // annotation.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"map", "locate", map}, "map locate requires a saved map and SARIF report; see: tovrik map locate --help"},
      {{"map", "locate", "--tree", "abc", map, log}, "--tree does not apply to saved map input"},
      {{"map", "locate", "--source-digest", "x", dir / "missing.json", log},
       "cannot open map document; supply a readable regular JSON document saved by tovrik map --json"},
      {{"map", "locate", "--source-digest", "x", map, dir / "missing.sarif"},
       "SARIF report: lstat " + (dir / "missing.sarif") + ": no such file or directory"},
      {{"map", "locate", "--source-digest", "x", map, log}, "--source-digest requires ALGORITHM:SCOPE:VALUE"},
      {{"map", "locate", "--uri-base", "ROOT", map, log},
       "--uri-base must be NAME=URI, for example SRCROOT=.; got \"ROOT\""},
      {{"map", "locate", map, map}, "SARIF: version must be 2.1.0"},
  };
  for (const Case& c : cases) {
    const Outcome r = Execute(c.args);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(MapLocateTest, SummaryAndLog) {
  const std::string map = dir / "map.json", log = dir / "log.sarif";
  // The percent signs are dropped from the name, so this defines ROOT as the map root and the one
  // location resolves.
  const Outcome summary = Execute({"map", "locate", "--summary", "--uri-base", "%ROOT%=.", map, log});
  ASSERT_EQ(summary.code, 0) << summary.err;
  EXPECT_NE(summary.out.find("\"resolved\": 1"), std::string::npos) << summary.out;
  EXPECT_EQ(summary.out.back(), '\n');
  // Adding --json, and writing the name without percent signs, must leave the summary unchanged.
  EXPECT_EQ(Execute({"map", "locate", "--summary", "--json", "--uri-base", "ROOT=.", map, log}).out, summary.out);
  // One value per occurrence: a comma is part of the URI, so this defines X alone.
  const Outcome comma = Execute({"map", "locate", "--summary", "--uri-base", "X=/elsewhere,ROOT=.", map, log});
  ASSERT_EQ(comma.code, 0) << comma.err;
  // ROOT stays undefined here, so the summary has no resolved count, yet the command succeeds.
  EXPECT_EQ(comma.out.find("\"resolved\""), std::string::npos) << comma.out;
  // Without the base the location cannot be placed; the log still comes back whole.
  const Outcome unplaced = Execute({"map", "locate", map, log});
  ASSERT_EQ(unplaced.code, 0) << unplaced.err;
  // The ownership property is present even for a location that could not be placed.
  EXPECT_NE(unplaced.out.find("\"tovrik.map\""), std::string::npos);
  EXPECT_EQ(unplaced.out.find("\"resolved\""), std::string::npos) << unplaced.out;
}

}  // namespace
}  // namespace tovrik::cli

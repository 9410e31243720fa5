/*
 * Checks how provider reports (SARIF, syft, noir, Bifrost) are read, tied to a snapshot and joined
 * into a map, from the attachment limits down to the sorting and merging of records. The
 * JoinDriver tests go through the fixture's join, which writes the reports to disk, joins them and
 * reloads the resulting map, or call Join directly when the path, byte limit or file system
 * matters. The other suites call the inner steps on hand-made input: binding, path cleaning,
 * sortResult and deduplicateResult. Those last two are order dependent, since repeats are removed
 * from lists already sorted by id.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "base/context.h"
#include "componentmap/withheld.h"
#include "mapdoc/testmap.h"
#include "platform/mem_fs.h"
#include "providerjoin/internal.h"
#include "providerjoin/join_fixture.h"

namespace tovrik::providerjoin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::JoinFixture;

// The smallest log the SARIF reader accepts, 29 bytes long. It has no runs, so it yields no nodes
// and no coverage entry, which lets tests use it where only the reading matters.
constexpr const char* kEmptyLog = R"({"version":"2.1.0","runs":[]})";

// Every test gets a new fixture object, with its own temporary directory and an empty Git-mode
// map, so a test may replace map without touching the others.
class JoinDriver : public JoinFixture {};

TEST_F(JoinDriver, NoAttachmentsGiveTheThreeQuestionsOnly) {
  auto r = join({});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(r->nodes.empty());
  EXPECT_TRUE(r->edges.empty());
  EXPECT_TRUE(r->entries.empty());
  EXPECT_TRUE(r->diagnostics.empty());
  ASSERT_EQ(r->questions.size(), 3u);
  // Questions are looked up by position here and in later tests: packages first, then
  // analyzer_coverage, then routing. With nothing attached each one is still answered, as unknown
  // with a reason, rather than left out.
  EXPECT_EQ(r->questions[0], (mapdoc::QuestionCoverage{
                                 "packages", ".", {mapdoc::CoverageStatus::kUnknown, {"no_syft_report_attached"}}}));
  EXPECT_EQ(r->questions[1],
            (mapdoc::QuestionCoverage{"analyzer_coverage",
                                      ".",
                                      {mapdoc::CoverageStatus::kUnknown, {"no_provider_reports_attached"}}}));
  EXPECT_EQ(r->questions[2],
            (mapdoc::QuestionCoverage{
                "routing", ".", {mapdoc::CoverageStatus::kUnknown, {"routing_templates_do_not_prove_execution"}}}));
}

TEST_F(JoinDriver, AtMostSixteenAttachments) {
  std::vector<std::pair<std::string, std::string>> reports(16, {"sarif", kEmptyLog});
  // Sixteen is the last accepted count. The helper writes report0.json to report15.json, so these
  // are sixteen separate files with the same text.
  ASSERT_TRUE(join(reports).ok());
  // The seventeenth fails before any file is opened: none of these paths exists.
  std::vector<Attachment> many(17, {"sarif", dir / "missing.json"});
  // Join is called directly because the helper would create the files first. If the count were
  // checked after opening, the error would name a missing file instead of the limit.
  auto r = Join(base::Context::Background(), many, 0, 0, InputOf(map, false));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "attachments exceed 16-report limit");
}

// The attachments are read through the file system the caller gives, here the in-memory one, whose log shows what
// was opened: the file named, nothing for a refused link, and nothing at all for seventeen attachments.
TEST_F(JoinDriver, ReadsAttachmentsThroughTheGivenFileSystem) {
  // The test keeps its own pointer to the file system that the directories read from, so it can
  // inspect the event log after each join.
  auto mem = std::make_shared<platform::MemFileSystem>();
  mem->AddFile("reports/lint.sarif", kEmptyLog);
  mem->AddSymlink("reports/link.sarif", "lint.sarif");
  auto dirs = platform::NewMemDirectories(mem, "/reports");
  const base::Context& ctx = base::Context::Background();
  // A relative path is resolved against /reports and an absolute one is taken as it is, so both
  // attachments reach the same file. The zero byte limit does not mean zero bytes: the 29-byte log
  // is accepted under it.
  auto ok = Join(ctx, {{"sarif", "lint.sarif"}, {"noir", "/reports/lint.sarif"}}, 0, 0, InputOf(map, false), *dirs);
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  // The file is listed twice because each attachment opens it for itself; nothing is shared
  // between two attachments of one path.
  EXPECT_EQ(mem->Opened(), (std::vector<std::string>{"reports/lint.sarif", "reports/lint.sarif"}));
  struct Case {
    std::string path, error;
  } cases[] = {
      {"link.sarif", "attach sarif: report must be a regular file"},
      {"lint.sarif/", "attach sarif: report must be a regular file"},
      {"missing.sarif", "attach sarif: lstat missing.sarif: no such file or directory"},
  };
  for (const Case& c : cases) {
    // Without this the successful opens above, or those of an earlier case, would still be in the
    // log and the emptiness check below would fail.
    mem->ClearEvents();
    auto r = Join(ctx, {{"sarif", c.path}}, 0, 0, InputOf(map, false), *dirs);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_TRUE(mem->Opened().empty()) << c.path;
  }
  mem->ClearEvents();
  std::vector<Attachment> many(17, {"sarif", "lint.sarif"});
  ASSERT_FALSE(Join(ctx, many, 0, 0, InputOf(map, false), *dirs).ok());
  // Refused files also leave Opened empty, so the whole event log is checked here: the count has
  // to be tested before the file system is asked anything.
  EXPECT_TRUE(mem->Events().empty());
}

TEST_F(JoinDriver, ReadsOnlyRegularFilesWithinTheByteLimit) {
  // Trailing spaces are legal after a JSON value, so 35 of them bring the 29-byte log to exactly
  // 64 bytes while it stays a readable report. One more space makes the file that is over the
  // limit.
  const std::string exact = std::string(kEmptyLog) + std::string(64 - std::string(kEmptyLog).size(), ' ');
  ASSERT_EQ(exact.size(), 64u);
  dir.Write("exact.json", exact);
  dir.Write("over.json", exact + " ");
  dir.Mkdir("folder");
  dir.Symlink(dir / "exact.json", "link.json");
  dir.Symlink(dir / "folder", "folder-link");
  // Opening a FIFO for reading normally blocks until a writer appears, so the file type has to be
  // known before a blocking open; otherwise this case would hang instead of failing.
  dir.Fifo("pipe.json");
  // An empty error means the join must succeed. Kinds match in any letter case, while the message
  // repeats the kind as the caller wrote it. The unknown kind is paired with a valid file, so only
  // the kind can be the cause of that failure.
  struct Case {
    std::string kind, file, error;
  } cases[] = {
      {"sarif", "exact.json", ""},
      {"SARIF", "over.json", "attach SARIF: report exceeds 64-byte limit"},
      {"Sarif", "link.json", "attach Sarif: report must be a regular file"},
      {"sarif", "pipe.json", "attach sarif: report must be a regular file"},
      {"sarif", "folder", "attach sarif: report must be a regular file"},
      {"sarif", "folder/", "attach sarif: report must be a regular file"},
      // A trailing slash names a directory: a file, a link to one or a link to a directory, never a report.
      {"sarif", "exact.json/", "attach sarif: report must be a regular file"},
      {"sarif", "exact.json//", "attach sarif: report must be a regular file"},
      {"sarif", "link.json/", "attach sarif: report must be a regular file"},
      {"sarif", "folder-link/", "attach sarif: report must be a regular file"},
      {"noir", "missing.json", "attach noir: "},
      {"unknown", "exact.json", "unsupported attachment kind \"unknown\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = Join(base::Context::Background(), {{c.kind, dir / c.file}}, 64, 0, InputOf(map, false));
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().message();
    } else {
      ASSERT_FALSE(r.ok());
      // A substring is enough because the text after "attach noir: " holds the temporary path,
      // which differs from run to run.
      EXPECT_THAT(r.error().message(), HasSubstr(c.error));
    }
  }
}

TEST_F(JoinDriver, ByteLimitBoundaryAtTheReadChunkSize) {
  // One whole chunk is read when the limit is exactly the file's size; one byte more is refused without reading
  // the rest.
  std::string log = std::string(kEmptyLog);
  // Newlines pad the log to exactly two read chunks, so the end of the file falls on a chunk
  // boundary, where an off-by-one in the limit check would show.
  log += std::string(kReadChunk * 2 - log.size(), '\n');
  dir.Write("big.json", log);
  auto ok = internal::readBounded(base::Context::Background(), *platform::OSDirectories(), dir / "big.json",
                                  static_cast<int64_t>(log.size()));
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(*ok, log);
  // The limit now falls one byte before the end of the second chunk. The message must quote the
  // limit, not the size of the file.
  auto over = internal::readBounded(base::Context::Background(), *platform::OSDirectories(), dir / "big.json",
                                    static_cast<int64_t>(log.size()) - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "report exceeds " + std::to_string(log.size() - 1) + "-byte limit");
}

TEST_F(JoinDriver, CancelledContextStopsBeforeTheAttachment) {
  dir.Write("a.json", kEmptyLog);
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  // The file exists and is a valid log, so only the context can stop this join. The message
  // carries no "attach sarif:" prefix, which shows that the cancellation is not reported as a
  // fault of the report.
  auto r = Join(ctx, {{"sarif", dir / "a.json"}}, 0, 0, InputOf(map, false));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
  EXPECT_EQ(r.error().message(), "context canceled");
}

// Each reader looks at the context before every record it joins: cancelled, it ends with the context's own error,
// which the join passes on as it is.
TEST_F(JoinDriver, CancelledReadersEndWithTheContextError) {
  using Reader = base::Result<JoinResult> (*)(const base::Context&, std::string, int64_t, const std::string&,
                                              const JoinInput&, const internal::OwnerIndex&);
  // All four readers share one signature, so a table can drive them. Each report holds one record,
  // because the context is looked at before a record is joined and a report without records might
  // never reach that check.
  struct Case {
    const char* kind;
    Reader read;
    std::string report;
  } cases[] = {
      {"sarif", internal::ingestSARIF,
       R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"lint"}},"artifacts":[{"location":{"uri":"a.go"}}]}]})"},
      {"syft", internal::ingestSyft,
       R"({"artifacts":[{"id":"a1","name":"left-pad","version":"1","type":"npm","locations":[{"path":"/package.json"}]}]})"},
      {"noir", internal::ingestNoir, R"({"version":"0.19.1","endpoints":[{"method":"GET","path":"/orders"}]})"},
      {"bifrost", internal::ingestBifrost, R"({"results":[{"result_type":"file","path":"a.go"}],"truncated":false})"},
  };
  const JoinInput in = InputOf(map, false);
  const internal::OwnerIndex owners(in.nodes);
  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The same report is first read with a live context. This proves that it is well formed and
    // yields nodes, so the failure that follows can come only from the cancellation.
    auto whole = c.read(base::Context::Background(), c.report, 100, "attachment:0", in, owners);
    ASSERT_TRUE(whole.ok()) << whole.error().message();
    EXPECT_FALSE(whole->nodes.empty());
    auto stopped = c.read(cancelled, c.report, 100, "attachment:0", in, owners);
    ASSERT_FALSE(stopped.ok());
    EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled));
    EXPECT_EQ(stopped.error().message(), "context canceled");
  }
}

TEST_F(JoinDriver, OneJSONValuePerReport) {
  // A leading byte order mark and trailing JSON whitespace are allowed, but a second value or
  // stray text is not. Keys match in any letter case, null runs count as none, and of two equal
  // keys the last one wins, so 2.0.0 is the version refused. Offset 11 is the zero-based position
  // of the 2 in the numeric version case.
  struct Case {
    std::string text, error;
  } cases[] = {
      {"\xEF\xBB\xBF" + std::string(kEmptyLog), ""},
      {std::string(kEmptyLog) + " \n\t\r", ""},
      {std::string(kEmptyLog) + " {}", "attach sarif: report must contain one JSON value"},
      {std::string(kEmptyLog) + "x", "attach sarif: report must contain one JSON value"},
      {R"({"version":2,"runs":[]})", "attach sarif: cannot decode number as text at offset 11"},
      {"", "attach sarif: unexpected end of JSON input"},
      {R"({"VERSION":"2.1.0","Runs":null})", ""},
      {R"({"version":"2.1.0","version":"2.0.0"})", "attach sarif: unsupported SARIF version \"2.0.0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = join({{"sarif", c.text}});
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().message();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
}

// Builds the identity a report claims for itself; an empty field means the report does not state
// it. The tree comes before the commit, so a case with only a commit passes "" first.
internal::ReportIdentity id(std::string tree = "", std::string commit = "", std::string algorithm = "",
                            std::string scope = "", std::string value = "") {
  internal::ReportIdentity r;
  r.tree = std::move(tree);
  r.commit = std::move(commit);
  r.digest_algorithm = std::move(algorithm);
  r.digest_scope = std::move(scope);
  r.digest_value = std::move(value);
  return r;
}

TEST(Binding, FirstFailingReasonWins) {
  // The value is in capitals while the reports below give "abcd", so the matching case holds only
  // if digests are compared without regard to letter case.
  mapdoc::Digest digest{"sha256", "selected-tree", "n", "ABCD"};
  // A claim that can be compared gives verified or mismatch; one the snapshot has nothing to
  // compare with gives unknown. The caller's assertion counts only for a report without identity
  // on a directory whose digest is present and complete. In the last case both the tree and the
  // commit are unusable, and the commit's reason is the one reported.
  struct Case {
    const char* name;
    std::string mode, tree, commit;
    bool digestPresent, complete, asserts;
    internal::ReportIdentity report;
    std::string binding, reason;
  } cases[] = {
      {"no identity on git", "git", "t1", testing::kCommit, false, true, false, id(), "unknown",
       "report_has_no_snapshot_identity"},
      {"asserted on git stays unknown", "git", "t1", testing::kCommit, false, true, true, id(), "unknown",
       "report_has_no_snapshot_identity"},
      {"asserted on digested directory", "directory", "", "", true, true, true, id(), "caller_asserted",
       "caller_asserted_report_binding"},
      {"asserted on incomplete directory", "directory", "", "", true, false, true, id(), "unknown",
       "report_has_no_snapshot_identity"},
      {"commit in capitals", "git", "t1", testing::kCommit, false, true, false,
       id("", "0123456789ABCDEF0123456789ABCDEF01234567"), "verified", ""},
      {"commit differs", "git", "t1", testing::kCommit, false, true, false, id("", "ffff"), "mismatch",
       "report_commit_mismatch"},
      {"commit on a directory", "directory", "", "", false, false, false, id("", testing::kCommit), "unknown",
       "selected_snapshot_has_no_commit"},
      {"tree matches", "git", "t1", "", false, true, false, id("t1"), "verified", ""},
      {"tree differs", "git", "t1", "", false, true, false, id("t2"), "mismatch", "report_tree_mismatch"},
      {"tree on a directory", "directory", "", "", false, false, false, id("t2"), "unknown",
       "report_tree_cannot_bind_selected_snapshot"},
      {"digest equal up to case", "directory", "", "", true, true, false, id("", "", "SHA256", "selected-tree", "abcd"),
       "verified", ""},
      {"digest scope differs", "directory", "", "", true, true, false, id("", "", "sha256", "other", "abcd"),
       "mismatch", "report_digest_mismatch"},
      {"digest unusable", "directory", "", "", true, false, false, id("", "", "sha256", "selected-tree", "abcd"),
       "unknown", "selected_snapshot_digest_unavailable_or_incomplete"},
      {"commit recorded first", "directory", "", "", false, false, false, id("t2", testing::kCommit), "unknown",
       "selected_snapshot_has_no_commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinInput in;
    // The parse result is dereferenced unchecked, so a mode word in the table must be one that
    // mapdoc knows.
    in.mode = *mapdoc::ParseWord<mapdoc::SourceMode>(c.mode);
    in.tree = c.tree;
    in.commit = c.commit;
    if (c.digestPresent) in.digest = digest;
    in.source_binding_complete = c.complete;
    in.caller_asserts_binding = c.asserts;
    internal::BindingResult b = internal::binding(in, c.report);
    EXPECT_EQ(Spell(b.binding), c.binding);
    EXPECT_EQ(b.reason, c.reason);
  }
}

TEST(CleanReportPath, AcceptsRelativePathsOnly) {
  // No value means the path is refused. Cleaning may end at the root itself, as "a/.." gives ".",
  // but may not climb above it: in "src/../../a.c" the first ".." returns to the root and the
  // second leaves it. The NUL case passes its length, 8, because a plain literal would end at
  // "src/a" and be accepted.
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"src/a.c", "src/a.c"},
      {"  src\\win\\a.c \t", "src/win/a.c"},
      {"./src//b/../a.c", "src/a.c"},
      {".", "."},
      {"a/..", "."},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\server\\share", std::nullopt},
      {"C:/src/a.c", std::nullopt},
      {"c:a.c", std::nullopt},
      {"https://example.com/a.c", std::nullopt},
      {"../a.c", std::nullopt},
      {"src/../../a.c", std::nullopt},
      {"..", std::nullopt},
      {std::string("src/a\0.c", 8), std::nullopt},
      {"src/a\n.c", std::nullopt},
      {"src/a\r.c", std::nullopt},
      {"src/\x7f", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(cleanReportPath(c.in), c.out);
  }
}

TEST(Dedupe, MergesAgreeingNodesAndRefusesConflicts) {
  JoinResult r;
  mapdoc::Node a = mapdoc::NewNode(mapdoc::NodeKind::kInterface, {"src/a.go"}, "noir:GET:/x");
  a.properties["route"] = "/x";
  a.evidence.push_back(internal::providerEvidence("src/a.go", "noir", "1"));
  // The copy keeps the id, as the id was made by NewNode and later changes to the fields do not
  // alter it. The two nodes differ only in evidence, facts and coverage, which can be merged
  // without contradiction.
  mapdoc::Node b = a;
  b.evidence[0].provider->version = "2";
  mapdoc::Fact parameter;
  parameter.kind = "parameter";
  b.facts.push_back(parameter);
  b.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  r.nodes = {a, b};
  // The returned error tests true on failure, so ASSERT_FALSE means success. No sort is needed
  // first, because the two records of one id already stand next to each other.
  ASSERT_FALSE(internal::deduplicateResult(r));
  ASSERT_EQ(r.nodes.size(), 1u);
  EXPECT_EQ(r.nodes[0].evidence.size(), 2u);
  EXPECT_EQ(r.nodes[0].facts.size(), 1u);
  // One node left its coverage unknown and the other claimed complete; the merged node must not
  // take over the stronger claim.
  EXPECT_EQ(r.nodes[0].coverage.status, mapdoc::CoverageStatus::kUnknown);

  mapdoc::Node c = a;
  // A property is a statement about the node itself, so two values for one route cannot both be
  // kept, unlike two pieces of evidence.
  c.properties["route"] = "/y";
  r.nodes = {a, c};
  base::Error err = internal::deduplicateResult(r);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "provider reports produced conflicting node \"" + a.id + "\"");
}

// Lists ordered by id, as the join orders them before removing repeats: each id keeps its first record, with the
// evidence of its repeats in the order the readers made them.
TEST(Dedupe, OrderedListsLoseTheirRepeats) {
  // The nodes a, a2 and a3 share one id and differ only in their evidence path, so the path shows
  // which record each piece of evidence came from.
  mapdoc::Node a = mapdoc::NewNode(mapdoc::NodeKind::kPackage, {"."}, "pkg:npm/a@1");
  a.evidence.push_back(internal::providerEvidence(".", "syft", "1"));
  mapdoc::Node b = mapdoc::NewNode(mapdoc::NodeKind::kPackage, {"."}, "pkg:npm/b@1");
  b.evidence.push_back(internal::providerEvidence("b", "syft", "1"));
  mapdoc::Node a2 = a;
  a2.evidence[0].path = "a2";
  mapdoc::Node a3 = a;
  a3.evidence[0].path = "a3";
  mapdoc::Edge location = mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, a.id, "component:1", "provider_location");
  mapdoc::Edge declaredEdge =
      mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, a.id, "component:1", "declared_requirement:npm:a");
  mapdoc::Edge analyzed = mapdoc::NewEdge(mapdoc::EdgeType::kAnalyzedBy, b.id, "tool_run:1", "");
  JoinResult ordered;
  // Node a's records arrive as a2, a, a3 with b between them. A sort that keeps arrival order
  // within one id must leave their evidence as "a2", ".", "a3"; an unstable one could mix them.
  ordered.nodes = {a2, b, a, a3, b};
  ordered.edges = {analyzed, location, declaredEdge, analyzed, location};
  internal::sortResult(ordered);
  ASSERT_FALSE(internal::deduplicateResult(ordered));
  ASSERT_EQ(ordered.nodes.size(), 2u);
  // Which of the two ids sorts first is not fixed by the test, so the merged node is found by its
  // id.
  const mapdoc::Node& merged = ordered.nodes[0].id == a.id ? ordered.nodes[0] : ordered.nodes[1];
  std::vector<std::string> paths;
  for (const auto& e : merged.evidence) paths.push_back(e.path);
  EXPECT_THAT(paths, ElementsAre("a2", ".", "a3"));
  // Five edges come in. The repeats of analyzed and location go first, leaving three, and the
  // declared requirement then takes the place of the location edge between the same two ends,
  // leaving two.
  EXPECT_EQ(ordered.edges.size(), 2u);

  mapdoc::Node c = a;
  // The version is set on one record only, and that alone makes the two conflict: a property that
  // one side lacks is not filled in from the other.
  c.properties["version"] = "2";
  JoinResult conflict;
  conflict.nodes = {a, c, b};
  internal::sortResult(conflict);
  base::Error err = internal::deduplicateResult(conflict);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "provider reports produced conflicting node \"" + a.id + "\"");
}

TEST(Dedupe, DeclaredRequirementEdgeReplacesTheLocationEdge) {
  JoinResult r;
  // The first two edges join the same package and component and differ only in the last argument,
  // so their ids differ and removing equal ids would keep both. The edge from package:2 has no
  // declared counterpart and must stay.
  mapdoc::Edge location =
      mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, "package:1", "component:1", "provider_location");
  mapdoc::Edge declaredEdge =
      mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, "package:1", "component:1", "declared_requirement:npm:x");
  mapdoc::Edge other = mapdoc::NewEdge(mapdoc::EdgeType::kPackagedIn, "package:2", "component:1", "provider_location");
  r.edges = {location, declaredEdge, other, location};
  internal::sortResult(r);
  ASSERT_FALSE(internal::deduplicateResult(r));
  std::vector<std::string> ids;
  for (const auto& e : r.edges) ids.push_back(e.id);
  std::vector<std::string> want = {declaredEdge.id, other.id};
  // The result is in id order, which cannot be read off the arguments, so the expected ids are
  // sorted too.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ids, want);
}

// Records are ordered by id whatever order the readers made them in (orders of one long cycle, several cycles and
// fixed points among them); records of one id keep the order they came in.
TEST(SortResult, OrdersRecordsByIDKeepingTheOrderOfOneID) {
  // The number names the record and its position is the arrival order. In the last list record 3
  // arrives at positions 0, 1 and 4 and record 1 at 2 and 5, so equal ids have to keep those
  // orders.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 5, 0},
      {1, 0, 3, 2, 5, 4}, {0, 4, 2, 5, 1, 3}, {3, 3, 1, 0, 3, 1},
  };
  for (const std::vector<int>& order : orders) {
    JoinResult r;
    for (size_t i = 0; i < order.size(); ++i) {
      mapdoc::Edge e =
          mapdoc::NewEdge(mapdoc::EdgeType::kContains, "content:a", "content:" + std::to_string(order[i]), "");
      // The arrival number is added after the id is made, here as a property and below as the
      // node's name, so records of one number keep equal ids and can still be told apart.
      e.properties["arrival"] = std::to_string(i);
      r.edges.push_back(std::move(e));
      mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"n" + std::to_string(order[i])}, "");
      n.name = std::to_string(i);
      r.nodes.push_back(std::move(n));
    }
    internal::sortResult(r);
    for (size_t i = 1; i < order.size(); ++i) {
      EXPECT_LE(r.nodes[i - 1].id, r.nodes[i].id);
      EXPECT_LE(r.edges[i - 1].id, r.edges[i].id);
      if (r.nodes[i - 1].id == r.nodes[i].id) {
        EXPECT_LT(std::stoi(r.nodes[i - 1].name), std::stoi(r.nodes[i].name));
      }
      if (r.edges[i - 1].id == r.edges[i].id) {
        EXPECT_LT(std::stoi(r.edges[i - 1].properties.at("arrival")), std::stoi(r.edges[i].properties.at("arrival")));
      }
    }
    // Order alone would not notice a record lost and another one doubled while records are moved
    // about. Comparing the ids as multisets, with repeats counted, does.
    std::multiset<std::string> arrived, kept;
    for (int k : order) arrived.insert(mapdoc::NewNode(mapdoc::NodeKind::kContent, {"n" + std::to_string(k)}, "").id);
    for (const mapdoc::Node& n : r.nodes) kept.insert(n.id);
    EXPECT_EQ(kept, arrived);
  }
}

// Two artifacts of one id and purl at different versions are one package node saying two things: the first
// stands, the later one is dropped and counted on its own report's tool run, and the map is still made.
TEST_F(JoinDriver, AConflictingRecordIsDroppedAndCounted) {
  const auto inventory = [](const std::string& artifacts) {
    return R"({"descriptor":{"name":"syft","version":"1.0.0"},"artifacts":[)" + artifacts + "]}";
  };
  const std::string v1 = R"({"id":"a1","name":"left-pad","version":"1.0.0","type":"npm","purl":"pkg:npm/left-pad"})";
  const std::string v2 = R"({"id":"a1","name":"left-pad","version":"2.0.0","type":"npm","purl":"pkg:npm/left-pad"})";
  const std::string other = R"({"id":"b","name":"x","version":"1","type":"npm","purl":"pkg:npm/x"})";
  // The expected count is for the report that brought the later, differing record. Across reports
  // that is the second one, giving 0 and 1. A repeat that agrees is merged and counts as no
  // refusal.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> reports;
    std::vector<int64_t> refused;  // per report, in attachment order
  } cases[] = {
      {"within one report", {{"syft", inventory(v1 + "," + v2 + "," + other)}}, {1}},
      {"across reports", {{"syft", inventory(v1)}, {"syft-json", inventory(other + "," + v2)}}, {0, 1}},
      {"agreeing repeat", {{"syft", inventory(v1 + "," + v1)}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = join(c.reports);
    ASSERT_TRUE(r.ok()) << r.error().message();
    std::vector<std::string> versions;
    for (const mapdoc::Node& n : r->nodes) {
      if (n.kind == mapdoc::NodeKind::kPackage && n.name == "left-pad") versions.push_back(n.properties.at("version"));
    }
    EXPECT_THAT(versions, ElementsAre("1.0.0"));
    ASSERT_EQ(r->entries.size(), c.refused.size());
    for (size_t i = 0; i < c.refused.size(); ++i) {
      const std::string label = "attachment:" + std::to_string(i);
      const mapdoc::Node* tool = nullptr;
      for (const mapdoc::Node& n : r->nodes) {
        // The tool run is matched by the attachment label, which carries the report's position,
        // because two reports here name the same tool and version.
        if (n.kind == mapdoc::NodeKind::kToolRun && n.properties.at("report_identity") == label) tool = &n;
      }
      ASSERT_NE(tool, nullptr) << label;
      const auto count = tool->properties.find("refused_values");
      // A tool run without refusals may lack the property altogether, so a missing count is read
      // as zero.
      EXPECT_EQ(count == tool->properties.end() ? "0" : count->second, std::to_string(c.refused[i])) << label;
    }
    int64_t total = 0;
    for (const CoverageEntry& e : r->entries) total += e.refused_values;
    // With one report front and back are the same element, so front is added only when there are
    // more: {1} gives 1, and {0, 1} gives 1 + 0 = 1.
    EXPECT_EQ(total, c.refused.back() + (c.refused.size() > 1 ? c.refused.front() : 0));
  }
}

TEST_F(JoinDriver, TwoNoirReportsOfOneEndpointMakeOneInterface) {
  const std::string report =
      R"({"endpoints":[{"method":"get","path":"/orders","file":"src/api.go","line":3,
          "params":[{"name":"id","param_type":"query"}]}]})";
  // Both kind names lead to the same reader, so the two attachments describe one endpoint twice.
  // The interface is merged and carries evidence from both, while each report keeps its own
  // coverage entry.
  auto r = join({{"noir", report}, {"noir-json", report}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  size_t interfaces = 0;
  for (const auto& n : r->nodes) {
    if (n.kind != mapdoc::NodeKind::kInterface) continue;
    ++interfaces;
    EXPECT_EQ(n.evidence.size(), 2u);
    EXPECT_EQ(n.facts.size(), 2u);
  }
  EXPECT_EQ(interfaces, 1u);
  EXPECT_EQ(r->entries.size(), 2u);
}

TEST_F(JoinDriver, QuestionsCollectTheReasonsOfEveryEntry) {
  const std::string inventory =
      R"({"artifacts":[{"id":"a","name":"left-pad","type":"npm"},{"id":"b","name":"x","type":"npm"}]})";
  // A record limit of 1 cuts each inventory of two artifacts. Both give the same reasons, yet the
  // expected lists name each reason once and in alphabetical order.
  auto r = join({{"syft", inventory}, {"syft-json", inventory}, {"sarif", kEmptyLog}}, 1);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The cut inventories keep their binding's reason beside the cut.
  EXPECT_EQ(r->questions[0].coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                              {"attachment_record_limit_reached", "report_has_no_snapshot_identity",
                               "syft_cataloger_scope_not_proven_exhaustive"}}));
  EXPECT_EQ(r->questions[1].coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                              {"attachment_record_limit_reached", "provider_artifacts_do_not_prove_complete_coverage",
                               "report_has_no_snapshot_identity", "unknown"}}));
  // Three reports are attached but the SARIF log has no runs, so it adds no entry.
  ASSERT_EQ(r->entries.size(), 2u);
  EXPECT_EQ(r->entries[0].reason, "attachment_record_limit_reached");
}

// A tool's name and version stand as written up to the map's text bound; a longer one is refused like any text the
// map cannot hold: the reader's default stands in, the refusal is counted, and the joined map still reloads.
TEST_F(JoinDriver, ToolNamesAndVersionsKeepTheMapTextBound) {
  // The first text is exactly as long as the bound allows and must be kept whole. The second tests
  // a refusal only as long as the bound stays below 9000.
  const std::string at(componentmap::kMapTextBound, 'v'), over(9000, 'v');
  const auto sarif = [](const std::string& name, const std::string& version) {
    return R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":")" + name + R"(","version":")" + version +
           R"("}}}]})";
  };
  // This report has no field for a tool name, so the name argument is ignored and only the version
  // can be refused.
  const auto noir = [](const std::string&, const std::string& version) {
    return R"({"version":")" + version + R"(","endpoints":[]})";
  };
  // The package's own name and version, past the bound too, are refused by the package text rule.
  const auto syft = [&](const std::string& name, const std::string& version) {
    return R"({"descriptor":{"name":")" + name + R"(","version":")" + version +
           R"("},"artifacts":[{"id":"a","name":")" + over + R"(","version":")" + over + R"(","type":"npm"}]})";
  };
  struct Case {
    std::string kind;
    std::function<std::string(const std::string&, const std::string&)> report;
    // An empty name also skips the name check below and lowers the expected number of tool
    // refusals from two to one.
    std::string defaultName;  // "" when the reader names the tool itself
    int64_t packageRefusals;
  } cases[] = {
      {"sarif", sarif, "sarif", 0},
      {"noir", noir, "", 0},
      {"syft", syft, "syft", 2},
  };
  for (const Case& c : cases) {
    for (const bool long_ : {false, true}) {
      SCOPED_TRACE(c.kind + (long_ ? " past the bound" : " at the bound"));
      const std::string& text = long_ ? over : at;
      auto r = join({{c.kind, c.report(text, text)}});
      ASSERT_TRUE(r.ok()) << r.error().message();
      const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
      ASSERT_NE(tool, nullptr);
      EXPECT_EQ(tool->properties.at("version"), long_ ? "unknown" : at);
      if (!c.defaultName.empty()) {
        EXPECT_EQ(tool->name, long_ ? c.defaultName : at);
      }
      // For syft the package's own name and version are too long in both rounds, so it counts 0 +
      // 2 = 2 at the bound and 2 + 2 = 4 past it. For sarif the counts are 0 and 2, for noir 0 and
      // 1.
      const int64_t named = c.defaultName.empty() ? 1 : 2;
      EXPECT_EQ(r->entries[0].refused_values, (long_ ? named : 0) + c.packageRefusals);
    }
  }
}

TEST_F(JoinDriver, EveryFailureKeepsNothing) {
  // The first report is valid, so a join that returned what it had so far would succeed here. The
  // error names the kind by its full form, not by the short "bifrost" the caller gave.
  auto r = join({{"sarif", kEmptyLog}, {"bifrost", R"({"results":[]})"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "attach bifrost-code-query-json: not a Bifrost ordinary CodeQuery result");
}

}  // namespace
}  // namespace tovrik::providerjoin

namespace tovrik::providerjoin {
namespace {

// Generated maps with every record kind in use: the reports join and the map still reloads, whatever the seed.
TEST_F(JoinDriver, GeneratedMapsStayValid) {
  // Fixed seeds keep the generated maps the same from run to run, so a failure can be repeated
  // from the seed in the trace.
  for (uint64_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    mapdoc::testing::MapShape shape;
    shape.nodes = 120;
    auto normalized = mapdoc::Normalize(mapdoc::testing::GenerateMap(seed, shape));
    ASSERT_TRUE(normalized.ok()) << normalized.error().message();
    // The helper takes both its join input and the base of its reload check from this member, so
    // the generated map has to be put here before join is called.
    map = *normalized;
    std::string artifacts, locations;
    for (const mapdoc::Node& n : map.nodes) {
      if (n.kind != mapdoc::NodeKind::kComponent && n.kind != mapdoc::NodeKind::kDeployable) continue;
      // The reports name paths that the map already holds, so their records have nodes to meet.
      // This relies on the generator giving each component and deployable at least one path, since
      // back() on an empty list is undefined.
      artifacts += std::string(artifacts.empty() ? "" : ",") + R"({"location":{"uri":")" + n.paths.back() + R"("}})";
      locations += std::string(locations.empty() ? "" : ",") + R"({"id":")" + n.id + R"(","name":"p","type":"npm",
                   "locations":[{"path":")" +
                   n.paths.back() + R"("}]})";
    }
    auto r = join({{"sarif", R"({"version":"2.1.0","runs":[{"artifacts":[)" + artifacts + "]}]}"},
                   {"syft", R"({"artifacts":[)" + locations + "]}"},
                   {"noir", R"({"endpoints":[{"path":"/x","file":"src/a.go"}]})"}});
    ASSERT_TRUE(r.ok()) << r.error().message();
    // The reload check has already run inside join. This one guards against an empty success,
    // where the reports are accepted but no edge ties anything to a tool run.
    EXPECT_FALSE(edges(*r, mapdoc::EdgeType::kAnalyzedBy).empty());
  }
}

}  // namespace
}  // namespace tovrik::providerjoin

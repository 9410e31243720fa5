// The availability collector: bounds, validation, retention whatever the order, pointer reads, the correlation
// of missing references and the output bound.
#include "availability/collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "availability/test_util.h"
#include "base/context.h"
#include "json/writer.h"
#include "testsupport/test_support.h"

namespace tovrik::availability {
namespace {

// A gitlink commit that passes validation: the gitlink test below accepts 40 or 64 lower-case hex
// digits and refuses 39 digits or upper case.
const std::string kCommit(40, 'a');
// A canonical pointer of 127 bytes: 43 for the version line, 76 for the oid line and 8 for the
// size line. Tests that set MaxFileBytes depend on this length, so recount before changing the
// text.
const std::string kPointerText =
    "version https://git-lfs.github.com/spec/v1\noid sha256:" + std::string(64, 'b') + "\nsize 10\n";

// Leaves every limit at 0, which selects the defaults, and leaves InventoryStatusSet false, so the
// constructor does not mark the section partial. Tests then change only the limits they are about.
Options Directory() {
  Options o;
  o.source.mode = "directory";
  return o;
}

// A read that returns `data` (cut to the limit) with `size`.
Read Returns(std::string data, int64_t size) {
  // Data and size are captured by value, so the read stays valid after the caller's strings are
  // gone. The size is passed separately from the data so that a test can report a file whose size
  // differs from the listed one. A negative limit is raised to 0 before the cast, which would
  // otherwise turn it into a huge length.
  return [data, size](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
    return scanner::ReadResult{data.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0))), size};
  };
}

// The listed size and the size the read reports are both the length of the data, so a file made
// here does not count as "input_changed". Tests of that case build a File by hand.
File FileOf(const std::string& path, const std::string& data, std::string attribute = "unknown") {
  return File{path, static_cast<int64_t>(data.size()), std::move(attribute),
              Returns(data, static_cast<int64_t>(data.size()))};
}

std::string Json(const Report& r) {
  json::Writer w;
  r.WriteJson(w);
  return *w.Text();
}

// A failed finish is recorded as a test failure but does not stop the test, and the result is then
// null. Callers that dereference it directly therefore rely on the finish succeeding; tests that
// expect an error call the method itself.
std::shared_ptr<Report> Finish(Collector& c) {
  auto r = c.Finish(base::Context::Background());
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : nullptr;
}

// Zero selects a default for each bound except max_file_bytes, where it stays 0. Other values are
// clamped bound by bound, and the constructor does all of it, so the report can be examined before
// any finish.
TEST(AvailabilityCollector, BoundsAreClamped) {
  Options zero;
  Collector defaults(zero);
  const Bounds& b = defaults.report().bounds;
  EXPECT_EQ(b.pointer_bytes, 1024);
  EXPECT_EQ(b.max_file_bytes, 0);
  EXPECT_EQ(b.content_bytes, 16777216);
  EXPECT_EQ(b.gitmodules_bytes, 1048576);
  EXPECT_EQ(b.checkout_metadata_bytes, 16777216);
  EXPECT_EQ(b.evidence_per_kind, 4096);
  EXPECT_EQ(b.diagnostics, 1024);
  EXPECT_EQ(b.boundary_paths, 16384);
  EXPECT_EQ(b.correlation_work, 1048576);
  EXPECT_EQ(b.output_bytes, 8388608);
  EXPECT_EQ(b.string_bytes, 8192);
  EXPECT_EQ(defaults.report().source.consistency, "live_directory");
  EXPECT_EQ(defaults.report().source.checkout_metadata, "not_inspected");

  // The bounds differ in their floors: content 10 is raised to 1024 and output 100 to 4096, while
  // a .gitmodules bound of 5 is kept. A negative file size limit becomes 0, and an evidence limit
  // of 1 << 30 is cut to 4096.
  Options odd;
  odd.source.mode = "git";
  odd.ContentBytes = 10;
  odd.OutputBytes = 100;
  odd.GitmodulesBytes = 5;
  odd.MaxFileBytes = -1;
  odd.EvidenceLimit = 1 << 30;
  Collector c(odd);
  EXPECT_EQ(c.report().bounds.content_bytes, 1024);
  EXPECT_EQ(c.report().bounds.output_bytes, 4096);
  EXPECT_EQ(c.report().bounds.gitmodules_bytes, 5);
  EXPECT_EQ(c.report().bounds.max_file_bytes, 0);
  EXPECT_EQ(c.report().bounds.evidence_per_kind, 4096);
  EXPECT_EQ(c.report().source.consistency, "selected_git_tree");
  // Capacity 1: the second candidate is omitted.
  c.AddFile(FileOf("a", "x"));
  c.AddFile(FileOf("b", "y"));
  // The omission is counted while files are being added, so it is visible here without a call to
  // Finish.
  EXPECT_EQ(c.report().omissions.at("pointer_inspection_limit"), 1);

  Options incomplete;
  // InventoryComplete is left false, so setting only this flag states that the inventory is
  // incomplete. Without the flag the same false value is ignored, which is why an empty directory
  // source can still be "complete".
  incomplete.InventoryStatusSet = true;
  Collector p(incomplete);
  EXPECT_EQ(p.report().status, "partial");
  EXPECT_EQ(p.report().omissions.at("selected_inventory_incomplete"), 1);
}

TEST(AvailabilityCollector, EmptySourceIsComplete) {
  Collector c(Directory());
  auto r = Finish(c);
  EXPECT_EQ(r->status, "complete");
  const std::string json = Json(*r);
  // Empty kinds are written as empty arrays, not left out or written as null, so a consumer can
  // rely on each key being there.
  for (const char* key : {"lfs", "gitlinks", "submodules", "sparse", "references", "diagnostics"}) {
    EXPECT_NE(json.find(std::string("\"") + key + "\":[]"), std::string::npos) << key;
  }
  EXPECT_NE(json.find("\"omissions\":{}"), std::string::npos);
  // rfind with position 0 can match only at the start of the text, so this checks a prefix. It
  // fixes the order of the leading keys as well as their values.
  EXPECT_EQ(
      json.rfind("{\"provider\":\"tovrik\",\"provider_version\":\"1.0.0\",\"status\":\"complete\",\"source\":"
                 "{\"mode\":\"directory\",\"consistency\":\"live_directory\",\"checkout_metadata\":\"not_inspected\"}",
                 0),
      0u)
      << json;
}

TEST(AvailabilityCollector, PathChecks) {
  Collector c(Directory());
  // The two answers differ only for paths whose first component is .git in some letter case: these
  // may be named as evidence, as .git/index is, but may not be selected files.
  struct Case {
    std::string path;
    bool path_ok, evidence_ok;
  };
  // Only the first component is compared with .git, so "sub/.git/x" passes both checks. The
  // 8193-character path is one past the default string bound of 8192, and "\xff" is not valid
  // UTF-8.
  const Case cases[] = {
      {".git", false, true},
      {".GIT", false, true},
      {".Git/hooks", false, true},
      {".git/config", false, true},
      {"sub/../x", false, false},
      {"sub/.git/x", true, true},
      {"a\\b", false, false},
      {"a:b", false, false},
      {"/a", false, false},
      {"a/", false, false},
      {"", false, false},
      {".", false, false},
      {"a\x7f", false, false},
      {"a\tb", false, false},
      {"ok/path.txt", true, true},
      {std::string(8193, 'x'), false, false},
      {"\xff", false, false},
      // Lower-cased by rune: the capital I with dot lowers to "i", the dotless i and the Kelvin sign do not.
      {".G\xc4\xb0T/config", false, true},
      {".g\xc4\xb1t/config", true, true},
      {".GIT\xc4\xb0/x", true, true},
      {"\xc4\xb0.git/x", true, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.validPath(k.path), k.path_ok) << k.path;
    EXPECT_EQ(c.validEvidencePath(k.path), k.evidence_ok) << k.path;
  }
}

// Declarations and gitlinks are matched by path at the finish: libs/a is in both lists, libs/b
// only in the first and libs/z only in the second, so there is one match.
TEST(AvailabilityCollector, GitlinksAndSubmodules) {
  Collector c(Directory());
  c.AddGitlink({"libs/a", kCommit});
  c.AddGitlink({"libs/b", std::string(64, 'c')});
  c.AddGitlink({"libs/c", std::string(39, 'c')});
  c.AddGitlink({"libs/d", std::string(40, 'C')});
  c.AddSubmoduleDeclaration({"libs/a", ".gitmodules"});
  c.AddSubmoduleDeclaration({"libs/z", ".gitmodules"});
  c.AddSubmoduleDeclaration({".git/x", ".gitmodules"});
  auto r = Finish(c);
  ASSERT_EQ(r->gitlinks.size(), 2u);
  EXPECT_TRUE(r->gitlinks[0].declared);
  EXPECT_FALSE(r->gitlinks[1].declared);
  ASSERT_EQ(r->submodules.size(), 2u);
  EXPECT_TRUE(r->submodules[0].has_gitlink);
  EXPECT_FALSE(r->submodules[1].has_gitlink);
  // The counts take in what was offered, refused items included: 4 gitlinks for 2 kept, and 3
  // declarations for 2 kept. The refused ones appear again under their omission codes, with a
  // diagnostic each.
  EXPECT_EQ(r->counts.gitlinks, 4);
  EXPECT_EQ(r->counts.submodule_declarations, 3);
  EXPECT_EQ(r->counts.matched_submodules, 1);
  EXPECT_EQ(r->omissions.at("invalid_gitlink"), 2);
  EXPECT_EQ(r->omissions.at("invalid_submodule_declaration"), 1);
  ASSERT_EQ(r->diagnostics.size(), 3u);
  // Diagnostics come out sorted, not in order of arrival. The refused declaration was added last,
  // but its path starts with '.', which sorts before the "libs/" paths of the two refused
  // gitlinks.
  EXPECT_EQ(r->diagnostics[0].Path, ".gitmodules");
  EXPECT_EQ(r->diagnostics[1].Code, "invalid-gitlink");
  EXPECT_EQ(r->status, "partial");
}

TEST(AvailabilityCollector, PointerCandidates) {
  Options o = Directory();
  // Lies between the 127 bytes of the pointer and the 200 bytes of p/big, so only p/big is past
  // the limit.
  o.MaxFileBytes = 150;
  Collector c(o);
  c.AddFile(FileOf("p/canonical", kPointerText, "tracked"));
  c.AddFile(FileOf("p/like", "version https://git-lfs.github.com/spec/v1\nbroken\n"));
  c.AddFile(FileOf("p/text", "just text", "tracked"));
  c.AddFile(FileOf("p/big", std::string(200, 'x'), "tracked"));
  // The listed size is 5 but the read reports 6, which counts as a changed input. The inspection
  // itself still counts.
  c.AddFile(File{"p/changed", 5, "weird", Returns("abcdef", 6)});
  c.AddFile(File{".git/x", 1, "unknown", Returns("a", 1)});
  c.AddFile(File{"p/noread", 1, "unknown", nullptr});
  auto r = Finish(c);
  // All 7 offers are counted as selected. The .git path and the file without a read are not valid
  // candidates, which leaves 5; p/big is not read, which leaves 4 inspections. The 3 omitted files
  // are p/big and the two invalid ones.
  EXPECT_EQ(r->coverage.selected_regular_files, 7);
  EXPECT_EQ(r->counts.lfs_tracked_files, 3);
  EXPECT_EQ(r->coverage.pointer_candidates, 5);
  EXPECT_EQ(r->coverage.pointer_inspections, 4);
  EXPECT_EQ(r->coverage.omitted_pointer_files, 3);
  EXPECT_EQ(r->counts.valid_pointers, 1);
  EXPECT_EQ(r->counts.canonical_pointers, 1);
  EXPECT_EQ(r->counts.pointer_like_files, 1);
  // Only p/text: p/big is tracked too, but it was not inspected, so nothing is claimed about its
  // content.
  EXPECT_EQ(r->counts.lfs_attributed_non_pointer_files, 1);
  EXPECT_EQ(r->omissions.at("input_changed"), 1);
  EXPECT_EQ(r->omissions.at("file_size_limit"), 1);
  EXPECT_EQ(r->omissions.at("invalid_file_candidate"), 2);
  ASSERT_EQ(r->lfs.size(), 2u);
  EXPECT_EQ(r->lfs[0].path, "p/canonical");
  EXPECT_EQ(r->lfs[0].lfs_attribute, "tracked");
  EXPECT_TRUE(r->lfs[0].metadata_complete);
  EXPECT_EQ(r->lfs[0].declared_object_bytes, 10);
  EXPECT_EQ(r->lfs[1].kind, "pointer_like");
  EXPECT_EQ(r->lfs[1].reason, "invalid_line");
  // Only the canonical pointer becomes a boundary. A pointer-like file is listed as evidence but
  // cannot explain a missing reference.
  EXPECT_EQ(r->coverage.indexed_boundary_paths, 1);
  // The pointer has no extension lines, and the field is then left out of the JSON.
  EXPECT_EQ(Json(*r).find("\"extension_count\""), std::string::npos);
}

// A candidate whose first bytes the scan already read is inspected from them and never read again; the report is
// the one its read would have given, changed size included.
TEST(AvailabilityCollector, InspectedCandidatesAreNotReadAgain) {
  struct Case {
    std::string path, data, attribute;
    int64_t size;
  };
  // p/long is larger than the 1024 bytes an inspection looks at, so this case checks that both
  // ways count the same bytes read and still see it as a tracked file that is no pointer.
  const std::vector<Case> cases = {
      {"p/canonical", kPointerText, "tracked", static_cast<int64_t>(kPointerText.size())},
      {"p/like", "version https://git-lfs.github.com/spec/v1\nbroken\n", "unknown", 50},
      {"p/text", "just text", "tracked", 9},
      {"p/long", std::string(1500, 'x'), "tracked", 1500},
      {"p/changed", "abcdef", "unknown", 6},
  };
  Collector read(Directory());
  Collector inspected(Directory());
  for (const Case& c : cases) {
    // The listed size of p/changed is 5 while its inspection says 6, so the change has to be found
    // from the size stored with the inspection, without a read.
    const int64_t listed = c.path == "p/changed" ? 5 : c.size;
    read.AddFile(File{c.path, listed, c.attribute, Returns(c.data, c.size)});
    // Any call makes the finish fail, which the assertion on both reports then catches. It cannot
    // be null instead, because a file without a read is refused as an invalid candidate.
    Read never = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
      return base::NewError("read again");
    };
    inspected.AddFile(File{c.path, listed, c.attribute, never}, InspectHead(c.data, c.size));
  }
  auto want = Finish(read);
  auto got = Finish(inspected);
  ASSERT_TRUE(want && got);
  EXPECT_EQ(got->coverage.pointer_inspections, 5);
  EXPECT_EQ(got->coverage.content_bytes_read, want->coverage.content_bytes_read);
  EXPECT_EQ(got->counts.valid_pointers, 1);
  EXPECT_EQ(got->counts.lfs_attributed_non_pointer_files, 2);
  EXPECT_EQ(got->omissions.at("input_changed"), 1);
  EXPECT_EQ(Json(*got), Json(*want));
}

TEST(AvailabilityCollector, FinishOnceAndCancellation) {
  Collector c(Directory());
  c.AddFile(FileOf("a", "x"));
  auto first = Finish(c);
  // Offers after the finish are ignored, so the count stays at 1 and the second call hands back
  // the very same report object.
  c.AddFile(FileOf("b", "y"));
  auto second = Finish(c);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(second->coverage.selected_regular_files, 1);

  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  Collector d(Directory());
  d.AddFile(FileOf("a", "x"));
  auto cancelled = d.Finish(ctx);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_TRUE(base::Is(cancelled.error(), base::kErrCanceled));
  // A failed outcome is kept as well: a context that is still live does not bring a second
  // attempt, and the caller gets the first cancellation again.
  auto again = d.Finish(base::Context::Background());
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(base::Is(again.error(), base::kErrCanceled));

  Collector e(Directory());
  e.AddFile(File{"a", 1, "unknown", [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
                   return base::NewError("disk gone");
                 }});
  auto failed = e.Finish(base::Context::Background());
  ASSERT_FALSE(failed.ok());
  // The candidate's path is put in front of the read's own message, so the failing file can be
  // identified.
  EXPECT_EQ(failed.error().message(), "read availability candidate a: disk gone");
}

// Runs the same 300 files with 1, 2 and 8 workers and compares the JSON or the error text. The run
// with one worker comes first in the list because it supplies the expected text for the others.
TEST(AvailabilityCollector, ReadsOnManyThreadsGiveTheSectionOfOneThread) {
  // Candidates read after the walk (pointers, pointer-like and plain files) and some already inspected.
  auto fill = [](Collector& c, bool failing) {
    for (int i = 0; i < 300; ++i) {
      const std::string n = std::to_string(i);
      const std::string data = i % 7 == 0 ? kPointerText : i % 11 == 0 ? "version broken\n" : "text " + n;
      if (i % 5 == 0) {
        c.AddFile(FileOf("f/" + n, data), InspectHead(data, static_cast<int64_t>(data.size())));
      } else if (failing && (i == 97 || i == 203)) {
        c.AddFile(File{"f/" + n, 3, "unknown", [n](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
                         return base::NewError("gone " + n);
                       }});
      } else {
        c.AddFile(FileOf("f/" + n, data, i % 3 == 0 ? "tracked" : "unknown"));
      }
    }
  };
  for (const bool failing : {false, true}) {
    std::string want;
    for (const int workers : {1, 2, 8}) {
      Options o = Directory();
      o.Workers = workers;
      o.ContentBytes = 200 * 1024;  // 200 candidates kept
      Collector c(o);
      fill(c, failing);
      auto r = c.Finish(base::Context::Background());
      // "f/203" sorts before "f/97"; both lie among the 200 smallest paths.
      const std::string got = r.ok() ? Json(**r) : r.error().message();
      if (failing) {
        // With several threads the read of f/97 may fail first in time. The error reported must
        // still be that of the smallest path, or the outcome would depend on scheduling.
        EXPECT_EQ(got, "read availability candidate f/203: gone 203") << workers;
      }
      if (workers == 1) {
        want = got;
        continue;
      }
      EXPECT_EQ(got, want) << workers;
    }
    if (!failing) {
      // The candidates that arrived already inspected count as inspections too, so the total is
      // all 200 that were kept.
      EXPECT_NE(want.find("\"pointer_inspections\":200"), std::string::npos) << want;
    }
  }
}

// The scan's ways of offering files (the path checked by the worker, a file the candidates cannot keep only
// counted) and of finishing (the candidates read before the finish step) give the section of offering each file
// whole and finishing at once.
TEST(AvailabilityCollector, CheckedAndCountedFilesGiveTheSameSection) {
  // Four paths are invalid (.git/x, a\b, .GIT and c:d) and f/9 is past the size limit. Of the
  // other five, f/0, f/1 and f/2 are kept, and f/3 and f/8 count against the inspection limit.
  const std::vector<std::string> paths = {"f/3", ".git/x", "f/1", "a\\b", "f/0", "f/9", ".GIT", "f/2", "f/8", "c:d"};
  Options o = Directory();
  o.ContentBytes = 3 * 1024;  // 3 candidates kept
  o.MaxFileBytes = 20;
  Collector whole(o), checked(o), prepared(o);
  int64_t size = 0;
  for (const std::string& p : paths) {
    const std::string data = p == "f/1" ? kPointerText.substr(0, 15) : "text of " + p;
    const int64_t listed = p == "f/9" ? 99 : static_cast<int64_t>(data.size());  // f/9: past the size limit
    // Here size is a running number, not a file size: it alternates the attribute between
    // "unknown" and "tracked" from one path to the next.
    const std::string lfs = ++size % 2 == 0 ? "tracked" : "unknown";
    whole.AddFile(File{p, listed, lfs, Returns(data, listed)});
    prepared.AddFile(File{p, listed, lfs, Returns(data, listed)});
    // The check has to use the bound the collector really has after clamping. With another string
    // bound the caller's answer could differ from the collector's own, and the sections would no
    // longer match.
    const bool valid = Collector::ValidPath(p, whole.report().bounds.string_bytes);
    // Once three candidates are held, f/9 and then f/8 sort after them and are only counted.
    // Counting must still tell their reasons apart: the size limit for f/9, the inspection limit
    // for f/8.
    if (!checked.MayKeep(p)) {
      checked.CountFile(p, listed, lfs, valid);
    } else {
      checked.AddFile(File{p, listed, lfs, Returns(data, listed)}, std::nullopt, valid);
    }
  }
  const std::string want = Json(*Finish(whole));
  EXPECT_EQ(Json(*Finish(checked)), want);
  // Its candidates read before the finish step, as a run does aside.
  prepared.PrepareCandidates(base::Context::Background());
  EXPECT_EQ(Json(*Finish(prepared)), want);
  EXPECT_NE(want.find("\"invalid_file_candidate\":4"), std::string::npos) << want;
  EXPECT_NE(want.find("\"pointer_inspection_limit\":2"), std::string::npos) << want;
}

// Candidates inspected by the scan (plain, pointers, a changed size) and others read after it, offered in any order
// and past the inspection and evidence limits: the section is the one of reading every candidate after the walk,
// with one worker or many, and aside, where the reads take their threads from the share and give them back. A read
// that fails is reported for the smallest such path that is kept; one past the limit is never read.
TEST(AvailabilityCollector, InspectedAndReadCandidatesInAnyOrderPastTheLimits) {
  struct Offer {
    std::string path, data, attribute;
    int64_t listed;
    bool inspected;
  };
  std::vector<Offer> offers;
  for (int i = 0; i < 120; ++i) {
    char name[16];
    // Three digits with leading zeros make the order of the strings the order of the numbers, so
    // the 64 kept candidates are exactly f/000 to f/063.
    std::snprintf(name, sizeof name, "f/%03d", i);
    const std::string data = i % 7 == 0 ? kPointerText : i % 11 == 0 ? "version broken\n" : "text " + std::to_string(i);
    // Every thirteenth file is listed one byte longer than it is, which gives changed inputs among
    // both the inspected and the read candidates.
    const int64_t listed = static_cast<int64_t>(data.size()) + (i % 13 == 0 ? 1 : 0);
    offers.push_back({name, data, i % 3 == 0 ? "tracked" : "unknown", listed, i % 2 == 0});
  }
  Options o = Directory();
  o.ContentBytes = 64 * 1024;  // 64 candidates kept
  // The kept range alone holds ten canonical pointers (0, 7, up to 63), so a limit of 5 makes the
  // evidence overflow too.
  o.EvidenceLimit = 5;
  // Reads may run on several threads at once, so the set needs the lock. Both are declared before
  // any collector whose reads refer to them, and so outlive those collectors.
  std::mutex mu;
  std::set<std::thread::id> threads;
  // With as_scan false each file is read after the walk, which is the reference behaviour. With it
  // true, the even-numbered files carry their inspection and a read that must not run.
  auto add = [&](Collector& c, const Offer& f, bool as_scan, const std::set<std::string>& failing) {
    const int64_t size = static_cast<int64_t>(f.data.size());
    if (failing.count(f.path) != 0) {
      c.AddFile(File{f.path, f.listed, f.attribute, [p = f.path](const base::Context&, int64_t) {
                       return base::Result<scanner::ReadResult>(base::NewError("gone " + p));
                     }});
    } else if (as_scan && f.inspected) {
      Read never = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
        return base::NewError("read again");
      };
      c.AddFile(File{f.path, f.listed, f.attribute, never}, InspectHead(f.data, size));
    } else {
      Read read = Returns(f.data, size);
      c.AddFile(File{f.path, f.listed, f.attribute, [&, read](const base::Context& ctx, int64_t n) {
                       std::lock_guard<std::mutex> lock(mu);
                       threads.insert(std::this_thread::get_id());
                       return read(ctx, n);
                     }});
    }
  };
  // The failing files have odd numbers, so none of them is one of the inspected offers. f/099 lies
  // past the 64 kept and is not read; of the other two, f/023 is the smaller and is the one
  // reported, though f/041 stands first in the list.
  for (const std::set<std::string>& failing :
       {std::set<std::string>{}, std::set<std::string>{"f/041", "f/023", "f/099"}}) {
    Collector reference(o);
    for (const Offer& f : offers) add(reference, f, false, failing);
    auto want = reference.Finish(base::Context::Background());
    const std::string want_text = want.ok() ? Json(**want) : want.error().message();
    if (failing.empty()) {
      // 120 offers less the 64 kept.
      EXPECT_NE(want_text.find("\"pointer_inspection_limit\":56"), std::string::npos) << want_text;
      EXPECT_NE(want_text.find("\"lfs_evidence_limit\":"), std::string::npos) << want_text;
      EXPECT_NE(want_text.find("\"input_changed\":"), std::string::npos) << want_text;
    } else {
      EXPECT_EQ(want_text, "read availability candidate f/023: gone f/023");
    }
    const std::vector<std::vector<Offer>> orders = testsupport::ArrivalOrders(offers, 11);
    for (size_t round = 0; round < orders.size(); ++round) {
      const std::vector<Offer>& order = orders[round];
      for (const int workers : {1, 8}) {
        for (const bool aside : {false, true}) {
          SCOPED_TRACE(::testing::Message() << round << " " << workers << " " << aside << " " << failing.size());
          Options w = o;
          w.Workers = workers;
          Collector c(w);
          for (const Offer& f : order) add(c, f, true, failing);
          scanner::FinishReaders share(2);
          // The identifiers gathered by earlier runs, the reference included, would otherwise
          // count against this run's thread limit below.
          threads.clear();
          if (aside) c.PrepareCandidates(base::Context::Background(), &share);
          auto got = c.Finish(base::Context::Background());
          EXPECT_EQ(got.ok() ? Json(**got) : got.error().message(), want_text);
          // Holds in both modes: places taken from the share must be returned by the end, also
          // when a read failed.
          EXPECT_EQ(share.free(), 2u);
          // The share's two places and the step's own thread.
          EXPECT_LE(threads.size(), aside ? 3u : static_cast<size_t>(workers));
        }
      }
    }
  }
}

// Offers 40 items of each of six kinds against limits smaller than that, so each round has to drop
// some. The section may then depend only on the keys, not on which items came first.
TEST(AvailabilityCollector, SameSectionInAnyOrder) {
  std::vector<std::function<void(Collector&)>> offers;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    offers.push_back([n](Collector& c) { c.AddGitlink({"g/" + n, kCommit}); });
    offers.push_back([n](Collector& c) { c.AddFile(FileOf("f/" + n, n == "7" ? kPointerText : "text " + n)); });
    offers.push_back([n](Collector& c) { c.AddSubmoduleDeclaration({"g/" + n, ".gitmodules"}); });
    offers.push_back([n](Collector& c) { c.AddSparseIndication({"skip_worktree", "s/" + n, ".git/index", true}); });
    offers.push_back([n](Collector& c) { c.AddMissingReference({"p", "project", "s/" + n + "/x", "a.csproj"}); });
    offers.push_back([n](Collector& c) { c.AddDiagnostic("d/" + n, "code", "A message."); });
  }
  Options o = Directory();
  o.EvidenceLimit = 16;
  o.DiagnosticLimit = 8;
  o.ContentBytes = 8 * 1024;
  o.BoundaryPaths = 20;
  std::string want;
  // The fixed seed makes a failing order repeatable. The shuffle comes at the end of a round, so
  // the first round, which sets the expected text, uses the order of construction.
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    Collector c(o);
    for (auto& offer : offers) offer(c);
    const std::string got = Json(*Finish(c));
    if (round == 0) {
      want = got;
    } else {
      EXPECT_EQ(got, want);
    }
    std::shuffle(offers.begin(), offers.end(), rng);
  }
  // 40 gitlinks less the 16 kept, which shows that the limits were really reached.
  EXPECT_NE(want.find("\"gitlink_evidence_limit\":24"), std::string::npos) << want;
}

struct PlantedBoundary {
  std::string path;
  std::string kind;
};

// An empty boundary string means that no match is expected; the test derives the expected count of
// qualified references from it as well.
struct CorrelationCase {
  std::string name;
  std::vector<PlantedBoundary> boundaries;
  std::string target;
  std::string qualification;
  std::string boundary;  // "kind path" of the match
};

TEST(AvailabilityCollector, Correlation) {
  // A gitlink or sparse directory explains whatever lies below it, while a pointer file explains
  // only its own path. "a/bc" shares leading characters with "a/b/c" but is not its parent. In
  // "first in order" the gitlink "a" wins, although offered second, because boundaries are
  // searched in key order and "a" sorts before "a/b".
  const CorrelationCase cases[] = {
      {"gitlink parent", {{"a/b", "gitlink"}}, "a/b/c", "established_boundary", "gitlink a/b"},
      {"skip-worktree exact", {{"a/b/c", "skip_worktree"}}, "a/b/c", "established_boundary", "skip_worktree a/b/c"},
      {"sparse directory", {{"a", "sparse_directory"}}, "a/b/c", "established_boundary", "sparse_directory a"},
      {"sibling name", {{"a/bc", "gitlink"}}, "a/b/c", "unqualified", ""},
      {"pointer exact", {{"a/b/c", "lfs_pointer"}}, "a/b/c", "established_boundary", "lfs_pointer a/b/c"},
      {"pointer parent", {{"a/b", "lfs_pointer"}}, "a/b/c", "unqualified", ""},
      {"first in order", {{"a/b", "sparse_directory"}, {"a", "gitlink"}}, "a/b/c", "established_boundary", "gitlink a"},
      {"none", {}, "a/b/c", "unqualified", ""},
  };
  for (const CorrelationCase& k : cases) {
    SCOPED_TRACE(k.name);
    Collector c(Directory());
    // Boundaries cannot be offered directly; each is planted through the evidence it comes from.
    // The pointer has to go through a real candidate read, so it becomes a boundary only during
    // the finish.
    for (const auto& b : k.boundaries) {
      if (b.kind == "gitlink") c.AddGitlink({b.path, kCommit});
      if (b.kind == "lfs_pointer") c.AddFile(FileOf(b.path, kPointerText));
      if (b.kind == "skip_worktree" || b.kind == "sparse_directory") {
        c.AddSparseIndication({b.kind, b.path, ".git/index", true});
      }
    }
    c.AddMissingReference({"proj", "project", k.target, "app.csproj"});
    auto r = Finish(c);
    ASSERT_EQ(r->references.size(), 1u);
    EXPECT_EQ(r->references[0].qualification, k.qualification);
    const std::string got = r->references[0].boundary_kind.empty()
                                ? ""
                                : r->references[0].boundary_kind + " " + r->references[0].boundary_path;
    EXPECT_EQ(got, k.boundary);
    EXPECT_EQ(r->counts.qualified_missing_references, k.boundary.empty() ? 0 : 1);
  }

  // Without a boundary the answer is "unknown" when anything could have hidden one.
  const std::pair<std::string, std::function<void(Collector&)>> uncertain[] = {
      {"inventory", [](Collector& c) { c.MarkInventoryIncomplete("file_read_error"); }},
      {"metadata", [](Collector& c) { c.MarkCheckoutMetadataIncomplete("sparse_metadata_incomplete"); }},
      {"pointer files",
       [](Collector& c) {
         // The path is valid and a read is given, so the negative size alone makes this an omitted
         // file. It might have been a pointer, and that is enough to make the answer "unknown".
         c.AddFile(File{"x", -1, "unknown", Returns("", 0)});
       }},
  };
  for (const auto& [name, mark] : uncertain) {
    Collector c(Directory());
    mark(c);
    c.AddMissingReference({"proj", "project", "a/b", "app.csproj"});
    EXPECT_EQ(Finish(c)->references.at(0).qualification, "unknown") << name;
  }
  // A gitlink dropped by the evidence limit still qualifies a reference.
  Options one = Directory();
  // Boundaries are held under their own limit, BoundaryPaths, apart from the evidence. Here "b" is
  // dropped from the listed gitlinks but remains available for matching.
  one.EvidenceLimit = 1;
  Collector c(one);
  c.AddGitlink({"a", kCommit});
  c.AddGitlink({"b", kCommit});
  c.AddMissingReference({"proj", "project", "b/x", "app.csproj"});
  auto r = Finish(c);
  EXPECT_EQ(r->gitlinks.size(), 1u);
  EXPECT_EQ(r->references.at(0).boundary_path, "b");
}

// A reference is called "unqualified" only after a search through all the boundaries. When the
// budget cuts the search short, a match might lie further on, so the answer has to be "unknown".
TEST(AvailabilityCollector, CorrelationBudget) {
  Options o = Directory();
  o.CorrelationWork = 5;
  Collector c(o);
  for (int i = 0; i < 3; ++i) c.AddGitlink({"g" + std::to_string(i), kCommit});
  for (int i = 0; i < 4; ++i) c.AddMissingReference({"p", "project", "t" + std::to_string(i), "a.csproj"});
  auto r = Finish(c);
  ASSERT_EQ(r->references.size(), 4u);
  EXPECT_EQ(r->references[0].qualification, "unqualified");  // 3 comparisons
  EXPECT_EQ(r->references[1].qualification, "unknown");      // cut after 2
  EXPECT_EQ(r->references[2].qualification, "unknown");      // no budget left
  EXPECT_EQ(r->references[3].qualification, "unknown");
  EXPECT_EQ(r->coverage.correlation_work, 5);
  // The reference cut in the middle counts as omitted along with the two that were not started.
  EXPECT_EQ(r->coverage.omitted_correlations, 3);
  EXPECT_EQ(r->omissions.at("correlation_work_limit"), 3);
  EXPECT_EQ(r->status, "partial");
}

TEST(AvailabilityCollector, OutputBound) {
  Options o = Directory();
  o.OutputBytes = 4096;
  Collector c(o);
  // Each gitlink needs at least 56 characters for its path and commit, so 200 of them take over
  // 11200 and must be trimmed to fit 4096. Numbering from 1000 keeps four digits, so the order of
  // the strings is the numeric order.
  for (int i = 0; i < 200; ++i) c.AddGitlink({"libs/module-" + std::to_string(1000 + i), kCommit});
  auto r = Finish(c);
  const std::string json = Json(*r);
  EXPECT_LE(json.size(), 4096u);
  EXPECT_GT(r->omissions.at("output_limit"), 0);
  EXPECT_EQ(r->coverage.omitted_evidence, r->omissions.at("output_limit"));
  // Each trimmed item is counted once, so the kept and the omitted add up to what was offered. The
  // gitlink count itself is not reduced by trimming.
  EXPECT_EQ(static_cast<int64_t>(r->gitlinks.size()) + r->coverage.omitted_evidence, 200);
  EXPECT_EQ(r->gitlinks.front().path, "libs/module-1000");  // trimmed from the end
  EXPECT_EQ(r->counts.gitlinks, 200);

  Collector huge(o);
  // There is no evidence to trim here, and the hundred distinct reasons, 68 or 69 characters each,
  // are not dropped. The section stays over its bound, and output_limit is set to 1 to record
  // that.
  for (int i = 0; i < 100; ++i) huge.MarkInventoryIncomplete("reason_" + std::string(60, 'x') + std::to_string(i));
  auto h = Finish(huge);
  EXPECT_GT(Json(*h).size(), 4096u);
  EXPECT_EQ(h->omissions.at("output_limit"), 1);
}

TEST(AvailabilityCollector, MergedReaderResults) {
  std::string many;
  // 4097 is one past the evidence limit of 4096, so the reader itself drops one declaration. Its
  // omission codes have to survive the merge into the collector.
  for (int i = 0; i < 4097; ++i) many += "[submodule \"s\"]\npath = p" + std::to_string(10000 + i) + "\n";
  Collector c(Directory());
  c.AddGitmodules(".gitmodules", many, static_cast<int64_t>(many.size()));
  std::vector<testutil::IndexEntry> entries;
  // As above, one entry past the limit. Starting at 10000 keeps the names equally long, so they
  // are in the byte order in which a Git index stores its entries.
  for (int i = 0; i < 4097; ++i) entries.push_back({"d/f" + std::to_string(10000 + i), 0100644, true});
  const std::string index = testutil::BuildIndex(entries);
  c.AddSparseMetadata(InspectGitIndex(".git/index", index, static_cast<int64_t>(index.size()), 0));
  // The empty code selects the default reason, "gitmodules_omitted". It is counted beside the
  // codes from the parse above, not in place of them.
  c.OmitGitmodules(".gitmodules", "");
  auto r = Finish(c);
  EXPECT_EQ(r->omissions.at("gitmodules_evidence_limit"), 1);
  EXPECT_EQ(r->omissions.at("gitmodules_incomplete"), 1);
  EXPECT_EQ(r->omissions.at("sparse_evidence_limit"), 1);
  EXPECT_EQ(r->omissions.at("sparse_metadata_incomplete"), 1);
  EXPECT_EQ(r->omissions.at("gitmodules_omitted"), 1);
  EXPECT_FALSE(r->coverage.selected_inventory_complete);
  // Inspected and complete are separate facts: the index was looked at, but one of its entries was
  // lost.
  EXPECT_TRUE(r->coverage.checkout_metadata_inspected);
  EXPECT_FALSE(r->coverage.checkout_metadata_complete);
  EXPECT_EQ(r->submodules.size(), 4096u);
  EXPECT_EQ(r->sparse.size(), 4096u);
  // One declaration and one sparse entry, each dropped by its reader and carried over into the
  // collector's total.
  EXPECT_EQ(r->coverage.omitted_evidence, 2);
  // These all come from the sparse entries. A submodule declaration alone does not make a
  // boundary, or the number would be larger.
  EXPECT_EQ(r->coverage.indexed_boundary_paths, 4096);
}

}  // namespace
}  // namespace tovrik::availability

/*
 * Runs the format census in two ways: most tests feed a collector in-memory candidates, and the
 * last two scan real directories through the scan engine. Fake builds a candidate whose read
 * returns chosen bytes and a chosen size, so a test can make the listed size, the data and the
 * reported size disagree. Candidates go in through Add, or Admit then Keep. Finish then yields a
 * section that Of opens as a Report and Json turns into text for whole-section comparison. Several
 * tests repeat one input with other arrival orders, thread counts or prepared reads and require
 * identical text, since the section must depend on none of these.
 */
#include "formats/census.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "formats/text.h"
#include "json/value.h"
#include "json/writer.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::formats {
namespace {

// A writer failure becomes text instead of a test abort, so a comparison with the expected JSON
// fails and shows the writer's message.
std::string Json(const profile::SectionPtr& s) {
  json::Writer w(json::Style::kCompact);
  s->WriteJson(w);
  auto text = w.Text();
  return text.ok() ? *text : "error: " + text.error().message();
}

// The cast is unchecked, so pass only sections made by this census. The reference does not keep
// the section alive: with a temporary from Current() it stays valid because the collector still
// holds the report.
Report& Of(const profile::SectionPtr& s) { return *static_cast<Report*>(s.get()); }

// A candidate whose read serves `data` and reports `size` (the data's length when negative).
Candidate Fake(std::string path, std::string data, int64_t add_size = -1, int64_t snapshot_size = -1,
               std::shared_ptr<int> reads = nullptr) {
  // The length is taken here because the data is moved into the read function further down.
  const int64_t real = static_cast<int64_t>(data.size());
  Candidate c;
  c.Path = std::move(path);
  // Zero counts as a given size and a negative one means "use the data's length", so a candidate
  // with a negative size has to be set up by hand, as AdmissionRules does.
  c.Size = add_size >= 0 ? add_size : real;
  const int64_t reported = snapshot_size >= 0 ? snapshot_size : real;
  // The reported size is fixed when the candidate is made and does not follow the request: 70,000
  // bytes read with a request of 65,537 give 65,537 bytes and a size of 70,000. That is how a cut
  // read can be told from a whole file.
  c.Read = [data = std::move(data), reported, reads](const base::Context&,
                                                     int64_t n) -> base::Result<scanner::ReadResult> {
    // Copies of the candidate share this counter, so a test sees the reads made through the copy
    // that the collector keeps.
    if (reads) ++*reads;
    // Clamping at zero keeps a negative request from turning into a huge unsigned length.
    return scanner::ReadResult{data.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0))), reported};
  };
  return c;
}

// Offers 5,000 files against the limit of 4,096, so 5000 - 4096 = 904 are left out. The
// zero-padded names make lexical order equal numeric order, which is why the last one kept must be
// f04095.txt. The second round offers the same files shuffled and must give the same JSON.
TEST(FormatCensusTest, FirstPathsWithinTheFileLimit) {
  std::vector<Candidate> all;
  for (int i = 0; i < 5000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    all.push_back(Fake(name, "x"));
  }
  std::string first;
  std::mt19937 rng(3);
  for (int round = 0; round < 2; ++round) {
    auto c = New("directory", "", 0);
    for (const Candidate& cand : all) c->Add(cand);
    auto got = c->Finish(base::Context::Background());
    ASSERT_TRUE(got.ok()) << got.error().message();
    const Report& r = Of(*got);
    EXPECT_EQ(r.status, "partial");
    EXPECT_EQ(r.coverage.selected_files, 5000);
    EXPECT_EQ(r.coverage.inspected_files, 4096);
    EXPECT_EQ(r.coverage.omitted_files, 904);
    EXPECT_EQ(r.coverage.retained_observations, 4096);
    EXPECT_EQ(r.omissions, (std::map<std::string, int64_t>{{"file_count_limit", 904}}));
    EXPECT_EQ(r.observations.front().path, "f00000.txt");
    EXPECT_EQ(r.observations.back().path, "f04095.txt");
    if (round == 0) {
      first = Json(*got);
    } else {
      EXPECT_EQ(Json(*got), first);
    }
    std::shuffle(all.begin(), all.end(), rng);
  }
}

// Eleven candidates are offered and nine refused: seven for their path, one for a negative size
// and one for exceeding the 100-byte source limit. The path of 2,048 bytes and the file of 100
// bytes sit exactly on their limits and are kept.
TEST(FormatCensusTest, AdmissionRules) {
  auto c = New("directory", "", 100);
  c->Add(Fake("", "x"));
  c->Add(Fake(".", "x"));
  c->Add(Fake("a//b", "x"));
  c->Add(Fake("a/../b", "x"));
  c->Add(Fake("/abs", "x"));
  c->Add(Fake("bad\xFF", "x"));
  c->Add(Fake(std::string(2049, 'p'), "x"));
  c->Add(Fake(std::string(2048, 'p'), "x"));
  Candidate negative = Fake("neg", "x");
  negative.Size = -1;
  c->Add(negative);
  c->Add(Fake("big", std::string(101, 'b')));
  c->Add(Fake("fits", std::string(100, 'b')));
  auto got = c->Finish(base::Context::Background());
  ASSERT_TRUE(got.ok());
  const Report& r = Of(*got);
  EXPECT_EQ(r.omissions, (std::map<std::string, int64_t>{{"invalid_file_size", 1},
                                                         {"source_file_size_limit", 1},
                                                         {"unrepresentable_path", 7}}));
  EXPECT_EQ(r.coverage.selected_files, 11);
  // The eight is one byte for each of the seven refused paths and the 2,048-byte path, so refused
  // files still count towards the selected bytes. The negative size adds nothing.
  EXPECT_EQ(r.coverage.selected_bytes, 8 + 101 + 100);
  EXPECT_EQ(r.coverage.omitted_files, 9);
  ASSERT_EQ(r.observations.size(), 2u);
  EXPECT_EQ(r.observations[0].path, "fits");
  EXPECT_EQ(r.limits.max_source_file_bytes, 100);
}

// The request is one byte longer than the 65,536-byte window, and that extra byte tells a file
// that just fits from one that goes on. So exact.txt is complete at 65,536 bytes, while over.txt,
// one byte longer, is a prefix.
TEST(FormatCensusTest, ReadWindowAndScope) {
  std::string array = "[";
  while (array.size() < 100000) array += "1,";
  auto c = New("git", "0123456789012345678901234567890123456789", 0);
  c->Add(Fake("big.json", array));
  c->Add(Fake("exact.txt", std::string(65536, 'a')));
  c->Add(Fake("over.txt", std::string(65537, 'a')));
  // Here the window ends inside a string, while in big.json it ends within a list of short
  // numbers. The two cuts give different diagnostics, as checked below.
  c->Add(Fake("string.json", "[\"" + std::string(70000, 's') + "\"]"));
  auto got = c->Finish(base::Context::Background());
  ASSERT_TRUE(got.ok());
  const Report& r = Of(*got);
  ASSERT_EQ(r.observations.size(), 4u);
  const Observation& big = r.observations[0];
  EXPECT_EQ(big.bytes_read, 65537);
  EXPECT_EQ(big.read_scope, "prefix");
  EXPECT_EQ(big.evidence.back(), (Evidence{"json", "parsed_prefix", "utf8_json_syntax_duplicate_keys_allowed"}));
  EXPECT_EQ(big.diagnostics, (std::vector<std::string>{"json_prefix_only"}));
  EXPECT_EQ(r.observations[1].read_scope, "complete");
  EXPECT_EQ(r.observations[2].read_scope, "prefix");
  EXPECT_EQ(r.observations[3].diagnostics, (std::vector<std::string>{"json_invalid_or_incomplete_unicode"}));
  EXPECT_EQ(r.coverage.complete_reads, 1);
  EXPECT_EQ(r.coverage.prefix_reads, 3);
  EXPECT_EQ(r.coverage.inspected_bytes, 65537 + 65536 + 65537 + 65537);
  // Reading a prefix of a long file is normal operation, so three prefix reads leave the status
  // "complete".
  EXPECT_EQ(r.status, "complete");
  EXPECT_EQ(r.source.consistency, "selected_git_tree");
}

// Each file is longer than a full request of 65,537 bytes. After 511 of them, 33554432 - 33489407
// = 65,025 bytes of budget remain, so the 512th file is read with that smaller request. The budget
// is then spent exactly and the other 8 files are omitted.
TEST(FormatCensusTest, InputByteBudget) {
  auto c = New("directory", "", 0);
  for (int i = 0; i < 520; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/%03d.bin", i);
    c->Add(Fake(name, std::string(70000, 'z')));
  }
  auto got = c->Finish(base::Context::Background());
  ASSERT_TRUE(got.ok());
  const Report& r = Of(*got);
  EXPECT_EQ(r.coverage.inspected_bytes, 33554432);
  EXPECT_EQ(r.coverage.inspected_files, 512);
  EXPECT_EQ(r.observations.back().bytes_read, 33554432 - 511 * 65537);
  EXPECT_EQ(r.omissions, (std::map<std::string, int64_t>{{"input_byte_limit", 8}}));
  EXPECT_EQ(r.status, "partial");
}

TEST(FormatCensusTest, ManyThreadsReadAndReportAsOne) {
  // Past the input budget, with files that change, fail or are cut to a window: every thread count asks each
  // candidate for the same bytes and gives the same section.
  auto run = [](int workers, std::map<std::string, int64_t>* asked) {
    auto c = New("directory", "", 0);
    c->SetErrorPolicy(profile::ErrorPolicy::kContinue);
    c->SetWorkers(workers);
    // The read functions may run on several threads at once and write to one map, so they share
    // this mutex. Shared ownership lets each copied read function hold on to it.
    auto lock = std::make_shared<std::mutex>();
    for (int i = 0; i < 900; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "d/%03d.json", i);
      const std::string path = name;
      // A third of the files fill a whole window and the rest are about 30,000 bytes, which comes
      // to about 37.9 million bytes of windows against a budget of 33,554,432. The uneven sizes
      // make each request near the end depend on what the earlier files used.
      const size_t bytes = i % 3 == 0 ? 70000 : static_cast<size_t>(30000 + i);
      std::string data = i % 4 == 0 ? "{\"a\": [1, 2]}" + std::string(bytes, ' ') : std::string(bytes, 'q');
      Candidate k;
      k.Path = path;
      // The size is set before the data is moved into the read function. One byte too many on each
      // thirteenth file makes its read disagree with its listing.
      k.Size = static_cast<int64_t>(data.size()) + (i % 13 == 0 ? 1 : 0);  // a file that changed
      k.Read = [data = std::move(data), path, asked, lock, i](const base::Context&,
                                                              int64_t n) -> base::Result<scanner::ReadResult> {
        {
          std::lock_guard<std::mutex> hold(*lock);
          (*asked)[path] = n;
        }
        // The failure comes after the request is recorded, so the comparison of requests covers
        // failing files too.
        if (i % 17 == 0) return base::NewError("gone");
        return scanner::ReadResult{data.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(data.size())};
      };
      c->Add(k);
    }
    auto got = c->Finish(base::Context::Background());
    return got.ok() ? Json(*got) : got.error().message();
  };
  std::map<std::string, int64_t> one;
  const std::string want = run(1, &one);
  // These two checks make sure that the input really reaches the budget and the read errors.
  // Without them, the comparisons below could pass on a section that exercises neither.
  EXPECT_NE(want.find("\"input_byte_limit\""), std::string::npos) << want.substr(0, 400);
  EXPECT_NE(want.find("\"file_read_error\""), std::string::npos);
  for (const int workers : {2, 8}) {
    std::map<std::string, int64_t> many;
    EXPECT_EQ(run(workers, &many), want) << workers;
    // Equal sections are not enough: the last request made for each path must also match the
    // single-threaded run, so thread timing cannot show in what the sources are asked for.
    EXPECT_EQ(many, one) << workers;
  }
}

// A candidate prepared from a read made while the scan held the file is not read again while the input budget
// covers a whole window; past that point it is read with the smaller request, as every other candidate. The
// section is the one of reading every candidate, on one thread or many.
TEST(FormatCensusTest, PreparedCandidatesAreReadOnlyPastTheBudget) {
  // The text is kept beside its candidate because the read function hides its own copy, and
  // Prepare needs the bytes directly.
  std::vector<std::pair<Candidate, std::string>> all;
  for (int i = 0; i < 520; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/%03d.%s", i, i % 2 == 0 ? "json" : "bin");
    std::string data =
        i % 2 == 0 ? "{\"k\": " + std::to_string(i) + "}" + std::string(70000, ' ') : std::string(70000 + i, 'z');
    // On each seventh file the listed size is one byte too large, so the change must be noticed in
    // a prepared read just as in one made by Finish.
    const int64_t listed = static_cast<int64_t>(data.size()) + (i % 7 == 0 ? 1 : 0);  // a file that changed
    all.push_back({Fake(name, data, listed), data});
  }
  for (int workers : {1, 8}) {
    auto read = New("directory", "", 0);
    auto prepared = New("directory", "", 0);
    read->SetWorkers(workers);
    prepared->SetWorkers(workers);
    auto reads = std::make_shared<int>(0);
    for (const auto& [c, data] : all) {
      read->Add(c);
      Candidate again = Fake(c.Path, data, c.Size, -1, reads);
      // The view points into the text held by `all`. Each text has at least 70,000 bytes, so the
      // window is a full 65,537, the same as a read of kRequest bytes would return.
      const std::string_view window = std::string_view(data).substr(0, Collector::kRequest);
      prepared->Add(again, std::make_shared<Collector::Prepared>(
                               Collector::Prepare(c.Path, c.Size, Collector::kRequest, window,
                                                  static_cast<int64_t>(data.size()))));
    }
    auto want = read->Finish(base::Context::Background());
    auto got = prepared->Finish(base::Context::Background());
    ASSERT_TRUE(want.ok() && got.ok());
    EXPECT_EQ(Json(*got), Json(*want)) << workers;
    EXPECT_EQ(Of(*got).coverage.inspected_files, 512);
    // The first 511 candidates are taken as prepared. For the 512th only 65,025 bytes of budget
    // are left, fewer than the prepared read asked for, so it is read again with that request. The
    // last 8 are omitted unread.
    EXPECT_EQ(*reads, 1) << workers;  // the last one inspected, with what the budget left
  }
}

// Candidates prepared while the scan held them and others read at the finish, offered in any order past the file
// limit, through Add or through Admit and Keep: the section and its read errors are those of reading every
// candidate at the finish, under either error policy, with one worker or many, and aside, where the reads take
// their threads from the share and give them back. A prepared candidate is never read again; one past the limit
// is never read at all.
TEST(FormatCensusTest, PreparedAndReadCandidatesInAnyOrderPastTheFileLimit) {
  // This is 4,200 candidates, so exactly 104 fall past the file limit.
  constexpr int kCount = static_cast<int>(kFiles) + 104;
  // One failing path lies within the first 4,096 and the other, number 4150, past them. Only the
  // first may appear as a read error, which shows that omitted candidates are not read. The names
  // must match the generated ones, extension included.
  const std::set<std::string> failing = {"d/0100.txt", "d/4150.txt"};
  struct Offer {
    Candidate candidate;
    std::string data;
    bool prepared;
  };
  // Finish may call the read functions from several threads, so the count is atomic.
  auto reads = std::make_shared<std::atomic<int>>(0);
  std::vector<Offer> offers;
  for (int i = 0; i < kCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/%04d.%s", i, i % 3 == 0 ? "json" : "txt");
    const std::string data = i % 3 == 0 ? "{\"k\": " + std::to_string(i) + "}" : "text " + std::to_string(i);
    Candidate c = Fake(name, data, i % 17 == 0 ? 99 : -1);
    // The capture copies the old read function before the new one is assigned, so the wrapper
    // calls the original and not itself.
    c.Read = [read = c.Read, reads](const base::Context& ctx, int64_t n) {
      ++*reads;
      return read(ctx, n);
    };
    // The failing reader replaces the counting wrapper, so its calls do not enter the read count
    // checked below.
    if (failing.count(name) != 0) {
      c.Read = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
        return base::NewError("permission denied");
      };
    }
    // Even-numbered candidates are prepared, except the two failing ones, which are also even: a
    // prepared result would be taken in place of the read and the failure would never occur.
    offers.push_back({std::move(c), data, i % 2 == 0 && failing.count(name) == 0});
  }
  for (const auto policy : {profile::ErrorPolicy::kContinue, profile::ErrorPolicy::kFail}) {
    auto reference = New("directory", "", 0);
    reference->SetErrorPolicy(policy);
    // The reference gets no prepared reads and arrives in path order. Its text, or its error
    // message under the failing policy, is what each variation below must reproduce.
    for (const Offer& f : offers) reference->Add(f.candidate);
    auto want = reference->Finish(base::Context::Background());
    const std::string want_text = want.ok() ? Json(*want) : want.error().message();
    if (policy == profile::ErrorPolicy::kContinue) {
      EXPECT_EQ(reference->ReadErrors(), (std::vector<std::string>{"d/0100.txt"}));
      EXPECT_NE(want_text.find("\"file_count_limit\":104"), std::string::npos) << want_text;
    } else {
      EXPECT_EQ(want_text, "could not read a selected format candidate d/0100.txt");
    }
    const std::vector<std::vector<Offer>> orders = testsupport::ArrivalOrders(offers, 5);
    for (size_t round = 0; round < orders.size(); ++round) {
      const std::vector<Offer>& order = orders[round];
      for (const int workers : {1, 8}) {
        for (const bool aside : {false, true}) {
          SCOPED_TRACE(::testing::Message() << round << " " << workers << " " << aside);
          auto c = New("directory", "", 0);
          c->SetErrorPolicy(policy);
          c->SetWorkers(workers);
          size_t k = 0;
          for (const Offer& f : order) {
            // A new prepared read is made for each run, because Finish moves out what it holds and
            // a shared one could reach the next run empty.
            std::shared_ptr<Collector::Prepared> prepared;
            if (f.prepared) {
              const std::string_view window = std::string_view(f.data).substr(0, Collector::kRequest);
              prepared = std::make_shared<Collector::Prepared>(Collector::Prepare(f.candidate.Path, f.candidate.Size,
                                                                                  Collector::kRequest, window,
                                                                                  static_cast<int64_t>(f.data.size())));
            }
            // Offers alternate between the two ways in: the first goes through Admit and Keep, the
            // second through Add, and so on. Keep is called only when Admit said the candidate is
            // kept, as its contract requires.
            if (++k % 2 == 0) {
              c->Add(f.candidate, std::move(prepared));
            } else if (c->Admit(f.candidate)) {
              c->Keep(f.candidate, std::move(prepared));
            }
          }
          *reads = 0;
          scanner::FinishReaders share(3);
          auto got = aside ? c->Finish(base::Context::Background(), &share) : c->Finish(base::Context::Background());
          EXPECT_EQ(got.ok() ? Json(*got) : got.error().message(), want_text);
          EXPECT_EQ(c->ReadErrors(), reference->ReadErrors());
          // An aside Finish has to return each thread it took, whether it ends with a section or
          // an error. In the other runs the share is not passed in, so it simply stays at three.
          EXPECT_EQ(share.free(), 3u);
          // Of the kept candidates only the unprepared ones are read (the failing one counts no read), fewer when
          // the failure ends the finish.
          EXPECT_LE(*reads, static_cast<int>(kFiles) / 2);
          // Of the 4,096 kept candidates the 2,048 odd-numbered ones are read and counted. The
          // exact number holds only when errors are passed over, since under the failing policy
          // Finish may stop before it has read them all.
          if (policy == profile::ErrorPolicy::kContinue) {
            EXPECT_EQ(*reads, static_cast<int>(kFiles) / 2);
          }
        }
      }
    }
  }
}

// A change can show in two ways. grew.json is listed with 1 byte but holds 2, while short.json is
// listed with 2 bytes and returns 2, but its read reports a size of 5. Either one must turn the
// read into a prefix and remove complete validation, even though "{}" is valid JSON.
TEST(FormatCensusTest, ChangedFilesLoseCompleteValidation) {
  auto c = New("directory", "", 0);
  c->Add(Fake("grew.json", "{}", /*add_size=*/1));
  c->Add(Fake("short.json", "{}", -1, /*snapshot_size=*/5));
  auto got = c->Finish(base::Context::Background());
  ASSERT_TRUE(got.ok());
  const Report& r = Of(*got);
  for (const Observation& o : r.observations) {
    EXPECT_EQ(o.read_scope, "prefix") << o.path;
    EXPECT_EQ(o.diagnostics.back(), "source_changed_or_incomplete_read") << o.path;
    for (const Evidence& e : o.evidence) EXPECT_NE(e.basis, "complete_validation") << o.path;
  }
  EXPECT_EQ(r.coverage.complete_reads, 0);
  EXPECT_EQ(r.coverage.prefix_reads, 2);
  // Unlike a long file cut at the window, a file that changed does make the section partial.
  EXPECT_EQ(r.status, "partial");
}

// Goes through the ways a read can end: a plain failure is skipped or fatal depending on the
// policy, while a missing reader, an overrun and a cancellation end Finish even when the policy is
// to continue.
TEST(FormatCensusTest, ReadFailures) {
  Candidate failing;
  failing.Path = "locked.txt";
  failing.Size = 3;
  failing.Read = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
    return base::NewError("open locked.txt: permission denied");
  };
  {
    auto c = New("directory", "", 0);
    c->SetErrorPolicy(profile::ErrorPolicy::kContinue);
    c->Add(failing);
    c->Add(Fake("ok.txt", "ok"));
    auto got = c->Finish(base::Context::Background());
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(Of(*got).omissions, (std::map<std::string, int64_t>{{"file_read_error", 1}}));
    EXPECT_EQ(Of(*got).observations.size(), 1u);
    EXPECT_EQ(c->ReadErrors(), (std::vector<std::string>{"locked.txt"}));
  }
  {
    auto c = New("directory", "", 0);
    c->SetErrorPolicy(profile::ErrorPolicy::kFail);
    c->Add(failing);
    auto got = c->Finish(base::Context::Background());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "could not read a selected format candidate locked.txt");
    // The outer message names the candidate, and the reader's own text stays reachable as the
    // cause.
    EXPECT_EQ(got.error().cause().message(), "open locked.txt: permission denied");
    // Finish remembers how it ended: a second call returns the same error.
    auto again = c->Finish(base::Context::Background());
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message(), got.error().message());
  }
  struct Case {
    std::string name;
    Candidate candidate;
    std::string message;
  };
  Candidate none;
  none.Path = "none";
  Candidate overrun;
  overrun.Path = "overrun";
  // One byte more than requested is enough to count as an overrun.
  overrun.Read = [](const base::Context&, int64_t n) -> base::Result<scanner::ReadResult> {
    return scanner::ReadResult{std::string(static_cast<size_t>(n) + 1, 'x'), n + 1};
  };
  Candidate cancelled;
  cancelled.Path = "cancelled";
  cancelled.Read = [](const base::Context&, int64_t) -> base::Result<scanner::ReadResult> {
    return base::Wrap(base::kErrCanceled, "read cancelled");
  };
  const std::vector<Case> cases = {
      {"no reader", none, "format candidate has no selected-source reader"},
      {"overrun", overrun, "format source reader exceeded its requested byte count"},
      {"cancelled read", cancelled, "read cancelled: context canceled"},
  };
  for (const Case& k : cases) {
    auto c = New("directory", "", 0);
    c->SetErrorPolicy(profile::ErrorPolicy::kContinue);
    c->Add(k.candidate);
    auto got = c->Finish(base::Context::Background());
    ASSERT_FALSE(got.ok()) << k.name;
    EXPECT_EQ(got.error().message(), k.message) << k.name;
  }
  auto ctx = base::Context::WithCancel(base::Context::Background());
  // The context is cancelled before Finish starts, so the candidate must not be read at all.
  ctx.Cancel();
  auto reads = std::make_shared<int>(0);
  auto c = New("directory", "", 0);
  c->Add(Fake("a", "a", -1, -1, reads));
  auto got = c->Finish(ctx);
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(base::Is(got.error(), base::kErrCanceled));
  EXPECT_EQ(*reads, 0);
}

TEST(FormatCensusTest, OutputByteBudget) {
  // Paths of "<" escape to six bytes each, so 4,096 observations of 2,000-byte paths need about 48 MiB.
  auto c = New("directory", "", 0);
  for (int i = 0; i < 4096; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "/%04d", i);
    // The files are empty, so the input budget plays no part. The paths are all 2,005 bytes long,
    // within the path limit, which gives each observation the same cost.
    c->Add(Fake(std::string(2000, '<') + suffix, ""));
  }
  auto got = c->Finish(base::Context::Background());
  ASSERT_TRUE(got.ok());
  const Report& r = Of(*got);
  json::Writer one(json::Style::kCompact);
  WriteJson(one, r.observations.front());
  // The extra byte follows the census's cost rule. Since the costs are equal, the number kept is
  // the budget less its reserve, 16,773,120 bytes, divided by one cost and rounded down. Each path
  // alone takes 12,005 bytes once escaped, so fewer than 1,398 observations fit.
  const int64_t cost = static_cast<int64_t>(one.size()) + 1;
  const int64_t kept = (kOutputBytes - kOutputReserve) / cost;
  EXPECT_EQ(static_cast<int64_t>(r.observations.size()), kept);
  EXPECT_EQ(r.coverage.retained_observations, kept);
  EXPECT_EQ(r.omissions, (std::map<std::string, int64_t>{{"output_byte_limit", 4096 - kept}}));
  // These files were inspected and only their observations dropped, so the loss appears under the
  // omissions and not as omitted files.
  EXPECT_EQ(r.coverage.omitted_files, 0);
  EXPECT_EQ(r.coverage.inspected_files, 4096);
  EXPECT_EQ(r.status, "partial");
}

TEST(FormatCensusTest, SkipAndEmptyJson) {
  auto c = New("directory", "", 0);
  // Compares the untouched section as exact text, which pins the order of the members, the limits
  // and the empty forms of the observations and omissions.
  EXPECT_EQ(
      Json(c->Current()),
      "{\"provider\":\"tovrik-formats\",\"provider_version\":\"1.0.0\",\"status\":\"complete\",\"source\":"
      "{\"mode\":\"directory\",\"consistency\":\"live_directory_reads\"},\"scope\":{\"population\":"
      "\"selected_regular_files_including_vendor_and_data\",\"selection\":\"lexically_first_paths_within_limits\","
      "\"archive_expansion\":false},\"limits\":{\"file_bytes\":65536,\"max_source_file_bytes\":0,\"input_bytes\":"
      "33554432,\"files\":4096,\"path_bytes\":2048,\"output_bytes\":16777216,\"parser_depth\":64,"
      "\"parser_tokens\":65536},\"coverage\":{\"selected_files\":0,\"selected_bytes\":0,\"inspected_files\":0,"
      "\"inspected_bytes\":0,\"complete_reads\":0,\"prefix_reads\":0,\"omitted_files\":0,"
      "\"retained_observations\":0},\"observations\":[],\"omissions\":{}}");
  c->Omit("non_regular_file");
  ASSERT_TRUE(c->Finish(base::Context::Background()).ok());
  // Skipping after Finish still changes the section that Current returns: the status moves to
  // "skipped" and the new reason joins the earlier one.
  c->Skip("tree_size_limit");
  EXPECT_EQ(Of(c->Current()).status, "skipped");
  EXPECT_EQ(Of(c->Current()).omissions,
            (std::map<std::string, int64_t>{{"non_regular_file", 1}, {"tree_size_limit", 1}}));
}

TEST(FormatCensusTest, TextForm) {
  auto c = New("directory", "", 0);
  // The quotes in the name check that the text form escapes paths.
  c->Add(Fake("a \"b\".json", "{}"));
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7F escape.
  c->Add(Fake("bin", std::string("\x7F"
                                 "ELF",
                                 4)));
  c->Omit("non_regular_file");
  auto got = c->Finish(base::Context::Background());
  ASSERT_TRUE(got.ok());
  std::ostringstream out;
  // The writer returns an error value, so false means that it succeeded.
  ASSERT_FALSE(writeFormats(out, &Of(*got)));
  EXPECT_EQ(out.str(),
            "Format evidence; source: directory; status: partial\n"
            "Inspected 2 of 2 selected files; read 6 bytes; 2 complete reads and 0 prefixes.\n"
            "\"a \\\"b\\\".json\": 2 bytes; inspected 2 (complete)\n"
            "  json: extension_hint\n"
            "  text: complete_validation (utf8_without_disallowed_controls)\n"
            "  json: complete_validation (utf8_json_syntax_duplicate_keys_allowed)\n"
            "\"bin\": 4 bytes; inspected 4 (complete)\n"
            "  elf: signature_match (header_magic_only)\n"
            "Format coverage omitted: 1 (non_regular_file)\n"
            "Prefixes and signatures do not validate whole files or establish their purpose.\n");
  std::ostringstream empty;
  auto none = New("git", "t", 0);
  ASSERT_FALSE(writeFormats(empty, &Of(none->Current())));
  EXPECT_EQ(empty.str(),
            "Format evidence; source: git; status: complete\n"
            "Inspected 0 of 0 selected files; read 0 bytes; 0 complete reads and 0 prefixes.\n"
            "Prefixes and signatures do not validate whole files or establish their purpose.\n");
  std::ostringstream nothing;
  // A null report is accepted: nothing is written and no error is returned.
  EXPECT_FALSE(writeFormats(nothing, nullptr));
  EXPECT_EQ(nothing.str(), "");
}

// ---- through the scan engine, on real files of this machine ----

class Readers : public scanner::SectionReaders {
 public:
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(profile::SectionId id,
                                                                   const scanner::CollectorSetup& s) const override {
    // Only the formats section gets a collector. For the others the result is a success holding a
    // null pointer.
    if (id == profile::SectionId::kFormats) return NewCensus(s);
    return std::unique_ptr<scanner::Accumulator>();
  }
};

base::Result<profile::Report> ScanFormats(const std::string& root, int workers, std::string policy = "fail") {
  scanner::testing::InitLanguages();
  scanner::Options o;
  o.Sections.Add(profile::SectionId::kFormats);
  o.Exclusive = scanner::Only::kFormats;
  o.Workers = workers;
  o.Source = "directory";
  // The parse result is used unchecked, so the policy must be a valid name.
  o.ErrorPolicy = *profile::ParseErrorPolicy(policy);
  return scanner::Scan(base::Context::Background(), root, o, Readers());
}

std::string Copy(const std::string& from, const std::string& to) {
  std::error_code ec;
  // The error of this step is not looked at separately, since the copy overwrites it. If the
  // directory could not be made, the copy fails and its message is returned. An empty string means
  // success.
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? ec.message() : "";
}

std::string FirstFound(const std::string& command) { return testsupport::FirstLine(command); }

// Flattens one observation to a line such as "json/extension_hint text/complete_validation ", with
// a space after each entry and "!" before each diagnostic. A missing path gives its own text, so
// it cannot be confused with an observation that has no evidence.
std::string EvidenceOf(const Report& r, const std::string& path) {
  for (const Observation& o : r.observations) {
    if (o.path != path) continue;
    std::string s;
    for (const Evidence& e : o.evidence) s += e.format + "/" + e.basis + " ";
    for (const std::string& d : o.diagnostics) s += "!" + d + " ";
    return s;
  }
  return "<no observation>";
}

// The PNG, the POM and the Java class are used only where the machine has them, and their checks
// are skipped otherwise. /bin/ls, gzip and python3 are required.
TEST(FormatCensusTest, RealFilesOfThisMachine) {
  scanner::testing::TempDir dir;
  ASSERT_EQ(Copy("/bin/ls", dir / "bin/ls"), "");
  const std::string png = FirstFound("find /usr/share -name '*.png' -size +1k -type f 2>/dev/null | sort | head -1");
  const std::string pom = FirstFound("find /usr/share/maven-repo -name '*.pom' -type f 2>/dev/null | sort | head -1");
  if (!png.empty()) {
    ASSERT_EQ(Copy(png, dir / "img/logo.png"), "");
  }
  if (!pom.empty()) {
    ASSERT_EQ(Copy(pom, dir / "pom.xml"), "");
  }
  dir.Write("notes.txt", "plain notes\n");
  ASSERT_EQ(scanner::testing::Sh(dir.path(), "gzip -k notes.txt"), 0);
  ASSERT_EQ(scanner::testing::Sh(dir.path(),
                                 "python3 -c 'import json; json.dump({\"a\": [1, 2, {\"b\": None}]}, "
                                 "open(\"data.json\", \"w\"))'"),
            0);
  dir.Write("src/Hello.java", "public class Hello { public static void main(String[] a) {} }\n");
  const bool java = testsupport::HaveTool("javac", "command -v javac");
  if (java) {
    ASSERT_EQ(scanner::testing::Sh(dir.path(), "javac -d classes src/Hello.java"), 0);
  }

  auto one = ScanFormats(dir.path(), 1);
  ASSERT_TRUE(one.ok()) << one.error().message();
  auto many = ScanFormats(dir.path(), 16);
  ASSERT_TRUE(many.ok()) << many.error().message();
  EXPECT_EQ(Json(one->formats), Json(many->formats));
  const Report& r = Of(one->formats);
  EXPECT_EQ(EvidenceOf(r, "bin/ls"), "elf/signature_match ");
  EXPECT_EQ(EvidenceOf(r, "notes.txt.gz"), "gzip/extension_hint gzip/signature_match ");
  EXPECT_EQ(EvidenceOf(r, "data.json"), "json/extension_hint text/complete_validation json/complete_validation ");
  EXPECT_EQ(EvidenceOf(r, "notes.txt"), "text/extension_hint text/complete_validation ");
  if (!png.empty()) {
    // The expected text is 39 characters long, so the cut at 40 still lets a further entry show up
    // and fail the comparison.
    EXPECT_EQ(EvidenceOf(r, "img/logo.png").substr(0, 40), "png/extension_hint png/signature_match ");
  }
  if (!pom.empty()) {
    EXPECT_EQ(EvidenceOf(r, "pom.xml"), "xml/extension_hint text/complete_validation xml/complete_validation ");
  }
  if (java) {
    EXPECT_EQ(EvidenceOf(r, "classes/Hello.class"), "java_class/extension_hint java_class/signature_match ");
  }
  EXPECT_EQ(one->schema_version, "1.5.0");
}

TEST(FormatCensusTest, ScanOfManyCandidatesAndAnUnreadableFile) {
  scanner::testing::TempDir dir;
  for (int i = 0; i < 5000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%d/f%05d.txt", i % 7, i);
    dir.Write(name, "t");
  }
  // A FIFO is not a regular file, so it does not count as selected. A plain blocking open of it
  // would hang, as nothing writes to it.
  dir.Fifo("d0/pipe");
  // Past the first 4,096 paths a file gets only its path checked while the scan holds it: one the section cannot
  // carry is counted as such, not under the file-count limit.
  dir.Write("z\xFF.txt", "t");
  auto one = ScanFormats(dir.path(), 1);
  ASSERT_TRUE(one.ok()) << one.error().message();
  auto many = ScanFormats(dir.path(), 16);
  ASSERT_TRUE(many.ok()) << many.error().message();
  EXPECT_EQ(Json(one->formats), Json(many->formats));
  const Report& r = Of(one->formats);
  EXPECT_EQ(r.coverage.inspected_files, 4096);
  EXPECT_EQ(r.coverage.selected_files, 5001);
  // These are the 904 files past the limit plus the one unrepresentable name, which sorts after
  // the others and must still be counted under its own reason.
  EXPECT_EQ(r.coverage.omitted_files, 905);
  EXPECT_EQ(r.omissions.at("file_count_limit"), 904);
  EXPECT_EQ(r.omissions.at("unrepresentable_path"), 1);
  EXPECT_EQ(r.status, "partial");
  // The invalid byte in the file name must not reach the section, whose text has to decode as
  // JSON.
  auto doc = json::Decode(Json(one->formats));
  EXPECT_TRUE(doc.ok());
}

}  // namespace
}  // namespace tovrik::formats

// The collector's bounds, each at its limit and one past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "declarations/bridge.h"
#include "declarations/collector.h"

namespace tovrik::declarations {
namespace {

// The value of requirement i is its number padded with 'v' up to value_bytes, so value_bytes is a
// minimum and all the values differ: with 4, number 12 gives "12vv", and with the default 1 it
// stays "12". The candidate carries a finished document and no Read, so Finish never needs a
// reader for it. Size is a nominal 1; a test about input bytes overwrites it.
Candidate legacy(const std::string& path, int requirements, size_t value_bytes = 1, int diagnostics = 0) {
  auto doc = std::make_shared<projects::Document>();
  projects::Project p;
  p.ID = path;
  p.Kind = "maven";
  for (int i = 0; i < requirements; ++i) {
    std::string value = std::to_string(i);
    // Without the comparison the unsigned subtraction would wrap: number 10 with value_bytes 1
    // would ask for a string of nearly 2^64 bytes.
    value += std::string(value_bytes > value.size() ? value_bytes - value.size() : 0, 'v');
    p.Requirements.push_back({"r", value, "declared", path, "", ""});
  }
  doc->Projects.push_back(std::move(p));
  for (int i = 0; i < diagnostics; ++i) doc->Diagnostics.push_back({path, "c" + std::to_string(i), "m"});
  Candidate c;
  c.Path = path;
  c.Size = 1;
  c.Legacy = doc;
  return c;
}

// Zero padding makes byte order equal to number order up to 99999, which the tests rely on when
// they say which path comes last. Five digits is only a minimum width: 200000 gives "m200000",
// still unique but no longer in number order.
std::string name(int i, const char* suffix = "/pom.xml") {
  char buf[32];
  snprintf(buf, sizeof buf, "m%05d", i);
  return buf + std::string(suffix);
}

bool hasCode(const Report& r, std::string_view code) {
  return std::any_of(r.Diagnostics.begin(), r.Diagnostics.end(), [&](const Diagnostic& d) { return d.Code == code; });
}

// Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value; the report
// is returned even when Finish failed.
std::shared_ptr<Report> run(Collector& c) {
  auto s = c.Finish(base::Context::Background());
  EXPECT_TRUE(s.ok());
  return c.report();
}

TEST(CollectorLimits, ManifestCandidates) {
  for (int n : {4096, 4097}) {
    Collector c("directory", "", 0);
    // Descending arrival: each newcomer sorts before everything kept.
    for (int i = n - 1; i >= 0; --i) {
      // With 4097 candidates m04096 arrives first and must give way again when m00000 comes as the
      // last one. A collector that kept the first arrivals would fail here.
      Candidate cand = legacy(name(i), 0);
      c.Add(cand.Path, &cand);
    }
    auto r = run(c);
    // The coverage counts the candidates seen, 4097 in the second round, while the project list
    // holds just those kept.
    EXPECT_EQ(r->Coverage.ManifestCandidates, n);
    EXPECT_EQ(r->Projects.size(), 4096u);
    EXPECT_EQ(r->Projects.back().ID, name(4095));
    EXPECT_EQ(hasCode(*r, "manifest-count-limit"), n > 4096);
    EXPECT_EQ(r->Status, n > 4096 ? "partial" : "complete");
    const auto omitted = c.OmittedPaths();
    EXPECT_EQ(omitted.Paths, n > 4096 ? std::vector<std::string>{name(4096)} : std::vector<std::string>{});
  }
}

TEST(CollectorLimits, ObservationsPerManifest) {
  for (int n : {2048, 2049}) {
    Collector c("directory", "", 0);
    c.EnableProjectRecords();
    Candidate cand = legacy("pom.xml", n);
    c.Add(cand.Path, &cand);
    auto r = run(c);
    ASSERT_EQ(r->Projects.size(), 1u);
    // One observation too many costs only that observation: 2048 of 2049 stay, and the project
    // itself is kept. The record says so by being parsed but not complete.
    EXPECT_EQ(r->Projects[0].Requirements.size(), 2048u);
    EXPECT_EQ(hasCode(*r, "declaration-limit"), n > 2048);
    const auto records = c.ProjectRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Complete, n == 2048);
    EXPECT_TRUE(records[0].Parsed);
  }
}

TEST(CollectorLimits, TextBytes) {
  for (size_t n : {size_t{8192}, size_t{8193}}) {
    Collector c("directory", "", 0);
    Candidate cand = legacy("pom.xml", 1, n);
    c.Add(cand.Path, &cand);
    auto r = run(c);
    // A text one byte too long removes its whole requirement; it is not cut to 8192 bytes.
    EXPECT_EQ(r->Projects[0].Requirements.size(), n == 8192 ? 1u : 0u);
    EXPECT_EQ(hasCode(*r, "declaration-limit"), n > 8192);
  }
}

TEST(CollectorLimits, TotalObservations) {
  // 32 manifests of 2048 observations reach the total exactly; an empty project after them still fits, one with
  // a single observation is dropped whole.
  Collector c("directory", "", 0);
  c.EnableProjectRecords();
  for (int i = 0; i < 32; ++i) {
    Candidate cand = legacy(name(i), 2048);
    c.Add(cand.Path, &cand);
  }
  Candidate empty = legacy(name(98), 0);
  Candidate one = legacy(name(99), 1);
  c.Add(empty.Path, &empty);
  c.Add(one.Path, &one);
  auto r = run(c);
  EXPECT_EQ(r->Coverage.RetainedObservations, 65536);
  EXPECT_EQ(r->Projects.size(), 33u);
  EXPECT_EQ(r->Projects.back().ID, name(98));
  EXPECT_TRUE(hasCode(*r, "report-limit"));
  // The records follow the report, so the project dropped for the total has no record either.
  EXPECT_EQ(c.ProjectRecords().size(), 33u);
  EXPECT_EQ(c.OmittedPaths().Paths, std::vector<std::string>{name(99)});
}

TEST(CollectorLimits, ReportDiagnostics) {
  for (int extra : {0, 1}) {
    Collector c("directory", "", 0);
    for (int i = 0; i < 32; ++i) {
      // 32 manifests with 32 diagnostics each make exactly 1024; the last candidate adds none or
      // one. At 1025 the list stays at 1024 and the one left out is only counted.
      Candidate cand = legacy(name(i), 0, 1, 32);
      c.Add(cand.Path, &cand);
    }
    Candidate last = legacy(name(99), 0, 1, extra);
    c.Add(last.Path, &last);
    auto r = run(c);
    EXPECT_EQ(r->Diagnostics.size(), 1024u);
    EXPECT_EQ(r->Coverage.OmittedDiagnostics, extra);
    // The order is that of the encoded text, not of the numbers in the codes: for one path, c10
    // comes before c2.
    EXPECT_TRUE(std::is_sorted(r->Diagnostics.begin(), r->Diagnostics.end(),
                               [](const auto& a, const auto& b) { return CompactJSON(a) < CompactJSON(b); }));
  }
}

TEST(CollectorLimits, OutputBytes) {
  // Sixteen manifests of about 1 MB of text each make a report just under 16 MiB; a seventeenth holds
  // requirements whose value lengths are chosen so that the report is exactly 16 MiB, and then one byte more.
  std::vector<Candidate> base;
  // 16 * 128 values of 8000 bytes are 16,384,000 bytes, which leaves less than 393,216 of the 16
  // MiB for all the JSON around them and for the seventeenth manifest.
  for (int i = 0; i < 16; ++i) base.push_back(legacy(name(i), 128, 8000));
  auto build = [&base](const std::vector<size_t>& lengths) {
    auto c = std::make_unique<Collector>("directory", "", 0);
    for (const Candidate& cand : base) c->Add(cand.Path, &cand);
    auto doc = std::make_shared<projects::Document>();
    projects::Project p;
    p.ID = name(16);
    p.Kind = "maven";
    for (size_t j = 0; j < lengths.size(); ++j) {
      std::string v = "t" + std::to_string(j);
      // Each length must be at least that of its "t<j>" prefix, or the subtraction wraps. The
      // letters and digits need no JSON escape, so a byte of value is a byte of report.
      v += std::string(lengths[j] - v.size(), 'z');
      p.Requirements.push_back({"r", v, "declared", p.ID, "", ""});
    }
    doc->Projects.push_back(p);
    Candidate tuning;
    tuning.Path = p.ID;
    tuning.Size = 1;
    tuning.Legacy = doc;
    c->Add(tuning.Path, &tuning);
    EXPECT_TRUE(c->Finish(base::Context::Background()).ok());
    return c;
  };
  auto size = [](const Collector& c) { return static_cast<int64_t>(CompactSize(*c.report())); };
  const int64_t one = size(*build({10}));
  // What a requirement adds beyond its value: its encoding without the value, and the comma before it.
  const int64_t per_requirement =
      static_cast<int64_t>(CompactJSON(Requirement{"r", "", "declared", name(16), "", ""}).size()) + 1;
  // The probe's single requirement has no comma before it, yet per_requirement includes one. So
  // this is one byte less than the report without requirements, which is right for n requirements
  // with their n - 1 commas.
  const int64_t fixed = one - 10 - per_requirement;
  const int64_t wanted = kOutputBytes - fixed;  // the sum of (value length + per_requirement)
  ASSERT_GT(wanted, 0);
  // Rounded up, so that the average value is at most 8000 bytes and stays under the 8192-byte text
  // limit. With wanted 20000 and 100 per requirement: count is 28099 / 8100 = 3, value_bytes
  // 19700, each length 6566, and the remainder 2 goes to the first.
  const int64_t count = (wanted + 8000 + per_requirement - 1) / (8000 + per_requirement);
  const int64_t value_bytes = wanted - count * per_requirement;
  std::vector<size_t> lengths(static_cast<size_t>(count), static_cast<size_t>(value_bytes / count));
  lengths[0] += static_cast<size_t>(value_bytes % count);

  const auto at = build(lengths);
  EXPECT_EQ(size(*at), kOutputBytes);
  EXPECT_EQ(at->report()->Status, "complete");
  EXPECT_EQ(at->report()->Projects.size(), 17u);

  lengths[0] += 1;
  const auto past = build(lengths);
  const Report& r = *past->report();
  EXPECT_EQ(r.Status, "partial");
  EXPECT_TRUE(hasCode(r, "report-limit"));
  EXPECT_EQ(r.Projects.size(), 16u);  // projects leave from the end of the list
  // Going over by one byte trims the report to the lower mark, 256 bytes under the limit, not
  // merely back to the limit.
  EXPECT_LE(size(*past), kOutputTrimBytes);
  EXPECT_EQ(past->OmittedPaths().Paths, std::vector<std::string>{name(16)});
  int64_t observations = 0;
  for (const Project& p : r.Projects) observations += p.Observations();
  // The coverage must be counted again after the trim: it describes the 16 projects left, 16 * 128
  // = 2048 observations.
  EXPECT_EQ(r.Coverage.RetainedObservations, observations);
}

TEST(CollectorLimits, InputBytes) {
  // 64 candidates of 1 MiB each fill the 64 MiB total; the 65th is omitted.
  Collector c("directory", "", 0);
  for (int i = 0; i < 65; ++i) {
    Candidate cand = legacy(name(i), 0);
    // The budget is charged with the listed size, though the document itself is tiny. 1 MiB is
    // also the limit for one manifest, so each candidate passes on its own.
    cand.Size = 1048576;
    c.Add(cand.Path, &cand);
  }
  auto r = run(c);
  EXPECT_EQ(r->Projects.size(), 64u);
  EXPECT_TRUE(hasCode(*r, "manifest-read-limit"));
  EXPECT_EQ(c.OmittedPaths().Paths, std::vector<std::string>{name(64)});
}

TEST(CollectorLimits, InventoryPaths) {
  Collector c("directory", "", 0);
  for (int i = 200000; i >= 0; --i) c.Add(name(i, ".txt"), nullptr);
  c.Add(std::string(8193, 'x'), nullptr);
  auto r = run(c);
  EXPECT_EQ(r->Coverage.SelectedFiles, 200002);
  // One path is beyond the 200,000 kept and the other is longer than 8192 bytes; both still count
  // as selected.
  EXPECT_EQ(r->Coverage.OmittedFiles, 2);
  EXPECT_TRUE(hasCode(*r, "inventory-limit"));
}

}  // namespace
}  // namespace tovrik::declarations

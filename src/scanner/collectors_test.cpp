// The seams of later section readers: when the merging task makes, feeds and finishes each collector.
#include "scanner/collectors.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "base/context.h"
#include "base/strings.h"
#include "json/writer.h"
#include "profile/report.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"

namespace tovrik::scanner {
namespace {

using Log = std::vector<std::string>;

// A report section reduced to a name and a status string. WriteJson emits the status alone, so two
// sections with different names and equal statuses serialise alike; tests that need the name read
// it from the object or from the log.
class NamedSection : public profile::Section {
 public:
  NamedSection(std::string name, std::string status) : name(std::move(name)), status(std::move(status)) {}
  void WriteJson(json::Writer& w) const override {
    json::ObjectWriter o(w);
    o.Field("status", status);
  }
  std::string name;
  std::string status;
};

// Sections start out as "complete"; the collectors below overwrite the status when they omit a
// file or when the tree limit is reached.
std::shared_ptr<NamedSection> Make(const std::string& name) { return std::make_shared<NamedSection>(name, "complete"); }

// The sections of the scan's table as a scan would see them: each logs what it is handed.
class FakeFormats : public Accumulator {
 public:
  explicit FakeFormats(Log& log) : log_(log), s_(Make("formats")) {}
  // A result falls into one of three cases: it carries a format file, it has a path but no file
  // and so counts as an omission that turns the section "partial", or it has neither and leaves no
  // trace in the log or the status.
  base::Error Add(result& r) override {
    if (r.formatFile) {
      log_.push_back("formats add " + r.formatFile->Path);
    } else if (!r.path.empty()) {
      log_.push_back("formats omit " + OmissionReason(r));
      s_->status = "partial";
    }
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish formats");
    fc.report->formats = s_;
    return base::Error();
  }
  // Takes the place of Finish when the tree limit stops the scan. It still has to fill the report
  // slot, because the tree limit test reads the "skipped" status through it.
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back("formats skip tree_size_limit");
    s_->status = "skipped";
    fc.report->formats = s_;
    return base::Error();
  }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

// Logs the same three cases as FakeFormats, but leaves its status at "complete" on an omission and
// tells two kinds of omission apart in the log.
class FakeDiscovery : public Accumulator {
 public:
  explicit FakeDiscovery(Log& log) : log_(log), s_(Make("discovery")) {}
  base::Error Add(result& r) override {
    if (r.discoveryFile) {
      log_.push_back("discovery add " + r.discoveryFile->Path);
    } else if (!r.path.empty()) {
      // An empty omission field is logged as "omit" and a filled one as "partial". The reason
      // comes from OmissionReason either way, which is how a symbolic link still yields "discovery
      // omit non_regular_file".
      log_.push_back((r.omission.empty() ? "discovery omit " : "discovery partial ") + OmissionReason(r));
    }
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish discovery");
    fc.report->discovery = s_;
    return base::Error();
  }
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back("discovery skip tree_size_limit");
    s_->status = "skipped";
    fc.report->discovery = s_;
    return base::Error();
  }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

// Goes by selection rather than by the presence of a file: a selected path is logged as added even
// when no declaration file came with it, and the "candidate" suffix marks those that have one.
class FakeDeclarations : public Accumulator {
 public:
  explicit FakeDeclarations(Log& log) : log_(log), s_(Make("declarations")) {}
  base::Error Add(result& r) override {
    if (r.declarationSelected) {
      // With FakeReaders accepting just the .json suffix for this section, a.json is logged with
      // "candidate" while c.py is expected to be added without it.
      log_.push_back("declarations add " + r.path + (r.declarationFile ? " candidate" : ""));
    } else if (!r.path.empty()) {
      log_.push_back("declarations omit path " + r.path);
    }
    return base::Error();
  }
  // Logged as "omit tree" to keep a summarized directory distinct from "omit path" for one entry;
  // a match on "declarations omit" would pick up both.
  void AddSummarizedTree(std::string_view p) override { log_.push_back("declarations omit tree " + std::string(p)); }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish declarations");
    fc.report->declarations = s_;
    return base::Error();
  }
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back("declarations skip tree_size_limit");
    s_->status = "skipped";
    fc.report->declarations = s_;
    return base::Error();
  }
  // Names b.json whatever was merged, so a test gets a read error without needing an unreadable
  // file.
  std::vector<std::string> ReadErrors() const override { return {"b.json"}; }

 private:
  Log& log_;
  std::shared_ptr<NamedSection> s_;
};

// Stands for a section that depends on others: it takes discovery files as they are merged and
// looks at the report's declarations when it finishes. Both ways of finishing go through one
// helper and differ in the logged word "incomplete".
class FakeAssessment : public Accumulator {
 public:
  explicit FakeAssessment(Log& log) : log_(log) {}
  base::Error Add(result& r) override {
    if (r.discoveryFile) log_.push_back("assessment add " + r.discoveryFile->Path);
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override { return finish(fc, ""); }
  base::Error FinishTreeLimit(const FinishContext& fc) override { return finish(fc, " incomplete"); }

 private:
  base::Error finish(const FinishContext& fc, std::string_view how) {
    // The " with declarations" suffix appears when the declarations slot is already filled, so the
    // log line itself proves that declarations finished first. If the order were reversed, the
    // expected string would not match.
    log_.push_back("finish assessment" + std::string(how) + (fc.report->declarations ? " with declarations" : ""));
    fc.report->assessment = Make("assessment");
    return base::Error();
  }
  Log& log_;
};

// A generic collector for sections whose merging needs no special treatment. The pointer to a
// Report member tells it which slot to fill, so one class serves both lockfiles and registries.
class FakeAccumulator : public Accumulator {
 public:
  FakeAccumulator(Log& log, std::string name, profile::SectionPtr profile::Report::*slot)
      : log_(log), name_(std::move(name)), slot_(slot) {}
  base::Error Add(result& r) override {
    // Any result with a path is logged, links included; " job" is added when the result has a
    // selected job. Results without a path are dropped silently.
    if (!r.path.empty()) log_.push_back(name_ + " add " + r.path + (r.selectedJob ? " job" : ""));
    return base::Error();
  }
  base::Error Finish(const FinishContext& fc) override {
    log_.push_back("finish " + name_);
    fc.report->*slot_ = Make(name_);
    return base::Error();
  }
  base::Error FinishTreeLimit(const FinishContext& fc) override {
    log_.push_back(name_ + " tree limit");
    fc.report->*slot_ = std::make_shared<NamedSection>(name_, "skipped");
    return base::Error();
  }

 private:
  Log& log_;
  std::string name_;
  profile::SectionPtr profile::Report::*slot_;
};

// Hands out the fakes above, one for each section the scan asks for. The collectors keep a
// reference to the log in this object, so it has to outlive the scan that uses them.
class FakeReaders : public SectionReaders {
 public:
  // Mutable because NewCollector is const, yet both it and the collectors it makes append here.
  // All of them share one log, which is what makes their relative order testable.
  mutable Log log;
  bool Reads(profile::SectionId id, std::string_view p) const override {
    return id == profile::SectionId::kDeclarations && base::HasSuffix(p, ".json");
  }
  base::Result<std::unique_ptr<Accumulator>> NewCollector(profile::SectionId id,
                                                          const CollectorSetup& s) const override {
    using S = profile::SectionId;
    switch (id) {
      case S::kFormats:
        log.push_back("new formats " + s.source.mode);
        return std::unique_ptr<Accumulator>(std::make_unique<FakeFormats>(log));
      case S::kDiscovery: return std::unique_ptr<Accumulator>(std::make_unique<FakeDiscovery>(log));
      case S::kDeclarations: return std::unique_ptr<Accumulator>(std::make_unique<FakeDeclarations>(log));
      case S::kAssessment: return std::unique_ptr<Accumulator>(std::make_unique<FakeAssessment>(log));
      case S::kLockfiles:
        return std::unique_ptr<Accumulator>(
            std::make_unique<FakeAccumulator>(log, "lockfiles", &profile::Report::lockfiles));
      case S::kRegistries:
        return std::unique_ptr<Accumulator>(
            std::make_unique<FakeAccumulator>(log, "registries", &profile::Report::registries));
      // The one section whose construction fails, used to check that the error reaches the caller
      // of Scan.
      case S::kAvailability: return base::NewError("availability refused");
      // A successful result holding a null pointer, which is different from the error above: the
      // section simply has no collector here.
      default: return std::unique_ptr<Accumulator>();
    }
  }
};

// Picks the lines with the given prefix and keeps their logged order, so comparing the result with
// a list checks sequence as well as content.
std::vector<std::string> Matching(const Log& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : log) {
    if (base::HasPrefix(l, prefix)) out.push_back(l);
  }
  return out;
}

// The language tables are built once for the suite, before any scan runs detection. Each test gets
// its own directory, since the fixture object is created anew for each one.
class CollectorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::InitLanguages(); }
  testing::TempDir dir_;
};

// Selects three sections, yet expects lockfiles, discovery and declarations to finish too. The
// fake log then shows what each collector was handed and in which order the collectors were
// finished.
TEST_F(CollectorsTest, MergeAndFinishOrder) {
  dir_.Write("a.json", "{}\n");
  dir_.Write("b.json", "{}\n");
  dir_.Write("c.py", "x = 1\n");
  dir_.Symlink("c.py", "link");
  FakeReaders readers;
  Options o;
  o.Sections.Add(SectionId::kAssessment);
  o.Sections.Add(SectionId::kFormats);
  o.Sections.Add(SectionId::kRegistries);
  // The fake declarations collector reports a read error for b.json, and the run is still expected
  // to succeed, with a warning in the report.
  o.ErrorPolicy = profile::ErrorPolicy::kContinue;
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->schema_version, "1.10.0");

  // Each file reaches every collector; the link counts as an omission where a census counts them.
  EXPECT_EQ(Matching(readers.log, "formats omit"), (std::vector<std::string>{"formats omit non_regular_file"}));
  EXPECT_EQ(Matching(readers.log, "discovery omit"), (std::vector<std::string>{"discovery omit non_regular_file"}));
  EXPECT_EQ(Matching(readers.log, "declarations omit"), (std::vector<std::string>{"declarations omit path link"}));
  // The three are a.json, b.json and c.py; the link is the fourth entry and was counted as an
  // omission just above.
  EXPECT_EQ(Matching(readers.log, "declarations add").size(), 3u);
  EXPECT_EQ(Matching(readers.log, "declarations add a.json"),
            (std::vector<std::string>{"declarations add a.json candidate"}));
  EXPECT_EQ(Matching(readers.log, "lockfiles add").size(), 4u);  // every result with a path, the link too
  EXPECT_EQ(Matching(readers.log, "lockfiles add c.py"), (std::vector<std::string>{"lockfiles add c.py job"}));

  // Assessment comes last because it reads the declarations section from the report. This order
  // differs from the order in which the sections were selected above.
  EXPECT_EQ(Matching(readers.log, "finish"),
            (std::vector<std::string>{"finish registries", "finish discovery", "finish declarations", "finish formats",
                                      "finish lockfiles", "finish assessment with declarations"}));
  // A path a section reader could not read is warned about once.
  int read_errors = 0;
  // Counts this one code and ignores other warnings, so an unrelated warning does not disturb the
  // check.
  for (const auto& w : r->warnings) read_errors += w.code == "file_read_error" ? 1 : 0;
  EXPECT_EQ(read_errors, 1);
}

// The directory stays empty: the refusal comes from making the collector, so no file has to be
// merged for the run to fail.
TEST_F(CollectorsTest, AccumulatorConstructionRefusesTheRun) {
  FakeReaders readers;
  Options o;
  o.Sections.Add(SectionId::kAvailability);
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "availability refused");
}

// A section reader that lets an exception out on a worker ends the run with that error, on any worker count,
// instead of ending the process.
class ThrowingReaders : public FakeReaders {
 public:
  bool Reads(profile::SectionId id, std::string_view p) const override {
    // The suffix matches b.json and none of the a0.json to a19.json files, so one file out of
    // twenty-one triggers the exception. Other paths go to the base class.
    if (base::HasSuffix(p, "b.json")) throw std::bad_alloc();
    return FakeReaders::Reads(id, p);
  }
};

TEST_F(CollectorsTest, ExceptionOnAWorkerIsTheRunsError) {
  for (int i = 0; i < 20; ++i) dir_.Write("a" + std::to_string(i) + ".json", "{}\n");
  dir_.Write("b.json", "{}\n");
  // One worker and four must give the same message, so the exception has to be turned into an
  // error on both routes.
  for (int workers : {1, 4}) {
    ThrowingReaders readers;
    Options o;
    o.Sections.Add(SectionId::kAssessment);
    o.Workers = workers;
    auto r = Scan(base::Context(), dir_.path(), o, readers);
    ASSERT_FALSE(r.ok()) << workers;
    EXPECT_EQ(r.error().message(), "out of memory") << workers;
  }
}

// Three files against a MaxTreeSize of 3 already produce the limit report, so reaching the number
// is enough. The run still succeeds, and the collectors are finished through FinishTreeLimit.
TEST_F(CollectorsTest, TreeLimitReportMarksEverySection) {
  for (int i = 0; i < 3; ++i) dir_.Write("f" + std::to_string(i), "x");
  FakeReaders readers;
  Options o;
  o.Sections.Add(SectionId::kAssessment);
  o.Sections.Add(SectionId::kFormats);
  o.Sections.Add(SectionId::kRegistries);
  o.MaxTreeSize = 3;
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->schema_version, "1.10.0");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->lockfiles)->status, "skipped");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->formats)->status, "skipped");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->discovery)->status, "skipped");
  EXPECT_EQ(profile::SectionAs<NamedSection>(r->declarations)->status, "skipped");
  // FakeAssessment gives its section the same status on both routes, so the status would prove
  // nothing here; the "incomplete" log line further down shows which route was taken.
  EXPECT_NE(r->assessment, nullptr);
  EXPECT_NE(r->registries, nullptr);
  EXPECT_EQ(Matching(readers.log, "registries tree limit"), (std::vector<std::string>{"registries tree limit"}));
  EXPECT_EQ(Matching(readers.log, "finish assessment"),
            (std::vector<std::string>{"finish assessment incomplete with declarations"}));
  // The tree limit warning stands alone: the b.json that FakeDeclarations returns from ReadErrors
  // adds no second warning to this report.
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0].code, "tree_size_limit");
}

// A collector of the lanes tests: it records every result it is handed (a summarized tree too) and the threads it
// ran on, fails on the paths it is told to (or lets an exception out), and may cancel a context on a path. Its
// section holds what it saw, sorted, so that the report shows every collector's whole input.
class LaneCollector final : public Accumulator {
 public:
  // What one collector is told to do. The default plan neither fails nor cancels, so a test fills
  // in just the sections it cares about.
  struct Plan {
    bool apart = false;
    std::set<std::string> fails;
    // Changes how a path listed in fails is reported, by exception instead of a returned error;
    // with fails empty it has no effect.
    bool throws = false;
    std::string cancels;  // the path on which it cancels `ctx`
    // A copy of the context given to Scan. The cancellation test relies on Cancel through this
    // copy reaching the run.
    base::Context ctx;
  };
  // What it saw, kept past the run.
  struct Seen {
    std::vector<std::string> paths;
    std::set<std::thread::id> threads;
  };
  // The base class is initialised first, so plan.apart is read before the plan is moved into the
  // member.
  LaneCollector(profile::SectionId id, Plan plan, std::shared_ptr<Seen> seen)
      : Accumulator({.mergesApart = plan.apart}),
        id_(id),
        name_(profile::Row(id).key),
        plan_(std::move(plan)),
        seen_(std::move(seen)) {}

  // The path and thread are recorded before anything can fail, so a refused path still appears in
  // the list. After a cancellation the collector returns success unless the path is also in fails,
  // which leaves the context as the source of the run's error.
  base::Error Add(result& r) override {
    seen_->paths.push_back(r.path);
    seen_->threads.insert(std::this_thread::get_id());
    if (!plan_.cancels.empty() && r.path == plan_.cancels) plan_.ctx.Cancel();
    if (plan_.fails.count(r.path) == 0) return base::Error();
    if (plan_.throws) throw std::bad_alloc();
    return base::NewError(name_ + " refused " + r.path);
  }
  void AddSummarizedTree(std::string_view p) override { seen_->paths.push_back("tree " + std::string(p)); }
  base::Error Finish(const FinishContext& fc) override {
    // Sorts a copy, because the tests compare the original list as the arrival order. The joined
    // paths become the section's status and so reach the JSON; sorted, they stay equal between
    // runs whose arrival orders differ.
    std::vector<std::string> sorted = seen_->paths;
    std::sort(sorted.begin(), sorted.end());
    fc.report->*profile::Row(id_).slot = std::make_shared<NamedSection>(name_, base::Join(sorted, ","));
    return base::Error();
  }

 private:
  profile::SectionId id_;
  std::string name_;
  Plan plan_;
  std::shared_ptr<Seen> seen_;
};

// Collectors of six sections, in merge order lockfiles, environments, availability, formats, declarations,
// discovery, projects: the middle four merge apart, the others with the builder.
class LaneReaders : public SectionReaders {
 public:
  using S = profile::SectionId;
  // Listed in merge order, not just as a set: FirstErrorAsOnOneLane walks this array to decide
  // which collector's error comes first for a given path.
  static constexpr S kIds[] = {S::kLockfiles,    S::kEnvironments, S::kAvailability, S::kFormats,
                               S::kDeclarations, S::kDiscovery,    S::kProjects};
  static bool Apart(S id) {
    return id == S::kAvailability || id == S::kFormats || id == S::kDeclarations || id == S::kDiscovery;
  }
  std::map<S, LaneCollector::Plan> plans;
  // Filled in by the const NewCollector. Holding shared pointers here lets the tests read what
  // each collector saw after the scan has ended.
  mutable std::map<S, std::shared_ptr<LaneCollector::Seen>> made;

  base::Result<std::unique_ptr<Accumulator>> NewCollector(S id, const CollectorSetup&) const override {
    // Works on a copy, so the same plans can be used again, and sets apart from Apart(id) whatever
    // the test put there.
    LaneCollector::Plan plan;
    if (auto it = plans.find(id); it != plans.end()) plan = it->second;
    plan.apart = Apart(id);
    // The reference is to the map's own entry, so the fresh record assigned to it is shared by the
    // map and the new collector.
    auto& seen = made[id];
    seen = std::make_shared<LaneCollector::Seen>();
    return std::unique_ptr<Accumulator>(std::make_unique<LaneCollector>(id, std::move(plan), seen));
  }
  static Options Selecting(int workers) {
    Options o;
    for (S id : kIds) o.Sections.Add(id);
    o.Workers = workers;
    return o;
  }
};

class MergeLanesTest : public CollectorsTest {
 protected:
  void SetUp() override {
    // Spreads 300 files over d0 to d6 by the remainder of 7. The paths named in the tests follow
    // from that: 10 leaves 3, giving d3/f10.py, and 250 leaves 5, giving d5/f250.py.
    for (int i = 0; i < 300; ++i) dir_.Write("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".py", "x = 1\n");
    dir_.Symlink("d0/f0.py", "link");
  }
};

// Each collector sees every result in one and the same arrival order whether it merges apart or not; with one
// worker all of them run on the calling thread, with more the ones that merge apart run on lanes of their own (as
// many as the workers allow), and the report is the same at any worker count.
TEST_F(MergeLanesTest, EveryCollectorSeesTheArrivalOrder) {
  std::string first;
  for (const int workers : {1, 2, 3, 16}) {
    SCOPED_TRACE(workers);
    LaneReaders readers;
    auto r = Scan(base::Context(), dir_.path(), LaneReaders::Selecting(workers), readers);
    ASSERT_TRUE(r.ok()) << r.error().message();
    // Lockfiles merges with the builder, so its list serves as the reference for the lanes. It may
    // differ between worker counts; within one run the collectors must agree.
    const std::vector<std::string>& arrival = readers.made.at(LaneReaders::S::kLockfiles)->paths;
    // The 300 files plus the link.
    EXPECT_EQ(arrival.size(), 301u);
    std::set<std::thread::id> lanes;
    for (const auto& [id, c] : readers.made) {
      SCOPED_TRACE(profile::Row(id).key);
      EXPECT_EQ(c->paths, arrival);
      ASSERT_EQ(c->threads.size(), 1u);
      const std::thread::id thread = *c->threads.begin();
      // Compares two conditions, so it fails both when a lane's collector runs on the calling
      // thread and when a builder's collector leaves it.
      EXPECT_EQ(thread == std::this_thread::get_id(), workers == 1 || !LaneReaders::Apart(id));
      lanes.insert(thread);
    }
    // Five is the calling thread plus one lane for each of the four collectors that merge apart.
    // Workers of 1, 2, 3 and 16 therefore give 1, 2, 3 and 5 distinct threads.
    EXPECT_EQ(lanes.size(), static_cast<size_t>(std::min(workers, 5)));
    auto json = profile::MarshalReport(*r);
    ASSERT_TRUE(json.ok());
    if (first.empty()) first = *json;
    EXPECT_EQ(*json, first);
  }
}

// The run's error is the one the merge on one lane meets first: the earliest result in arrival order, and of its
// errors the one of the collector first in merge order, wherever the collectors merge; under either policy.
TEST_F(MergeLanesTest, FirstErrorAsOnOneLane) {
  using S = LaneReaders::S;
  struct Case {
    std::string name;
    std::map<S, std::set<std::string>> fails;
    S throws = S::kLockfiles;  // lockfiles never fails: it records the arrival order
  };
  // Two files whose arrival order is not fixed in advance. Whichever comes first decides the path
  // in the expected error, while merge order decides the collector.
  const std::set<std::string> both = {"d3/f10.py", "d5/f250.py"};
  const std::vector<Case> cases = {
      {"apart and with the builder, on other files",
       {{S::kDiscovery, {"d3/f10.py", "d1/f99.py"}}, {S::kProjects, {"d5/f250.py"}}}},
      {"two lanes on the same files", {{S::kAvailability, both}, {S::kFormats, both}}},
      {"a lane before the builder's collector", {{S::kAvailability, both}, {S::kProjects, both}}},
      {"the builder's collector before a lane", {{S::kEnvironments, both}, {S::kDeclarations, both}}},
      {"an exception", {{S::kFormats, both}, {S::kDiscovery, both}}, S::kFormats},
  };
  for (const Case& c : cases) {
    for (const profile::ErrorPolicy policy : {profile::ErrorPolicy::kFail, profile::ErrorPolicy::kContinue}) {
      for (const int workers : {1, 2, 16}) {
        SCOPED_TRACE(c.name + " workers " + std::to_string(workers));
        LaneReaders readers;
        for (const auto& [id, paths] : c.fails) {
          readers.plans[id].fails = paths;
          // True for at most one section of a case. In cases that leave throws at lockfiles it
          // stays false, since lockfiles is in no fails map.
          readers.plans[id].throws = id == c.throws;
        }
        Options o = LaneReaders::Selecting(workers);
        o.ErrorPolicy = policy;
        auto r = Scan(base::Context(), dir_.path(), o, readers);
        ASSERT_FALSE(r.ok());
        // What the one-lane merge meets first, from the arrival order.
        std::string expected;
        // Replays the merge as one lane would do it: arrival order outside, merge order inside. If
        // d5/f250.py arrives before d3/f10.py in the two-lane case, availability's refusal of
        // d5/f250.py is expected, because availability precedes formats.
        for (const std::string& path : readers.made.at(S::kLockfiles)->paths) {
          for (const S id : LaneReaders::kIds) {
            auto it = c.fails.find(id);
            if (it == c.fails.end() || it->second.count(path) == 0) continue;
            expected = id == c.throws ? "out of memory" : std::string(profile::Row(id).key) + " refused " + path;
            break;
          }
          // The inner break leaves just the loop over sections; without this one a later path
          // would overwrite the first error.
          if (!expected.empty()) break;
        }
        // Guards against a case whose failing paths never arrived, which would otherwise compare
        // the message with an empty string.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(r.error().message(), expected);
      }
    }
  }
}

// A run cancelled while its lanes merge ends with the cause, on any worker count.
TEST_F(MergeLanesTest, CancellationWhileMergingOnLanes) {
  for (const int workers : {1, 2, 16}) {
    SCOPED_TRACE(workers);
    base::Context ctx = base::Context::WithCancel(base::Context());
    LaneReaders readers;
    // Declarations merges apart, so with more than one worker the cancellation comes from a lane
    // instead of the calling thread. The file is in d2 because 100 leaves 2 when divided by 7.
    readers.plans[LaneReaders::S::kDeclarations].cancels = "d2/f100.py";
    readers.plans[LaneReaders::S::kDeclarations].ctx = ctx;
    auto r = Scan(ctx, dir_.path(), LaneReaders::Selecting(workers), readers);
    ASSERT_FALSE(r.ok());
    // The collector itself reports no error for this path, so the cancellation has to come from
    // the context.
    EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled)) << r.error().message();
  }
}

}  // namespace
}  // namespace tovrik::scanner

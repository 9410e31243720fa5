#include "scanner/report_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/task_group.h"
#include "json/writer.h"
#include "profile/documented.h"
#include "testsupport/test_support.h"

namespace tovrik::scanner {
namespace {

using profile::testing::Documented;

class Quiet final : public Accumulator {
 public:
  base::Error Add(result&) override { return base::Error(); }
  base::Error Finish(const FinishContext&) override { return base::Error(); }
};

// Constructors that record their calls.
class Recording final : public SectionReaders {
 public:
  mutable std::vector<std::string> made;

  base::Result<std::unique_ptr<Accumulator>> NewCollector(profile::SectionId id, const CollectorSetup&) const override {
    made.push_back(std::string(profile::Row(id).key));
    return std::unique_ptr<Accumulator>(std::make_unique<Quiet>());
  }
};

// A non-null pointer of a type the selection only tests for presence.
template <typename T>
std::shared_ptr<T> Present() {
  static char storage;
  return std::shared_ptr<T>(std::shared_ptr<void>(), reinterpret_cast<T*>(&storage));
}

// The three orders of the accumulated sections: which constructor error refuses a run, which per-result error
// ends it, and which section is finished before the one that reads it. They decide the first error a run
// reports, so they are fixed here as the program has them; a section added later finds its place among them.
TEST(AccumulatorOrder, MakeMergeAndFinishOrdersOfEverySection) {
  Options o;
  // Every section, the payload ones as `CheckOptions` leaves them: their bits beside their payloads.
  for (const profile::SectionRow& section : profile::SectionRows()) {
    if (section.phase != profile::ScanPhase::kNone) o.Sections.Add(section.id);
  }
  o.Focus = Present<const focus::Request>();
  o.Rules = Present<const rules::Program>();
  o.Structure = Present<StructureClient>();
  Recording readers;
  CollectorSetup setup;
  setup.options = &o;
  auto made = MakeAccumulators(readers, setup);
  ASSERT_TRUE(made.ok());
  const std::vector<std::string> make = {"environments", "lockfiles",  "availability", "focus",
                                         "rules",        "registries", "formats",      "declarations",
                                         "assessment",   "discovery",  "projects",     "structure"};
  EXPECT_EQ(Documented(readers.made, make), make);
  std::vector<std::string> merge;
  for (const HeldAccumulator* held : MergeOrder(*made)) merge.emplace_back(held->row->name());
  const std::vector<std::string> merge_order = {"lockfiles",  "environments", "focus",    "availability",
                                                "registries", "rules",        "formats",  "declarations",
                                                "assessment", "discovery",    "projects", "structure"};
  EXPECT_EQ(Documented(merge, merge_order), merge_order);
  std::vector<std::string> finish, rows;
  for (const HeldAccumulator& held : *made) finish.emplace_back(held.row->name());
  for (const AccumulatorRow* row : AccumulatorRows()) rows.emplace_back(row->name());
  const std::vector<std::string> expected = {"rules",     "registries",   "projects",  "structure",
                                             "discovery", "declarations", "formats",   "availability",
                                             "focus",     "environments", "lockfiles", "assessment"};
  EXPECT_EQ(Documented(finish, expected), expected);
  EXPECT_EQ(rows, finish);
  const auto declarations = std::find(finish.begin(), finish.end(), "declarations") - finish.begin();
  EXPECT_EQ(DeclarationsOf(*made), (*made)[declarations].accumulator.get());
}

// Every section the registry gives a scan phase has its one collector row, and no other has one.
TEST(AccumulatorOrder, EveryAccumulatedSectionOfTheRegistryHasOneRow) {
  for (const profile::SectionRow& section : profile::SectionRows()) {
    int rows = 0;
    for (const AccumulatorRow* row : AccumulatorRows()) rows += row->id == section.id ? 1 : 0;
    EXPECT_EQ(rows, section.phase == profile::ScanPhase::kNone ? 0 : 1) << section.key;
  }
}

TEST(AccumulatorOrder, OnlySelectedSectionsAreMade) {
  Options o;
  o.Sections.Add(SectionId::kFormats);
  Recording readers;
  CollectorSetup setup;
  setup.options = &o;
  auto made = MakeAccumulators(readers, setup);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(readers.made, std::vector<std::string>{"formats"});
  EXPECT_EQ(DeclarationsOf(*made), nullptr);
}

// A collector with finishing work to do aside: it records where its steps ran and in what order.
class Aside final : public Accumulator {
 public:
  explicit Aside(bool waits_for_cancel = false, base::Error finish_error = base::Error())
      : Accumulator({.finishesAside = true}), waits_(waits_for_cancel), finishError_(std::move(finish_error)) {}
  base::Error Add(result&) override { return base::Error(); }
  base::Error FinishAside(const base::Context& ctx, platform::FileSystem*) override {
    asideThread = std::this_thread::get_id();
    if (waits_) sawCancel = ctx.WaitFor(std::chrono::seconds(60));
    asideDone = true;
    return base::Error();
  }
  base::Error Finish(const FinishContext&) override {
    finished = true;
    finishedAfterAside = asideDone;
    return finishError_;
  }

  std::thread::id asideThread;
  bool asideDone = false, sawCancel = false, finished = false, finishedAfterAside = false;

 private:
  bool waits_;
  base::Error finishError_;
};

// Finishing work a collector does aside runs on a task of its own, done before that collector's finish step, and
// only when the run has more than one worker; an earlier section's finish error ends finishing with that error,
// after what still runs aside has been cancelled and waited for.
TEST(AccumulatorOrder, AsideFinishingBesideTheOthers) {
  for (const int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    Options o;
    o.Workers = workers;
    CollectorSetup setup;
    setup.options = &o;
    Recording readers;
    Accumulators acc;
    auto formats = std::make_unique<Aside>();
    auto availability = std::make_unique<Aside>();
    Aside* f = formats.get();
    Aside* a = availability.get();
    acc.push_back(HeldAccumulator{AccumulatorRows()[6], std::move(formats)});
    acc.push_back(HeldAccumulator{AccumulatorRows()[7], std::move(availability)});
    ASSERT_EQ(acc[0].row->name(), "formats");
    ASSERT_EQ(acc[1].row->name(), "availability");
    reportBuilder builder(".", o, readers, setup, std::move(acc), std::nullopt);
    auto report = builder.finish(base::Context::Background(), nullptr);
    ASSERT_TRUE(report.ok()) << report.error().message();
    for (const Aside* c : {f, a}) {
      EXPECT_TRUE(c->finished);
      EXPECT_EQ(c->finishedAfterAside, workers > 1);
      EXPECT_EQ(c->asideDone, workers > 1);
      if (workers > 1) {
        EXPECT_NE(c->asideThread, std::this_thread::get_id());
      }
    }
  }
  Options o;
  o.Workers = 4;
  CollectorSetup setup;
  setup.options = &o;
  Recording readers;
  Accumulators acc;
  auto failing = std::make_unique<Aside>(false, base::NewError("formats failed"));
  auto waiting = std::make_unique<Aside>(true);
  Aside* w = waiting.get();
  acc.push_back(HeldAccumulator{AccumulatorRows()[6], std::move(failing)});
  acc.push_back(HeldAccumulator{AccumulatorRows()[7], std::move(waiting)});
  {
    reportBuilder builder(".", o, readers, setup, std::move(acc), std::nullopt);
    auto report = builder.finish(base::Context::Background(), nullptr);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().message(), "formats failed");
    EXPECT_TRUE(w->asideDone);
    EXPECT_TRUE(w->sawCancel);
    EXPECT_FALSE(w->finished);
  }
}

// A collector that, aside, reads on as many threads as it can take and holds them until every collector expected
// aside holds its own: the threads in use then are the most the run lets them have together.
class Greedy final : public Accumulator {
 public:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    size_t arrived = 0;
    size_t expected = 0;
    size_t inUse = 0;
    size_t most = 0;
  };
  explicit Greedy(Shared& shared) : Accumulator({.finishesAside = true}), shared_(shared) {}
  base::Error Add(result&) override { return base::Error(); }
  base::Error FinishAside(const base::Context&, platform::FileSystem*) override {
    asideDone = true;
    sharedReaders = finishReaders() != nullptr;
    const FinishThreads threads(finishReaders(), kMaxWorkers, 64, 1000);
    std::unique_lock<std::mutex> lock(shared_.mu);
    shared_.inUse += threads.count();
    shared_.most = std::max(shared_.most, shared_.inUse);
    ++shared_.arrived;
    shared_.cv.notify_all();
    // Bounded only so that a broken run cannot hang the test.
    shared_.cv.wait_for(lock, std::chrono::seconds(30), [&] { return shared_.arrived >= shared_.expected; });
    shared_.inUse -= threads.count();
    return base::Error();
  }
  base::Error Finish(const FinishContext&) override {
    finished = true;
    return base::Error();
  }
  bool asideDone = false, sharedReaders = false, finished = false;

 private:
  Shared& shared_;
};

// The finishing tasks beside the calling thread run and read on at most the run's workers together, whatever each
// asks for: those past the workers finish at their own turn; the threads a task does not take are left to the
// others.
TEST(AccumulatorOrder, AsideFinishesShareTheWorkers) {
  struct Case {
    int workers;
    size_t collectors;
  };
  for (const Case c : {Case{2, 3}, Case{3, 2}, Case{8, 2}, Case{16, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.collectors << " collectors");
    const base::RunTasks run(c.workers + 1);  // places beside the caller for every worker, whatever the machine
    Options o;
    o.Workers = c.workers;
    CollectorSetup setup;
    setup.options = &o;
    Recording readers;
    Greedy::Shared shared;
    shared.expected = std::min<size_t>(c.collectors, static_cast<size_t>(c.workers));
    Accumulators acc;
    std::vector<Greedy*> made;
    for (size_t k = 0; k < c.collectors; ++k) {
      auto g = std::make_unique<Greedy>(shared);
      made.push_back(g.get());
      acc.push_back(HeldAccumulator{AccumulatorRows()[5 + k], std::move(g)});
    }
    reportBuilder builder(".", o, readers, setup, std::move(acc), std::nullopt);
    auto report = builder.finish(base::Context::Background(), nullptr);
    ASSERT_TRUE(report.ok()) << report.error().message();
    size_t aside = 0;
    for (const Greedy* g : made) {
      EXPECT_TRUE(g->finished);
      EXPECT_EQ(g->sharedReaders, g->asideDone);
      aside += g->asideDone ? 1 : 0;
    }
    EXPECT_EQ(aside, shared.expected);
    EXPECT_EQ(shared.most, static_cast<size_t>(c.workers));
  }
}

// A finish step's threads: from the share when it runs aside (its own thread, and what it could take, given back
// at the end), else the workers' setting; never more than its items or its cap.
TEST(FinishThreads, TakeFromTheShareAndGiveBack) {
  FinishReaders share(5);
  {
    const FinishThreads most(&share, 16, 4, 100);
    EXPECT_EQ(most.count(), 4u);
    EXPECT_EQ(share.free(), 2u);
    const FinishThreads rest(&share, 16, 16, 100);
    EXPECT_EQ(rest.count(), 3u);
    EXPECT_EQ(share.free(), 0u);
    const FinishThreads none(&share, 16, 16, 100);
    EXPECT_EQ(none.count(), 1u);
    const FinishThreads few(nullptr, 16, 16, 3);
    EXPECT_EQ(few.count(), 3u);
  }
  EXPECT_EQ(share.free(), 5u);
  EXPECT_EQ(FinishThreads(nullptr, 6, 16, 100).count(), 6u);
  EXPECT_EQ(FinishThreads(nullptr, 1, 16, 100).count(), 1u);
  EXPECT_EQ(FinishThreads(&share, 8, 16, 0).count(), 1u);
  EXPECT_EQ(share.free(), 5u);
}

// A section that shows, in order, what its collector was handed: each result's path and warning count, and each
// summarized tree.
class SeenSection final : public profile::Section {
 public:
  explicit SeenSection(std::string seen) : seen_(std::move(seen)) {}
  void WriteJson(json::Writer& w) const override {
    json::ObjectWriter o(w);
    o.Field("status", "complete");
    o.Field("seen", seen_);
  }

 private:
  std::string seen_;
};

class Seeing final : public Accumulator {
 public:
  Seeing(profile::SectionId id, bool apart) : Accumulator({.mergesApart = apart}), id_(id) {}
  base::Error Add(result& r) override {
    seen_ += r.path + ":" + std::to_string(r.warnings.size()) + ",";
    return base::Error();
  }
  void AddSummarizedTree(std::string_view p) override { seen_ += "tree " + std::string(p) + ","; }
  base::Error Finish(const FinishContext& fc) override {
    fc.report->*profile::Row(id_).slot = std::make_shared<SeenSection>(seen_);
    return base::Error();
  }

 private:
  profile::SectionId id_;
  std::string seen_;
};

class SeeingReaders final : public SectionReaders {
 public:
  base::Result<std::unique_ptr<Accumulator>> NewCollector(profile::SectionId id, const CollectorSetup&) const override {
    using S = profile::SectionId;
    const bool apart = id == S::kAvailability || id == S::kFormats || id == S::kDiscovery;
    return std::unique_ptr<Accumulator>(std::make_unique<Seeing>(id, apart));
  }
};

// Fed on lanes, lane 0 first and then the others one after another (each lane's order is all that a collector
// sees), the builder makes the report of the merge on one lane, in every arrival order: every collector gets every
// result whole (lane 0 copies the warnings and trees that the one-lane merge takes), and the counts, warnings and
// trees are the builder's once.
TEST(MergeLanes, SameReportAsOneLaneInEveryArrivalOrder) {
  using S = profile::SectionId;
  Options o;
  for (const S id : {S::kLockfiles, S::kAvailability, S::kFormats, S::kDiscovery, S::kProjects}) o.Sections.Add(id);
  o.IncludeFiles = true;
  o.Workers = 4;
  // The results, made afresh for each order: a result owns what the workers noted of it.
  const auto make = [](int i) {
    result r;
    if (i == 7) {
      profile::SummarizedTree tree;
      tree.path = "vendor/tree";
      tree.kind = "dependency";
      tree.entries = 3;
      r.envTree = tree;
    } else if (i != 11) {
      r.path = "d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".py";
      r.size = i;
      if (i % 3 != 0) r.language = "Python";
    }
    if (i % 5 == 0 || i == 11) r.warnings.push_back({"d/w" + std::to_string(i), "code", "message"});
    return r;
  };
  std::vector<int> items;
  for (int i = 0; i < 40; ++i) items.push_back(i);
  const SeeingReaders readers;
  CollectorSetup setup;
  setup.options = &o;
  auto reportOf = [&](const std::vector<int>& order, bool lanes) {
    std::vector<result> results;
    for (const int i : order) results.push_back(make(i));
    auto made = MakeAccumulators(readers, setup);
    EXPECT_TRUE(made.ok());
    reportBuilder builder(".", o, readers, setup, std::move(made).value(), std::nullopt);
    if (lanes) {
      EXPECT_EQ(builder.planLanes(3), 3u);
      for (size_t lane = 0; lane < 3; ++lane) {
        for (result& r : results) {
          size_t position = 0;
          EXPECT_FALSE(builder.mergeLane(lane, r, position));
        }
      }
    } else {
      for (result& r : results) EXPECT_FALSE(builder.merge(r));
    }
    auto report = builder.finish(base::Context::Background(), nullptr);
    EXPECT_TRUE(report.ok());
    auto json = profile::MarshalReport(*report);
    EXPECT_TRUE(json.ok());
    return *json;
  };
  for (const std::vector<int>& order : testsupport::ArrivalOrders(items, 3)) {
    const std::string one = reportOf(order, false);
    EXPECT_NE(one.find("vendor/tree"), std::string::npos);
    EXPECT_EQ(reportOf(order, true), one);
  }
}

}  // namespace
}  // namespace tovrik::scanner

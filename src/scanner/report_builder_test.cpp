#include "scanner/report_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "profile/documented.h"

namespace tovrik::scanner {
namespace {

using profile::testing::Documented;

class Quiet final : public Accumulator {
 public:
  base::Error Add(const result&) override { return base::Error(); }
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
      : waits_(waits_for_cancel), finishError_(std::move(finish_error)) {}
  base::Error Add(const result&) override { return base::Error(); }
  bool FinishesAside() const override { return true; }
  void FinishAside(const base::Context& ctx, platform::FileSystem*) override {
    asideThread = std::this_thread::get_id();
    if (waits_) sawCancel = ctx.WaitFor(std::chrono::seconds(60));
    asideDone = true;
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

}  // namespace
}  // namespace tovrik::scanner

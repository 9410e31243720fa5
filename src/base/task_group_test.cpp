#include "base/task_group.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace tovrik::base {
namespace {

TEST(TaskGroup, ForEachCallsEveryIndexOnceWhateverTheSizeAndTheAsk) {
  for (size_t size : {1u, 2u, 4u, 16u}) {
    TaskGroup group(size);
    EXPECT_EQ(group.size(), size);
    for (size_t most : {0u, 1u, 3u, 64u}) {
      for (size_t n : {0u, 1u, 5u, 1000u}) {
        std::vector<std::atomic<int>> seen(n);
        EXPECT_FALSE(group.ForEach(Context::Background(), n, most, [&](size_t i) {
          ++seen[i];
          return Error();
        }));
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << "size " << size << " most " << most << " i " << i;
        EXPECT_EQ(group.spare(), size - 1);  // every place is back
      }
    }
  }
}

// A group of one place, or an ask for one thread, runs on the caller, in order.
TEST(TaskGroup, OnePlaceRunsInOrderOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  for (auto [size, most] : {std::pair<size_t, size_t>{1, 8}, {8, 1}}) {
    TaskGroup group(size);
    std::vector<size_t> order;
    bool elsewhere = false;
    EXPECT_FALSE(group.ForEach(Context::Background(), 6, most, [&](size_t i) {
      elsewhere |= std::this_thread::get_id() != caller;
      order.push_back(i);
      return Error();
    }));
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(elsewhere);
  }
}

// The error is the lowest failing index's, whatever the threads and however late it fails, and what a task lets
// out is an error like any other; nothing after the first failure in order starts once it is known.
TEST(TaskGroup, ForEachGivesTheErrorOfTheLowestFailingIndex) {
  for (size_t size : {1u, 2u, 8u, 16u}) {
    TaskGroup group(size);
    for (int round = 0; round < 20; ++round) {
      std::atomic<size_t> highest{0};
      Error err = group.ForEach(Context::Background(), 200, size, [&](size_t i) -> Error {
        size_t seen = highest.load();
        while (i > seen && !highest.compare_exchange_weak(seen, i)) {
        }
        if (i == 7) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the later failures are met first
          return NewError("index 7");
        }
        if (i > 7 && i % 3 == 0) throw std::runtime_error("index " + std::to_string(i));
        return Error();
      });
      ASSERT_TRUE(err);
      EXPECT_EQ(err.message(), "index 7") << "size " << size;
      EXPECT_LT(highest.load(), 200u) << "size " << size;  // the indexes after the failures were skipped
    }
  }
}

TEST(TaskGroup, ForEachStartsNothingOnceTheContextIsDone) {
  TaskGroup group(4);
  Context run = Context::WithCancel(Context::Background());
  std::atomic<int> ran{0};
  Error err = group.ForEach(run, 1000, 4, [&](size_t i) {
    ++ran;
    if (i == 10) run.Cancel();
    return Error();
  });
  EXPECT_TRUE(Is(err, kErrCanceled)) << err.message();
  EXPECT_LT(ran.load(), 1000);
  ran = 0;
  EXPECT_TRUE(Is(group.ForEach(run, 5, 4,
                               [&](size_t) {
                                 ++ran;
                                 return Error();
                               }),
                 kErrCanceled));
  EXPECT_EQ(ran, 0);
}

// A step inside a step shares the places: the inner one gets what the outer left, here none, and runs inline.
TEST(TaskGroup, NestedStepsShareThePlaces) {
  TaskGroup group(2);
  std::atomic<int> inner_helpers{0};
  EXPECT_FALSE(group.ForEach(Context::Background(), 2, 2, [&](size_t) {
    const std::thread::id here = std::this_thread::get_id();
    return group.ForEach(Context::Background(), 50, 8, [&](size_t) {
      if (std::this_thread::get_id() != here) ++inner_helpers;
      return Error();
    });
  }));
  EXPECT_EQ(inner_helpers, 0);
  EXPECT_EQ(group.spare(), 1u);
}

TEST(TaskGroup, StartRunsAStageBesideTheCallerAndJoinGivesItsError) {
  TaskGroup group(1);  // a stage starts whatever is spare
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere{false};
  Result<Task> stage = group.Start([&] {
    elsewhere = std::this_thread::get_id() != caller;
    return NewError("stage failed");
  });
  ASSERT_TRUE(stage.ok());
  EXPECT_TRUE(stage->joinable());
  EXPECT_EQ(stage->join().message(), "stage failed");
  EXPECT_FALSE(stage->joinable());
  EXPECT_FALSE(stage->join());
  EXPECT_TRUE(elsewhere);

  Result<Task> thrown = group.Start([]() -> Error { throw std::runtime_error("let out"); });
  ASSERT_TRUE(thrown.ok());
  const Error err = thrown->join();
  ASSERT_TRUE(err);
  EXPECT_NE(err.message().find("let out"), std::string::npos) << err.message();
}

TEST(TaskGroup, AsideRunsOnASparePlaceElseNow) {
  const std::thread::id caller = std::this_thread::get_id();
  for (size_t size : {1u, 3u}) {
    TaskGroup group(size);
    std::atomic<bool> elsewhere{false};
    Task task = group.Aside([&] {
      elsewhere = std::this_thread::get_id() != caller;
      return NewError("aside");
    });
    EXPECT_EQ(task.join().message(), "aside");
    EXPECT_EQ(elsewhere.load(), size > 1) << "size " << size;
    EXPECT_EQ(group.spare(), size - 1);
  }
}

struct Noted {
  Noted(std::atomic<int>& f, std::atomic<int>& c, std::thread::id id) : freed(f), on_caller(c), caller(id) {}
  ~Noted() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (std::this_thread::get_id() == caller) ++on_caller;
    ++freed;
  }
  std::atomic<int>& freed;
  std::atomic<int>& on_caller;
  std::thread::id caller;
};

// What a run's group is given to free goes on a spare place and is freed by the time WaitReleased returns or the
// group goes; without a spare place, or in the process's own group, it is freed at once.
TEST(TaskGroup, ReleaseFreesBesideTheCallerAndIsDoneWhenTheGroupIs) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> freed{0};
  std::atomic<int> on_caller{0};
  auto made = [&] { return std::make_unique<Noted>(freed, on_caller, caller); };
  {
    TaskGroup group(4);
    group.Release(made());
    group.Release(made());
    group.WaitReleased();
    EXPECT_EQ(freed, 2);
    group.Release(made());
  }
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(on_caller, 0);

  TaskGroup single(1);
  single.Release(made());
  EXPECT_EQ(freed, 4);
  EXPECT_EQ(on_caller, 1);
  TaskGroup::Current().Release(made());
  EXPECT_EQ(freed, 5);
  EXPECT_EQ(on_caller, 2);
}

// A run's group is the current one while it lasts; with a CPU limit below the processors, the run's threads keep
// to that many; its kept stacks are bounded by its size and gone when it ends.
TEST(RunTasks, IsTheCurrentGroupAndKeepsTheRunToItsProcessors) {
  TaskGroup& own = TaskGroup::Current();
  const int available = platform::AvailableProcessors();
  {
    RunTasks run(0);
    EXPECT_EQ(&TaskGroup::Current(), &run.group());
    EXPECT_EQ(run.group().size(), static_cast<size_t>(available));
    {
      RunTasks inner(1);
      EXPECT_EQ(&TaskGroup::Current(), &inner.group());
      EXPECT_EQ(inner.group().size(), 1u);
      std::atomic<int> seen{0};
      Result<Task> stage = TaskGroup::Current().Start([&] {
        seen = platform::AvailableProcessors();
        return Error();
      });
      ASSERT_TRUE(stage.ok());
      EXPECT_FALSE(stage->join());
      EXPECT_EQ(seen, 1);
      EXPECT_EQ(platform::AvailableProcessors(), 1);
      EXPECT_LE(platform::KeptStacks(), 2u);
    }
    EXPECT_EQ(&TaskGroup::Current(), &run.group());
    EXPECT_EQ(platform::AvailableProcessors(), available);
    EXPECT_FALSE(TaskGroup::Current().ForEach(Context::Background(), 64, 8, [](size_t) { return Error(); }));
  }
  EXPECT_EQ(&TaskGroup::Current(), &own);
  EXPECT_EQ(platform::KeptStacks(), 0u);
}

}  // namespace
}  // namespace tovrik::base

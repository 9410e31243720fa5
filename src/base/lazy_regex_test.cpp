#include "base/lazy_regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

namespace tovrik::base {
namespace {

// Constant-initialised and without an exit-time destructor: declaring one adds no load-time work.
static_assert(std::is_trivially_destructible_v<LazyRegex>);
constinit const LazyRegex kDeclared(R"re((?m)^name:\s*(\S+))re");

TEST(LazyRegex, CompilesOnFirstUseOnly) {
  const std::uint64_t before = Regex::CompileCount();
  EXPECT_FALSE(kDeclared.compiled());
  EXPECT_EQ(kDeclared.pattern(), R"re((?m)^name:\s*(\S+))re");
  EXPECT_EQ(Regex::CompileCount(), before);

  std::vector<Span> groups;
  ASSERT_TRUE(kDeclared->FindSubmatch("x\nname: tovrik\n", &groups));
  EXPECT_EQ(groups[1].In("x\nname: tovrik\n"), "tovrik");
  EXPECT_TRUE(kDeclared.compiled());
  EXPECT_EQ(Regex::CompileCount(), before + 1);

  // Later uses share the one compiled pattern.
  const Regex* first = &kDeclared.get();
  EXPECT_EQ(&*kDeclared, first);
  EXPECT_EQ(kDeclared.operator->(), first);
  EXPECT_FALSE(kDeclared->Match("names: x"));
  EXPECT_EQ(Regex::CompileCount(), before + 1);
}

TEST(LazyRegex, KeepsTheOptions) {
  static const LazyRegex longest("a|ab", RegexOptions{.longest = true});
  static const LazyRegex first("a|ab");
  EXPECT_TRUE(longest->longest());
  EXPECT_EQ(longest->Find("ab")->end, 2);
  EXPECT_EQ(first->Find("ab")->end, 1);
}

// Many workers may make the first use at the same moment: exactly one compilation happens and every thread sees
// the same, complete pattern. Run under the sanitizers, this also checks the publication is race-free.
TEST(LazyRegex, ConcurrentFirstUseCompilesOnce) {
  static const LazyRegex shared(R"re(\b(gem|crate|module)\s+"([^"]+)")re");
  constexpr int kThreads = 16;
  const std::uint64_t before = Regex::CompileCount();
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<const Regex*> seen(kThreads, nullptr);
  std::vector<int> matched(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      seen[static_cast<std::size_t>(t)] = &shared.get();
      std::vector<Span> groups;
      const std::string_view text = R"(crate "serde")";
      if (shared->FindSubmatch(text, &groups) && groups[2].In(text) == "serde")
        matched[static_cast<std::size_t>(t)] = 1;
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  go.store(true);
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(Regex::CompileCount(), before + 1);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[static_cast<std::size_t>(t)], seen[0]) << t;
    EXPECT_EQ(matched[static_cast<std::size_t>(t)], 1) << t;
  }
}

TEST(LazyRegexDeathTest, ABrokenPatternStopsTheProcessAtFirstUse) {
  static const LazyRegex broken("a(b");
  EXPECT_FALSE(broken.compiled());
  EXPECT_EXIT((void)broken.get(), ::testing::ExitedWithCode(2), R"(panic: regexp: Compile\(`a\(b`\): missing \))");
}

}  // namespace
}  // namespace tovrik::base

/*
 * Exercises the public counting call: which refusal wins, which grammar is reported, how a context
 * ends a count, and how concurrent first callers share one grammar. The tests use the real grammar
 * table. Only the cancellation test goes through the line hook, because it must act at a known
 * line.
 */
#include "codemetrics/ucxprocessor/count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::codemetrics::ucxprocessor {
namespace {

const base::Context kBackground;

TEST(Count, ChecksInOrder) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view language;
    std::string_view content;
    base::Error want;  // nil: counted
    std::string_view message;
  };
  // Inputs with two faults show the order of the checks: bytes that are neither UTF-8 nor free of
  // NUL fail on the grammar for "Klingon" and on the encoding for "C". The `sv` suffix keeps the
  // NUL, which would otherwise end the literal. Language names are case-sensitive, so "c" has no
  // grammar.
  const Case cases[] = {
      {"Klingon", "x\n", ErrNoGrammar, "no ucx grammar for language: Klingon"},
      {"c", "x\n", ErrNoGrammar, "no ucx grammar for language: c"},
      {"Klingon", "\xff\0"sv, ErrNoGrammar, "no ucx grammar for language: Klingon"},
      {"C", "\xff\n", ErrNonUTF8Content, "code metrics require UTF-8 content"},
      {"C", "\xed\xa0\x80\n", ErrNonUTF8Content, "code metrics require UTF-8 content"},  // a surrogate
      {"C", "\xff\0"sv, ErrNonUTF8Content, "code metrics require UTF-8 content"},
      {"C", "a\0b"sv, ErrBinaryContent, "binary content cannot be counted"},
      {"C", "", base::Error(), ""},
      {"C", "\xef\xbf\xbd\n", base::Error(), ""},  // U+FFFD itself is valid
  };
  for (const Case& c : cases) {
    auto got = Count(kBackground, "f", c.language, c.content);
    if (c.want.ok()) {
      EXPECT_TRUE(got.ok()) << c.language << ": " << got.error().message();
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.language;
    // `Is` must see through the wrapping, as the returned message also names the language.
    EXPECT_TRUE(base::Is(got.error(), c.want)) << got.error().message();
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(Count, ReportsTheGrammarAndCounts) {
  struct Case {
    std::string_view language, grammar;
  };
  // The grammar's name can differ from the language's: "Text" is counted as "Plain Text", and
  // "TSX" shares a grammar with "TypeScript".
  const Case cases[] = {{"Text", "Plain Text"}, {"TSX", "TypeScript"}, {"TypeScript", "TypeScript"}};
  for (const Case& c : cases) {
    auto got = Count(kBackground, "f", c.language, "a\n\n// b\n");
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->grammar, c.grammar);
    EXPECT_EQ(got->lines, 3);
    EXPECT_EQ(got->blank, 1);
  }
  auto empty = Count(kBackground, "f", "Go", "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->grammar, "Go");
  // An empty file has no lines at all, not one blank line.
  EXPECT_EQ(empty->lines + empty->code + empty->comment + empty->blank + empty->complexity, 0);
}

TEST(Count, StopsWithTheContextError) {
  // Cancelled before the call: the context's error wins even over a language without a grammar.
  base::Context cancelled = base::Context::WithCancel(kBackground);
  cancelled.Cancel();
  auto before = Count(cancelled, "f", "Klingon", "x");
  ASSERT_FALSE(before.ok());
  EXPECT_TRUE(before.error().SameAs(base::kErrCanceled));

  // A negative timeout puts the deadline in the past before the call starts.
  base::Context past = base::Context::WithTimeout(kBackground, -std::chrono::seconds(1));
  auto late = Count(past, "f", "C", "x");
  ASSERT_FALSE(late.ok());
  EXPECT_TRUE(late.error().SameAs(base::kErrDeadlineExceeded));

  // Cancelled while counting (at the tenth line end): the error, never partial counts.
  std::string text;
  // The text is shorter than the 256 lines between two ordinary context checks. Setting the hook
  // makes the counter ask at each line, so it can stop inside the text.
  for (int i = 0; i < 100; ++i) text += "x = 1;\n";
  base::Context ctx = base::Context::WithCancel(kBackground);
  std::int64_t last_line = 0;
  const std::function<void(std::int64_t)> hook = [&](std::int64_t lines) {
    last_line = lines;
    if (lines == 10) ctx.Cancel();
  };
  auto during = internal::CountWithLineHook(ctx, "f", "C", text, &hook);
  ASSERT_FALSE(during.ok());
  EXPECT_TRUE(during.error().SameAs(base::kErrCanceled));
  EXPECT_EQ(last_line, 10);  // counting ended at the first refused line
}

TEST(Count, CompilesAGrammarOnceForConcurrentCallers) {
  // "Nim" is counted by no other test of this program, so the threads race for its first compilation.
  const std::string text = "proc f() =\n  if x == 1: discard # c\n\"\"\"doc\"\"\"\n";
  std::vector<std::thread> threads;
  // Slots start as errors, so one that was never filled would fail the check below. The vector
  // keeps its size and each thread writes only its own slot, so no lock is needed.
  std::vector<base::Result<CountResult>> results(8, base::Result<CountResult>(base::kErrCanceled));
  std::atomic<bool> go{false};
  for (std::size_t i = 0; i < results.size(); ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      results[i] = Count(kBackground, "f", "Nim", text);
    });
  }
  // Threads spin until this store, so that the eight calls start close together.
  go.store(true);
  for (auto& t : threads) t.join();
  // This call finds the grammar already compiled and gives the reference for the concurrent
  // results.
  auto serial = Count(kBackground, "f", "Nim", text);
  ASSERT_TRUE(serial.ok());
  for (const auto& r : results) {
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->lines, serial->lines);
    EXPECT_EQ(r->code, serial->code);
    EXPECT_EQ(r->comment, serial->comment);
    EXPECT_EQ(r->complexity, serial->complexity);
  }
  EXPECT_EQ(serial->complexity, 2);  // "if " and "== "
}

}  // namespace
}  // namespace tovrik::codemetrics::ucxprocessor

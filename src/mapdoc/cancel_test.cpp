// Cancellation of the long loops over a map's records: normalisation and validation end with the context's own
// error, and a loop cancelled midway stops within one stretch of records between its looks at the context.
#include <gtest/gtest.h>

#include <atomic>

#include "base/context.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"

namespace tovrik::mapdoc {
namespace {

TEST(ForEachIndex, StopsSoonAfterTheContextIsCancelled) {
  // Below and above the length from which the list is cut into runs done at once.
  for (size_t count : {size_t{20000}, size_t{200000}}) {
    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    std::atomic<bool> cancelled{false};
    std::atomic<size_t> after{0};
    const size_t at = count / 3;
    base::Error err = internal::ForEachIndex(ctx, count, [&](size_t i) -> base::Error {
      if (cancelled) ++after;
      if (i == at) {
        ctx.Cancel();
        cancelled = true;
      }
      return base::Error();
    });
    EXPECT_TRUE(base::Is(err, base::kErrCanceled)) << count;
    // Every run (four at most) stops at its next look: at most one stretch of records each after the cancellation.
    EXPECT_LE(after.load(), 4 * internal::kCheckEvery) << count;
    EXPECT_LT(after.load(), count - at - 1) << count;

    std::atomic<size_t> all{0};
    EXPECT_FALSE(internal::ForEachIndex(base::Context::Background(), count, [&](size_t) -> base::Error {
      ++all;
      return base::Error();
    }));
    EXPECT_EQ(all.load(), count);
  }
}

TEST(Normalize, ACancelledContextEndsItWithTheContextError) {
  const Document doc = testing::GenerateMap(5);
  auto whole = Normalize(base::Context::Background(), Document(doc));
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  EXPECT_EQ(*whole, *Normalize(doc));

  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  for (bool fresh : {false, true}) {
    auto stopped = fresh ? NormalizeWithFreshIDs(cancelled, Document(*whole)) : Normalize(cancelled, Document(doc));
    ASSERT_FALSE(stopped.ok()) << fresh;
    EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled));
    EXPECT_EQ(stopped.error().message(), "context canceled");
  }
  base::Error invalid = internal::ValidateWithFreshIDs(cancelled, *whole);
  EXPECT_TRUE(base::Is(invalid, base::kErrCanceled));
  EXPECT_FALSE(internal::ValidateWithFreshIDs(base::Context::Background(), *whole));
}

}  // namespace
}  // namespace tovrik::mapdoc

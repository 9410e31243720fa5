#include "base/error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tovrik::base {
namespace {

struct OffsetDetail : ErrorDetail {
  explicit OffsetDetail(long o) : offset(o) {}
  long offset;
};

Result<int> Half(int n) {
  if (n % 2 != 0) return NewError("odd number");
  return n / 2;
}

Result<int> Quarter(int n) {
  TOVRIK_ASSIGN_OR_RETURN(int h, Half(n));
  TOVRIK_ASSIGN_OR_RETURN(int q, Half(h));
  return q;
}

TEST(Error, WrapKeepsIdentityAndText) {
  static const Error kNotFound = NewSentinel("object not found");
  Error err = Wrap(Wrap(kNotFound, "read tree"), "scan");
  EXPECT_EQ(err.message(), "scan: read tree: object not found");
  EXPECT_TRUE(Is(err, kNotFound));
  EXPECT_FALSE(Is(err, NewSentinel("object not found")));  // same text, other identity
  EXPECT_FALSE(Is(Error(), kNotFound));
  EXPECT_TRUE(Wrap(Error(), "x").ok());
  Error placed = WrapWithText(kNotFound, "object not found: abc");
  EXPECT_TRUE(Is(placed, kNotFound));
}

TEST(Error, DetailFoundThroughChain) {
  Error err = Wrap(WithDetail("bad entry", std::make_shared<OffsetDetail>(42)), "pack");
  const auto* d = As<OffsetDetail>(err);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->offset, 42);
  EXPECT_EQ(As<OffsetDetail>(NewError("x")), nullptr);
}

TEST(Result, ValueOrError) {
  EXPECT_EQ(*Quarter(8), 2);
  Result<int> r = Quarter(6);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "odd number");
}

// Reading the value of a failed result is refused in every build, with the result's own error.
TEST(Result, ValueOfAnErrorThrowsInEveryBuild) {
  static const Error kOdd = NewSentinel("odd number");
  Result<std::string> r = Wrap(kOdd, "half");
  try {
    (void)r.value();
    FAIL() << "value() of an error returned";
  } catch (const BadResultAccess& e) {
    EXPECT_STREQ(e.what(), "value of a failed result: half: odd number");
    EXPECT_TRUE(Is(e.error(), kOdd));
  }
  EXPECT_THROW((void)std::move(r).value(), BadResultAccess);
  const Result<std::string>& cr = r;
  EXPECT_THROW((void)*cr, BadResultAccess);
}

// Whatever a task lets out becomes one error; nothing escapes the barrier.
TEST(CatchAll, EveryExceptionBecomesAnError) {
  static const Error kOdd = NewSentinel("odd number");
  struct Case {
    const char* name;
    void (*raise)();
    const char* want;
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "out of memory"},
      {"failed result", [] { (void)Result<int>(Wrap(kOdd, "half")).value(); },
       "value of a failed result: half: odd number"},
      {"system_error",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "start thread"); },
       "start thread: Resource temporarily unavailable"},
      {"bad_variant_access", [] { (void)std::get<1>(std::variant<int, long>(1)); }, nullptr},
      {"not an exception", [] { throw 7; }, "unexpected failure"},
  };
  for (const Case& c : cases) {
    Error err = CatchAll([&] {
      c.raise();
      return Error();
    });
    ASSERT_TRUE(err) << c.name;
    if (c.want != nullptr) {
      EXPECT_EQ(err.message(), c.want) << c.name;
    }
  }
  EXPECT_TRUE(Is(CatchAll([] { return Error(Result<int>(Wrap(kOdd, "x")).value() ? Error() : Error()); }), kOdd));
  EXPECT_TRUE(CatchAll([] { return Error(); }).ok());
  EXPECT_EQ(CatchAll([] { return NewError("plain"); }).message(), "plain");
}

}  // namespace
}  // namespace tovrik::base

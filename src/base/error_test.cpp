#include "base/error.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovrik::base

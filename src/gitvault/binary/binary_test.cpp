/*
 * Checks the binary readers, the dot-name tests of pathutil and the buffer pools of sync. Trickle
 * feeds the readers one byte per call, so they must cope with short reads and take their
 * unbuffered paths, and its position shows how much they consumed. The pool tests take buffers and
 * hand them back, then look at what the next takers receive.
 */
#include <gtest/gtest.h>

#include "gitvault/binary/binary.h"
#include "gitvault/pathutil/pathutil.h"
#include "gitvault/sync/pools.h"

namespace tovrik::gitvault::binary {
namespace {

// A reader that hands out one byte per call and is not buffered.
class Trickle final : public ioutil::Reader {
 public:
  explicit Trickle(std::string d) : d_(std::move(d)) {}
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    // The end is tested before the length, so an empty read at the end still reports
    // ErrEndOfStream.
    if (pos_ >= d_.size()) return {0, ioutil::ErrEndOfStream};
    if (len == 0) return {0, base::Error()};
    p[0] = static_cast<uint8_t>(d_[pos_++]);
    return {1, base::Error()};
  }
  // Public so that tests can check how many bytes a reader consumed.
  size_t pos_ = 0;

 private:
  std::string d_;
};

// The eight 0xfe bytes bring the value to 2^56 - 2, the last one that may continue, and 0x7f
// completes INT64_MAX. Eight 0xff bytes go past that limit, so the same length overflows.
TEST(BinaryTest, VariableWidthInt) {
  struct Case {
    std::string in;
    int64_t want;
    const base::Error* err;
  } cases[] = {
      {"\x05", 5, nullptr},
      {std::string("\x80\x00", 2), 128, nullptr},
      {"\x81\x7f", 383, nullptr},
      {"\xff\x7f", 16511, nullptr},
      {std::string(8, '\xfe') + "\x7f", INT64_MAX, nullptr},
      {std::string(8, '\xff') + "\x01", 0, &ErrVariableWidthIntOverflow},
      {"\x80", 0, &ioutil::ErrEndOfStream},
      {"", 0, &ioutil::ErrEndOfStream},
  };
  for (const auto& c : cases) {
    Trickle r(c.in);
    auto v = ReadVariableWidthInt(r);
    if (c.err == nullptr) {
      ASSERT_TRUE(v.ok()) << v.error().message();
      EXPECT_EQ(*v, c.want);
    } else {
      ASSERT_FALSE(v.ok());
      EXPECT_TRUE(v.error().SameAs(*c.err)) << v.error().message();
    }
  }
  // All nine bytes carry the continuation bit, so only the overflow check can stop the loop before
  // the data ends.
  Trickle overflow(std::string(9, '\xff'));
  EXPECT_FALSE(ReadVariableWidthInt(overflow).ok());
  EXPECT_EQ(overflow.pos_, 8u);  // no ninth byte read
}

TEST(BinaryTest, FixedWidthAndUntil) {
  Trickle three("abc");
  EXPECT_TRUE(ReadUint32(three).error().SameAs(ioutil::ErrUnexpectedEOF));
  Trickle none("");
  EXPECT_TRUE(ReadUint32(none).error().SameAs(ioutil::ErrEndOfStream));
  Trickle be("\x01\x02\x03\x04\x05\x06");
  EXPECT_EQ(*ReadUint32(be), 0x01020304u);
  // Continues at the fifth byte, which shows that the 32-bit read took exactly four.
  EXPECT_EQ(*ReadUint16(be), 0x0506u);
  Trickle h(std::string(19, 'x'));
  EXPECT_TRUE(ReadHash(h).error().SameAs(ioutil::ErrUnexpectedEOF));

  // The explicit length keeps the zero byte and the 'c' after it; a plain literal would end at the
  // zero.
  const std::string data("ab\0c", 4);
  Trickle plain(data);
  EXPECT_EQ(*ReadUntil(plain, 0), "ab");
  // Two letters and the delimiter are consumed, and 'c' is left for the next read.
  EXPECT_EQ(plain.pos_, 3u);
  ioutil::BytesReader src(data);
  // A BufReader sends ReadUntil down its other branch, which must give the same text and leave 'c'
  // as the next byte.
  ioutil::BufReader buffered(16, &src);
  EXPECT_EQ(*ReadUntil(buffered, 0), "ab");
  EXPECT_EQ(*buffered.ReadByte(), 'c');
  Trickle nodelim("abc");
  EXPECT_TRUE(ReadUntil(nodelim, 0).error().SameAs(ioutil::ErrEndOfStream));

  // Multi-field reads tell a stop at a field boundary from one inside a field.
  uint8_t out[8];
  Trickle at_boundary("abcd");
  EXPECT_TRUE(ReadFields(at_boundary, out, {4, 4}).SameAs(ioutil::ErrEndOfStream));
  Trickle inside("abcdef");
  EXPECT_TRUE(ReadFields(inside, out, {4, 4}).SameAs(ioutil::ErrUnexpectedEOF));
}

// The HFS cases match despite an ignorable code point between or before the dots and despite
// letter case, but not with an accented letter. The NTFS cases still match when a space, a further
// dot or a colon with a stream name follows the two dots.
TEST(PathUtilTest, DotForms) {
  struct Case {
    std::string name;
    std::string needle;
    bool hfs;
  } hfs[] = {
      {".\xe2\x80\x8c.", ".", true},  // U+200C between the dots
      {"..x", ".", false},
      {".", ".", false},
      {"..", ".", true},
      {".GIT", "git", true},
      {".g\xc3\xaft", "git", false},
      {"\xef\xbb\xbf..", ".", true},
  };
  for (const auto& c : hfs) EXPECT_EQ(pathutil::IsHFSDot(c.name, c.needle), c.hfs) << c.name;
  struct NCase {
    std::string name;
    bool want;
  } ntfs[] = {{"..", true},   {".. ", true},  {"...", true}, {"..:stream", true},
              {". .", false}, {"..x", false}, {".", false}};
  for (const auto& c : ntfs) EXPECT_EQ(pathutil::IsNTFSDot(c.name, ".", ""), c.want) << c.name;
}

TEST(PoolsTest, BuffersComeBackEmpty) {
  auto b = sync::GetBytesBuffer();
  // Leaves content behind on purpose, so that a reused buffer that was not cleared would fail the
  // check below.
  b->assign(100, 'x');
  sync::PutBytesBuffer(std::move(b));
  auto again = sync::GetBytesBuffer();
  EXPECT_TRUE(again->empty());
  sync::PutBytesBuffer(std::move(again));
  auto s = sync::GetByteSlice();
  EXPECT_EQ(s->size(), 16384u);
  sync::PutByteSlice(std::move(s));
}

// The idle buffers keep a bounded amount of memory: large ones beyond the budget, and any very large one, are
// freed when handed back instead of pinning their memory for the process's life.
TEST(PoolsTest, IdleBuffersKeepABoundedAmountOfMemory) {
  // Ten buffers of 12 MiB make 120 MiB handed back in all, besides the single one of 32 MiB.
  constexpr size_t kLarge = size_t{12} << 20;
  std::vector<std::unique_ptr<std::string>> held;
  for (int i = 0; i < 10; ++i) {
    held.push_back(sync::GetBytesBuffer());
    held.back()->reserve(kLarge);
  }
  auto huge = sync::GetBytesBuffer();
  huge->reserve(size_t{32} << 20);
  sync::PutBytesBuffer(std::move(huge));
  for (auto& b : held) sync::PutBytesBuffer(std::move(b));
  // The loop above moved the buffers out, so only null pointers are dropped here.
  held.clear();
  size_t kept = 0;
  // Every buffer taken stays in `held`, so none can return to the pool and be counted twice.
  // Capacity tells a reused large buffer from a small or new one.
  for (int i = 0; i < 64; ++i) {
    held.push_back(sync::GetBytesBuffer());
    if (held.back()->capacity() >= kLarge) kept += held.back()->capacity();
  }
  EXPECT_LE(kept, sync::kMaxIdleBufferBytes);
  EXPECT_GT(kept, 0u);  // buffers are still reused
  for (auto& b : held) sync::PutBytesBuffer(std::move(b));
}

}  // namespace
}  // namespace tovrik::gitvault::binary

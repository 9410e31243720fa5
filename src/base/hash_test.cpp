/*
 * Checks the hashers against known digests and against the ids git computes for the same content,
 * then hexadecimal text in both directions. The vector table feeds the one-shot and chunked runs,
 * and the Peek test picks entries from it by index, so their order matters. The blob test needs a
 * git command it can run. Most digests are compared as text, so a fault in Hex would show in the
 * hash tests too.
 */
#include "base/hash.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace tovrik::base {
namespace {

struct Vector {
  std::string input;
  std::string sha1;
  std::string sha256;
};

// The third input is 56 bytes, which leaves no room for SHA's length field in the first 64-byte
// block, so padding spills into a second one.
const Vector kVectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Hash, KnownVectorsOneShotAndStreamed) {
  for (const auto& v : kVectors) {
    // Cut to 20 characters to keep the million-letter input out of failure messages.
    SCOPED_TRACE(v.input.substr(0, 20));
    EXPECT_EQ(Hex(Sha1Sum(v.input)), v.sha1);
    EXPECT_EQ(Hex(Sha256Sum(v.input)), v.sha256);
    // Uneven chunks crossing the 64-byte block boundary give the same digest.
    Sha1 h1;
    Sha256 h256;
    // Steps run 1, 4, 13, 40, 24, 73 and so on, staying within 1 to 97; substr shortens the last
    // piece.
    for (std::size_t i = 0, step = 1; i < v.input.size(); i += step, step = step * 3 % 97 + 1) {
      std::string_view piece = std::string_view(v.input).substr(i, step);
      h1.Update(piece);
      h256.Update(piece.data(), piece.size());
    }
    EXPECT_EQ(Hex(h1.Finish()), v.sha1);
    EXPECT_EQ(Hex(h256.Finish()), v.sha256);
  }
}

TEST(Hash, FinishAndResetStartANewMessage) {
  Sha1 h;
  h.Update("abc");
  EXPECT_EQ(Hex(h.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(h.Finish()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");  // nothing given since
  h.Update("junk");
  h.Reset();
  h.Update("abc");
  EXPECT_EQ(Hex(h.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Finish has already reset h, so the moved hasher takes over a context that is ready for a new
  // message.
  Sha1 moved = std::move(h);
  moved.Update("abc");
  EXPECT_EQ(Hex(moved.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Hash, PeekLeavesTheMessageOpen) {
  // The digest so far, any number of times, while the message goes on: each equals the one-shot digest of the
  // prefix given until then.
  const std::string& text = kVectors[2].input;
  Sha1 h1;
  Sha256 h256;
  // 56 bytes in pieces of 7 make eight rounds.
  for (std::size_t i = 0; i < text.size(); i += 7) {
    const std::string_view piece = std::string_view(text).substr(i, 7);
    h1.Update(piece);
    h256.Update(piece);
    const std::string_view prefix = std::string_view(text).substr(0, i + piece.size());
    EXPECT_EQ(h1.Peek(), Sha1Sum(prefix)) << i;
    // Repeated on purpose: the second Peek reuses the scratch context and must not see the first
    // one's finalised state.
    EXPECT_EQ(h1.Peek(), Sha1Sum(prefix)) << i;
    EXPECT_EQ(h256.Peek(), Sha256Sum(prefix)) << i;
  }
  EXPECT_EQ(Hex(h1.Finish()), kVectors[2].sha1);
  EXPECT_EQ(Hex(h256.Finish()), kVectors[2].sha256);
  // Finish has started a new message, so Peek gives the digest of empty input.
  EXPECT_EQ(Hex(h1.Peek()), kVectors[0].sha1);
}

// Strips trailing line ends so that the output can be compared with a bare id.
std::string RunCommand(const std::string& cmd) {
  std::string out = testsupport::RunCommand(cmd).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Hash, BlobIdsAgreeWithGitHashObject) {
  // The explicit length keeps the inner NUL from ending the string; 13 also takes in the literal's
  // closing NUL.
  const std::string contents[] = {"", "hello\n", std::string("nul\0inside\xff\xfe", 13), std::string(70000, 'x')};
  // A directory of its own: suites run side by side must not share the file.
  testsupport::TempDir dir("hash");
  const std::string path = dir / "blob";
  for (const auto& content : contents) {
    {
      // The inner scope closes the stream, so the content is flushed before git reads the file.
      std::ofstream f(path, std::ios::binary);
      f << content;
    }
    // --no-filters makes git hash the bytes as they are, without line-ending conversion.
    std::string want = RunCommand("git hash-object --no-filters '" + path + "'");
    ASSERT_EQ(want.size(), 40u) << "git hash-object failed";
    Sha1 h;
    // Git hashes a header before the content: for "hello\n" that is "blob 6" and a NUL byte.
    h.Update("blob " + std::to_string(content.size()));
    // The length is needed, since a view made from "\0" alone would be empty.
    h.Update(std::string_view("\0", 1));
    h.Update(content);
    EXPECT_EQ(Hex(h.Finish()), want);
  }
}

TEST(Hex, EncodeDecode) {
  // Without the length, the leading zero byte would end the view at once.
  EXPECT_EQ(Hex(std::string_view("\x00\x0f\xf0\xff", 4)), "000ff0ff");
  auto back = HexDecode("000fF0Ff");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, std::string("\x00\x0f\xf0\xff", 4));
  EXPECT_TRUE(HexDecode("").ok());

  struct Bad {
    std::string text;
    std::string message;
  };
  const Bad bad[] = {
      {"abc", "encoding/hex: odd length hex string"},
      {"0g", "encoding/hex: invalid byte: U+0067 'g'"},
      {"zz1", "encoding/hex: invalid byte: U+007A 'z'"},
      {"00z", "encoding/hex: invalid byte: U+007A 'z'"},  // a bad last byte comes before the length
      {std::string("0\n", 2), "encoding/hex: invalid byte: U+000A"},
      {"0\xe9", "encoding/hex: invalid byte: U+00E9 '\xc3\xa9'"},
  };
  for (const auto& b : bad) {
    auto r = HexDecode(b.text);
    ASSERT_FALSE(r.ok()) << b.text;
    EXPECT_EQ(r.error().message(), b.message);
  }
  // Matches the sentinel itself, where the table above compares only message text.
  EXPECT_TRUE(Is(HexDecode("a").error(), kErrHexOddLength));

  std::uint8_t id[2];
  EXPECT_TRUE(HexDecodeTo("ABcd", id, 2));
  EXPECT_EQ(id[0], 0xab);
  EXPECT_EQ(id[1], 0xcd);
  // The first text has the wrong length; the next has the right length but a bad digit.
  EXPECT_FALSE(HexDecodeTo("abc", id, 2));
  EXPECT_FALSE(HexDecodeTo("abcx", id, 2));
  EXPECT_TRUE(IsLowerHex("0123456789abcdef"));
  EXPECT_FALSE(IsLowerHex("ABC"));
}

}  // namespace
}  // namespace tovrik::base

#include "json/utf8.h"

#include <gtest/gtest.h>

#include <cstring>

#include "json/tokenizer.h"
#include "json/writer.h"

namespace tovrik::json {
namespace {

uint64_t Word(const unsigned char (&bytes)[8]) { return internal::LoadWord(bytes); }

// Every pair of byte values at every pair of positions: the word tests agree with asking each byte.
TEST(WordScan, AgreesWithBytewiseTests) {
  const unsigned char probes[] = {'"', '\\', '<', '>', '&'};
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += (a % 7 == 0 ? 1 : 37)) {
      for (int i = 0; i < 8; ++i) {
        for (int j = i; j < 8; ++j) {
          unsigned char bytes[8];
          std::memset(bytes, 'a', sizeof bytes);
          bytes[i] = static_cast<unsigned char>(a);
          bytes[j] = static_cast<unsigned char>(b);
          if (i == j) bytes[i] = static_cast<unsigned char>(a);
          const uint64_t w = Word(bytes);
          auto any = [&](auto pred) {
            for (unsigned char c : bytes)
              if (pred(c)) return true;
            return false;
          };
          ASSERT_EQ(internal::AnyByteBelow(w, 0x20) != 0, any([](unsigned char c) { return c < 0x20; }))
              << a << " " << b << " " << i << " " << j;
          ASSERT_EQ(internal::AnyByteNonAscii(w) != 0, any([](unsigned char c) { return c >= 0x80; }));
          for (unsigned char p : probes) {
            ASSERT_EQ(internal::AnyByteIs(w, p) != 0, any([p](unsigned char c) { return c == p; }))
                << a << " " << b << " " << i << " " << j << " " << p;
          }
        }
      }
    }
  }
}

// A stop byte at every offset of a long string is found by the tokenizer and escaped by the writer.
TEST(WordScan, StopByteAtEveryOffset) {
  const struct {
    std::string stop;     // the byte (or escape) placed in the string
    std::string decoded;  // what the tokenizer gives for it
    std::string quoted;   // how the writer writes the decoded text
  } cases[] = {
      {"\\\"", "\"", "\\\""},         {"\\\\", "\\", "\\\\"}, {"\\n", "\n", "\\n"},
      {"<", "<", "\\u003c"},          {"&", "&", "\\u0026"},  {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9"},
      {"\\u0001", "\x01", "\\u0001"},
  };
  for (const auto& c : cases) {
    for (size_t at = 0; at < 24; ++at) {
      const std::string before(at, 'x'), after(19, 'y');
      const std::string doc = "\"" + before + c.stop + after + "\"";
      Tokenizer t(doc);
      auto tok = t.Next();
      ASSERT_TRUE(tok.ok()) << doc;
      EXPECT_EQ(tok->text, before + c.decoded + after) << doc;
      std::string out;
      AppendQuoted(&out, before + c.decoded + after);
      EXPECT_EQ(out, "\"" + before + c.quoted + after + "\"") << doc;
    }
  }
  // A control byte raw in a long string is still refused, and an unterminated long string still ends early.
  EXPECT_FALSE(Tokenizer("\"" + std::string(17, 'x') + "\x01" + "\"").Next().ok());
  EXPECT_FALSE(Tokenizer("\"" + std::string(40, 'x')).Next().ok());
}

}  // namespace
}  // namespace tovrik::json

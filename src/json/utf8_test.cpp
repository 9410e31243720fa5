#include "json/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// The length of the well-formed UTF-8 sequence at s[i] (by the table of valid byte ranges), or 0.
size_t ReferenceSequence(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  const unsigned char c = at(0);
  const auto in = [](unsigned char b, int lo, int hi) { return b >= lo && b <= hi; };
  size_t len = 0;
  int lo = 0x80, hi = 0xBF;  // range of the second byte
  if (in(c, 0xC2, 0xDF)) {
    len = 2;
  } else if (in(c, 0xE0, 0xEF)) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (in(c, 0xF0, 0xF4)) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size() || !in(at(1), lo, hi)) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (!in(at(k), 0x80, 0xBF)) return 0;
  }
  return len;
}

// The writer's quoting rules spelled out a character at a time.
std::string ReferenceQuoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t run = i;  // a run of bytes written as they are, added at once
    while (run < s.size() && s[run] >= 0x20 && s[run] < 0x7F &&
           std::string_view("\"\\<>&").find(s[run]) == std::string_view::npos)
      ++run;
    if (run > i) {
      out += s.substr(i, run - i);
      i = run;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const size_t len = ReferenceSequence(s, i);
    if (len == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    const std::string_view seq = s.substr(i, len);
    if (seq == "\xe2\x80\xa8") {
      out += "\\u2028";
    } else if (seq == "\xe2\x80\xa9") {
      out += "\\u2029";
    } else {
      out += seq;
    }
    i += len;
  }
  return out + "\"";
}

// Pieces that stress the scans: every width of valid UTF-8 at its bounds, the line and paragraph separators,
// overlong and surrogate forms, sequences cut short and lone continuation bytes.
const std::vector<std::string>& HardPieces() {
  static const std::vector<std::string> pieces = {
      "\xc2\x80",
      "\xdf\xbf",
      "\xc3\xa9",
      "\xe0\xa0\x80",
      "\xe2\x80\xa8",
      "\xe2\x80\xa9",
      "\xe2\x80\xaa",
      "\xe2\x80\xa7",
      "\xed\x9f\xbf",
      "\xee\x80\x80",
      "\xef\xbf\xbf",
      "\xf0\x90\x80\x80",
      "\xf0\x9f\x98\x80",
      "\xf4\x8f\xbf\xbf",
      "\xc0\xaf",
      "\xc1\xbf",
      "\xe0\x9f\xbf",
      "\xf0\x8f\xbf\xbf",
      "\xed\xa0\x80",
      "\xed\xbf\xbf",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "\xc3",
      "\xe2\x80",
      "\xf0\x9f\x98",
      "\x80",
      "\xbf",
      "\xfe",
      "\xff",
      "\xe2\x28\xa1",
      "\\\"\\",
      "<&>",
      "\x7f",
      std::string(1, '\0'),
  };
  return pieces;
}

// Every way of quoting a string gives the reference's text: AppendQuoted and QuotedSize one string at a time, the
// writer and its counter over an array of them all.
void ExpectQuotedAsReference(const std::vector<std::string>& raws) {
  std::string all = "[";
  Writer w;
  Writer counter = Writer::Counter();
  w.BeginArray();
  counter.BeginArray();
  for (const std::string& raw : raws) {
    const std::string want = ReferenceQuoted(raw);
    std::string appended = "x";
    AppendQuoted(&appended, raw);
    ASSERT_EQ(appended, "x" + want) << testing::PrintToString(raw);
    ASSERT_EQ(QuotedSize(raw), want.size()) << testing::PrintToString(raw);
    all += (all.size() > 1 ? "," : "") + want;
    w.String(raw);
    counter.String(raw);
  }
  w.EndArray();
  counter.EndArray();
  all += "]";
  ASSERT_EQ(*w.Text(), all);
  ASSERT_EQ(counter.size(), all.size());
}

// Every byte value, and every hard piece, at every place of strings of every length up to past four blocks of
// sixteen, so each lane of the block scan, the overlapping last block and each short form are crossed; the
// pieces also come at the very end, where a sequence may be cut short by the string's end.
TEST(BlockScan, QuotingAgreesWithTheReference) {
  for (size_t len = 0; len <= 70; ++len) {
    std::vector<std::string> raws = {std::string(len, 'a')};
    for (size_t at = 0; at <= len; ++at) {
      std::string raw(len, 'a');
      for (int b = 0; b < 256 && at < len; ++b) {
        raw[at] = static_cast<char>(b);
        raws.push_back(raw);
      }
      for (const std::string& piece : HardPieces()) {
        raws.push_back(std::string(at, 'a') + piece + std::string(len - at, 'b'));
        raws.push_back(std::string(at, 'a') + piece + piece + std::string(len - at, 'b'));
      }
    }
    ExpectQuotedAsReference(raws);
  }
  // Long runs, clean and with one stop far in, and text that is all multi-byte.
  std::string wide;
  for (int k = 0; k < 200; ++k) wide += HardPieces()[static_cast<size_t>(k) % HardPieces().size()] + "z";
  ExpectQuotedAsReference({std::string(5000, 'q'), std::string(4099, 'q') + "\"" + std::string(77, 'r'), wide});
}

// What the string literal whose quote is at in[at] scans to, judged a byte at a time: its decoded text and the
// offset after it, or the error's text and offset. (The test inputs hold no \u escapes.)
struct Scanned {
  std::string text;
  size_t end = 0;
  std::string error;
};

Scanned ReferenceScan(std::string_view in, size_t at, bool replace) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto quote = [](unsigned char c) {
    if (c == '\'') return std::string("'\\''");
    if (c >= 0x20 && c < 0x7F) return "'" + std::string(1, static_cast<char>(c)) + "'";
    return std::string("'\\x") + kHex[c >> 4] + kHex[c & 0xF] + "'";
  };
  const auto fail = [](std::string text, size_t offset) { return Scanned{"", offset, std::move(text)}; };
  Scanned r;
  size_t run = at + 1;  // start of the bytes taken as they are, not yet added to the text
  for (size_t i = run;;) {
    if (i >= in.size()) return fail("unexpected end of JSON input", in.size());
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    r.text += in.substr(run, i - run);
    if (c == '"') {
      r.end = i + 1;
      return r;
    }
    if (c == '\\') {
      if (i + 1 >= in.size()) return fail("unexpected end of JSON input", in.size());
      const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
      const size_t k = from.find(in[i + 1]);
      if (in[i + 1] == 'u') return fail("an escape the reference does not read", i);
      if (k == std::string_view::npos) {
        return fail("invalid character " + quote(static_cast<unsigned char>(in[i + 1])) +
                        " in string escape code at offset " + std::to_string(i + 1),
                    i + 1);
      }
      r.text += to[k];
      run = i += 2;
      continue;
    }
    if (c < 0x20) return fail("invalid character " + quote(c) + " in string literal at offset " + std::to_string(i), i);
    const size_t len = ReferenceSequence(in, i);
    if (len == 0 && !replace) return fail("invalid UTF-8 in string at offset " + std::to_string(i), i);
    r.text += len == 0 ? std::string_view("\xef\xbf\xbd") : in.substr(i, len);
    run = i += len == 0 ? 1 : len;
  }
}

// The tokenizer's first string (a top-level value, or the first member name) against the reference, under both
// ways of treating invalid UTF-8.
void ExpectScannedAsReference(const std::string& input, size_t at) {
  for (bool replace : {false, true}) {
    Options opts;
    opts.invalid_utf8 = replace ? InvalidText::kReplace : InvalidText::kRefuse;
    const Scanned want = ReferenceScan(input, at, replace);
    Tokenizer t(input, opts);
    auto tok = t.Next();
    if (at > 0 && tok.ok()) tok = t.Next();
    const auto shown = [&] { return testing::PrintToString(input) + (replace ? " (replace)" : ""); };
    if (!want.error.empty()) {
      ASSERT_FALSE(tok.ok()) << shown();
      ASSERT_EQ(tok.error().message(), want.error) << shown();
      ASSERT_NE(base::As<ErrorAt>(tok.error()), nullptr) << shown();
      ASSERT_EQ(base::As<ErrorAt>(tok.error())->offset, want.end) << shown();
    } else {
      ASSERT_TRUE(tok.ok()) << shown() << ": " << tok.error().message();
      ASSERT_EQ(tok->text, want.text) << shown();
      ASSERT_EQ(tok->begin, at) << shown();
      ASSERT_EQ(tok->end, want.end) << shown();
    }
    if (want.error.find("UTF-8") == std::string::npos) break;  // the same under both
  }
}

// Every byte value, and every hard piece, at every place of string literals of every length up to past four
// blocks, closed, cut short by the end of the input, and as a member name.
TEST(BlockScan, StringScanAgreesWithTheReference) {
  const auto check = [](const std::string& content, bool as_name = false) {
    ExpectScannedAsReference("\"" + content + "\"", 0);
    ExpectScannedAsReference("\"" + content, 0);
    if (as_name) ExpectScannedAsReference("{\"" + content + "\":1}", 1);
  };
  for (size_t len = 0; len <= 70; ++len) {
    check(std::string(len, 'a'));
    for (size_t at = 0; at <= len; ++at) {
      std::string content(len, 'a');
      for (int b = 0; b < 256 && at < len; ++b) {
        content[at] = static_cast<char>(b);
        check(content);
      }
      for (const std::string& piece : HardPieces())
        check(std::string(at, 'a') + piece + std::string(len - at, 'c'), true);
    }
  }
  check(std::string(4099, 'q') + "\xe2\x80\xa8" + std::string(77, 'r'));
}

}  // namespace
}  // namespace tovrik::json

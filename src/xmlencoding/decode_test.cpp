/*
 * Checks the XML encoding normaliser against fixed strings, a second regular expression and
 * Python's codecs. Decoded reduces a result to its text or its error message, and PythonBytes
 * supplies both encoded input and expected UTF-8 by running python3, which the tests using it
 * therefore need. DeclaredEncoding, DecodeTextBOM and DecodedCharset are also called directly,
 * since Decode's result alone would not show how each behaves.
 */
#include "xmlencoding/decode.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/regex.h"

namespace tovrik::xmlencoding {
namespace {

std::string Decoded(std::string_view in) {
  auto r = Decode(in);
  if (!r.ok()) return "error: " + r.error().message();
  // Copied out because the view may point into a string owned by r, which ends with this call.
  return std::string(r->view());
}

// python3's codecs as the oracle: encodes `text` (given as Python source) with `codec` and prints the bytes.
std::string PythonBytes(const std::string& text_expr, const std::string& codec) {
  // The expression travels in the environment because its own quotes would end the single-quoted
  // shell argument below. Each call overwrites the values of the one before.
  setenv("TOVRIK_TEST_TEXT", text_expr.c_str(), 1);
  setenv("TOVRIK_TEST_CODEC", codec.c_str(), 1);
  const std::string cmd =
      "python3 -c 'import os, sys; "
      "sys.stdout.buffer.write(eval(os.environ[\"TOVRIK_TEST_TEXT\"]).encode(os.environ[\"TOVRIK_TEST_CODEC\"]))'";
  testsupport::CommandResult r = testsupport::RunCommand(cmd);
  EXPECT_EQ(r.status, 0) << cmd;
  return std::move(r.out);
}

TEST(XMLEncodingDecode, Table) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Inputs with a zero byte give their length, or the literal would end there. FF FE 00 DC is a
  // lone low surrogate, FE FF D8 00 a high one with nothing after it. Latin-1 E9 becomes C3 A9. In
  // the padded case 14 characters of version text and 520 blanks make 534, past the reach of 512,
  // so the declaration is ignored and windows-1252 is not refused.
  const Case cases[] = {
      {"", ""},
      {"<a/>", "<a/>"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a/>",
       "error: XML declaration and byte-order mark disagree"},
      {"<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>", "error: XML declaration and byte-order mark disagree"},
      {std::string("\xFF\xFE<\0a", 5), "error: truncated UTF-16 input"},
      {std::string("\xFF\xFE\x00\xDC", 4), "error: invalid UTF-16 input"},
      {std::string("\xFE\xFF\xD8\x00", 4), "error: invalid UTF-16 input"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>",
       "<?xml version='1.0' encoding='UTF-8'?><a>\xC3\xA9</a>"},
      {"<?xml version='1.0' encoding=' latin1 '?><a/>", "<?xml version='1.0' encoding='UTF-8'?><a/>"},
      {"<?xml version='1.0' encoding=\"us-ascii'?><a/>", "<?xml version='1.0' encoding=\"UTF-8'?><a/>"},
      {"<?xml version='1.0' encoding='ascii'?><a>\xE9</a>", "error: non-ASCII byte in US-ASCII XML"},
      {"<?xml version='1.0' encoding='windows-1252'?><a/>", "error: unsupported XML encoding"},
      {"<?xml version='1.0' encoding='utf8'?><a/>", "error: unsupported XML encoding"},
      {"<?xml version='1.0' " + std::string(520, ' ') + "encoding='windows-1252'?><a/>",
       "<?xml version='1.0' " + std::string(520, ' ') + "encoding='windows-1252'?><a/>"},
      {"<a>\xFF</a>", "<a>\xFF</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.in), c.want) << c.in;
}

// The declared encoding is found exactly where the declaration pattern with its reach spelled out as a bounded
// repetition finds it: reaches of 0 to 600 characters of every width, blanks of every kind, letter case, a "?" or an
// invalid byte on the way, values that fail to close, and a second "encoding" after a failed first.
TEST(XMLEncodingDecode, DeclaredEncodingAsTheBoundedPattern) {
  // This pattern has a single group, so the value is groups[1] here but groups[2] in
  // DeclaredEncoding.
  auto reference = base::Regex::Compile(R"re((?i)^\s*<\?xml\s+[^?]{0,512}?encoding\s*=\s*["']([^"']+)["'])re");
  ASSERT_TRUE(reference.ok());
  std::vector<std::string> inputs;
  const std::string heads[] = {"<?xml ", "  \t<?XML\n", "<?xml\v", "<?xml", "\f\r<?XmL\t\t"};
  // Valid characters of one to four bytes, then malformed sequences, whose bytes count as one
  // character each. The split literal keeps the "a" from being read as another hex digit of \x82.
  const std::string fills[] = {"a",
                               " ",
                               "\xC3\xA9",
                               "\xE2\x82\xAC",
                               "\xF0\x9F\x98\x80",
                               "\xFF",
                               "\x80",
                               "\xED\xA0\x80",
                               "\xC0\x80",
                               "\xF4\x90\x80\x80",
                               "\xE2\x82"
                               "a",
                               "?",
                               "version=\"1.0\" "};
  // Fills of one character cross the bound between 512 and 513 copies. C0 80 counts as two, so 256
  // copies land exactly on 512.
  const size_t counts[] = {0, 1, 2, 100, 255, 256, 510, 511, 512, 513, 514, 600};
  const std::string tails[] = {"encoding=\"latin1\"?>",
                               "ENCODING = 'utf-8' ?>",
                               "EnCoDiNg\n=\r\"x?y'",
                               "encoding=\"\"?>",
                               "encoding=latin1 encoding=\"utf-8\"?>",
                               "encoding=\"open",
                               "encodinG='a\"b'"};
  for (const std::string& head : heads) {
    for (const std::string& fill : fills) {
      for (size_t count : counts) {
        std::string middle;
        for (size_t i = 0; i < count; ++i) middle += fill;
        for (const std::string& tail : tails) inputs.push_back(head + middle + tail);
      }
    }
  }
  // The reach counted after the blanks, and a fill that ends before the bound and goes on past it.
  inputs.push_back("<?xml    " + std::string(512, 'a') + "encoding='x'");
  // Counting all but the first blank would give 512 here and 513 on the next line, yet both match:
  // \s+ can take every blank, leaving 212 and 213.
  inputs.push_back("<?xml " + std::string(300, ' ') + std::string(212, 'b') + "encoding='x'");
  inputs.push_back("<?xml " + std::string(300, ' ') + std::string(213, 'b') + "encoding='x'");
  inputs.push_back(" x<?xml encoding='x'");
  inputs.push_back("");
  size_t found = 0;
  for (const std::string& in : inputs) {
    std::vector<base::Span> groups;
    std::optional<base::Span> want;
    if (reference->FindSubmatch(in, &groups)) want = groups[1];
    EXPECT_EQ(internal::DeclaredEncoding(in), want) << ::testing::PrintToString(in);
    found += want ? 1 : 0;
  }
  // Guards against a comparison that agrees only because nearly everything, or nearly nothing,
  // matches. With 5460 combinations and five inputs added by hand, found must lie strictly between
  // 1093 and 4098.
  EXPECT_GT(found, inputs.size() / 5);
  EXPECT_LT(found, inputs.size() * 3 / 4);
}

TEST(XMLEncodingDecode, UTF16AgainstPythonCodecs) {
  const std::string decl = "'<?xml version=\"1.0\" encoding=\"UTF-16\"?>\\n<a>caf\\u00e9 \\U0001F600</a>'";
  const std::string want = PythonBytes(decl, "utf-8");
  for (const char* codec : {"utf-16", "utf-16-be"}) {
    std::string in = PythonBytes(decl, codec);
    // Python's "utf-16" codec writes a byte-order mark itself, but "utf-16-be" does not, so it is
    // added here.
    if (std::string(codec) == "utf-16-be") in = "\xFE\xFF" + in;
    EXPECT_EQ(Decoded(in), want) << codec;
  }
  // Without a declaration the text simply comes back as UTF-8; with a UTF-8 declaration the mark disagrees.
  EXPECT_EQ(Decoded(PythonBytes("'<a>\\u00e9</a>'", "utf-16")), PythonBytes("'<a>\\u00e9</a>'", "utf-8"));
  EXPECT_EQ(Decoded(PythonBytes("'<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>'", "utf-16")),
            "error: XML declaration and byte-order mark disagree");
  // Only the exact name "utf-16" agrees with a UTF-16 mark, and that check comes before the one
  // for unsupported names.
  EXPECT_EQ(Decoded(PythonBytes("'<?xml version=\"1.0\" encoding=\"utf-16le\"?><a/>'", "utf-16")),
            "error: XML declaration and byte-order mark disagree");
}

TEST(XMLEncodingDecode, Latin1AgainstPythonCodecs) {
  // Covers each byte from 80 to FF, the ones that grow to two bytes in UTF-8.
  const std::string body = "'<a>' + ''.join(chr(i) for i in range(128, 256)) + '</a>'";
  const std::string in = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + PythonBytes(body, "latin-1");
  EXPECT_EQ(Decoded(in), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + PythonBytes(body, "utf-8"));
}

TEST(XMLEncodingDecodeTextBOM, MarkOnly) {
  auto r = DecodeTextBOM("\xEF\xBB\xBF<?xml encoding='latin1'?>");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->view(), "<?xml encoding='latin1'?>");
  // The declared latin1 plays no part in this step, and dropping the mark needs no copy.
  EXPECT_FALSE(r->owned());
}

TEST(XMLEncodingDecodedCharset, Labels) {
  for (const char* label : {"utf-8", "UTF-16", "Utf-16"}) {
    auto r = DecodedCharset(label, "<a/>");
    ASSERT_TRUE(r.ok()) << label;
    EXPECT_EQ(*r, "<a/>");
  }
  // Decode accepts this label but rewrites it to UTF-8, so a tokenizer reading its output should
  // not meet it.
  auto refused = DecodedCharset("ISO-8859-1", "<a/>");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "unsupported XML encoding");
}

}  // namespace
}  // namespace tovrik::xmlencoding

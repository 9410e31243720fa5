#include "xmlencoding/decode.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovrik::xmlencoding {
namespace {

std::string Decoded(std::string_view in) {
  auto r = Decode(in);
  if (!r.ok()) return "error: " + r.error().message();
  return std::string(r->view());
}

// python3's codecs as the oracle: encodes `text` (given as Python source) with `codec` and prints the bytes.
std::string PythonBytes(const std::string& text_expr, const std::string& codec) {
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

TEST(XMLEncodingDecode, UTF16AgainstPythonCodecs) {
  const std::string decl = "'<?xml version=\"1.0\" encoding=\"UTF-16\"?>\\n<a>caf\\u00e9 \\U0001F600</a>'";
  const std::string want = PythonBytes(decl, "utf-8");
  for (const char* codec : {"utf-16", "utf-16-be"}) {
    std::string in = PythonBytes(decl, codec);
    if (std::string(codec) == "utf-16-be") in = "\xFE\xFF" + in;
    EXPECT_EQ(Decoded(in), want) << codec;
  }
  // Without a declaration the text simply comes back as UTF-8; with a UTF-8 declaration the mark disagrees.
  EXPECT_EQ(Decoded(PythonBytes("'<a>\\u00e9</a>'", "utf-16")), PythonBytes("'<a>\\u00e9</a>'", "utf-8"));
  EXPECT_EQ(Decoded(PythonBytes("'<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>'", "utf-16")),
            "error: XML declaration and byte-order mark disagree");
  EXPECT_EQ(Decoded(PythonBytes("'<?xml version=\"1.0\" encoding=\"utf-16le\"?><a/>'", "utf-16")),
            "error: XML declaration and byte-order mark disagree");
}

TEST(XMLEncodingDecode, Latin1AgainstPythonCodecs) {
  const std::string body = "'<a>' + ''.join(chr(i) for i in range(128, 256)) + '</a>'";
  const std::string in = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + PythonBytes(body, "latin-1");
  EXPECT_EQ(Decoded(in), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + PythonBytes(body, "utf-8"));
}

TEST(XMLEncodingDecodeTextBOM, MarkOnly) {
  auto r = DecodeTextBOM("\xEF\xBB\xBF<?xml encoding='latin1'?>");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->view(), "<?xml encoding='latin1'?>");
  EXPECT_FALSE(r->owned());
}

TEST(XMLEncodingDecodedCharset, Labels) {
  for (const char* label : {"utf-8", "UTF-16", "Utf-16"}) {
    auto r = DecodedCharset(label, "<a/>");
    ASSERT_TRUE(r.ok()) << label;
    EXPECT_EQ(*r, "<a/>");
  }
  auto refused = DecodedCharset("ISO-8859-1", "<a/>");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "unsupported XML encoding");
}

}  // namespace
}  // namespace tovrik::xmlencoding

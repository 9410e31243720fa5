/*
 * Checks the content tests and language detection on strings held in memory. Tables feed
 * isBinaryContent, isLFSPointer and DetectLanguage, and the wide byte order marks are checked one
 * by one. The marks matter to the binary check too: UTF-16 and UTF-32 text can hold NUL bytes and
 * must still count as text. The fixture initialises vexalang once before the first test.
 */
#include "scanner/detect.h"

#include <gtest/gtest.h>

#include <string>

#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

using namespace std::string_literals;

class DetectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vexalang::Initialize(); }
};

TEST_F(DetectTest, BinaryPreflight) {
  struct Case {
    std::string name, content;
    bool binary;
  };
  // 1048575 letters put the NUL at index 1048575, the last byte of the first MiB; one letter more
  // puts it just outside the searched range.
  const std::string nul_late = std::string(1048575, 'a') + '\0';
  const std::string nul_past = std::string(1048576, 'a') + '\0';
  // Strings with a NUL need the `s` suffix, since a plain literal would be cut there. PostScript
  // and wide marks are exceptions to the NUL rule, while the image and PDF signatures count as
  // binary with no NUL at all.
  const Case cases[] = {
      {"empty", "", false},
      {"text", "hello\n", false},
      {"NUL", "ab\0cd"s, true},
      {"NUL at the last searched byte", nul_late, true},
      {"NUL past the first MiB", nul_past, false},
      {"PostScript with NUL", "%!PS-Adobe-3.0\n\0\0"s, false},
      {"PNG", "\x89PNG\r\n\x1a\ntext", true},
      {"GIF87a", "GIF87a text", true},
      {"GIF89a", "GIF89a text", true},
      {"PDF", "%PDF-1.4 text", true},
      {"JPEG", "\xff\xd8\xff text", true},
      {"UTF-16 LE with NUL", "\xff\xfeh\0i\0"s, false},
      {"UTF-16 BE with NUL", "\xfe\xff\0h\0i"s, false},
      {"UTF-32 BE with NUL", "\0\0\xfe\xff\0\0\0h"s, false},
      {"UTF-32 LE with NUL", "\xff\xfe\0\0h\0\0\0"s, false},
      {"partial PNG signature", "\x89PNG text", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBinaryContent(c.content), c.binary) << c.name;
}

// FF FE starts both UTF-16 LE and UTF-32 LE, so two bytes are enough; the UTF-8 mark is not wide,
// and a lone FF is no mark.
TEST_F(DetectTest, WideByteOrderMarks) {
  EXPECT_TRUE(hasWideTextBOM("\0\0\xfe\xff"s));
  EXPECT_TRUE(hasWideTextBOM("\xff\xfe\0\0"s));
  EXPECT_TRUE(hasWideTextBOM("\xfe\xff"));
  EXPECT_TRUE(hasWideTextBOM("\xff\xfe"));
  EXPECT_FALSE(hasWideTextBOM("\xef\xbb\xbfutf-8"));
  EXPECT_FALSE(hasWideTextBOM("\xff"));
  EXPECT_FALSE(hasWideTextBOM(""));
}

TEST_F(DetectTest, LFSPointer) {
  const std::string v = "version https://git-lfs.github.com/spec/v1\n";
  const std::string oid = "oid sha256:4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\n";
  struct Case {
    std::string name, content;
    bool pointer;
  };
  // A pointer starts with the version line, has an oid line and ends with a size line holding
  // digits. Other lines may stand between, but nothing may follow the size except one newline.
  const Case cases[] = {
      {"three lines", v + oid + "size 12345\n", true},
      {"no final newline", v + oid + "size 12345", true},
      {"extra lines between", v + "ext-0-foo sha256:aa\n" + oid + "x y\nsize 1\n", true},
      {"size not last", v + oid + "size 1\nx y\n", false},
      {"two final newlines", v + oid + "size 1\n\n", false},
      {"size without digits", v + oid + "size \n", false},
      {"no oid line", v + "size 1\n", false},
      {"other version", "version https://example.com/spec/v1\n" + oid + "size 1\n", false},
      {"version line only", v, false},
      {"leading blank", " " + v + oid + "size 1\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isLFSPointer(c.content), c.pointer) << c.name;
}

TEST_F(DetectTest, DetectLanguageLabels) {
  struct Case {
    std::string name, filename, content, language, label;
  };
  // Empty or binary content gives no language even for main.go, and the label is then empty too.
  const Case cases[] = {
      {"empty content", "main.go", "", "", ""},
      {"binary content", "main.go", "package main\0"s, "", ""},
      {"wide text is not binary", "x.unknownext", "\xff\xfeh\0i\0"s, "", ""},
      {"modeline", "script", "# vim: set ft=ruby:\nputs 1\n", "Ruby", "Modeline"},
      {"file name", "Makefile", "all:\n\techo hi\n", "Makefile", "Filename"},
      {"shebang", "tool", "#!/usr/bin/env python3\nprint(1)\n", "Python", "Shebang"},
      {"extension", "main.go", "package main\n", "Go", "Extension"},
      {"XML declaration", "data.unknownext", "<?xml version=\"1.0\"?>\n<a/>\n", "XML", "XML"},
      {"heuristics", "a.h", "@interface Foo : NSObject\n@end\n", "Objective-C", "Heuristics"},
      {"nothing decides", "README.unknownext", "just words\n", "", ""},
  };
  for (const Case& c : cases) {
    auto [language, label] = DetectLanguage(c.filename, c.content);
    EXPECT_EQ(language, c.language) << c.name;
    EXPECT_EQ(label, c.label) << c.name;
  }
  // Several candidates left for the classifier: it decides between them, or the first stays, labelled either way.
  auto [language, label] = DetectLanguage("build.cake", "x = 1\n");
  // The label is fixed but either candidate passes, so the test does not depend on the
  // classifier's choice.
  EXPECT_EQ(label, "Classifier");
  EXPECT_TRUE(language == "C#" || language == "CoffeeScript") << language;
}

}  // namespace
}  // namespace tovrik::scanner

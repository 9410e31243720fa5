/*
 * Checks single-file inspection below the scan engine: line counting, newline search, the fields
 * derived from an inspected file, and the printed forms. The files are records built in memory, so
 * size, content and flags can be set apart from each other. Literals with zero bytes carry the s
 * suffix, since a plain one would be cut at its first zero.
 */
#include "cli/inspect.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovrik::cli {
namespace {

using namespace std::string_literals;

TEST(CountLines, Table) {
  struct Case {
    std::string content;
    int64_t lines, sloc;
  };
  // Where an "a" directly follows a byte-order mark, the literal is split, because the hexadecimal
  // escape would otherwise take that letter in. A worked row: "a\n\r\nb\n" loses its last LF, then
  // splits at LF and at CR LF into "a", an empty line and "b", so 3 lines and 2 source lines.
  const Case cases[] = {
      {"", 0, 0},
      {"\n", 0, 0},
      {"\r\n", 0, 0},
      {"a", 1, 1},
      {"a\n\n", 2, 1},
      {"a\r\nb", 2, 2},
      {"a\r\rb", 3, 2},  // CR alone is a newline
      {"a\n\r\nb\n", 3, 2},
      {"  \t\v\f\n x \n", 2, 1},  // blank-only lines are not source lines
      {"a\n\n\n", 3, 1},          // only one final line end is dropped
      {"a\r\n\r\n", 2, 1},
      {"x\0\n"s, 1, 1},  // a NUL byte is not white space
      // UTF-16 little-endian "a\n": the final line end ends in a zero byte and is kept, giving an empty line.
      {"\xFF\xFE"
       "a\0\n\0"s,
       2, 1},
      // UTF-16 big-endian "a\n": only the last byte is dropped; the rest is one line.
      {"\xFE\xFF\0a\0\n"s, 1, 1},
      // UTF-16 little-endian "a\r\nb": CR LF is one newline.
      {"\xFF\xFE"
       "a\0\r\0\n\0b\0"s,
       2, 2},
      // UTF-32 little-endian "a\nb"; the blank-looking second line holds zero bytes, so it counts.
      {"\xFF\xFE\0\0"
       "a\0\0\0\n\0\0\0 \0\0\0"s,
       2, 2},
      // UTF-32 big-endian "a\r\nb".
      {"\0\0\xFE\xFF\0\0\0a\0\0\0\r\0\0\0\n\0\0\0b"s, 2, 2},
  };
  for (const Case& c : cases) {
    auto [lines, sloc] = CountLines(c.content);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.content);
    EXPECT_EQ(sloc, c.sloc) << testing::PrintToString(c.content);
  }
}

TEST(EncodedNewlines, ByByteOrderMark) {
  struct Case {
    std::string content;
    std::vector<std::string> want;
  };
  // The x is no hexadecimal digit, so it ends the escape before it. Content without a mark, the
  // empty one included, falls back to the plain byte sequences.
  const Case cases[] = {
      {"\xFF\xFE\0\0"s, {"\r\0\0\0\n\0\0\0"s, "\r\0\0\0"s, "\n\0\0\0"s}},
      {"\0\0\xFE\xFF"s, {"\0\0\0\r\0\0\0\n"s, "\0\0\0\r"s, "\0\0\0\n"s}},
      {"\xFF\xFEx"s, {"\r\0\n\0"s, "\r\0"s, "\n\0"s}},
      {"\xFE\xFFx"s, {"\0\r\0\n"s, "\0\r"s, "\0\n"s}},
      {"plain", {"\r\n", "\r", "\n"}},
      {"", {"\r\n", "\r", "\n"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // The views are copied into strings to compare with the wanted list, which fixes the order as
    // well: CR LF must come first.
    for (auto nl : EncodedNewlines(c.content)) got.emplace_back(nl);
    EXPECT_EQ(got, c.want) << testing::PrintToString(c.content);
  }
}

TEST(NextNewline, EarliestThenFirstListed) {
  const std::vector<std::string_view> bytes = {"\r\n", "\r", "\n"};
  EXPECT_EQ(NextNewline("ab\r\ncd", bytes), std::make_pair(int64_t{2}, int64_t{2}));
  EXPECT_EQ(NextNewline("ab\rcd\n", bytes), std::make_pair(int64_t{2}, int64_t{1}));
  // LF at 1 wins over CR LF at 3 although it is listed last: position comes before list order.
  EXPECT_EQ(NextNewline("a\nb\r\n", bytes), std::make_pair(int64_t{1}, int64_t{1}));
  EXPECT_EQ(NextNewline("abc", bytes), std::make_pair(int64_t{-1}, int64_t{0}));
  // Searched as bytes: a UTF-16 newline may be found across code-unit boundaries.
  const std::string odd = "\0\n\0"s;
  // The pair 0A 00 starts at offset 1 of the bytes 00 0A 00, so it straddles two code units.
  const std::string le_lf = "\n\0"s;
  EXPECT_EQ(NextNewline(odd, {le_lf}), std::make_pair(int64_t{1}, int64_t{2}));
}

InspectedFile Text(std::string content, std::string language = "") {
  InspectedFile f;
  // The size is read before the content is moved away; in the other order it would be that of a
  // moved-from string.
  f.Size = static_cast<int64_t>(content.size());
  f.Content = std::move(content);
  f.Language = std::move(language);
  return f;
}

TEST(MakeFileOutput, TypesFlagsAndCounts) {
  InspectedFile at_limit = Text("a\nb\n");
  // Four bytes of content stand for a file of the limit's size. The large flag follows Size, so
  // this one is still counted and the next, one byte bigger, is not.
  at_limit.Size = kLargeFileBytes;
  InspectedFile over = Text("a\nb\n");
  over.Size = kLargeFileBytes + 1;
  InspectedFile png = Text("\x89PNG\r\n\x1a\n");
  // One record serves four names below: the flag rules out "Text", and the extension, in either
  // letter case, decides between "Image" and "Binary".
  png.Binary = true;
  InspectedFile flags = Text("x", "Go");
  flags.Generated = true;
  flags.Vendored = true;
  struct Case {
    const char* path;
    InspectedFile file;
    int64_t lines, sloc;
    const char* type;
    const char* mime;
    bool large;
  };
  const Case cases[] = {
      {"exact.txt", at_limit, 2, 2, "Text", "text/plain", false},
      {"over.txt", over, 0, 0, "Text", "text/plain", true},
      {"logo.PNG", png, 0, 0, "Image", "image/png", false},
      {"photo.jpeg", png, 0, 0, "Image", "image/jpeg", false},
      {"data.bin", png, 0, 0, "Binary", "application/octet-stream", false},
      {"blob.qqq", png, 0, 0, "Binary", "text/plain", false},
      {"main.go", flags, 1, 1, "Text", "text/plain", false},
  };
  for (const Case& c : cases) {
    FileOutput out = MakeFileOutput(c.path, c.file);
    EXPECT_EQ(out.lines, c.lines) << c.path;
    EXPECT_EQ(out.sloc, c.sloc) << c.path;
    EXPECT_EQ(out.type, c.type) << c.path;
    EXPECT_EQ(out.mime_type, c.mime) << c.path;
    EXPECT_EQ(out.large, c.large) << c.path;
  }
  // The table has no columns for the language and these two flags, so they are checked here.
  FileOutput go = MakeFileOutput("main.go", flags);
  EXPECT_EQ(go.language, std::optional<std::string>("Go"));
  EXPECT_TRUE(go.generated);
  EXPECT_TRUE(go.vendored);
  EXPECT_EQ(MakeFileOutput("x", Text("x")).language, std::nullopt);
}

std::string Write(const std::string& path, const FileOutput& f, std::string_view strategy, bool json, bool strategies) {
  Options o;
  o.json = json;
  o.strategies = strategies;
  std::ostringstream out;
  base::Error err = WriteFileOutput(out, path, f, strategy, o);
  EXPECT_FALSE(err) << err.message();
  return out.str();
}

TEST(WriteFileOutput, JsonAndText) {
  FileOutput go;
  go.lines = 3;
  go.sloc = 2;
  go.mime_type = "text/plain";
  go.language = "Go";
  // Has no language and every flag set, so the text form prints its optional lines except the
  // strategy.
  FileOutput unknown;
  unknown.mime_type = "text/plain";
  unknown.large = true;
  unknown.generated = true;
  unknown.vendored = true;
  unknown.type = "Binary";
  struct Case {
    const char* name;
    std::string path;
    FileOutput f;
    std::string strategy;
    bool json, strategies;
    std::string want;
  };
  // The first row passes a strategy and asks for it, yet JSON does not show it; the last row lacks
  // it because there is no language. JSON escapes <, > and &, while text shows the ESC byte as
  // \x1b.
  const Case cases[] = {
      {"json", "src/main.go", go, "Extension", true, true,
       "{\"src/main.go\":{\"lines\":3,\"sloc\":2,\"type\":\"Text\",\"mime_type\":\"text/plain\",\"language\":\"Go\","
       "\"large\":false,\"generated\":false,\"vendored\":false}}\n"},
      {"json null language", "<a>&b", unknown, "", true, false,
       "{\"\\u003ca\\u003e\\u0026b\":{\"lines\":0,\"sloc\":0,\"type\":\"Binary\",\"mime_type\":\"text/plain\","
       "\"language\":null,\"large\":true,\"generated\":true,\"vendored\":true}}\n"},
      {"text", "src/main.go", go, "Extension", false, false,
       "src/main.go: 3 lines (2 sloc)\n  type:      Text\n  mime type: text/plain\n  language:  Go\n"},
      {"text strategy", "src/main.go", go, "Extension", false, true,
       "src/main.go: 3 lines (2 sloc)\n  type:      Text\n  mime type: text/plain\n  language:  Go\n"
       "  strategy:  Extension\n"},
      {"text flags, no language", "bad\x1b.bin", unknown, "Unknown", false, true,
       "bad\\x1b.bin: 0 lines (0 sloc)\n  type:      Binary\n  mime type: text/plain\n  language:  \n"
       "  blob is too large to be shown\n  appears to be generated source code\n  appears to be a vendored file\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(c.path, c.f, c.strategy, c.json, c.strategies), c.want) << c.name;
}

}  // namespace
}  // namespace tovrik::cli

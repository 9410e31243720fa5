/*
 * Tests the extension-to-MIME lookup in two ways: the raw table text against its fixed layout, and
 * the public functions against known answers. Rows() cuts the text into lines and columns and
 * checks the padding as it goes, and the layout test then checks order, counts and value forms on
 * the parsed rows. The lookup tests never touch the raw text and go through FileMIME and
 * FileExtension alone. The last test calls FileMIME from several threads, because the table behind
 * it is parsed lazily and shared.
 */
#include "cli/mime.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/mime_table.h"

namespace tovrik::cli {
namespace {

// One table row with the blank padding stripped from its three columns.
struct Row {
  std::string ext, mime, encoding;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  std::string_view text(internal::kMimeTableText, internal::kMimeTableSize);
  while (!text.empty()) {
    size_t nl = text.find('\n');
    EXPECT_NE(nl, std::string_view::npos) << "every row ends with a newline";
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    // The columns are 12, 74 and 16 characters wide, which makes 102 without the newline.
    EXPECT_EQ(line.size(), 102u) << line;
    // The last column may fill its 16 characters ("quoted-printable"); the others keep a separating blank.
    auto col = [&](size_t at, size_t width, bool separated) {
      std::string_view c = line.substr(at, width);
      EXPECT_NE(c.front(), ' ') << "left-aligned: " << line;
      if (separated) {
        EXPECT_EQ(c.back(), ' ') << "blank-padded: " << line;
      }
      // When a value fills its column there is no blank, find gives npos and substr keeps the
      // whole column, as for the 16 characters of "quoted-printable".
      std::string_view value = c.substr(0, c.find(' '));
      EXPECT_EQ(c.find_first_not_of(' ', value.size()), std::string_view::npos) << "one value per column: " << line;
      return std::string(value);
    };
    // The offsets follow from the widths: 0 + 12 = 12 and 12 + 74 = 86, so a changed width moves
    // each later column and the line size above.
    rows.push_back({col(0, 12, true), col(12, 74, true), col(86, 16, false)});
  }
  return rows;
}

TEST(MimeTable, LayoutAndCounts) {
  const std::vector<Row> rows = Rows();
  EXPECT_EQ(rows.size(), 1201u);
  // 1201 rows of 102 characters plus a newline each: 1201 * 103 = 123703. Adding a row changes
  // both numbers.
  EXPECT_EQ(internal::kMimeTableSize, 123703u);
  // An ASSERT, since front() and back() below need at least one row.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().ext, "123");
  EXPECT_EQ(rows.front().mime, "application/vnd.lotus-1-2-3");
  EXPECT_EQ(rows.back().ext, "zmm");
  EXPECT_EQ(rows.back().mime, "application/vnd.HandHeld-Entertainment+xml");
  const std::set<std::string> encodings = {"base64", "8bit", "quoted-printable", "7bit"};
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    for (char c : r.ext) EXPECT_FALSE(c >= 'A' && c <= 'Z') << "lower-case extension " << r.ext;
    if (i > 0) {
      // The strict comparison fails on a repeated extension as well as on a wrong order.
      EXPECT_LT(rows[i - 1].ext, r.ext) << "sorted, each extension once";
    }
    EXPECT_NE(r.mime.find('/'), std::string::npos) << r.mime;
    EXPECT_TRUE(encodings.count(r.encoding)) << r.encoding;
  }
}

TEST(FileMIME, RowsAndLookupRule) {
  const std::map<std::string, std::string> cases = {
      {"a.c", "text/plain"},
      {"a.h", "text/plain"},
      {"a.cpp", "text/plain"},
      {"a.txt", "text/plain"},
      {"a.log", "text/plain"},
      {"a.conf", "text/plain"},
      {"a.css", "text/css"},
      {"a.html", "text/html"},
      {"a.htm", "text/html"},
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.cjs", "text/javascript"},
      {"a.json", "application/json"},
      {"a.md", "text/markdown"},
      {"a.markdown", "text/markdown"},
      {"a.py", "application/x-python"},
      {"a.java", "text/x-java-source"},
      {"a.sh", "application/x-sh"},
      {"a.yaml", "text/x-yaml"},
      {"a.yml", "text/x-yaml"},
      {"a.xml", "application/xml"},
      {"a.svg", "image/svg+xml"},
      {"a.png", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"index.ts", "video/MP2T"},
      {"a.rs", "application/rls-services+xml"},
      {"a.rpm", "audio/x-pn-realaudio-plugin"},
      {"a.ai", "application/pdf"},
      {"a.exe", "application/x-ms-dos-executable"},
      {"a.dll", "application/octet-stream"},
      {"a.so", "application/octet-stream"},
      {"a.class", "application/octet-stream"},
      {"data.bin", "application/octet-stream"},
      {"a.zip", "application/zip"},
      {"a.wasm", "application/wasm"},
      {"a.123", "application/vnd.lotus-1-2-3"},
      {"logo.PNG", "image/png"},
      {"README.MD", "text/markdown"},
      {"main.go", "text/plain"},
      {"a.ini", "text/plain"},
      {"a.toml", "text/plain"},
      {"build.gradle", "text/plain"},
      {"a.sln", "text/plain"},
      {"a.csproj", "text/plain"},
      {"a.dockerfile", "text/plain"},
      {"Makefile", "text/plain"},
      {"a.b/Makefile", "text/plain"},
      {"a.json\\Makefile", "text/plain"},
      {"dir\\file.json", "application/json"},
      {"trailing.", "text/plain"},
      {"", "text/plain"},
      {".bashrc", "text/plain"},
      {".json", "application/json"},
      {"x.unknownext", "text/plain"},
  };
  // An expected "text/plain" passes both for a row with that type and for the fallback, so those
  // cases fix the answer and not where it came from.
  for (const auto& [path, want] : cases) EXPECT_EQ(FileMIME(path), want) << path;
}

TEST(FileExtension, LastDotAfterLastSeparator) {
  EXPECT_EQ(FileExtension("a/b.tar.gz"), ".gz");
  EXPECT_EQ(FileExtension(".bashrc"), ".bashrc");
  EXPECT_EQ(FileExtension("a.b/c"), "");
  EXPECT_EQ(FileExtension("a.b\\c"), "");
  // A final dot is an extension of its own, with nothing left once the dot is taken off;
  // "trailing." above therefore gets the fallback type.
  EXPECT_EQ(FileExtension("c."), ".");
}

TEST(FileMIME, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread writes its own element
  // without a lock. The upper-case "x.PNG" takes the lower-cased lookup too.
  std::vector<std::string> got(8);
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&got, i] { got[i] = FileMIME("x.PNG"); });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, "image/png");
}

}  // namespace
}  // namespace tovrik::cli

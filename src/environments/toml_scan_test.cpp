#include <gtest/gtest.h>

#include <string>

#include "environments/internal.h"

namespace tovrik::environments::internal {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A dotted key of n segments.
std::string dotted(int n) {
  std::string s = "a";
  for (int i = 1; i < n; ++i) s += ".a";
  return s;
}

TEST(TomlPreScan, TypicalFileIsAccepted) {
  const std::string doc =
      "[toolchain]\nchannel = \"1.75.0\" # pinned\ncomponents = [\"rustfmt\", \"clippy\"]\n"
      "targets = [\n  \"wasm32-unknown-unknown\",\n  \"x86_64-pc-windows-msvc\",\n]\nprofile = \"minimal\"\n";
  EXPECT_TRUE(TomlNestingWithinBound(doc, 64));
  EXPECT_TRUE(TomlDottedNestingWithinBound(doc, 64));
}

TEST(TomlPreScan, Bounds) {
  struct Case {
    std::string doc;
    bool brackets, dotted;
  };
  const Case cases[] = {
      {"x = " + repeat("[", 65) + repeat("]", 65) + "\n", false, false},
      {"x = " + repeat("[", 62) + repeat("]", 62) + "\n", true, true},
      {"x = " + repeat("[", 63) + repeat("]", 63) + "\n", true, false},
      {"[" + dotted(63) + "]\n", true, true},
      {"[" + dotted(64) + "]\n", true, false},
      {"[[" + dotted(63) + "]]\n", true, false},
      {"[[" + dotted(62) + "]]\n", true, true},
      {dotted(64) + " = 1\n", true, false},
      {dotted(63) + " = 1\n", true, true},
      {"[" + dotted(10) + "]\n" + dotted(54) + " = 1\n", true, false},
      {"[" + dotted(10) + "]\n" + dotted(53) + " = 1\n", true, true},
      // Brackets, braces, dots and "=" inside strings and comments count for nothing.
      {"x = \"" + repeat("[{.=", 100) + "\"\ny = '" + repeat("[", 100) + "'\nz = \"\"\"\n" + repeat("[.=", 100) +
           "\n\"\"\"\n# " + repeat("[", 100) + "\nw = \"a\\\"[[[\"\n",
       true, true},
      {"] stray\nx = " + repeat("[", 100), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TomlNestingWithinBound(c.doc, 64), c.brackets) << c.doc.substr(0, 80);
    EXPECT_EQ(TomlDottedNestingWithinBound(c.doc, 64), c.dotted) << c.doc.substr(0, 80);
  }
}

TEST(TomlPreScan, InlineTableChains) {
  // key = {key = {key = ... 1 ...}}: the 64th key of the chain is refused at its "=".
  auto chain = [](int keys) {
    std::string s;
    for (int i = 0; i < keys; ++i) s += i + 1 < keys ? "k = {" : "k = 1";
    return s + repeat("}", keys - 1) + "\n";
  };
  EXPECT_TRUE(TomlDottedNestingWithinBound(chain(63), 64));
  EXPECT_FALSE(TomlDottedNestingWithinBound(chain(64), 64));
  // A comma between array elements inside an inline table starts no key; one between the table's entries does.
  const std::string arrays = "t = {a = [1, 2." + repeat("1", 1) + ", 3], " + dotted(60) + " = 1}\n";
  EXPECT_TRUE(TomlDottedNestingWithinBound(arrays, 64));
  EXPECT_FALSE(TomlDottedNestingWithinBound("t = {a = 1, " + dotted(63) + " = 1}\n", 64));
}

}  // namespace
}  // namespace tovrik::environments::internal

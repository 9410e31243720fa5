/*
 * Runs the bracket scan and the dotted scan on the same documents with a bound of 64. The bracket
 * scan counts open brackets and braces; the dotted scan also counts the parts of keys and table
 * headers, and so refuses some documents that the other accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "environments/internal.h"
#include "tomlscan/test_util.h"

namespace tovrik::environments::internal {
namespace {

using tomlscan::testing::Dotted;
using tomlscan::testing::Repeat;

// Brackets here open one level at a time, far below the bound.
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
    // Expected result of each scan; true means accepted.
    bool brackets, dotted;
  };
  // Rows sit on both sides of a limit. A header and the key under it add up: 10 and 53 pass, 10
  // and 54 reach 64 and are refused. In the last row the stray "]" takes the bracket depth below
  // zero, so that scan accepts at once and leaves the 100 brackets uncounted.
  const Case cases[] = {
      {"x = " + Repeat("[", 65) + Repeat("]", 65) + "\n", false, false},
      {"x = " + Repeat("[", 62) + Repeat("]", 62) + "\n", true, true},
      {"x = " + Repeat("[", 63) + Repeat("]", 63) + "\n", true, false},
      {"[" + Dotted(63) + "]\n", true, true},
      {"[" + Dotted(64) + "]\n", true, false},
      {"[[" + Dotted(63) + "]]\n", true, false},
      {"[[" + Dotted(62) + "]]\n", true, true},
      {Dotted(64) + " = 1\n", true, false},
      {Dotted(63) + " = 1\n", true, true},
      {"[" + Dotted(10) + "]\n" + Dotted(54) + " = 1\n", true, false},
      {"[" + Dotted(10) + "]\n" + Dotted(53) + " = 1\n", true, true},
      // Brackets, braces, dots and "=" inside strings and comments count for nothing.
      {"x = \"" + Repeat("[{.=", 100) + "\"\ny = '" + Repeat("[", 100) + "'\nz = \"\"\"\n" + Repeat("[.=", 100) +
           "\n\"\"\"\n# " + Repeat("[", 100) + "\nw = \"a\\\"[[[\"\n",
       true, true},
      {"] stray\nx = " + Repeat("[", 100), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TomlNestingWithinBound(c.doc, 64), c.brackets) << c.doc.substr(0, 80);
    EXPECT_EQ(TomlDottedNestingWithinBound(c.doc, 64), c.dotted) << c.doc.substr(0, 80);
  }
}

TEST(TomlPreScan, InlineTableChains) {
  // key = {key = {key = ... 1 ...}}: the 64th key of the chain is refused at its "=".
  auto chain = [](int keys) {
    // chain(2) gives "k = {k = 1}" and a newline; the last key holds the value, so one brace fewer
    // than keys is closed.
    std::string s;
    for (int i = 0; i < keys; ++i) s += i + 1 < keys ? "k = {" : "k = 1";
    return s + Repeat("}", keys - 1) + "\n";
  };
  EXPECT_TRUE(TomlDottedNestingWithinBound(chain(63), 64));
  EXPECT_FALSE(TomlDottedNestingWithinBound(chain(64), 64));
  // A comma between array elements inside an inline table starts no key; one between the table's entries does.
  const std::string arrays = "t = {a = [1, 2." + Repeat("1", 1) + ", 3], " + Dotted(60) + " = 1}\n";
  EXPECT_TRUE(TomlDottedNestingWithinBound(arrays, 64));
  // The outer key and the 63 parts reach 64 together; the 60 above stay below it.
  EXPECT_FALSE(TomlDottedNestingWithinBound("t = {a = 1, " + Dotted(63) + " = 1}\n", 64));
}

}  // namespace
}  // namespace tovrik::environments::internal

#include "tomlscan/tomlscan.h"

#include <gtest/gtest.h>

#include <string>

#include "tomlscan/test_util.h"

namespace tovrik::tomlscan {
namespace {

using tomlscan::testing::Dotted;
using tomlscan::testing::Repeat;

// Each caller's limits on the same documents: the depth estimate is the same rule at every bound, tokens are
// counted only where a limit is given, and the pending-value rule only changes malformed documents.
TEST(Scan, Limits) {
  const Limits cargo{.depth = 32, .tokens = 32768};
  const Limits toolchain{.depth = 64, .pending_value = true};
  const Limits tiny{.depth = 4, .tokens = 6};
  const struct {
    const char* name;
    std::string doc;
    Limits limits;
    Refusal want;
  } cases[] = {
      {"empty", "", cargo, Refusal::kNone},
      {"typical", "[toolchain]\nchannel = \"1.75.0\" # pinned\ncomponents = [\"rustfmt\", \"clippy\"]\n", toolchain,
       Refusal::kNone},
      {"dotted key at the cargo bound", Dotted(31) + " = 1\n", cargo, Refusal::kNone},
      {"dotted key past the cargo bound", Dotted(32) + " = 1\n", cargo, Refusal::kDepth},
      {"the same key under the toolchain bound", Dotted(32) + " = 1\n", toolchain, Refusal::kNone},
      {"header of the bound", "[" + Dotted(63) + "]\n", toolchain, Refusal::kNone},
      {"header past the bound", "[" + Dotted(64) + "]\n", toolchain, Refusal::kDepth},
      {"array-of-tables header counts one more", "[[" + Dotted(63) + "]]\n", toolchain, Refusal::kDepth},
      {"nested arrays", "x = " + Repeat("[", 30) + Repeat("]", 30) + "\n", cargo, Refusal::kNone},
      {"nested arrays past the bound", "x = " + Repeat("[", 31) + Repeat("]", 31) + "\n", cargo, Refusal::kDepth},
      {"key under a header", "[" + Dotted(10) + "]\n" + Dotted(21) + " = 1\n", cargo, Refusal::kNone},
      {"key under a header past the bound", "[" + Dotted(10) + "]\n" + Dotted(22) + " = 1\n", cargo, Refusal::kDepth},
      {"strings and comments count nothing",
       "x = \"" + Repeat("[{.=", 100) + "\"\ny = '" + Repeat("[", 100) + "'\nz = \"\"\"\n" + Repeat("[.=", 100) +
           "\n\"\"\"\n# " + Repeat("[", 100) + "\nw = \"a\\\"[[[\"\n",
       tiny, Refusal::kNone},
      {"tokens at the limit", "a = [1, 2]\n", tiny, Refusal::kNone},               // = [ , ]
      {"tokens past the limit", "a = [1, 2, 3, 4, 5]\n", tiny, Refusal::kTokens},  // 7 tokens
      {"no token limit", "a = [" + Repeat("1, ", 40000) + "1]\n", toolchain, Refusal::kNone},
      {"cargo token limit", "a = [" + Repeat("1, ", 40000) + "1]\n", cargo, Refusal::kTokens},
      {"inline tables nest their keys", "k = {k = {k = 1}}\n", Limits{.depth = 4}, Refusal::kNone},
      {"inline tables past the bound", "k = {k = {k = {k = 1}}}\n", Limits{.depth = 4}, Refusal::kDepth},
      {"unterminated string passes", "a = \"" + Repeat("[", 100), cargo, Refusal::kNone},
      // "a =" then a line break: without the rule the next line expects a key, so "[" opens a header; with it
      // the "[" is a value array and the dotted text after it is no key.
      {"pending value, header read", "a =\n[" + Dotted(70) + "]\n", Limits{.depth = 64}, Refusal::kDepth},
      {"pending value, array read", "a =\n[" + Dotted(70) + "]\n", Limits{.depth = 64, .pending_value = true},
       Refusal::kNone},
      {"pending value keeps the key unexpected", "a =\n" + Dotted(70) + " = 1\n",
       Limits{.depth = 64, .pending_value = true}, Refusal::kNone},
      {"without it the next line is a key", "a =\n" + Dotted(70) + " = 1\n", Limits{.depth = 64}, Refusal::kDepth},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.doc, c.limits), c.want) << c.name;
}

}  // namespace
}  // namespace tovrik::tomlscan

/*
 * Checks what the Haskell reader takes from small manifests and where its bounds lie. The table
 * cases go through the general Parse entry, so they also cover the choice of reader by path, and
 * compare a one-line Summary of the whole document. The limit cases call ParseHaskell directly and
 * test both sides of the content bound, along with the cut made to overlong names and versions.
 * Message texts are compared separately, because the summaries show only diagnostic codes.
 */
#include "declarations/haskell_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

TEST(HaskellReader, RealShapedManifests) {
  struct Case {
    std::string path;
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      // The head of hakyll.cabal.
      {"hakyll.cabal",
       "Cabal-Version: >= 1.10\n\nName:               hakyll\nVersion:            4.16.2.0\n\nSynopsis: A static "
       "website compiler library\nLicense:            BSD3\n\nLibrary\n  Build-Depends: base >= 4.8 && < 5\n",
       "haskell-cabal hakyll 4.16.2.0; req declaration-semantics=cabal-file-static-v1; req "
       "haskell-package-name=hakyll"},
      {"pkg/x.cabal", "cabal-version: 3.0\nname:\n  split-name\nversion: 0.1\n",
       "haskell-cabal split-name 0.1; req declaration-semantics=cabal-file-static-v1; req "
       "haskell-package-name=split-name"},
      {"x.cabal", "version: 1.0.0\nsynopsis: no name\n",
       "haskell-cabal - 1.0.0; req declaration-semantics=cabal-file-static-v1; diag missing-haskell-package-name"},
      {"x.cabal", "  name: indented\n",
       "haskell-cabal - -; req declaration-semantics=cabal-file-static-v1; diag missing-haskell-package-name"},
      {"stack.yaml", "resolver: lts-22.0\npackages:\n- .\n",
       "haskell-stack - -; req declaration-semantics=stack-yaml-static-v1; diag haskell-stack-name-from-directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(Parse(c.path, c.content)), c.want) << c.content;
  // Empty content is readable, so it passes the start and the first diagnostic is the reader's
  // own, not the refusal.
  EXPECT_EQ(Parse("x.cabal", "")->Diagnostics[0].Message, "A static name: field was not found in *.cabal.");
  EXPECT_EQ(Parse("stack.yaml", "")->Diagnostics[0].Message,
            "stack.yaml has no package name field; the component name derives from its directory.");
}

TEST(HaskellReader, Limits) {
  // The name pattern captures at most 129 characters; the rest of a longer name is cut.
  const std::string n129 = "a" + std::string(128, 'b');
  // The input name has 1 + 128 + 2 = 131 characters; the two c's differ from the b's, so a wrong
  // cut would show in the result.
  EXPECT_EQ(ParseHaskell("x.cabal", "name: " + n129 + "cc\n")->Project->Name, n129);
  const std::string v64 = "1" + std::string(63, '2');
  // 65 characters go in and 64 come out, since the pattern takes one digit and at most 63
  // characters after it.
  EXPECT_EQ(ParseHaskell("x.cabal", "version: " + v64 + "3\n")->Project->Version, v64);
  for (const std::string& name : {std::string("x.cabal"), std::string("stack.yaml")}) {
    SCOPED_TRACE(name);
    const std::string body = "name: a\n";
    // The bound is inclusive: 1048576 bytes still parse, and one more byte is refused below.
    EXPECT_TRUE(ParseHaskell(name, PadTo(body, 1048576, "--"))->Parsed);
    const bool cabal = name == "x.cabal";
    // The two causes of refusal, size and encoding (0xFE occurs nowhere in valid UTF-8), must give
    // the same code and message.
    for (const std::string& refused : {PadTo(body, 1048577, "--"), body + "\xfe"}) {
      std::optional<Document> doc = ParseHaskell(name, refused);
      EXPECT_EQ(Summary(doc), cabal ? "haskell-cabal - - unparsed; diag invalid-haskell-cabal"
                                    : "haskell-stack - - unparsed; diag invalid-haskell-stack");
      EXPECT_EQ(doc->Diagnostics[0].Message, cabal ? "*.cabal exceeds the byte limit or is not valid UTF-8."
                                                   : "stack.yaml exceeds the byte limit or is not valid UTF-8.");
    }
  }
}

}  // namespace
}  // namespace tovrik::declarations

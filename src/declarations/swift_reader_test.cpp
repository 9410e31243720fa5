/*
 * Checks ParseSwift on whole manifest texts, comparing the one-line Summary of the returned
 * document with the expected kind, name, requirements and diagnostics. The cases cover which
 * literal is taken as the name, what is reported when there is none, and the edges of name length,
 * input size and encoding.
 */
#include "declarations/swift_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

TEST(SwiftReader, PackageManifests) {
  struct Case {
    std::string content;
    std::string want;
  };
  // In the second case `name: name` has no quote after the colon, so the search moves on and takes
  // "Dep" from the dependency.
  const Case cases[] = {
      // The shape of swift-argument-parser's manifest.
      {"// swift-tools-version:5.7\nimport PackageDescription\n\nvar package = Package(\n    name: "
       "\"swift-argument-parser\",\n    products: [\n        .library(\n            name: \"ArgumentParser\",\n    "
       "        targets: [\"ArgumentParser\"]),\n    ],\n",
       "swift-package swift-argument-parser -; req declaration-semantics=swift-package-manifest-v1; req "
       "swift-package-name=swift-argument-parser"},
      // The first named literal wins, whichever declaration holds it.
      {"let name = computeName()\nlet package = Package(\n  name: name,\n  dependencies: [.package(name: \"Dep\", "
       "url: \"https://x\")])\n",
       "swift-package Dep -; req declaration-semantics=swift-package-manifest-v1; req swift-package-name=Dep"},
      {"let package = Package(name: packageName)\n",
       "swift-package - -; req declaration-semantics=swift-package-manifest-v1; diag missing-swift-package-name"},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(ParseSwift("Package.swift", c.content)), c.want) << c.content;
  // Empty content is still a parsed document: it reports a missing name, not an invalid package.
  EXPECT_EQ(ParseSwift("Package.swift", "")->Diagnostics[0].Message,
            "A static name: \"Literal\" was not found in Package.swift; the file was not executed.");
}

TEST(SwiftReader, Limits) {
  // 1 + 127 = 128 characters is the longest name the pattern takes. One more leaves no closing
  // quote in reach, so the name counts as missing and is not cut short.
  const std::string n128 = "A" + std::string(127, 'b');
  EXPECT_EQ(ParseSwift("Package.swift", "name: \"" + n128 + "\"")->Project->Name, n128);
  EXPECT_EQ(ParseSwift("Package.swift", "name: \"" + n128 + "c\"")->Diagnostics[0].Code, "missing-swift-package-name");
  EXPECT_TRUE(ParseSwift("Package.swift", PadTo("name: \"a\"", 1048576, "//"))->Parsed);
  // The second input holds the bytes of a UTF-16 surrogate, which UTF-8 forbids.
  for (const std::string& refused : {PadTo("name: \"a\"", 1048577, "//"), std::string("name: \"\xed\xa0\x80\"")}) {
    std::optional<Document> doc = ParseSwift("Package.swift", refused);
    EXPECT_EQ(Summary(doc), "swift-package - - unparsed; diag invalid-swift-package");
    EXPECT_EQ(doc->Diagnostics[0].Message, "Package.swift exceeds the byte limit or is not valid UTF-8.");
  }
}

}  // namespace
}  // namespace tovrik::declarations

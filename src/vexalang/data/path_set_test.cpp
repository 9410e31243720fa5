/*
 * Checks that the combined path search and the three separate unions agree. A hand-written list of
 * paths is topped up from the source tree, and each path goes through AskPath, whose three flags
 * are compared with a Match of the union behind each. Running totals then show that no union
 * stayed silent, and the last checks use paths that are not valid UTF-8.
 */
#include "vexalang/data/path_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_source.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/vendor.h"

namespace tovrik::vexalang::data {
namespace {

// The one search answers as each union does alone, over this tree's own paths and paths made to hit every
// kind of rule, asked in turn and again (the thread keeps its last answers), and gives no answer for a path
// that is not valid UTF-8.
TEST(PathSet, AnswersAsEachUnionAlone) {
  Initialize();
  std::vector<std::string> paths = {"node_modules/x.js",
                                    "a/vendor/b.go",
                                    "docs/x.md",
                                    "README",
                                    "sub/README.rst",
                                    "LICENSE",
                                    "Cargo.lock",
                                    "package-lock.json",
                                    "a/b/c.pb.go",
                                    "x/__generated__/y.js",
                                    "gradlew",
                                    "a/.idea/workspace.xml",
                                    "ios/Pods/x.h",
                                    "Form1.Designer.cs",
                                    "vendor/github.com/x/y.go",
                                    "flake.lock",
                                    "x/.terraform.lock.hcl",
                                    "htmlcov/index.html",
                                    ".sqlx/query-1.json",
                                    ".github/workflows/ci.yml",
                                    "src/main.c",
                                    "",
                                    "d\xc3\xa9j\xc3\xa0/vu.txt",
                                    "examples/\xe2\x82\xac/README.md"};
  std::error_code ec;
  const std::string root = tovrik::testing::SourceDir();
  // A failed open or step turns the iterator into the end one, so the walk stops without throwing,
  // and the size check below then catches a tree that could not be read. The cap of 3000 includes
  // the paths written out above.
  for (auto it = std::filesystem::recursive_directory_iterator(root + "/src", ec);
       it != std::filesystem::recursive_directory_iterator() && paths.size() < 3000; it.increment(ec)) {
    if (ec) continue;
    paths.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
  }
  ASSERT_GT(paths.size(), 1000u);
  int vendor = 0, documentation = 0, generated = 0;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) {
      // The first question searches; the second finds the path equal to the thread's last one and
      // returns the kept answers, so both routes are compared with the unions.
      for (int ask = 0; ask < 2; ++ask) {
        const std::optional<PathAnswers> a = AskPath(path);
        ASSERT_TRUE(a.has_value()) << path;
        EXPECT_EQ(a->vendor, VendorPatternUnion()->Match(path)) << path;
        EXPECT_EQ(a->documentation, DocumentationPatternUnion()->Match(path)) << path;
        EXPECT_EQ(a->generated_name, GeneratedNamePatternUnion()->Match(path)) << path;
        vendor += a->vendor;
        documentation += a->documentation;
        generated += a->generated_name;
      }
    }
  }
  // Equality alone would also hold if nothing ever matched, so each union must have matched at
  // least once.
  EXPECT_GT(vendor, 0);
  EXPECT_GT(documentation, 0);
  EXPECT_GT(generated, 0);
  // AskPath returns here before it stores anything, so the answers kept for the last valid path
  // stay in place.
  EXPECT_FALSE(AskPath("vendor/\xff.c").has_value());
  // The fallback for such a path still answers.
  EXPECT_TRUE(MatchesVendorPath("vendor/\xff.c"));
  EXPECT_FALSE(MatchesDocumentationPath("src/\xff.c"));
}

}  // namespace
}  // namespace tovrik::vexalang::data

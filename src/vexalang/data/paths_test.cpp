/*
 * Checks the vendor, documentation and generated path rules from two sides. The vendor union text
 * is compared with one rebuilt here from the single rules, which catches a rule changed in one
 * place but not the other. The path tables are then run twice per row, once through the combined
 * matcher and once by walking the rules singly, and both answers must equal the row's expectation.
 * The tests share data that the fixture sets up once, so they read it and leave it unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/strings.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/paths_table.h"
#include "vexalang/data/vendor.h"

namespace tovrik::vexalang::data {
namespace {

// SetUpTestSuite runs once before the first test of the suite, not before each test, so the tests
// do not depend on their order.
class PathsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Initialize(); }
};

// The union rebuilt from the 168 rules by the regrouping rule: "^"-anchored rules without the "^",
// "(^|/)" rules without that prefix, the others whole; each group byte-sorted, wrapped and joined.
std::string RegroupVendorRules() {
  // The groups in order: a holds the "^" rules, b the "(^|/)" rules, c the rest.
  std::vector<std::string> a, b, c;
  for (std::string_view p : internal::VendorPatternTexts()) {
    // The order of the two prefix tests does not matter, since one prefix begins with "(" and the
    // other with "^". The 5 cut off is the length of "(^|/)".
    if (p.starts_with("(^|/)")) {
      b.emplace_back(p.substr(5));
    } else if (p.starts_with("^")) {
      a.emplace_back(p.substr(1));
    } else {
      // A rule that spells its prefix with an escaped slash, "(^|\/)", lands here too, because the
      // prefixes are compared as text and not by meaning.
      c.emplace_back(p);
    }
  }
  auto join = [](std::vector<std::string> texts) {
    // Sorting is by byte value, so "[Dd]ependencies/" comes before "debian/": "[" is 0x5B and "d"
    // is 0x64.
    std::sort(texts.begin(), texts.end());
    std::string out;
    // The separator is chosen before the text is appended, so the first entry gets none: "debian/"
    // and "deps/" give "(?:debian/)|(?:deps/)".
    for (const std::string& t : texts) out += (out.empty() ? "" : "|") + ("(?:" + t + ")");
    return out;
  };
  // The sizes add up to 168, the whole table. A new rule changes one of them. EXPECT is needed
  // here because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(b.size(), 155u);
  EXPECT_EQ(c.size(), 9u);
  // The first two groups share one factored-out anchor each, while the rules of c stand as
  // alternatives at the top level and keep their own anchors.
  return "(?:^(?:" + join(a) + "))|(?:(?:^|/)(?:" + join(b) + "))|" + join(c);
}

TEST_F(PathsTest, VendorUnionIsTheRegroupedRules) {
  const std::string want = RegroupVendorRules();
  EXPECT_EQ(want.size(), 3953u);
  EXPECT_EQ(internal::VendorUnionText(), want);
  // ASSERT stops the test here on null, because the next line dereferences the pointer.
  ASSERT_NE(VendorPatternUnion(), nullptr);
  EXPECT_EQ(VendorPatternUnion()->text(), want);
  // These fixed pieces do not come from the rebuilding code, so they also catch a mistake in
  // RegroupVendorRules itself.
  EXPECT_TRUE(want.starts_with("(?:^(?:(?:[Dd]ependencies/)|(?:debian/)|(?:deps/)|(?:rebar$)))|"));
  const size_t part_c = want.find("|(?:(.*?)\\.d\\.ts$)");
  ASSERT_NE(part_c, std::string::npos);
  EXPECT_TRUE(want.ends_with("(?:\\.xctemplate/)"));
  EXPECT_EQ(VendorPatterns().size(), 168u);
  // This rule has the escaped slash, so it goes whole into the third group.
  EXPECT_EQ(internal::VendorPatternTexts()[93], "(^|\\/)d3(\\.v\\d+)?([^.]*)\\.js$");
}

struct PathCase {
  std::string path;
  bool want;
};

TEST_F(PathsTest, VendorPaths) {
  // The near misses show where the anchors bite. "debian/" is a "^" rule, so "pkg/debian/rules"
  // fails, and "rebar$" refuses "rebar.config". "[Dd]ependencies/" takes two spellings but not
  // "DEPENDENCIES/a".
  const PathCase cases[] = {
      {"node_modules/x.js", true},
      {"a/node_modules/x.js", true},
      {"node_modulesx/y", false},
      {"debian/rules", true},
      {"pkg/debian/rules", false},
      {"Dependencies/a", true},
      {"dependencies/a", true},
      {"DEPENDENCIES/a", false},
      {"lib/jquery.min.js", true},
      {"lib/jquery.js", true},
      {"lib/d3.v5.js", true},
      {"rebar", true},
      {"rebar.config", false},
      {"x/rebar", false},
      {"src/main.c", false},
      {"Vendor/x", true},
      {"VENDOR/x", false},
      {"vendor/github.com/x/y.go", true},
      {"third_party/zlib/z.c", true},
      {"src/3rd-party/x.c", true},
      {"types/index.d.ts", true},
      {".github/workflows/ci.yml", true},
      {"a/b/.vscode/settings.json", true},
      {"docs/_build/x.html", true},
      {"gradlew", true},
      {"gradlew.sh", false},
      {"", false},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(MatchesVendorPath(c.path), c.want) << c.path;
    // The union agrees with walking the rules one by one.
    const bool any = std::any_of(VendorPatterns().begin(), VendorPatterns().end(),
                                 [&](const regex::Pattern* p) { return p->Match(c.path); });
    // Both results are compared with the expected value rather than with each other, so a failure
    // tells which of the two forms is wrong.
    EXPECT_EQ(any, c.want) << c.path;
  }
}

TEST_F(PathsTest, DocumentationPaths) {
  EXPECT_EQ(DocumentationPatterns().size(), 18u);
  // Directory names differ in depth: "docs/x.md" counts at the root but "src/docs/x.md" does not,
  // while "a/Documentation/x" does. Letter case matters as well: "readme.txt" passes and
  // "ReadMe.md" fails.
  const PathCase cases[] = {
      {"docs/x.md", true},      {"doc/x", true},           {"examples/x", true},        {"man/x.1", true},
      {"src/docs/x.md", false}, {"src/examples/x", false}, {"a/Documentation/x", true}, {"a/inst/doc/x", true},
      {"README", true},         {"README.md", true},       {"sub/README.rst", true},    {"readme.txt", true},
      {"ReadMe.md", false},     {"READMEx", false},        {"LICENSE", true},           {"License.txt", true},
      {"LICENSE-MIT", false},   {"CHANGELOG.md", true},    {"changelog.md", false},     {"CITATION", true},
      {"CITATION.cff", true},   {"CITATION.md", true},     {"CITATIONS", true},         {"CITATIONS.bib", true},
      {"samples/a.c", true},    {"Demos/x", true},         {"src/main.c", false},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(MatchesDocumentationPath(c.path), c.want) << c.path;
    // The union agrees with walking the rules one by one.
    const bool any = std::any_of(DocumentationPatterns().begin(), DocumentationPatterns().end(),
                                 [&](const regex::Pattern* p) { return p->Match(c.path); });
    EXPECT_EQ(any, c.want) << c.path;
  }
}

TEST_F(PathsTest, GeneratedPaths) {
  EXPECT_EQ(GeneratedPathMatchers().size(), 31u);
  int matches = 0, ends = 0, contains = 0;
  for (const PathPredicate& p : GeneratedPathMatchers()) {
    // A comparison adds 0 or 1, so the three counters tally the kinds. Their expected values 15,
    // 13 and 3 sum to 31, which leaves no predicate of another kind.
    matches += p.kind() == PathPredicate::Kind::kNameMatches;
    ends += p.kind() == PathPredicate::Kind::kNameEndsWith;
    contains += p.kind() == PathPredicate::Kind::kNameContains;
  }
  EXPECT_EQ(matches, 15);
  EXPECT_EQ(ends, 13);
  EXPECT_EQ(contains, 3);
  // Vectors compare element by element, so the order of the extensions is fixed too. The outer
  // parentheses around the second one keep the macro from splitting its braces at the commas.
  EXPECT_EQ(std::vector<std::string_view>(GeneratedExtensions().begin(), GeneratedExtensions().end()),
            (std::vector<std::string_view>{".nib", ".xcworkspacedata", ".xcuserstate"}));
  // Extensions ignore letter case ("MainMenu.NIB") where the lock file name does not
  // ("package-lock.JSON"). "menuv.lock" holds although "uv.lock" does not start a path segment
  // there.
  const PathCase cases[] = {
      {"MainMenu.NIB", true},
      {"a.nib/x", false},
      {"x.xcworkspacedata", true},
      {"Form1.Designer.cs", true},
      {"form1.designer.vb", true},
      {"x/package-lock.json", true},
      {"package-lock.JSON", false},
      {"a/uv.lock", true},
      {"menuv.lock", true},
      {"a/foo.esy.lock", true},
      {"a/esy-lock", true},
      {"Pods/x", true},
      {"x/Pods/y", true},
      {"xPods/y", false},
      {"node_modules/a.js", true},
      {"a/node_modules", false},
      {"a.zep.c", true},
      {".zep.c", false},
      {".sqlx/query-1.json", true},
      {"a/.sqlx/query-1.json", true},
      {"x.pb.go", false},
      {".idea/workspace.xml", true},
      {"src/__generated__/a.ts", true},
      {"vendor/golang.org/x/y.go", true},
      {"Cargo.lock", true},
      {"a/.terraform.lock.hcl", true},
      {"unit_TLB.pas", true},
      {"dir.nib\\x", false},
      {"src/main.c", false},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(MatchesGeneratedPath(c.path), c.want) << c.path;
    // The literal checks and the union of the name patterns agree with walking the predicates one by one.
    const std::string_view path = c.path;
    // Without a dot rfind gives npos, and the min turns it into path.size(). The substr is then
    // empty instead of throwing: "Pods/x" has the extension "", "Cargo.lock" has ".lock".
    const std::string_view ext = path.substr(std::min(path.rfind('.'), path.size()));
    // A separator after the last dot means that the dot belongs to a directory: "a.nib/x" yields
    // ".nib/x", which is no extension.
    const bool byExtension = ext.find_first_of("/\\") == std::string_view::npos &&
                             std::any_of(GeneratedExtensions().begin(), GeneratedExtensions().end(),
                                         [&](std::string_view g) { return base::EqualFoldASCII(ext, g); });
    const bool any = byExtension || std::any_of(GeneratedPathMatchers().begin(), GeneratedPathMatchers().end(),
                                                [&](const PathPredicate& p) { return p(c.path); });
    EXPECT_EQ(any, c.want) << c.path;
  }
}

// A default-constructed predicate must answer false even for the empty path. The other two lines
// show that a contained text may stand anywhere and that a suffix is compared with its letter
// case.
TEST_F(PathsTest, DefaultPredicateHoldsForNoPath) {
  EXPECT_FALSE(PathPredicate()(""));
  EXPECT_FALSE(PathPredicate()("a"));
  EXPECT_TRUE(PathPredicate::nameContains("Godeps/")("x/Godeps/y"));
  EXPECT_FALSE(PathPredicate::nameEndsWith("Cargo.lock")("cargo.lock"));
}

}  // namespace
}  // namespace tovrik::vexalang::data

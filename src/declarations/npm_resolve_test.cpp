/*
 * Runs ResolveNPM on small trees given as text and checks the references and diagnostic codes it
 * leaves in the documents. The Tree helper parses the manifests, builds the inventory and resolves
 * once in its constructor, so a test then only reads results. The first tests cover membership,
 * identity, exclusions and local targets; the last two count matching steps to reach the limit of
 * one root and the budget shared by all. Expected lists follow the path order of the members, not
 * the order of the patterns.
 */
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "declarations/npm.h"
#include "declarations/npm_internal.h"
#include "declarations/npm_test_util.h"

namespace tovrik::declarations {
namespace {

using testing::Codes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::References;

// Manifests by path; every path is in the inventory, plus `extra` paths that were selected but not read.
struct Tree {
  std::vector<Document> docs;
  Inventory inventory;

  // Resolving comes last because it needs the full inventory: a path added later would have been
  // reported as missing. The paths in `extra` get no document, so they are present but unparsed,
  // and they still cost matching steps.
  Tree(const std::map<std::string, std::string>& files, const std::vector<std::string>& extra = {}) {
    for (const auto& [path, content] : files) {
      inventory.insert(path);
      if (auto d = ParseNPM(path, content)) docs.push_back(std::move(*d));
    }
    for (const auto& p : extra) inventory.insert(p);
    ResolveNPM(docs, inventory);
  }
  // Finds a document by its manifest path, which is the project id. An unknown path fails the test
  // and returns the first document so that the caller has something to refer to; this needs at
  // least one document.
  Document& operator[](const std::string& path) {
    for (Document& d : docs) {
      if (d.Project->ID == path) return d;
    }
    ADD_FAILURE() << "no document " << path;
    return docs.front();
  }
  // The member and excluded references of a root.
  std::vector<std::string> Members(const std::string& root) {
    std::vector<std::string> out;
    // Filters on the start of the rendered text, so local and workspace: dependencies of the same
    // root are left out while the order of the references is kept.
    for (const std::string& r : References((*this)[root])) {
      if (r.starts_with("npm-workspace-member") || r.starts_with("npm-workspace-excluded")) out.push_back(r);
    }
    return out;
  }
};

// "*" covers one segment, so packages/b/c is not a member although packages/b is.
// packages/node_modules would fit the pattern but is dropped as an installed path before any
// matching.
TEST(ResolveNPM, MembersByPattern) {
  Tree t({{"package.json", R"({"workspaces":["packages/*"]})"},
          {"packages/a/package.json", R"({"name":"a"})"},
          {"packages/b/package.json", R"({"name":"b"})"},
          {"packages/b/c/package.json", R"({"name":"c"})"},
          {"packages/node_modules/package.json", R"({"name":"n"})"}});
  EXPECT_THAT(t.Members("package.json"),
              ElementsAre("npm-workspace-member packages/* -> packages/a/package.json [present/resolved]",
                          "npm-workspace-member packages/* -> packages/b/package.json [present/resolved]"));
  // The evidence of a membership is the manifest that declares the workspace, not the member.
  EXPECT_EQ(t["package.json"].Project->References[0].Evidence, "package.json");
  EXPECT_THAT(Codes(t["package.json"]), IsEmpty());
}

// The empty name of packages/plain counts as missing, so the directory supplies "plain" and the
// member resolves. "Bad Name" is present but refused, so no directory name replaces it, and "my
// util" has no usable directory name. The broken and the listed manifest are both in the inventory
// without being parsed.
TEST(ResolveNPM, LiteralsMissingUnparsedAndUnnamedMembers) {
  Tree t({{"package.json", R"({"workspaces":["tools/cli","packages/*"]})"},
          {"packages/broken/package.json", "{"},
          {"packages/@acme/util/package.json", "{}"},
          {"packages/my util/package.json", "{}"},
          {"packages/plain/package.json", R"({"name":""})"},
          {"packages/badname/package.json", R"({"name":"Bad Name"})"}},
         {"packages/listed/package.json"});
  // The literal tools/cli has no manifest and still appears, as missing. Two members cause each of
  // the two codes expected below, yet each code is listed once, in the order of first occurrence:
  // badname comes before broken.
  EXPECT_THAT(t.Members("package.json"),
              ElementsAre("npm-workspace-member packages/* -> packages/badname/package.json [present/unresolved]",
                          "npm-workspace-member packages/* -> packages/broken/package.json [present/unresolved]",
                          "npm-workspace-member packages/* -> packages/listed/package.json [present/unresolved]",
                          "npm-workspace-member packages/* -> packages/my util/package.json [present/unresolved]",
                          "npm-workspace-member packages/* -> packages/plain/package.json [present/resolved]",
                          "npm-workspace-member tools/cli -> tools/cli/package.json [missing/missing]"));
  // packages/@acme is a scope directory, not a member directory: packages/* does not reach packages/@acme/util.
  EXPECT_THAT(Codes(t["package.json"]), ElementsAre("unsupported-npm-workspace-identity", "unparsed-npm-target"));
}

// Two clashes in one workspace. packages/@acme/util has no name and takes "@acme/util" from its
// directories, which packages/util declares, and two manifests declare "ui". That leaves app as
// the only resolved member.
TEST(ResolveNPM, ScopeDirectoryIdentityAndDuplicates) {
  Tree t({{"package.json", R"({"workspaces":["packages/**"]})"},
          {"packages/@acme/util/package.json", "{}"},
          {"packages/ui/package.json", R"({"name":"ui"})"},
          {"packages/x/ui/package.json", R"({"name":"ui"})"},
          {"packages/app/package.json", R"({"name":"app","dependencies":{"ui":"workspace:*","util":"workspace:*"}})"},
          {"packages/util/package.json", R"({"name":"@acme/util"})"}});
  EXPECT_THAT(t.Members("package.json"),
              ElementsAre("npm-workspace-member packages/** -> packages/@acme/util/package.json [present/unresolved]",
                          "npm-workspace-member packages/** -> packages/app/package.json [present/resolved]",
                          "npm-workspace-member packages/** -> packages/ui/package.json [present/unresolved]",
                          "npm-workspace-member packages/** -> packages/util/package.json [present/unresolved]",
                          "npm-workspace-member packages/** -> packages/x/ui/package.json [present/unresolved]"));
  EXPECT_THAT(Codes(t["package.json"]), ElementsAre("duplicate-npm-workspace-name"));
  // "ui" fails because both of its candidates lost their resolved state. "util" fails because
  // lookups use the full declared name, and no member is called "util" without its scope.
  EXPECT_THAT(References(t["packages/app/package.json"]),
              ElementsAre("npm-workspace-dependency ui [unresolved/unresolved] (dependencies)",
                          "npm-workspace-dependency util [unresolved/unresolved] (dependencies)"));
  EXPECT_THAT(Codes(t["packages/app/package.json"]), ElementsAre("unresolved-npm-workspace-dependency"));
}

// packages/old has the same name as packages/b but is excluded, so "b" stays unambiguous.
// packages/x is both a member of the outer root and a root itself, which shows that membership
// does not pass through nested workspaces.
TEST(ResolveNPM, ExclusionsNestedRootsAndWorkspaceDependencies) {
  Tree t({{"package.json", R"({"workspaces":["packages/*","!packages/old"],
                               "dependencies":{"a":"workspace:*"}})"},
          {"packages/a/package.json", R"({"name":"a","dependencies":{"b":"workspace:^","x":"workspace:~"}})"},
          {"packages/b/package.json", R"({"name":"b"})"},
          {"packages/old/package.json", R"({"name":"b"})"},
          {"packages/x/package.json", R"({"name":"x","workspaces":["inner/*"]})"},
          {"packages/x/inner/y/package.json", R"({"name":"y","dependencies":{"x":"workspace:*","b":"workspace:*"}})"},
          {"lonely/package.json", R"({"name":"lonely","dependencies":{"a":"workspace:*"}})"}});
  // The excluded entry keeps its place in path order and reads as resolved, since that state only
  // says that the manifest exists and was parsed. Its different kind keeps it out of the members.
  EXPECT_THAT(t.Members("package.json"),
              ElementsAre("npm-workspace-member packages/* -> packages/a/package.json [present/resolved]",
                          "npm-workspace-member packages/* -> packages/b/package.json [present/resolved]",
                          "npm-workspace-excluded packages/* -> packages/old/package.json [present/resolved]",
                          "npm-workspace-member packages/* -> packages/x/package.json [present/resolved]"));
  // Patterns are relative to the directory of their own root: packages/x/inner/y is matched as
  // "inner/y".
  EXPECT_THAT(t.Members("packages/x/package.json"),
              ElementsAre("npm-workspace-member inner/* -> packages/x/inner/y/package.json [present/resolved]"));
  EXPECT_THAT(References(t["packages/a/package.json"]),
              ElementsAre("npm-workspace-dependency b -> packages/b/package.json [present/resolved] (dependencies)",
                          "npm-workspace-dependency x -> packages/x/package.json [present/resolved] (dependencies)"));
  // y is a member of packages/x only, whose members do not include x itself or b.
  EXPECT_THAT(Codes(t["packages/x/inner/y/package.json"]), ElementsAre("unresolved-npm-workspace-dependency"));
  // This manifest is in no workspace, so it has no candidates even though a package named "a"
  // exists in the tree.
  EXPECT_THAT(Codes(t["lonely/package.json"]), ElementsAre("unresolved-npm-workspace-dependency"));
  // The root is not a member of its own workspace.
  EXPECT_THAT(Codes(t["package.json"]), ElementsAre("unresolved-npm-workspace-dependency"));
}

// No manifest here declares workspaces, so local targets resolve without any. The three
// dependencies give the three outcomes: b is parsed, c is not in the inventory, and d is there but
// its JSON is an array and not an object.
TEST(ResolveNPM, LocalDependencies) {
  Tree t({{"packages/a/package.json", R"({"dependencies":{"b":"file:../b","c":"../c","d":"../d"}})"},
          {"packages/b/package.json", R"({"name":"b"})"},
          {"packages/d/package.json", "[]"}});
  EXPECT_THAT(
      References(t["packages/a/package.json"]),
      ElementsAre("npm-local-dependency b file:../b -> packages/b/package.json [present/resolved] (dependencies)",
                  "npm-local-dependency c file:../c -> packages/c/package.json [missing/missing] (dependencies)",
                  "npm-local-dependency d file:../d -> packages/d/package.json [present/unresolved] (dependencies)"));
  // The code comes from d alone; the missing target c shows in the state of its reference and adds
  // no diagnostic.
  EXPECT_THAT(Codes(t["packages/a/package.json"]), ElementsAre("unparsed-npm-target"));
}

// One refused entry makes the whole workspaces value unusable, so the sound pattern beside it is
// not expanded either. A partial list could otherwise pass for the full membership.
TEST(ResolveNPM, UnusableWorkspacesAreNotExpanded) {
  Tree t(std::map<std::string, std::string>{{"package.json", R"({"workspaces":["packages/*","a{b"]})"},
                                            {"packages/a/package.json", "{}"}});
  EXPECT_THAT(t.Members("package.json"), IsEmpty());
  EXPECT_THAT(Codes(t["package.json"]), ElementsAre("unsupported-npm-workspace-pattern"));
}

TEST(ResolveNPM, LiteralPatternsTakeTheirTargets) {
  // A manifest takes the first pattern that matches it, except that a literal's own target takes the literal,
  // and a later literal for the same target replaces an earlier one.
  Tree t({{"package.json", R"({"workspaces":["*","b","a","./a/"]})"},
          {"a/package.json", R"({"name":"a"})"},
          {"b/package.json", R"({"name":"b"})"},
          {"c/package.json", R"({"name":"c"})"}});
  // The entry "./a/" is shown as "a/" because the leading "./" is removed when the entry is read.
  // The result is ordered by member path, so "*" comes last here although it is the first pattern.
  EXPECT_THAT(t.Members("package.json"), ElementsAre("npm-workspace-member a/ -> a/package.json [present/resolved]",
                                                     "npm-workspace-member b -> b/package.json [present/resolved]",
                                                     "npm-workspace-member * -> c/package.json [present/resolved]"));
}

TEST(ResolveNPM, WorkLimits) {
  // 129 patterns are refused by the reader, so one root reaches its own limit with 16 patterns over 4,100
  // manifests (65,600 visits).
  std::map<std::string, std::string> files;
  std::string patterns;
  for (int i = 0; i < 16; ++i) patterns += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "/*\"";
  files["a/package.json"] = R"({"workspaces":[)" + patterns + "]}";
  files["b/package.json"] = R"({"workspaces":["x/*"]})";
  std::vector<std::string> extra;
  // With the two roots these make 4,100 manifests. The root's own manifest counts as well, because
  // the step is taken before it is skipped.
  for (int i = 0; i < 4098; ++i) extra.push_back("m/" + std::to_string(i) + "/package.json");
  Tree t(files, extra);
  // The first fifteen patterns take 61,500 steps, and the limit of 65,536 is reached 4,036
  // manifests into the last one. The shared budget still has units, so its own code does not
  // appear.
  EXPECT_THAT(Codes(t["a/package.json"]), ElementsAre("npm-workspace-match-limit"));
  EXPECT_THAT(t.Members("a/package.json"), IsEmpty());
  // The failed root does not hold up the next one: b starts with a fresh counter and needs 4,100
  // steps for its single pattern.
  EXPECT_THAT(Codes(t["b/package.json"]), IsEmpty());
}

TEST(ResolveNPM, SharedBudgetReachesLaterRoots) {
  // Each root takes 15 patterns x 4,360 manifests = 65,400 steps, inside its own limit; sixteen of them spend
  // 1,046,400 of the shared 1,048,576 units, so the seventeenth runs dry and so does every root after it.
  std::map<std::string, std::string> files;
  std::string patterns;
  for (int i = 0; i < 15; ++i) patterns += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "/*\"";
  // The folder numbers have two digits so that byte order is also numeric order: r00 to r17 are
  // resolved, and draw on the budget, in that sequence.
  for (int r = 0; r < 18; ++r) {
    files["r" + std::string(r < 10 ? "0" : "") + std::to_string(r) + "/package.json"] =
        R"({"workspaces":[)" + patterns + "]}";
  }
  std::vector<std::string> extra;
  // The roots are manifests too, so 18 are subtracted to make 4,360 in all.
  for (int i = 0; i < 4360 - 18; ++i) extra.push_back("m/" + std::to_string(i) + "/package.json");
  Tree t(files, extra);
  EXPECT_THAT(Codes(t["r15/package.json"]), IsEmpty());
  // This seventeenth root finds 2,176 units left and fails on the step after them. The shared
  // limit is reported first, when the budget refuses that step; the code for the abandoned
  // matching follows once the loops have ended.
  EXPECT_THAT(Codes(t["r16/package.json"]), ElementsAre("npm-resolution-limit", "npm-workspace-match-limit"));
  // Nothing is left for this root, so its first step fails and it still reports both codes instead
  // of looking like an empty workspace.
  EXPECT_THAT(Codes(t["r17/package.json"]), ElementsAre("npm-resolution-limit", "npm-workspace-match-limit"));
}

}  // namespace
}  // namespace tovrik::declarations

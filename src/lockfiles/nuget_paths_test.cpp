/*
 * Checks how import texts and lock path texts are turned into paths and states. The path tests
 * build an in-memory Snapshot, take its walker and compare the state for each text, and the path
 * where the state gives it a meaning. The lock value tests need no snapshot, because those
 * functions work on text alone. The larger tests are tables whose rows print their text on
 * failure, so a new case is usually just a new row.
 */
#include <gtest/gtest.h>

#include "lockfiles/nuget.h"
#include "lockfiles/nuget_test_util.h"

namespace tovrik::lockfiles::internal {
namespace {

using test::Snapshot;

// Runs resolveImportPath through each kind of answer: anchors, relative and absolute paths, SDK
// files and the file-above functions.
TEST(MSBuildPaths, ImportResolution) {
  Snapshot s;
  // src/AppExtra.props exists so that text glued to the project directory src/App has a file to
  // hit. lib/Common.PROPS differs only in case from the name that is looked up.
  s.files = {{"src/build/common.props", ""}, {"src/App/App.csproj", ""}, {"src/AppExtra.props", ""},
             {"Directory.Build.props", ""},  {"lib/Common.PROPS", ""},   {"App.csproj", ""}};
  // Present in the index but not regular, so importing dir.props must give kUnmodeled and not
  // kMissing.
  s.nonRegular = {"src/App/dir.props"};
  NuGetWalker& w = s.walker();
  struct Case {
    const char* text;
    const char* file;
    const char* manifest;
    // The same absolute path appears with both values: written directly it is kOutside, taken from
    // a property it is kUnmodeled.
    bool fromProperty;
    std::string path;
    ImportState state;
  };
  // In the Directory.Build.props row the search starts at "src/App/../", cleaned to "src", finds
  // nothing there and climbs to the root, where the file exists. In the last row the start is
  // "src/../../../", which cleans to "../.." and is kOutside before any lookup.
  const Case cases[] = {
      {"$(MSBuildThisFileDirectory)..\\build\\common.props", "src/App/App.csproj", "src/App/App.csproj", false,
       "src/build/common.props", ImportState::kFound},
      {"..\\..\\..\\x.props", "src/App/App.csproj", "src/App/App.csproj", false, "", ImportState::kOutside},
      {"C:\\tools\\x.props", "src/App/App.csproj", "src/App/App.csproj", false, "", ImportState::kOutside},
      {"/opt/x.props", "src/App/App.csproj", "src/App/App.csproj", false, "", ImportState::kOutside},
      {"C:\\tools\\x.props", "src/App/App.csproj", "src/App/App.csproj", true, "", ImportState::kUnmodeled},
      {"/opt/x.props", "src/App/App.csproj", "src/App/App.csproj", true, "", ImportState::kUnmodeled},
      {"$(MSBuildProjectDirectory)Extra.props", "src/App/App.csproj", "src/App/App.csproj", false, "src/AppExtra.props",
       ImportState::kFound},
      {"$(MSBuildProjectDirectory)Extra.props", "App.csproj", "App.csproj", false, "", ImportState::kOutside},
      {"$(SolutionDir)common.props", "src/App/App.csproj", "src/App/App.csproj", false, "", ImportState::kUnmodeled},
      {"missing.props", "src/App/App.csproj", "src/App/App.csproj", false, "src/App/missing.props",
       ImportState::kMissing},
      {"dir.props", "src/App/App.csproj", "src/App/App.csproj", false, "src/App/dir.props", ImportState::kUnmodeled},
      {"common.props", "lib/x.props", "src/App/App.csproj", false, "lib/common.props", ImportState::kCaseVariant},
      {"$(MSBuildToolsPath)\\Microsoft.CSharp.targets", "x", "src/App/App.csproj", false, "", ImportState::kSDKTargets},
      {"$(MSBuildBinPath)/Microsoft.Common.targets", "x", "src/App/App.csproj", false, "", ImportState::kSDKTargets},
      {"$(MSBuildBinPath)\\Microsoft.VisualBasic.targets", "x", "src/App/App.csproj", false, "",
       ImportState::kSDKTargets},
      {"$(MSBuildExtensionsPath)/$(MSBuildToolsVersion)/Microsoft.Common.props", "x", "src/App/App.csproj", false, "",
       ImportState::kSDKProps},
      {"  ", "x", "src/App/App.csproj", false, "", ImportState::kUnmodeled},
      {"$(MSBuildProjectDirectory)/$(MSBuildProjectName).props", "x", "src/App/App.csproj", false, "src/App/App.props",
       ImportState::kMissing},
      {"$([MSBuild]::GetPathOfFileAbove('Directory.Build.props', '$(MSBuildThisFileDirectory)../'))",
       "src/App/Directory.Build.props", "src/App/App.csproj", false, "Directory.Build.props", ImportState::kFound},
      {"$([MSBuild]::GetPathOfFileAbove(nothere.props, '$(MSBuildThisFileDirectory)../'))",
       "src/App/Directory.Build.props", "src/App/App.csproj", false, "nothere.props", ImportState::kMissing},
      {"$([MSBuild]::GetDirectoryNameOfFileAbove($(MSBuildThisFileDirectory), x.props))/y.props", "src/App/a.props",
       "src/App/App.csproj", false, "", ImportState::kUnmodeled},
      {"$([MSBuild]::GetDirectoryNameOfFileAbove($(MSBuildThisFileDirectory), common.props))/Common.props",
       "src/build/x.props", "src/App/App.csproj", false, "src/build/common.props", ImportState::kFound},
      {"$([MSBuild]::GetPathOfFileAbove(a, b, c))", "x", "src/App/App.csproj", false, "", ImportState::kUnmodeled},
      {"$([MSBuild]::GetPathOfFileAbove('x.props', '$(MSBuildThisFileDirectory)../../../'))", "src/a.props",
       "src/App/App.csproj", false, "", ImportState::kOutside},
  };
  for (const Case& c : cases) {
    auto [path, state] = w.resolveImportPath(c.text, c.file, c.manifest, c.fromProperty);
    EXPECT_EQ(state, c.state) << c.text;
    // The path is compared only for states that name a concrete file. For the rest only the state
    // counts, so the path in the dir.props row is not checked.
    if (state == ImportState::kFound || state == ImportState::kMissing || state == ImportState::kCaseVariant) {
      EXPECT_EQ(path, c.path) << c.text;
    }
  }
}

// Without the whole inventory, a path absent from the index may still exist: neither an Import nor the
// file-above search concludes "missing".
TEST(MSBuildPaths, IncompleteIndexIsUnmodelled) {
  Snapshot s;
  s.files = {{"src/App/App.csproj", ""}};
  // Must be set before walker() is called, because the index is built from it on the first call
  // and then kept.
  s.complete = false;
  NuGetWalker& w = s.walker();
  EXPECT_EQ(w.resolveImportPath("missing.props", "src/App/App.csproj", "src/App/App.csproj", false).second,
            ImportState::kUnmodeled);
  // With one argument the search starts in src/App and climbs to the root without a hit; only then
  // does the incomplete index turn the answer into kUnmodeled.
  EXPECT_EQ(w.resolveImportPath("$([MSBuild]::GetPathOfFileAbove('Directory.Build.props'))", "src/App/App.csproj",
                                "src/App/App.csproj", false)
                .second,
            ImportState::kUnmodeled);
  // A second snapshot is needed because s already holds its walker. It has the same files and the
  // default complete index, so the flag alone explains the change to kMissing.
  Snapshot whole;
  whole.files = s.files;
  EXPECT_EQ(whole.walker()
                .resolveImportPath("$([MSBuild]::GetPathOfFileAbove('Directory.Build.props'))", "src/App/App.csproj",
                                   "src/App/App.csproj", false)
                .second,
            ImportState::kMissing);
}

// Covers the matching rules first and then the four forms that wildcardTargets refuses, each of
// which must leave a cause.
TEST(MSBuildPaths, WildcardImports) {
  Snapshot s;
  s.files = {{"props/b.props", ""},
             {"props/A.PROPS", ""},
             {"props/x.targets", ""},
             {"props/sub/c.props", ""},
             {"props/[1].props", ""}};
  // Its name fits "*.props", so only the check for regular files keeps it out of the results.
  s.nonRegular = {"props/n.props"};
  NuGetWalker& w = s.walker();
  NuGetEval ev;
  ev.manifest = "App.csproj";
  // The expected order is by byte value: "A" comes before "[", and "[" before "b".
  EXPECT_EQ(w.wildcardTargets(ev, "props/*.props", "App.csproj"),
            (std::vector<std::string>{"props/A.PROPS", "props/[1].props", "props/b.props"}));
  // "?" stands for one character, so "[1].props" with three characters before the dot does not
  // match. The backslash is read as a separator.
  EXPECT_EQ(w.wildcardTargets(ev, "props\\?.props", "App.csproj"),
            (std::vector<std::string>{"props/A.PROPS", "props/b.props"}));
  EXPECT_EQ(w.wildcardTargets(ev, "$(MSBuildThisFileDirectory)props/[1].*", "App.csproj"),
            std::vector<std::string>{"props/[1].props"});
  // Shows that successful expansions add no cause, so the count of four below belongs to the
  // refused calls alone.
  EXPECT_TRUE(ev.unmodeled.empty());
  // The refusals in order: a wildcard in the directory, an expression in the last segment, an
  // unknown property as directory, and a directory above the root.
  EXPECT_TRUE(w.wildcardTargets(ev, "*/x.props", "App.csproj").empty());
  EXPECT_TRUE(w.wildcardTargets(ev, "props/$(X)*.props", "App.csproj").empty());
  EXPECT_TRUE(w.wildcardTargets(ev, "$(Dir)/*.props", "App.csproj").empty());
  EXPECT_TRUE(w.wildcardTargets(ev, "../*.props", "App.csproj").empty());
  ASSERT_EQ(ev.unmodeled.size(), 4u);
  // The detail repeats the Import text as it was written.
  EXPECT_EQ(ev.unmodeled[0], (NuGetCause{"nuget-msbuild-input-unmodeled", "App.csproj", "wildcard Import */x.props"}));
}

// Small checks of the text helpers, mostly at their edges: case, blanks, unclosed expressions and
// empty pieces.
TEST(MSBuildPaths, TextOperations) {
  EXPECT_TRUE(nugetUnsetCondition(" '$(NuGetLockFilePath)'  ==  '' ", "NuGetLockFilePath"));
  EXPECT_TRUE(nugetUnsetCondition("'$(nugetlockfilepath)'==''", "NuGetLockFilePath"));
  // Anything beyond the bare test must fail, and so must double quotes in the next check.
  EXPECT_FALSE(nugetUnsetCondition("'$(NuGetLockFilePath)' == '' and true", "NuGetLockFilePath"));
  EXPECT_FALSE(nugetUnsetCondition("\"$(NuGetLockFilePath)\" == \"\"", "NuGetLockFilePath"));
  EXPECT_TRUE(nugetAssignsLockPath("NuGetLockFilePath = x"));
  // The name is found in the middle of a property list, not just at the start of the text.
  EXPECT_TRUE(nugetAssignsLockPath("Properties=NuGetLockFilePath=x"));
  EXPECT_FALSE(nugetAssignsLockPath("'$(NuGetLockFilePath)' == ''"));
  EXPECT_FALSE(nugetAssignsLockPath("no"));
  // The depth runs 1, 2, 1, 0 over "$(b(c))", so "d" is kept. "@(e)" is dropped, and "%(f" never
  // closes and takes the rest.
  EXPECT_EQ(nugetStripExpressions("a$(b(c))d@(e)%(f"), "ad");
  EXPECT_EQ(nugetStripExpressions("x$y"), "x$y");
  EXPECT_TRUE(nugetExpressionDynamic("$(SolutionDir)x.props"));
  EXPECT_FALSE(nugetExpressionDynamic("$(MSBuildThisFileDirectory)x.props"));
  // Static although the argument is no known property, because the file-above calls are accepted
  // by their prefix.
  EXPECT_FALSE(nugetExpressionDynamic(" $([MSBuild]::GetPathOfFileAbove(x)) "));
  EXPECT_EQ(replaceFold("aXbxc", "x", "--"), "a--b--c");
  // The two splitters differ on purpose in what is tested: a list loses its empty entries, while
  // the arguments below keep the one after the last comma.
  EXPECT_EQ(splitMSBuildList(" a; ;b ;"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitMSBuildArgs(" 'a' , b,"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(joinSnapshotAnchor("", "/x"), "x");
  EXPECT_EQ(joinSnapshotAnchor("a/", "/x"), "a/x");
}

// Feeds single assignments to nugetLockValues and checks the values in the order returned,
// together with the cause of the first one.
TEST(NuGetLockValues, OneAssignment) {
  struct Case {
    const char* text;
    const char* manifest;
    const char* file;
    std::vector<std::pair<LockKind, std::string>> values;
    // Empty means the first value is certain and carries no cause.
    std::string firstDetail;
  };
  using K = LockKind;
  // The relative row is set in Directory.Build.props at the root but resolves under src/App, the
  // project's directory. The row with "$(X).json" in a root project would give the pattern
  // "*.json", which is rejected for its leading star, so only kOpen is left. The Configuration row
  // keeps its pattern and gets kOpen as a companion.
  const Case cases[] = {
      {"  ", "src/App/App.csproj", "src/App/App.csproj", {{K::kConventional, ""}}, ""},
      {"locks/packages.lock.json",
       "src/App/App.csproj",
       "Directory.Build.props",
       {{K::kLiteral, "src/App/locks/packages.lock.json"}},
       ""},
      {"../../../x.json",
       "src/App/App.csproj",
       "src/App/App.csproj",
       {{K::kOutside, ""}},
       "NuGetLockFilePath names a path outside the snapshot: ../../../x.json"},
      {"/abs/x.json",
       "src/App/App.csproj",
       "src/App/App.csproj",
       {{K::kOutside, ""}},
       "NuGetLockFilePath is an absolute path: /abs/x.json"},
      {"$(MSBuildThisFileDirectory)packages.lock.json",
       "src/App/App.csproj",
       "build/common.props",
       {{K::kLiteral, "build/packages.lock.json"}},
       ""},
      {"$(MSBuildProjectDirectory)/obj/$(Configuration)/packages.lock.json",
       "src/App/App.csproj",
       "src/App/App.csproj",
       {{K::kPattern, "src/App/obj/*/packages.lock.json"}, {K::kOpen, ""}},
       "NuGetLockFilePath uses an unexpanded expression: $(MSBuildProjectDirectory)/obj/$(Configuration)/"
       "packages.lock.json"},
      {"$(LockDir)/packages.lock.json",
       "src/App/App.csproj",
       "src/App/App.csproj",
       {{K::kOpen, ""}},
       "NuGetLockFilePath uses an unexpanded expression: $(LockDir)/packages.lock.json"},
      {"$(MSBuildProjectDirectory)/$(X).json",
       "App.csproj",
       "App.csproj",
       {{K::kOpen, ""}},
       "NuGetLockFilePath uses an unexpanded expression: $(MSBuildProjectDirectory)/$(X).json"},
      {"locks\\packages.lock.json",
       "src/App/App.csproj",
       "src/App/App.csproj",
       {{K::kLiteral, "src/App/locks/packages.lock.json"}, {K::kLiteral, "src/App/locks\\packages.lock.json"}},
       "NuGetLockFilePath uses a backslash, which is a directory separator only on Windows"},
      {"a\r\nb", "App.csproj", "App.csproj", {{K::kOpen, ""}}, "NuGetLockFilePath contains a control character"},
      {"a\tb.json", "App.csproj", "App.csproj", {{K::kLiteral, "a\tb.json"}}, ""},
      {"$(MSBuildProjectName).lock.json", "src/My.App.csproj", "x", {{K::kLiteral, "src/My.App.lock.json"}}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<LockValue> got = nugetLockValues(c.text, c.manifest, c.file);
    // Must stop the test on a mismatch, since the loop below uses one index for both vectors.
    ASSERT_EQ(got.size(), c.values.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.values[i].first) << c.text;
      EXPECT_EQ(got[i].value, c.values[i].second) << c.text;
    }
    EXPECT_EQ(got[0].cause.Detail, c.firstDetail) << c.text;
    if (!c.firstDetail.empty()) {
      // The cause names the file that holds the assignment, which need not be the manifest.
      EXPECT_EQ(got[0].cause.Path, c.file);
    }
  }
}

// Follows values from several assignments through assignLock and finalLock, then checks the order
// of causes.
TEST(NuGetLockValues, Combination) {
  NuGetEval ev;
  const NuGetCause other{"x", "f", "d"};
  ev.assignLock({LockValue{LockKind::kLiteral, "a.json", {}}}, false);
  // Same kind and path as the line before but with a cause: the key is equal, so it is not added
  // and the empty cause stays.
  ev.assignLock({LockValue{LockKind::kLiteral, "a.json", other}}, false);
  // Two and not one, because a new NuGetEval already holds the conventional value and assigning
  // without replace keeps it.
  ASSERT_EQ(ev.lock.size(), 2u);
  EXPECT_EQ(ev.lock[1].cause, NuGetCause{});
  ev.deferredLock.push_back(LockValue{LockKind::kLiteral, "a.json", other});
  ev.unmodeled.push_back(other);
  const std::vector<LockValue> final = ev.finalLock();
  // Four values are collected: the two in lock, the deferred twin of a.json and one for the
  // unmodeled input. The twin is merged away, and the rest are ordered by kind.
  ASSERT_EQ(final.size(), 3u);
  EXPECT_EQ(final[0].kind, LockKind::kConventional);
  EXPECT_EQ(final[1].kind, LockKind::kLiteral);
  EXPECT_EQ(final[1].cause, NuGetCause{});  // the first collected keeps its cause
  EXPECT_EQ(final[2].kind, LockKind::kUnmodeled);
  // With replace the earlier alternatives are gone and only the new value remains.
  ev.assignLock({LockValue{}}, true);
  EXPECT_EQ(ev.lock.size(), 1u);
  // Ordered by Reason, then Path, then Detail, and the repeated entry appears once.
  EXPECT_EQ(sortNuGetCauses({{"b", "p", ""}, {"a", "q", ""}, {"a", "p", "z"}, {"a", "p", "z"}}),
            (std::vector<NuGetCause>{{"a", "p", "z"}, {"a", "q", ""}, {"b", "p", ""}}));
}

}  // namespace
}  // namespace tovrik::lockfiles::internal

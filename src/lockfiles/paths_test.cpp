/*
 * Exercises the path, file-name and omission helpers that decide which lockfile may belong to
 * which project. Most tests run a small table of inputs through one helper and print the failing
 * input. The boolean handed to the path helpers selects literal mode, where a backslash is an
 * ordinary character of a name. The last test changes one LockfileInput step by step and builds a
 * new scope after each change, so the order of its statements matters.
 */
#include <gtest/gtest.h>

#include "json/value.h"
#include "lockfiles/internal.h"

namespace tovrik::lockfiles::internal {
namespace {

TEST(LockfilePaths, CleanRelative) {
  // Three dots are an ordinary name, so "a/.../b" passes while "." and ".." segments fail. The
  // length limit is inclusive: 8192 bytes pass and 8193 fail. The entry with a NUL gives its
  // length of 3, because without it the string would end at the NUL and become the valid path "a".
  const std::pair<std::string, bool> cases[] = {{"src/app", true},
                                                {"a/.../b", true},
                                                {"", false},
                                                {".", false},
                                                {"..", false},
                                                {"../a", false},
                                                {"/a", false},
                                                {"a//b", false},
                                                {"a/./b", false},
                                                {"a/", false},
                                                {"a\\b", false},
                                                {std::string("a\0b", 3), false},
                                                {"\xff", false},
                                                {std::string(8193, 'a'), false},
                                                {std::string(8192, 'a'), true}};
  for (const auto& [path, ok] : cases) EXPECT_EQ(cleanSelectedRelative(path, false), ok) << path;
  EXPECT_TRUE(cleanSelectedRelative("a\\b", true));
  EXPECT_FALSE(validSelectedRelative("a\\b", false));
  EXPECT_TRUE(validSelectedRelative("a\\b", true));
}

TEST(LockfilePaths, ProjectPathsAndRelative) {
  EXPECT_TRUE(cleanProjectPathsMode("package.json", ".", false));
  EXPECT_TRUE(cleanProjectPathsMode("web/package.json", "web", false));
  EXPECT_FALSE(cleanProjectPathsMode("web/package.json", ".", false));
  EXPECT_FALSE(cleanProjectPathsMode("web/package.json", "web/", false));
  // Outside literal mode a backslash in a manifest path is turned into a slash before the
  // directory is compared, and the returned pair holds the converted path. cleanSelectedRelative
  // refuses the same character instead of converting it.
  auto backslashed = cleanProjectPathsMode("web\\package.json", "web", false);
  ASSERT_TRUE(backslashed);
  EXPECT_EQ(backslashed->first, "web/package.json");
  EXPECT_FALSE(cleanProjectPathsMode("web\\package.json", "web", true));  // literal: the directory is "."

  // A base matches only up to a segment border, so "a" does not contain "ab/c". Outer slashes are
  // ignored, which makes "/a/b/" relative to "a/" equal to "b", and equal paths give ".".
  const std::tuple<std::string, std::string, std::optional<std::string>> rel[] = {
      {".", "a/b", "a/b"}, {"a", "a", "."}, {"a", "ab/c", std::nullopt}, {"a/", "/a/b/", "b"}, {"", "", "."}};
  for (const auto& [base, target, want] : rel) EXPECT_EQ(relativeTo(base, target), want) << base << " " << target;
  EXPECT_TRUE(strictlyInside(".", "a"));
  EXPECT_FALSE(strictlyInside("a", "a"));
}

TEST(LockfilePaths, IntegerAndNames) {
  auto number = [](const char* text) { return *json::Decode(text); };
  EXPECT_EQ(integer(number("3")), 3);
  // The spelling counts, not the value: 3.0 and 3e0 equal 3 and are still refused, as are a
  // negative number and a number inside a string.
  for (const char* refused : {"3.0", "3e0", "-3", "\"3\""}) EXPECT_FALSE(integer(number(refused))) << refused;

  // The one NuGet lockfile-name test: "packages." and ".lock.json" with nothing between are 19 bytes.
  const std::pair<std::string_view, bool> names[] = {{"packages.lock.json", true},     {"PACKAGES.LOCK.JSON", true},
                                                     {"packages.App.lock.json", true}, {"Packages.x.Lock.Json", true},
                                                     {"packages..lock.json", false},   {"packages.json", false},
                                                     {"package-lock.json", false}};
  for (const auto& [name, want] : names) EXPECT_EQ(IsNuGetLockCandidateName(name), want) << name;
  EXPECT_TRUE(IsLockfileName("package-lock.json"));
  EXPECT_FALSE(IsLockfileName("Package-lock.json"));  // npm names are exact
  EXPECT_TRUE(IsLockfileName("npm-shrinkwrap.json"));
  EXPECT_TRUE(IsAlternativeNPMMarker("rush.json"));
  EXPECT_FALSE(IsAlternativeNPMMarker("Yarn.lock"));
  // The project extension is matched without regard to case, unlike the npm names and markers
  // above.
  EXPECT_TRUE(IsNuGetLockProject("src/App.CSPROJ"));
  EXPECT_FALSE(IsNuGetLockProject("src/App.proj"));
}

TEST(LockfilePaths, OmissionScope) {
  auto declared = std::make_shared<declarations::Report>();
  declared->Status = "partial";
  LockfileInput in;
  in.Declarations = declared;
  // Nothing omitted: attributed even when the lists were reported incomplete.
  EXPECT_TRUE(newOmissionScope(in).attributed);

  // Four omitted files are counted, and three manifests plus one tree are listed, so the lists can
  // account for the count and the scope is attributed.
  declared->Coverage.OmittedFiles = 4;
  in.OmissionsComplete = true;
  in.OmittedManifests = {"README.md", "src/App.csproj", "web/package.json"};
  in.OmittedTrees = {"vendor"};
  OmissionScope s = newOmissionScope(in);
  ASSERT_TRUE(s.attributed);
  // README.md is dropped because it is no project manifest. The omitted tree is not among these
  // paths, yet it still takes part in blocks().
  EXPECT_EQ(s.paths, (std::vector<std::string>{"src/App.csproj", "web/package.json"}));
  // The omitted src/App.csproj leaves the owners in "src" open. In "web" only a package.json was
  // omitted, which cannot own a NuGet lockfile.
  EXPECT_FALSE(s.nugetOwnersKnown("src"));
  EXPECT_TRUE(s.nugetOwnersKnown("web"));
  EXPECT_FALSE(s.nugetCustomOwnersKnown());
  auto packageJSON = [](std::string_view n) { return n == "package.json"; };
  EXPECT_TRUE(s.blocks(packageJSON, [](std::string_view d) { return d == "web"; }));
  EXPECT_TRUE(s.blocks(packageJSON, [](std::string_view d) { return d == "vendor"; }));  // the tree
  // Both predicates must fit: the file omitted in "src" is a .csproj, so the package.json name
  // test rejects it.
  EXPECT_FALSE(s.blocks(packageJSON, [](std::string_view d) { return d == "src"; }));

  in.OmittedManifests = {"../escape/package.json"};
  s = newOmissionScope(in);
  EXPECT_FALSE(s.attributed);
  // An unattributed scope blocks even when the directory predicate accepts nothing, because the
  // omitted file could be anywhere.
  EXPECT_TRUE(s.blocks(packageJSON, [](std::string_view) { return false; }));

  // OmittedTrees still holds "vendor" from above, so five entries are listed against a count of
  // four.
  in.OmittedManifests = {"a/package.json", "b/package.json", "c/package.json", "d/package.json"};
  EXPECT_FALSE(newOmissionScope(in).attributed);  // more listed than counted
}

}  // namespace
}  // namespace tovrik::lockfiles::internal

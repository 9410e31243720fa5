#include <string>

#include <gtest/gtest.h>

#include "declarations/npm_internal.h"
#include "json/value.h"

namespace tovrik::declarations::internal {
namespace {

TEST(NpmSyntax, IdentifiersNamesAndRanges) {
  struct Case {
    std::string text;
    bool identifier, name, range;
  };
  const Case cases[] = {
      {"a", true, true, true},
      {"Foo_bar-1.2", true, true, true},
      {std::string(256, 'a'), true, false, true},
      {std::string(257, 'a'), false, false, true},
      {std::string(214, 'a'), true, true, true},
      {"@scope/pkg", false, true, false},
      {"@scope/pkg/x", false, false, false},
      {"@/pkg", false, false, false},
      {"@scope/", false, false, false},
      {"a b", false, false, true},
      {"^1.2.3", false, false, true},
      {">=1.0.0 <2 || 3.x", false, false, true},
      {"1.0.0-rc.1+build.5", false, false, true},
      {"latest", true, true, true},
      {"", false, false, false},
      {"git+https://x/y", false, false, false},
      {"1,2", false, false, false},
      {"a#b", false, false, false},
      {std::string(1024, '1'), false, false, true},
      {std::string(1025, '1'), false, false, false},
      {"caf\xc3\xa9", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(NpmIdentifier(c.text), c.identifier);
    EXPECT_EQ(NpmPackageName(c.text), c.name);
    EXPECT_EQ(NpmRange(c.text), c.range);
  }
}

TEST(NpmSyntax, InstalledPaths) {
  EXPECT_TRUE(NpmInstalledPath("node_modules/x/package.json"));
  EXPECT_TRUE(NpmInstalledPath("a/node_modules/b/package.json"));
  EXPECT_TRUE(NpmInstalledPath("a/node_modules"));
  EXPECT_FALSE(NpmInstalledPath("a/Node_modules/package.json"));
  EXPECT_FALSE(NpmInstalledPath("a/node_modules2/package.json"));
}

TEST(NpmSyntax, DependencySpecifications) {
  struct Case {
    const char* spec;
    NpmSpec kind;
    const char* local;
  };
  const Case cases[] = {
      {"file:../b", NpmSpec::kLocal, "../b"},
      {"./b", NpmSpec::kLocal, "./b"},
      {"../b.tgz", NpmSpec::kLocal, "../b.tgz"},
      {"file:", NpmSpec::kLocal, ""},
      {"workspace:*", NpmSpec::kWorkspace, ""},
      {"workspace:^", NpmSpec::kWorkspace, ""},
      {"workspace:~", NpmSpec::kWorkspace, ""},
      {"workspace:^1.2.0", NpmSpec::kUnsupportedWorkspace, ""},
      {"workspace:../g", NpmSpec::kUnsupportedWorkspace, ""},
      {"^1.0.0", NpmSpec::kRange, ""},
      {"latest", NpmSpec::kRange, ""},
      {"", NpmSpec::kUnsupported, ""},
      {"npm:other@1", NpmSpec::kUnsupported, ""},
      {"github:a/b", NpmSpec::kUnsupported, ""},
      {"a/b", NpmSpec::kUnsupported, ""},
      {"https://host/x.tgz", NpmSpec::kUnsupported, ""},
      {"link:../x", NpmSpec::kUnsupported, ""},
      {"FILE:../b", NpmSpec::kUnsupported, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    NpmSpecClass got = ClassifyNpmSpec(c.spec);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.local, c.local);
  }
}

TEST(NpmSyntax, WorkspaceMatching) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {"packages/**", "packages", true},
      {"packages/**", "packages/a", true},
      {"packages/**", "packages/a/b", true},
      {"packages/**", "packages/.hidden/x", false},
      {"packages/.*", "packages/.hidden", true},
      {"*", "a", true},
      {"*", ".a", false},
      {"*", "a/b", false},
      {"packages/*", "packages/a", true},
      {"./packages/*/", "packages/a", true},
      {"packages/*", "packages/a/", true},
      {"packages/*", "packages", false},
      {"**/x", "a/b/x", true},
      {"**/x", "x", true},
      {"**/x", ".a/x", false},
      {"**", "a/.b", false},
      {"p[ab]", "pa", true},
      {"p[^ab]", "pa", false},
      {"p?", "pab", false},
      {"packages/[", "packages/[", false},  // a malformed class matches nothing
      {"a/{b,c}", "a/b", false},
      {".x/*", ".x/y", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
    EXPECT_EQ(NpmMatch(c.pattern, c.path), c.match);
  }
  std::string deep;
  for (int i = 0; i < 129; ++i) deep += i ? "/a" : "a";
  EXPECT_FALSE(NpmMatch("**", deep));
}

TEST(NpmSyntax, WorkspaceEntries) {
  struct Case {
    json::Value entry;
    NpmEntry kind;
    const char* text;
  };
  const Case cases[] = {
      {json::Value::String("packages/*"), NpmEntry::kPattern, "packages/*"},
      {json::Value::String("./packages/*"), NpmEntry::kPattern, "packages/*"},
      {json::Value::String("!packages/legacy"), NpmEntry::kExclusion, "packages/legacy"},
      {json::Value::String("!!packages/a"), NpmEntry::kPattern, "packages/a"},
      {json::Value::String("!!!./x"), NpmEntry::kExclusion, "x"},
      {json::Value::String("."), NpmEntry::kSkipped, ""},
      {json::Value::String("./"), NpmEntry::kSkipped, ""},
      {json::Value::String("!"), NpmEntry::kSkipped, ""},
      {json::Value::String("packages/*/"), NpmEntry::kPattern, "packages/*/"},
      {json::Value::String("packages/{a,b}"), NpmEntry::kRefused, ""},
      {json::Value::String("/abs"), NpmEntry::kRefused, ""},
      {json::Value::String("packages/../x"), NpmEntry::kRefused, ""},
      {json::Value::String("a//b"), NpmEntry::kRefused, ""},
      {json::Value::String("packages/**x"), NpmEntry::kRefused, ""},
      {json::Value::String("https://host/x"), NpmEntry::kRefused, ""},
      {json::Value::String("a\tb"), NpmEntry::kRefused, ""},
      {json::Value::String("a\xc2\x85"), NpmEntry::kRefused, ""},
      {json::Value::String("a/!b"), NpmEntry::kRefused, ""},
      {json::Value::String("a/[b"), NpmEntry::kRefused, ""},
      {json::Value::Int(1), NpmEntry::kRefused, ""},
  };
  for (const Case& c : cases) {
    NpmEntryClass got = ClassifyNpmWorkspaceEntry(c.entry);
    SCOPED_TRACE(c.entry.is_string() ? c.entry.string_value() : "(number)");
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.text, c.text);
  }
}

}  // namespace
}  // namespace tovrik::declarations::internal

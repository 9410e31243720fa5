#include "declarations/npm.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "declarations/npm_internal.h"
#include "declarations/npm_test_util.h"

namespace tovrik::declarations {
namespace {

using internal::NpmData;
using testing::Codes;
using ::testing::ElementsAre;
using testing::Interfaces;
using ::testing::IsEmpty;
using testing::Messages;
using testing::References;
using testing::Requirements;
using ::testing::UnorderedElementsAre;

std::optional<Document> Parse(const std::string& json, const std::string& path = "package.json") {
  std::optional<Document> d = ParseNPM(path, json);
  EXPECT_TRUE(d.has_value());
  return d;
}

TEST(ParseNPM, OnlyPackageJsonOutsideInstalledPackages) {
  EXPECT_FALSE(ParseNPM("node_modules/x/package.json", "{}").has_value());
  EXPECT_FALSE(ParseNPM("a/node_modules/b/package.json", "{}").has_value());
  EXPECT_FALSE(ParseNPM("Package.json", "{}").has_value());
  EXPECT_FALSE(ParseNPM("a/package.json5", "{}").has_value());
  auto d = Parse("{}", "a/b/package.json");
  EXPECT_EQ(d->Project->ID, "a/b/package.json");
  EXPECT_EQ(d->Project->Root, "a/b");
  EXPECT_EQ(d->Project->Kind, "npm");
  EXPECT_THAT(Requirements(*d), ElementsAre("declaration-format=npm-v11-static-subset"));
  EXPECT_TRUE(NpmData(*d)->valid);
  EXPECT_TRUE(NpmData(*d)->missingName);
}

TEST(ParseNPM, RefusedContentKeepsAnUnparsedProject) {
  for (const char* content : {"[]", R"({"a":1,"a":1})", "{} x", "{", "\"s\""}) {
    SCOPED_TRACE(content);
    auto d = Parse(content);
    EXPECT_FALSE(d->Parsed);
    EXPECT_FALSE(NpmData(*d)->valid);
    EXPECT_THAT(Codes(*d), ElementsAre("invalid-npm-manifest"));
    EXPECT_THAT(Requirements(*d), IsEmpty());
  }
  auto bom = Parse("\xEF\xBB\xBF{\"name\":\"x\"}");
  EXPECT_TRUE(bom->Parsed);
  EXPECT_EQ(bom->Project->Name, "x");
}

TEST(ParseNPM, IdentityVersionPrivate) {
  auto d = Parse(R"({"name":"@acme/tool","version":"1.0.0-rc.1+build.5","private":true})");
  EXPECT_EQ(d->Project->Name, "@acme/tool");
  EXPECT_EQ(d->Project->Version, "1.0.0-rc.1+build.5");
  EXPECT_THAT(Requirements(*d), ElementsAre("declaration-format=npm-v11-static-subset", "npm-package=@acme/tool",
                                            "npm-version=1.0.0-rc.1+build.5", "npm-private=true"));
  EXPECT_THAT(Codes(*d), IsEmpty());
  for (const auto& r : d->Project->Requirements) {
    EXPECT_EQ(r.State, "declared");
    EXPECT_EQ(r.Evidence, "package.json");
    EXPECT_EQ(r.Condition, "");
  }

  auto caret = Parse(R"({"version":"^1.2 || 2.x"})");
  EXPECT_EQ(caret->Project->Version, "^1.2 || 2.x");

  auto empty = Parse(R"({"name":"","version":""})");
  EXPECT_TRUE(NpmData(*empty)->missingName);
  EXPECT_EQ(empty->Project->Name, "");
  EXPECT_THAT(Codes(*empty), ElementsAre("unsupported-npm-version"));

  auto numeric = Parse(R"({"name":5,"private":"yes","version":1})");
  EXPECT_FALSE(NpmData(*numeric)->missingName);
  EXPECT_THAT(Messages(*numeric),
              ElementsAre("The name declaration must be a string.", "The version declaration must be a string.",
                          "The private declaration must be boolean."));

  auto two_slashes = Parse(R"({"name":"@a/b/c"})");
  EXPECT_FALSE(NpmData(*two_slashes)->missingName);
  EXPECT_EQ(two_slashes->Project->Name, "");
  EXPECT_THAT(Codes(*two_slashes), ElementsAre("unsupported-npm-name"));
}

TEST(ParseNPM, PackageManagerAndEngines) {
  auto yarn = Parse(R"({"packageManager":"yarn@3.2.0+sha512.abc"})");
  EXPECT_THAT(Requirements(*yarn),
              ElementsAre("declaration-format=npm-v11-static-subset", "package-manager=yarn@3.2.0+sha512.abc"));
  EXPECT_THAT(Interfaces(*yarn), ElementsAre("prerequisite yarn -> 3.2.0+sha512.abc [declared]"));
  EXPECT_THAT(Codes(*yarn), ElementsAre("unsupported-package-manager-semantics"));

  auto npm = Parse(R"({"packageManager":"npm@11.0.0"})");
  EXPECT_THAT(Codes(*npm), IsEmpty());
  EXPECT_THAT(Interfaces(*npm), ElementsAre("prerequisite npm -> 11.0.0 [declared]"));

  for (const char* v : {"pnpm", "@yarnpkg/cli@4", "yarn@https://token@host/x"}) {
    auto refused = Parse(std::string(R"({"packageManager":")") + v + "\"}");
    EXPECT_THAT(Codes(*refused), ElementsAre("unsupported-package-manager")) << v;
    EXPECT_THAT(Interfaces(*refused), IsEmpty());
    EXPECT_EQ(Requirements(*refused).size(), 1u);
  }

  auto engines = Parse(R"({"engines":{"node":">=18 <21","a/b":"1","npm":7}})");
  EXPECT_THAT(Requirements(*engines),
              ElementsAre("declaration-format=npm-v11-static-subset", "npm-engine=node >=18 <21"));
  EXPECT_THAT(Interfaces(*engines), ElementsAre("prerequisite node -> >=18 <21 [declared] (engine range declaration)"));
  EXPECT_THAT(Codes(*engines), ElementsAre("unsupported-npm-engine"));
  EXPECT_THAT(Messages(*Parse(R"({"engines":[]})")), ElementsAre("The engines declaration must be an object."));
}

TEST(ParseNPM, Dependencies) {
  auto d = Parse(R"({
    "dependencies": {"b": "file:../b", "c": "../c.TGZ", "e": "workspace:^", "f": "workspace:^1.2.0",
                     "g": "workspace:../g", "h": "^1.2.3", "i": "npm:other@1", "j": "github:user/repo",
                     "k": "", "@s/l": "latest", "Bad Name": "1", "m": 2},
    "devDependencies": {"h": "~1"},
    "optionalDependencies": [],
    "peerDependencies": {"p": "https://user:secret@host/p.tgz"}})",
                 "packages/a/package.json");
  EXPECT_THAT(References(*d),
              ElementsAre("npm-dependency @s/l@latest [external/declared] (dependencies)",
                          "npm-local-dependency b file:../b -> packages/b/package.json [/declared] (dependencies)",
                          "npm-local-dependency c [external/unresolved] (dependencies)",
                          "npm-workspace-dependency e [unresolved/unresolved] (dependencies)",
                          "npm-dependency f [external/unresolved] (dependencies)",
                          "npm-dependency g [external/unresolved] (dependencies)",
                          "npm-dependency h@^1.2.3 [external/declared] (dependencies)",
                          "npm-dependency i [external/unresolved] (dependencies)",
                          "npm-dependency j [external/unresolved] (dependencies)",
                          "npm-dependency k [external/unresolved] (dependencies)",
                          "npm-dependency h@~1 [external/declared] (devDependencies)",
                          "npm-dependency p [external/unresolved] (peerDependencies)"));
  EXPECT_THAT(Codes(*d),
              ElementsAre("invalid-npm-dependency", "external-npm-dependency", "unsupported-npm-workspace-dependency",
                          "unsupported-npm-dependency", "invalid-npm-field"));
  EXPECT_THAT(Messages(*d), ::testing::Contains("The optionalDependencies declaration must be an object."));

  auto root = Parse(R"({"dependencies": {"d": "../d"}})");
  EXPECT_THAT(References(*root), ElementsAre("npm-local-dependency d [external/unresolved] (dependencies)"));
  EXPECT_THAT(Codes(*root), ElementsAre("external-npm-dependency"));
}

TEST(ParseNPM, ObservationBudgetStopsRecordsNotTheReader) {
  std::string deps;
  for (int i = 0; i < 3000; ++i) deps += std::string(i ? "," : "") + "\"d" + std::to_string(10000 + i) + "\":\"1\"";
  auto d = Parse(R"({"name":"x","dependencies":{)" + deps + R"(},"bin":3,"pnpm":{}})");
  EXPECT_TRUE(d->Parsed);
  EXPECT_TRUE(d->limited);
  EXPECT_EQ(d->Project->Requirements.size() + d->Project->References.size(), 2048u);
  EXPECT_EQ(d->Project->Name, "x");
  // The reader went on after the budget was spent.
  EXPECT_THAT(Codes(*d), ElementsAre("declaration-limit", "invalid-npm-bin", "unsupported-npm-field"));
}

TEST(ParseNPM, UnevaluatedFields) {
  auto d = Parse(R"({"resolutions":null,"overrides":{},"pnpm":1,"bundledDependencies":[],"other":1})");
  EXPECT_THAT(Messages(*d), ElementsAre("The pnpm declaration is not evaluated by this npm adapter.",
                                        "The resolutions declaration is not evaluated by this npm adapter.",
                                        "The overrides declaration is not evaluated by this npm adapter.",
                                        "The bundledDependencies declaration is not evaluated by this npm adapter."));
}

TEST(ParseNPM, Workspaces) {
  struct Case {
    const char* workspaces;
    std::vector<std::string> requirements;  // after declaration-format and npm-workspace-root
    std::vector<std::string> patterns, exclusions;
    bool usable;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {R"(["packages/*","!packages/legacy"])",
       {"npm-workspace-pattern=packages/*", "npm-workspace-exclusion=packages/legacy"},
       {"packages/*"},
       {"packages/legacy"},
       true,
       {}},
      {R"(["packages/a","!packages/*"])",
       {"npm-workspace-pattern=packages/a", "npm-workspace-exclusion=packages/*"},
       {},
       {"packages/*"},
       true,
       {}},
      {R"(["packages/*","!packages/*","packages/a"])",
       {"npm-workspace-pattern=packages/*", "npm-workspace-exclusion=packages/*", "npm-workspace-pattern=packages/a"},
       {"packages/*", "packages/a"},
       {},
       true,
       {}},
      {R"(["!!x","./packages/*",".","./","!"])",
       {"npm-workspace-pattern=x", "npm-workspace-pattern=packages/*"},
       {"x", "packages/*"},
       {},
       true,
       {}},
      {R"(["packages/{a,b}","/abs","ok","packages/../x","a//b","packages/**x","git:x",3])",
       {"npm-workspace-pattern=ok"},
       {"ok"},
       {},
       false,
       {"unsupported-npm-workspace-pattern"}},
      {R"({"packages":["a"],"nohoist":["b"]})",
       {"npm-workspace-pattern=a"},
       {"a"},
       {},
       true,
       {"unsupported-npm-workspace-field"}},
      {R"({"nohoist":["b"]})", {}, {}, {}, false, {"unsupported-npm-workspace-field", "unsupported-npm-workspaces"}},
      {R"("packages/*")", {}, {}, {}, false, {"unsupported-npm-workspaces"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workspaces);
    auto d = Parse(std::string(R"({"workspaces":)") + c.workspaces + "}");
    std::vector<std::string> want = {"declaration-format=npm-v11-static-subset", "npm-workspace-root=declared"};
    want.insert(want.end(), c.requirements.begin(), c.requirements.end());
    EXPECT_EQ(Requirements(*d), want);
    const auto* data = NpmData(*d);
    EXPECT_TRUE(data->workspace);
    EXPECT_EQ(data->patterns, c.patterns);
    EXPECT_EQ(data->exclusions, c.exclusions);
    EXPECT_EQ(data->usable, c.usable);
    EXPECT_EQ(Codes(*d), c.codes);
  }
  std::string many = "[";
  for (int i = 0; i < 129; ++i) many += (i ? ",\"p" : "\"p") + std::to_string(i) + "\"";
  auto over = Parse(R"({"workspaces":)" + many + "]}");
  EXPECT_FALSE(NpmData(*over)->usable);
  EXPECT_THAT(Codes(*over), ElementsAre("unsupported-npm-workspaces"));
  auto at_limit = Parse(R"({"workspaces":)" + many.substr(0, many.rfind(',')) + "]}");
  EXPECT_TRUE(NpmData(*at_limit)->usable);
  EXPECT_EQ(NpmData(*at_limit)->patterns.size(), 128u);
  EXPECT_FALSE(NpmData(*Parse("{}"))->workspace);
}

TEST(ParseNPM, ScriptsAndExecutables) {
  auto d = Parse(R"({"name":"@scope/tool","bin":"./bin/cli.js",
    "scripts":{"start":"node . --token=abc","serve":"x","test":"jest","build":5,"":"x"},
    "directories":{"bin":"./bin"}})",
                 "tools/package.json");
  EXPECT_THAT(Interfaces(*d), ElementsAre("script serve [declared]", "script start [declared]",
                                          "entrypoint tool -> tools/bin/cli.js [declared]"));
  EXPECT_THAT(Codes(*d), ElementsAre("invalid-npm-script", "unsupported-npm-bin-directory"));

  auto objects = Parse(R"({"bin":{"a/b":"x.js","good":"../outside.js","n":1,"ok":"sub\\run.js"}})");
  EXPECT_THAT(Interfaces(*objects),
              ElementsAre("entrypoint good [unresolved]", "entrypoint ok -> sub/run.js [declared]"));
  EXPECT_THAT(Messages(*objects), ElementsAre("An executable name has unsupported syntax.",
                                              "An executable target is outside the selected inventory or has "
                                              "unsupported path syntax.",
                                              "Executable targets must be strings."));
  EXPECT_THAT(Codes(*Parse(R"({"bin":"x.js"})")), ElementsAre("unnamed-npm-bin"));
  EXPECT_THAT(Messages(*Parse(R"({"bin":null})")), ElementsAre("The bin declaration must be a string or an object."));
  EXPECT_THAT(Messages(*Parse(R"({"scripts":"x"})")), ElementsAre("The scripts declaration must be an object."));
  EXPECT_THAT(Codes(*Parse(R"({"scripts":{"start":1}})")), ElementsAre("invalid-npm-script"));
}

TEST(ParseNPM, NoRefusedValueReachesTheDocument) {
  const std::string secret = "s3cr3tT0ken";
  auto d = Parse(R"({"name":"x","dependencies":{"a":"git+https://)" + secret + R"(@host/a.git",
      "b":"https://host/)" +
                 secret + R"(.tgz","c":"npm:)" + secret + R"(@1","d":"file:)" + secret + R"(.tgz",
      "e":"workspace:)" +
                 secret + R"("},
      "packageManager":"yarn@)" +
                 secret + R"(:x","scripts":{"start":")" + secret + R"("},
      "bin":{"x":"http://)" +
                 secret + R"("},"workspaces":["http://)" + secret + R"("]})");
  auto contains = [&](const std::string& s) { return s.find(secret) != std::string::npos; };
  for (const auto& r : d->Project->Requirements) EXPECT_FALSE(contains(r.Value)) << r.Value;
  for (const auto& r : d->Project->References) {
    EXPECT_FALSE(contains(r.Value + r.Target)) << r.Value;
  }
  for (const auto& i : d->Project->Interfaces) EXPECT_FALSE(contains(i.Name + i.Target)) << i.Name;
  for (const auto& x : d->Diagnostics) EXPECT_FALSE(contains(x.Message));
}

}  // namespace
}  // namespace tovrik::declarations

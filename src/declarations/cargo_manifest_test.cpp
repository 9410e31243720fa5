#include "declarations/cargo_manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::declarations {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

Document parse(const std::string& text, const std::string& path = "Cargo.toml") {
  std::optional<Document> d = ParseCargo(path, text);
  EXPECT_TRUE(d.has_value());
  return d ? std::move(*d) : NewDocument(path, "none");
}

std::vector<std::string> messages(const Document& d) {
  std::vector<std::string> out;
  for (const Diagnostic& x : d.Diagnostics) out.push_back(x.Code + ": " + x.Message);
  return out;
}

std::vector<std::string> requirements(const Document& d) {
  std::vector<std::string> out;
  for (const Requirement& r : d.Project->Requirements) out.push_back(r.Kind + "=" + r.Value);
  return out;
}

std::vector<std::string> interfaces(const Document& d) {
  std::vector<std::string> out;
  for (const Interface& i : d.Project->Interfaces)
    out.push_back(i.Kind + ":" + i.Name + ":" + i.Target + ":" + i.State + ":" + i.Condition);
  return out;
}

std::string invalid(const std::string& field) {
  return "invalid-cargo-declaration: Unsupported or invalid Cargo declaration in " + field + ".";
}

TEST(CargoManifest, OnlyTheExactNameIsRead) {
  EXPECT_FALSE(ParseCargo("cargo.toml", "[package]\nname='a'\n").has_value());
  EXPECT_FALSE(ParseCargo("a/Cargo.toml.orig", "[package]\nname='a'\n").has_value());
  EXPECT_TRUE(ParseCargo("a/b/Cargo.toml", "[package]\nname='a'\n").has_value());
}

TEST(CargoManifest, UndecodableContentIsNotParsedAndCarriesNoRecord) {
  Document d = parse("[package\nname = 1");
  EXPECT_FALSE(d.Parsed);
  EXPECT_EQ(d.Project->Kind, "cargo");
  EXPECT_EQ(CargoDataOf(d), nullptr);
  EXPECT_THAT(messages(d), ElementsAre("invalid-cargo-toml: Cargo manifest could not be read within the TOML limits."));
}

TEST(CargoManifest, EmptyAndMisshapenManifests) {
  Document empty = parse("");
  EXPECT_TRUE(empty.Parsed);
  ASSERT_NE(CargoDataOf(empty), nullptr);
  EXPECT_TRUE(CargoDataOf(empty)->usable);
  EXPECT_EQ(CargoDataOf(empty)->edition, "");
  EXPECT_THAT(messages(empty),
              ElementsAre("cargo-missing-project: Cargo manifest has neither a package nor a workspace table."));
  EXPECT_THAT(requirements(empty), IsEmpty());

  Document text = parse("package = 'x'\n");
  EXPECT_THAT(messages(text),
              ElementsAre("cargo-missing-project: Cargo manifest has neither a package nor a workspace table.",
                          invalid("package")));
}

TEST(CargoManifest, VirtualWorkspaceReadsNoPackageTables) {
  Document d = parse(R"(
[workspace]
members = ["crates/*"]
resolver = "2"
[workspace.package]
version = "1.2.3"
edition = "2021"
rust-version = "1.70"
[dependencies]
serde = "1"
)");
  EXPECT_EQ(d.Project->Kind, "cargo-workspace");
  EXPECT_EQ(d.Project->Name, "");
  EXPECT_THAT(requirements(d),
              ElementsAre("cargo-workspace-root=true", "cargo-resolver=2", "cargo-workspace-version=1.2.3",
                          "cargo-workspace-edition=2021", "cargo-workspace-rust-version=1.70"));
  const cargoData& data = *CargoDataOf(d);
  EXPECT_THAT(data.members, ElementsAre("crates/*"));
  EXPECT_THAT(data.dependencies, IsEmpty());
  EXPECT_EQ(data.workspaceValues.at("edition"), "2021");
  EXPECT_THAT(messages(d), IsEmpty());
}

TEST(CargoManifest, PackageFieldRules) {
  struct Case {
    std::string field, value;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"version", "'1.0'", false},
      {"version", "'1.0.0-alpha.1+build.5'", true},
      {"version", "'01.0.0'", false},
      {"version", "'1.0.0-'", false},
      {"version", "1", false},
      {"edition", "'2022'", false},
      {"edition", "'2024'", true},
      {"rust-version", "'1.70'", true},
      {"rust-version", "'1.70.0'", true},
      {"rust-version", "'1.70.0.1'", false},
      {"rust-version", "'1.70-beta'", false},
      {"version", "{ workspace = false }", false},
      {"version", "{ workspace = true, x = 1 }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " = " + c.value);
    Document d = parse("[package]\nname = 'p'\n" + c.field + " = " + c.value + "\n");
    if (c.ok) {
      EXPECT_THAT(messages(d), IsEmpty());
      EXPECT_EQ(d.Project->Requirements.size(), 1u);
    } else {
      EXPECT_THAT(messages(d), ElementsAre(invalid("package." + c.field)));
      EXPECT_THAT(requirements(d), IsEmpty());
    }
  }
  Document absent = parse("[package]\nname = 'p'\n");
  EXPECT_EQ(CargoDataOf(absent)->edition, "2015");
  EXPECT_EQ(absent.Project->Version, "");
  Document bad = parse("[package]\nname = 'p'\nedition = '2022'\n");
  EXPECT_EQ(CargoDataOf(bad)->edition, "");
  Document good = parse("[package]\nname = 'p'\nversion = '0.1.0'\nedition = '2021'\n");
  EXPECT_EQ(good.Project->Version, "0.1.0");
  EXPECT_EQ(CargoDataOf(good)->edition, "2021");
}

TEST(CargoManifest, InheritedFieldsAreMarkedNotRecorded) {
  Document d = parse(R"(
[package]
name = "p"
version.workspace = true
edition = { workspace = true }
rust-version.workspace = true
)");
  EXPECT_THAT(messages(d), IsEmpty());
  EXPECT_THAT(requirements(d), IsEmpty());
  const cargoData& data = *CargoDataOf(d);
  EXPECT_THAT(data.inherited, ElementsAre("edition", "rust-version", "version"));
  EXPECT_EQ(data.edition, "");
}

TEST(CargoManifest, ResolverValues) {
  EXPECT_THAT(messages(parse("[workspace]\nresolver = 2\n")), ElementsAre(invalid("cargo-resolver")));
  EXPECT_THAT(messages(parse("[workspace]\nresolver = '4'\n")), ElementsAre(invalid("cargo-resolver")));
  EXPECT_THAT(requirements(parse("[workspace]\nresolver = '3'\n")),
              ElementsAre("cargo-workspace-root=true", "cargo-resolver=3"));
}

TEST(CargoManifest, PatternLimitStopsEveryLaterKey) {
  std::string members;
  for (int i = 0; i < 200; ++i) members += "'m" + std::to_string(i) + "',";
  Document d = parse("[workspace]\nmembers = [" + members + "]\nexclude = ['x']\ndefault-members = ['y']\n");
  const cargoData& data = *CargoDataOf(d);
  EXPECT_EQ(data.members.size(), 128u);
  EXPECT_THAT(data.excludes, IsEmpty());
  EXPECT_THAT(data.defaults, IsEmpty());
  EXPECT_TRUE(data.defaultsSet);
  EXPECT_FALSE(data.usable);
  EXPECT_THAT(messages(d), ElementsAre("cargo-pattern-limit: Cargo workspace patterns exceed the per-manifest limit."));
}

TEST(CargoManifest, PatternsOutsideTheRootOrWithUnsupportedSyntax) {
  const std::string outside =
      "cargo-workspace-pattern-unresolved: A Cargo workspace pattern is outside the selected inventory; valid sibling "
      "patterns remain eligible for resolution.";
  Document member = parse("[workspace]\nmembers = ['../elsewhere', 'a']\n");
  EXPECT_TRUE(CargoDataOf(member)->usable);
  EXPECT_TRUE(CargoDataOf(member)->incomplete);
  EXPECT_THAT(CargoDataOf(member)->members, ElementsAre("a"));
  EXPECT_THAT(messages(member), ElementsAre(outside));
  ASSERT_EQ(member.Project->References.size(), 1u);
  const Reference& r = member.Project->References[0];
  EXPECT_EQ(r.TargetStatus + "|" + r.Kind + "|" + r.Value + "|" + r.Target + "|" + r.State + "|" + r.Evidence,
            "external|cargo-workspace-members|[outside-selected-root]||unresolved|Cargo.toml");

  Document exclude = parse("[workspace]\nexclude = ['../elsewhere']\n");
  EXPECT_FALSE(CargoDataOf(exclude)->usable);
  EXPECT_FALSE(CargoDataOf(exclude)->incomplete);

  Document deeper = parse("[workspace]\nmembers = ['../elsewhere']\n", "ws/Cargo.toml");
  EXPECT_THAT(CargoDataOf(deeper)->members, ElementsAre("../elsewhere"));
  EXPECT_THAT(messages(deeper), IsEmpty());

  Document syntax = parse("[workspace]\nmembers = ['crates/{a,b}', 'crates/a**', 'crates/*', 'crates/**', 'x/[a']\n");
  EXPECT_THAT(CargoDataOf(syntax)->members, ElementsAre("crates/{a,b}", "crates/*", "crates/**"));
  EXPECT_TRUE(CargoDataOf(syntax)->incomplete);
  EXPECT_THAT(messages(syntax),
              ElementsAre("cargo-unsupported-pattern: Cargo workspace pattern uses unsupported syntax."));

  Document notList = parse("[workspace]\nmembers = 'a'\n");
  EXPECT_FALSE(CargoDataOf(notList)->usable);
  EXPECT_THAT(messages(notList), ElementsAre(invalid("workspace.members")));
}

TEST(CargoManifest, FeaturesOverridesAndNightly) {
  std::string many;
  for (int i = 0; i < 129; ++i) many += "'f" + std::to_string(i) + "',";
  Document d = parse(
      "cargo-features = ['x']\n[package]\nname = 'p'\n[features]\ndefault = ['a']\na = []\n"
      "'serde1.0' = []\nbig = [" +
      many + "]\n[patch.crates-io]\n[replace]\n");
  EXPECT_THAT(requirements(d), ElementsAre("cargo-feature=a", "cargo-feature=default"));
  EXPECT_THAT(messages(d),
              ElementsAre("cargo-dependency-overrides-unevaluated: Cargo dependency override declarations are outside "
                          "the supported static dependency subset.",
                          "cargo-nightly-features: Nightly Cargo feature declarations are not evaluated.",
                          invalid("features.big"), invalid("features.serde1.0")));
}

TEST(CargoManifest, WorkspacePointerBuildAndDefaultRun) {
  Document both = parse("[workspace]\n[package]\nname = 'p'\nworkspace = 3\nbuild = 4\ndefault-run = 'a b'\n");
  EXPECT_THAT(messages(both),
              ElementsAre(invalid("package.workspace"),
                          "cargo-conflicting-workspace: A package cannot declare both a workspace root and "
                          "package.workspace.",
                          invalid("package.build"), invalid("package.default-run")));
  EXPECT_EQ(both.Project->Kind, "cargo");
  EXPECT_TRUE(CargoDataOf(both)->workspacePathSet);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(CargoDataOf(both)->build));

  Document off =
      parse("[package]\nname = 'p'\nbuild = false\nworkspace = '..'\ndefault-run = 'tool'\n", "a/Cargo.toml");
  EXPECT_EQ(std::get<bool>(CargoDataOf(off)->build), false);
  EXPECT_EQ(CargoDataOf(off)->workspacePath, "..");
  EXPECT_THAT(interfaces(off), ElementsAre("cargo-default-run:tool::declared:"));
  Document path = parse("[package]\nname = 'p'\nbuild = 'tools/build.rs'\n");
  EXPECT_EQ(std::get<std::string>(CargoDataOf(path)->build), "tools/build.rs");
}

std::vector<std::string> deps(const Document& d) {
  std::vector<std::string> out;
  for (const cargoDependency& x : CargoDataOf(d)->dependencies) {
    out.push_back(x.scope + "|" + x.selector + "|" + x.alias + "|" + x.name + "|" + x.version + "|" + x.localPath +
                  "|" + x.source + "|" + (x.valid ? "valid" : "invalid") + (x.inherited ? "|inherited" : "") +
                  (x.optional ? "|optional" : ""));
  }
  return out;
}

TEST(CargoDependencies, EntryForms) {
  Document d = parse(R"(
[package]
name = "p"
[dependencies]
plain = "1.0"
empty = ""
latest = "latest"
caret = "^1.2"
range = ">=1.2, <2"
bars = "1 || 2"
local = { path = "../local" }
branch = { git = "https://example.invalid/x", branch = "main" }
both = { git = "https://example.invalid/x", path = "x" }
onlyfeatures = { features = ["a"] }
inh = { workspace = true, features = ["x"], optional = true, default-features = false }
inhversion = { workspace = true, version = "1" }
numversion = { version = 1 }
extra = { version = "1", unknown-key = 3 }
boolean = true
list = ["1"]
"serde.json" = "1"
renamed = { package = "tokio", version = "1" }
)");
  EXPECT_THAT(deps(d),
              ElementsAre("dependencies||bars|bars|||registry|invalid",
                          "dependencies||boolean|boolean|||registry|invalid", "dependencies||both|both||x|git|invalid",
                          "dependencies||branch|branch|||git|valid", "dependencies||caret|caret|^1.2||registry|valid",
                          "dependencies||empty|empty|||registry|invalid", "dependencies||extra|extra|1||registry|valid",
                          "dependencies||inh|inh|||registry|valid|inherited|optional",
                          "dependencies||inhversion|inhversion|1||registry|invalid|inherited",
                          "dependencies||latest|latest|||registry|invalid",
                          "dependencies||list|list|||registry|invalid",
                          "dependencies||local|local||../local|path|valid",
                          "dependencies||numversion|numversion|||registry|invalid",
                          "dependencies||onlyfeatures|onlyfeatures|||registry|invalid",
                          "dependencies||plain|plain|1.0||registry|valid",
                          "dependencies||range|range|>=1.2, <2||registry|valid",
                          "dependencies||renamed|tokio|1||registry|valid",
                          "dependencies||serde.json|serde.json|||registry|invalid"));
  EXPECT_THAT(messages(d), ElementsAre(invalid("dependencies.bars"), invalid("dependencies.boolean"),
                                       invalid("dependencies.both.path"), invalid("dependencies.empty"),
                                       invalid("dependencies.inhversion.version"), invalid("dependencies.latest"),
                                       invalid("dependencies.list"), invalid("dependencies.numversion.version"),
                                       invalid("dependencies.onlyfeatures"), invalid("dependencies.serde.json")));
  const cargoDependency& inh = CargoDataOf(d)->dependencies[7];
  EXPECT_THAT(inh.features, ElementsAre("x"));
  EXPECT_EQ(inh.defaultFeatures, std::optional<bool>(false));
}

TEST(CargoDependencies, TablesInReadingOrderAndTargets) {
  Document d = parse(R"(
[package]
name = "p"
[build-dependencies]
cc = "1"
[dev-dependencies]
b = "1"
[dependencies]
a = "1"
[target.'cfg(windows)'.dependencies]
winapi = "0.3"
"bad key" = "1"
[target.'cfg(unix)'.dev-dependencies]
libc = "0.2"
[target.x86_64-pc-windows-msvc]
dependencies = 3
)");
  EXPECT_THAT(deps(d), ElementsAre("dependencies||a|a|1||registry|valid", "dev-dependencies||b|b|1||registry|valid",
                                   "build-dependencies||cc|cc|1||registry|valid",
                                   "dev-dependencies|cfg(unix)|libc|libc|0.2||registry|valid",
                                   "dependencies|cfg(windows)|bad key|bad key|||registry|invalid",
                                   "dependencies|cfg(windows)|winapi|winapi|0.3||registry|valid"));
  EXPECT_THAT(messages(d), ElementsAre(invalid("dependencies.bad key"), invalid("dependencies")));
  Document notTable = parse("target = 1\ndev-dependencies = []\n[package]\nname = 'p'\n");
  EXPECT_THAT(messages(notTable), ElementsAre(invalid("dev-dependencies"), invalid("target")));
}

TEST(CargoDependencies, PerManifestAndWorkspaceLimits) {
  std::string text = "[package]\nname = 'p'\n[dependencies]\n";
  for (int i = 0; i < 3000; ++i) text += "d" + std::to_string(i) + " = '1'\n";
  text += "[dev-dependencies]\nx = '1'\n";
  Document d = parse(text);
  EXPECT_EQ(CargoDataOf(d)->dependencies.size(), 2048u);
  EXPECT_THAT(messages(d),
              ElementsAre("cargo-dependency-limit: Cargo dependency declarations exceed the per-manifest limit."));

  std::string ws = "[workspace.dependencies]\n";
  for (int i = 0; i < 2100; ++i) ws += "d" + std::to_string(i) + " = '1'\n";
  ws += "opt = { version = '1', optional = true }\n";
  Document w = parse(ws);
  EXPECT_EQ(CargoDataOf(w)->workspaceDependencies.size(), 2048u);
  EXPECT_THAT(messages(w),
              ElementsAre("cargo-dependency-limit: Cargo workspace dependency declarations exceed the observation "
                          "limit."));
  Document flags = parse(
      "[workspace.dependencies]\nopt = { version = '1', optional = true }\n"
      "inh = { workspace = true }\n");
  EXPECT_FALSE(CargoDataOf(flags)->workspaceDependencies.at("opt").valid);
  EXPECT_THAT(messages(flags), ElementsAre(invalid("workspace.dependencies.inh.workspace"),
                                           invalid("workspace.dependencies.opt.optional")));
}

TEST(CargoTargets, SectionsNamesPathsAndFeatures) {
  Document d = parse(R"(
[package]
name = "my-crate"
[lib]
path = "src/lib.rs"
[[bin]]
name = "tool"
path = "src/main.rs"
[[bin]]
path = "src/nameless.rs"
[[bin]]
name = "out"
path = "../../../escape.rs"
[[bin]]
name = "feat"
required-features = ["a", "b"]
[[bin]]
name = "nofeat"
required-features = []
[[bin]]
name = "badfeat"
required-features = "a"
[[example]]
name = "ex"
[[test]]
name = "t"
path = 3
)",
                     "crates/tool/Cargo.toml");
  EXPECT_THAT(interfaces(d),
              ElementsAre("cargo-lib:my_crate:crates/tool/src/lib.rs:declared:",
                          "cargo-bin:tool:crates/tool/src/main.rs:declared:", "cargo-bin:out::unresolved:",
                          "cargo-bin:feat::conditional:required-features=a,b",
                          "cargo-bin:nofeat::declared:", "cargo-example:ex::declared:"));
  EXPECT_THAT(messages(d),
              ElementsAre(invalid("bin.name"),
                          "cargo-external-target: Cargo target path lies outside the selected inventory or uses "
                          "unsupported path syntax.",
                          invalid("bin.required-features"), invalid("test.path")));
  Document unnamed = parse("[package]\nname = 3\n[lib]\n[bin]\nname = 'x'\n");
  EXPECT_THAT(interfaces(unnamed), IsEmpty());
  EXPECT_THAT(messages(unnamed), ElementsAre(invalid("package.name"), invalid("lib.name"), invalid("bin")));
}

TEST(CargoTargets, SectionLimitAndDiagnosticCap) {
  std::string text = "[package]\nname = 'p'\n";
  for (int i = 0; i < 2050; ++i) text += "[[test]]\nname = 'e" + std::to_string(i) + "'\n";
  text += "[[bench]]\nname = 'b'\n";
  Document d = parse(text);
  // The section stops at its 2049th entry; the next section's target is then refused by the document's budget.
  EXPECT_EQ(d.Project->Interfaces.size(), 2048u);
  EXPECT_TRUE(d.limited);
  EXPECT_THAT(messages(d),
              ElementsAre("cargo-target-limit: Cargo target declarations exceed the observation limit.",
                          "declaration-limit: The manifest observation or retained-text limit was reached."));

  std::string many = "[package]\nname = 'p'\n[dependencies]\n";
  for (int i = 0; i < 40; ++i) many += "d" + std::to_string(i) + " = true\n";
  many += "[[bin]]\n[[bin]]\n";
  Document capped = parse(many);
  EXPECT_EQ(capped.Diagnostics.size(), 32u);
}

}  // namespace
}  // namespace tovrik::declarations

// Cargo itself as the oracle: workspaces written at test time are read by the reader and the resolver and by
// `cargo metadata --offline --no-deps`, and the two views are compared: members, default members, inherited
// version / edition / rust-version, lib and bin names, dependencies (renamed, path, optional, target-specific,
// inherited), default-run and build scripts. Targets that Cargo discovers from the file layout are left out of the
// comparison: the reader only reports declared ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/cargo_workspace.h"
#include "json/value.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::declarations {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// Returns the captured text alone and drops whatever else RunCommand reports, so callers have to
// judge success from the text itself, as Metadata does by trying to decode it.
std::string run(const std::string& command) { return testsupport::RunCommand(command).out; }

// One workspace on disk and in memory.
class Fixture {
 public:
  // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
  // and not a pointer to a literal.
  Fixture() {
    char tmpl[] = "/tmp/tovrik-cargo-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  ~Fixture() {
    // The overload taking an error_code keeps remove_all from throwing on a file system error,
    // which matters because an exception leaving a destructor ends the process.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Writes one file for Cargo and records the same relative path for the resolver, so both sides
  // see the same tree. A Cargo.toml is also parsed at once, and its relative path becomes the id
  // that doc() looks up. Writing the same manifest twice would add a second document. Returning
  // the fixture lets calls be chained.
  Fixture& file(const std::string& path, const std::string& content = "") {
    fs::create_directories(fs::path(root_ + "/" + path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // cargo can read the file.
    std::ofstream(root_ + "/" + path) << content;
    inventory_.insert(path);
    if (base::path::Base(path) == "Cargo.toml") docs_.push_back(*ParseCargo(path, content));
    return *this;
  }

  // Cargo's view, with every path relative to the fixture's root; false with the reason when cargo failed.
  ::testing::AssertionResult Metadata(const std::string& manifestDir = ".") {
    // The default "." adds no directory part, giving root/Cargo.toml; "tools/cli" would give
    // root/tools/cli/Cargo.toml.
    std::string manifest = root_ + "/" + (manifestDir == "." ? "" : manifestDir + "/") + "Cargo.toml";
    // Standard error is merged in, so when Cargo refuses the workspace its message ends up in
    // text_, fails to decode as a JSON object and becomes the text of the failed assertion.
    text_ = run("cargo metadata --offline --no-deps --format-version 1 --manifest-path '" + manifest + "' 2>&1");
    base::Result<json::Value> v = json::Decode(text_, json::Options{});
    if (!v.ok() || !v.value().is_object()) return ::testing::AssertionFailure() << text_;
    // Set on success only. The accessors below dereference what Find returns, so they need a
    // successful Metadata call first, and a later call would invalidate pointers handed out by
    // cargoPackage.
    meta_ = v.value();
    return ::testing::AssertionSuccess();
  }
  // Changes docs_ in place by adding references, requirements and diagnostics, so it belongs after
  // the last file() call and is run once per fixture.
  void Resolve() { ResolveCargo(docs_, inventory_); }

  // With root /tmp/x, "/tmp/x/crates/a" becomes "crates/a" and the root itself becomes ".", the
  // form the resolver uses for directories. The slash in the prefix keeps a sibling such as
  // /tmp/xy from matching; a path outside the root comes back unchanged.
  std::string relative(const std::string& absolute) const {
    if (absolute == root_) return ".";
    return base::HasPrefix(absolute, root_ + "/") ? absolute.substr(root_.size() + 1) : absolute;
  }

  // Cargo: package id to manifest path.
  std::map<std::string, std::string> manifests() const {
    std::map<std::string, std::string> out;
    for (const json::Value& p : meta_.Find("packages")->items())
      out[p.Find("id")->string_value()] = relative(p.Find("manifest_path")->string_value());
    return out;
  }
  // Cargo lists members by package id, so each id is translated to its manifest path. An id
  // without a package entry would become an empty string and show up as a mismatch. Sorting makes
  // the result independent of Cargo's order.
  std::vector<std::string> cargoList(const char* key) const {
    std::map<std::string, std::string> ids = manifests();
    std::vector<std::string> out;
    for (const json::Value& id : meta_.Find(key)->items()) out.push_back(ids[id.string_value()]);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The pointer refers into meta_ and is null when Cargo reports no package for that manifest.
  const json::Value* cargoPackage(const std::string& manifest) const {
    for (const json::Value& p : meta_.Find("packages")->items())
      if (relative(p.Find("manifest_path")->string_value()) == manifest) return &p;
    return nullptr;
  }

  // Throws instead of returning null, so a wrong id in a test ends that test with a message naming
  // it. Documents without a Project are passed over.
  Document& doc(const std::string& id) {
    for (Document& d : docs_)
      if (d.Project && d.Project->ID == id) return d;
    throw std::runtime_error("no document " + id);
  }

  // Ours: the accepted members of the workspace at `id`.
  std::vector<std::string> members(const std::string& id) {
    // Explicit and path members are merged because Cargo's workspace_members makes no difference
    // between them. References that the resolver marked unresolved, for instance for a package
    // claimed by two workspaces, drop out through the state check.
    std::vector<std::string> out;
    for (const Reference& r : doc(id).Project->References)
      if ((r.Kind == "cargo-workspace-member" || r.Kind == "cargo-workspace-path-member") && r.State == "declared" &&
          r.TargetStatus == "present")
        out.push_back(r.Target);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The resolver publishes one of two forms. Without a default-members key there is a
  // cargo-default-selection requirement, meaning either the root package alone or the whole member
  // list; with the key there are cargo-default-member references, which are collected here.
  std::vector<std::string> defaultMembers(const std::string& id) {
    std::vector<std::string> out;
    const Project& p = *doc(id).Project;
    for (const Requirement& r : p.Requirements)
      if (r.Kind == "cargo-default-selection")
        return r.Value == "root-package" ? std::vector<std::string>{id} : members(id);
    for (const Reference& r : p.References)
      if (r.Kind == "cargo-default-member" && r.State == "declared") out.push_back(r.Target);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string root_;
  std::vector<Document> docs_;
  // Holds source files as well as manifests, since the resolver checks target and build script
  // paths against it.
  Inventory inventory_;
  std::string text_;
  json::Value meta_;
};

// Gives the first requirement of the kind in state "declared". Unresolved and conditional ones are
// skipped, and an empty string stands for none, which the comparisons below rely on.
std::string requirementValue(const Project& p, const std::string& kind) {
  for (const Requirement& r : p.Requirements)
    if (r.Kind == kind && r.State == "declared") return r.Value;
  return "";
}

// Cargo's explicit targets: "kind name src_path" for lib, bin and build scripts, leaving out what Cargo finds by
// itself at the conventional places when the manifest does not name it.
std::vector<std::string> cargoTargets(const Fixture& f, const json::Value& pkg, const Project& ours) {
  // Entries look like "cargo-bin app", so a target at a conventional place can be kept when our
  // reader has it too. The root package's src/main.rs is kept this way, while
  // nested/deep/src/lib.rs, which its manifest never names, is dropped.
  std::set<std::string> declared;
  for (const Interface& i : ours.Interfaces) declared.insert(i.Kind + " " + i.Name);
  const std::string dir = base::path::Dir(f.relative(pkg.Find("manifest_path")->string_value()));
  std::vector<std::string> out;
  for (const json::Value& t : pkg.Find("targets")->items()) {
    // Cargo gives a list of kinds and the first decides. A library with another crate type would
    // report that type instead of "lib" and be left out below.
    const std::string kind = t.Find("kind")->items()[0].string_value();
    const std::string name = t.Find("name")->string_value();
    const std::string src = f.relative(t.Find("src_path")->string_value());
    // The conventional places are relative to the package, while src is relative to the fixture:
    // "crates/core/src/core.rs" in package directory "crates/core" becomes "src/core.rs". A
    // package at the root has nothing to cut off.
    const std::string local = dir == "." ? src : src.substr(dir.size() + 1);
    // Build scripts skip the test for conventional places, because the resolver publishes an
    // undeclared build.rs as a candidate. That is how libs/helper/build.rs gets compared.
    if (kind == "custom-build") {
      out.push_back("build " + src);
      continue;
    }
    if (kind != "lib" && kind != "bin") continue;
    const bool conventional = local == "src/lib.rs" || local == "src/main.rs" || base::HasPrefix(local, "src/bin/");
    if (conventional && !declared.count("cargo-" + kind + " " + name)) continue;
    out.push_back(kind + " " + name + " " + src);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ourTargets(const Project& p) {
  std::vector<std::string> out;
  for (const Interface& i : p.Interfaces) {
    // A candidate is a build.rs found without a build key, and Cargo reports it too. An unresolved
    // script is left out, since its file is not in the inventory.
    if (i.Kind == "cargo-build-script" && (i.State == "declared" || i.State == "candidate")) {
      out.push_back("build " + i.Target);
    } else if (i.Kind == "cargo-lib" || i.Kind == "cargo-bin") {
      // Cutting the six characters of "cargo-" turns "cargo-bin" into the "bin" that Cargo uses.
      out.push_back(i.Kind.substr(6) + " " + i.Name + " " + i.Target);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Cargo's dependencies as "kind|rename|name|req|optional|target|default-features|features|path".
std::vector<std::string> cargoDependencies(const Fixture& f, const json::Value& pkg) {
  std::vector<std::string> out;
  for (const json::Value& d : pkg.Find("dependencies")->items()) {
    // Cargo writes null for an absent rename, kind, target or path, so null and a missing key both
    // become an empty field.
    auto text = [&](const char* key) {
      const json::Value* v = d.Find(key);
      return v != nullptr && v->is_string() ? v->string_value() : std::string();
    };
    std::vector<std::string> features;
    for (const json::Value& x : d.Find("features")->items()) features.push_back(x.string_value());
    std::sort(features.begin(), features.end());
    // An ordinary dependency has a null kind; "dev" and "build" are extended to the table names
    // that our conditions start with.
    std::string kind = text("kind").empty() ? "dependencies" : text("kind") + "-dependencies";
    // For the entry named ser in crates/core this gives
    // "dependencies|ser|serde|^1.0.100|||no-default||". Empty fields keep their separators so that
    // positions stay comparable.
    out.push_back(kind + "|" + text("rename") + "|" + text("name") + "|" + text("req") + "|" +
                  (d.Find("optional")->bool_value() ? "optional" : "") + "|" + text("target") + "|" +
                  (d.Find("uses_default_features")->bool_value() ? "" : "no-default") + "|" +
                  base::Join(features, ",") + "|" + (text("path").empty() ? "" : f.relative(text("path"))));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Ours, from the published requirements and path references, in the same shape (Cargo writes a bare version
// requirement with its implied caret and an absent one as "*").
std::vector<std::string> ourDependencies(const Project& p) {
  // Requirements do not carry the resolved path, so it is taken from the path references. The
  // resolver adds a path dependency's reference right after its requirement, which lets the two be
  // paired by position.
  std::vector<std::string> paths;
  for (const Reference& r : p.References)
    if (r.Kind == "cargo-path-dependency") paths.push_back(r.Target);
  size_t nextPath = 0;
  std::vector<std::string> out;
  for (const Requirement& r : p.Requirements) {
    if (r.Kind != "cargo-dependency") continue;
    // Undoes the resolver's dependencyText, whose form is "alias (package=name) version" with the
    // last two parts optional.
    std::string alias = r.Value, name, version;
    if (size_t sp = alias.find(' '); sp != std::string::npos) {
      std::string rest = alias.substr(sp + 1);
      alias = alias.substr(0, sp);
      if (base::HasPrefix(rest, "(package=")) {
        const size_t close = rest.find(')');
        // The prefix "(package=" is nine characters long. For "(package=serde) 1.0.100" the
        // bracket closes at 14, so the name is the five characters from 9 and the version starts
        // at 16, past the space.
        name = rest.substr(9, close - 9);
        rest = close + 1 < rest.size() ? rest.substr(close + 2) : "";
      }
      version = rest;
    }
    // "0.2" becomes "^0.2", a requirement that starts with an operator stays as it is, and a path
    // dependency without a version becomes "*".
    const std::string req = version.empty() ? "*" : (isdigit(version[0]) ? "^" + version : version);
    std::map<std::string, std::string> parts;
    // A condition reads like "dependencies; optional=true; source=path": the first piece is the
    // bare table name and the rest are key=value pairs. Keys that are absent read as empty strings
    // from the map further down.
    std::vector<std::string_view> fields = base::Split(r.Condition, "; ");
    const std::string scope(fields[0]);
    for (size_t i = 1; i < fields.size(); ++i) {
      base::CutResult c = base::Cut(fields[i], "=");
      parts[std::string(c.before)] = std::string(c.after);
    }
    std::vector<std::string> features;
    for (std::string_view x : base::Split(parts["features"], ","))
      if (!x.empty()) features.emplace_back(x);
    std::sort(features.begin(), features.end());
    std::string path;
    // The position advances for path sources alone, since the others have no reference. Dir
    // removes the manifest's file name, because Cargo reports the package directory.
    if (parts["source"] == "path") path = base::path::Dir(paths[nextPath++]);
    // Cargo fills in rename only when the key differs from the package name. Without a
    // "(package=...)" part the alias is therefore the name, and the rename field stays empty.
    out.push_back(scope + "|" + (name.empty() ? "" : alias) + "|" + (name.empty() ? alias : name) + "|" + req + "|" +
                  (parts["optional"] == "true" ? "optional" : "") + "|" + parts["target"] + "|" +
                  (parts["default-features"] == "false" ? "no-default" : "") + "|" + base::Join(features, ",") + "|" +
                  path);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every package Cargo reports agrees with ours on identity, inheritance, targets and dependencies.
void comparePackages(Fixture& f) {
  // Needs a successful Metadata and a finished Resolve. The walk follows Cargo's packages, so a
  // package that only our side accepts goes unnoticed here and is caught by the separate member
  // list checks.
  for (const auto& [id, manifest] : f.manifests()) {
    SCOPED_TRACE(manifest);
    const json::Value& pkg = *f.cargoPackage(manifest);
    const Project& ours = *f.doc(manifest).Project;
    EXPECT_EQ(ours.Name, pkg.Find("name")->string_value());
    EXPECT_EQ(ours.Version, pkg.Find("version")->string_value());
    const std::string edition = requirementValue(ours, "cargo-edition");
    // Cargo treats a manifest without an edition as 2015 and reports that value, while our side
    // publishes nothing for it.
    EXPECT_EQ(edition.empty() ? "2015" : edition, pkg.Find("edition")->string_value());
    const json::Value* rust = pkg.Find("rust_version");
    EXPECT_EQ(requirementValue(ours, "cargo-rust-version"), rust->is_string() ? rust->string_value() : "");
    std::string defaultRun;
    for (const Interface& i : ours.Interfaces)
      if (i.Kind == "cargo-default-run") defaultRun = i.Name;
    const json::Value* run = pkg.Find("default_run");
    EXPECT_EQ(defaultRun, run->is_string() ? run->string_value() : "");
    EXPECT_THAT(ourTargets(ours), ElementsAreArray(cargoTargets(f, pkg, ours)));
    EXPECT_THAT(ourDependencies(ours), ElementsAreArray(cargoDependencies(f, pkg)));
  }
}

// Each test here compares against live Cargo output, so the tool requirement sits in SetUp, ahead
// of the test body.
class CargoOracle : public ::testing::Test {
 protected:
  void SetUp() override { TOVRIK_REQUIRE_TOOL("cargo", "cargo --version"); }
};

// The glob takes in core, extra and old, and the exclude removes old. libs/helper matches no
// member pattern: it joins because core inherits the helper dependency, whose path is relative to
// the workspace manifest and not to crates/core. Its being optional in core makes no difference to
// membership.
TEST_F(CargoOracle, VirtualWorkspaceWithGlobsExcludesInheritanceAndPathMembers) {
  Fixture f;
  f.file("Cargo.toml", R"(
[workspace]
members = ["crates/*", "tools/cli"]
exclude = ["crates/old"]
default-members = ["crates/core", "tools/cli"]
resolver = "2"
[workspace.package]
version = "1.2.3"
edition = "2021"
rust-version = "1.70"
[workspace.dependencies]
helper = { path = "libs/helper", version = "0.5" }
serde = { version = "1.0", features = ["derive"] }
)")
      .file("crates/core/Cargo.toml", R"(
[package]
name = "core-lib"
version.workspace = true
edition.workspace = true
rust-version.workspace = true
autobins = false
[lib]
name = "corelib"
path = "src/core.rs"
[dependencies]
helper = { workspace = true, optional = true }
ser = { package = "serde", version = "1.0.100", default-features = false }
serde = { workspace = true, features = ["std"] }
[target.'cfg(unix)'.dependencies]
libc = "0.2"
[dev-dependencies]
sibling = { path = "../extra", package = "extra" }
)")
      .file("crates/core/src/core.rs")
      .file("crates/extra/Cargo.toml", "[package]\nname = \"extra\"\nversion = \"0.0.1\"\nedition = \"2024\"\n")
      .file("crates/extra/src/lib.rs")
      .file("crates/old/Cargo.toml", "[package]\nname = \"old\"\nversion = \"0.0.1\"\n")
      .file("crates/old/src/lib.rs")
      .file("tools/cli/Cargo.toml", R"(
[package]
name = "cli"
version = "0.3.0"
edition = "2018"
default-run = "cli-main"
build = "build/gen.rs"
autobins = false
[[bin]]
name = "cli-main"
path = "src/entry.rs"
[[bin]]
name = "cli-aux"
path = "src/aux.rs"
[build-dependencies]
core-lib = { path = "../../crates/core", version = "1" }
)")
      .file("tools/cli/src/entry.rs")
      .file("tools/cli/src/aux.rs")
      .file("tools/cli/build/gen.rs")
      .file("libs/helper/Cargo.toml", "[package]\nname = \"helper\"\nversion = \"0.5.0\"\nedition = \"2021\"\n")
      .file("libs/helper/src/lib.rs")
      .file("libs/helper/build.rs");
  // An assertion that stops the test is needed, because the accessors for Cargo's view dereference
  // data that a failed call never stored.
  ASSERT_TRUE(f.Metadata());
  f.Resolve();
  EXPECT_THAT(f.members("Cargo.toml"), ElementsAreArray(f.cargoList("workspace_members")));
  EXPECT_THAT(f.defaultMembers("Cargo.toml"), ElementsAreArray(f.cargoList("workspace_default_members")));
  // The written-out list guards against both views agreeing on something wrong, such as two empty
  // lists.
  EXPECT_THAT(f.members("Cargo.toml"), ElementsAreArray({"crates/core/Cargo.toml", "crates/extra/Cargo.toml",
                                                         "libs/helper/Cargo.toml", "tools/cli/Cargo.toml"}));
  comparePackages(f);
}

// Covers a root that is package and workspace at once. nested/leaf is named by nested/deep alone,
// so finding it takes a second step along path dependencies. The three inner packages give no
// edition and so exercise the 2015 default.
TEST_F(CargoOracle, RootPackageDefaultsToItselfAndFindsPathMembers) {
  Fixture f;
  f.file("Cargo.toml", R"(
[package]
name = "app"
version = "2.0.0"
edition = "2024"
rust-version = "1.85.0"
[workspace]
members = ["member"]
[dependencies]
member = { path = "member" }
deep = { path = "nested/deep" }
[[bin]]
name = "app"
path = "src/main.rs"
)")
      .file("src/main.rs")
      .file("build.rs")
      .file("member/Cargo.toml", "[package]\nname = \"member\"\nversion = \"0.1.0\"\n[lib]\npath = \"lib.rs\"\n")
      .file("member/lib.rs")
      .file("nested/deep/Cargo.toml",
            "[package]\nname = \"deep\"\nversion = \"0.1.0\"\n[dependencies]\n"
            "leaf = { path = \"../leaf\" }\n")
      .file("nested/deep/src/lib.rs")
      .file("nested/leaf/Cargo.toml", "[package]\nname = \"leaf\"\nversion = \"0.1.0\"\n")
      .file("nested/leaf/src/lib.rs");
  ASSERT_TRUE(f.Metadata());
  f.Resolve();
  EXPECT_THAT(f.members("Cargo.toml"), ElementsAreArray(f.cargoList("workspace_members")));
  EXPECT_THAT(f.defaultMembers("Cargo.toml"), ElementsAreArray(f.cargoList("workspace_default_members")));
  EXPECT_THAT(f.defaultMembers("Cargo.toml"), ElementsAreArray({"Cargo.toml"}));
  comparePackages(f);
}

// Where the two knowingly differ: our literal exclude names one manifest only, and an exclude beats an explicit
// member; Cargo excludes every path below an exclude entry and lets an explicit member win.
TEST_F(CargoOracle, ExcludeDiffersFromCargoAsDocumented) {
  struct Case {
    std::string workspace;
    std::vector<std::string> ours, cargo;
  };
  // In the second case our side reads the literal "crates" as the manifest crates/Cargo.toml,
  // which matches neither package, so both stay; Cargo drops both as they lie below it. In the
  // third our exclude removes crates/a although it is listed by name.
  const std::vector<Case> cases = {
      {"members = [\"crates/*\"]\nexclude = [\"crates/a\"]\n", {"crates/b/Cargo.toml"}, {"crates/b/Cargo.toml"}},
      {"members = [\"crates/*\"]\nexclude = [\"crates\"]\n", {"crates/a/Cargo.toml", "crates/b/Cargo.toml"}, {}},
      {"members = [\"crates/a\", \"crates/b\"]\nexclude = [\"crates/a\"]\n",
       {"crates/b/Cargo.toml"},
       {"crates/a/Cargo.toml", "crates/b/Cargo.toml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workspace);
    Fixture f;
    f.file("Cargo.toml", "[workspace]\n" + c.workspace);
    for (const char* name : {"a", "b"})
      f.file(std::string("crates/") + name + "/Cargo.toml",
             std::string("[package]\nname = \"") + name + "\"\nversion = \"0.1.0\"\n")
          .file(std::string("crates/") + name + "/src/lib.rs");
    ASSERT_TRUE(f.Metadata());
    f.Resolve();
    // Each side is held to its own expected list, so a change in Cargo's behaviour shows up as
    // well as one in ours. The packages are not compared further, as the member sets differ.
    EXPECT_THAT(f.members("Cargo.toml"), ElementsAreArray(c.ours));
    EXPECT_THAT(f.cargoList("workspace_members"), ElementsAreArray(c.cargo));
  }
}

// The older `default_features` spelling, in an inherited entry, a package's own entry and a workspace entry, on
// editions 2021 and 2024: where Cargo reads the workspace our published dependencies agree with it, and where it
// refuses it the dependency is refused with the field named and nothing is published for it. Cargo reads the
// spelling in an inherited entry in every edition, and in a detailed entry up to edition 2021 (the hyphenated key
// wins when both are given).
TEST_F(CargoOracle, UnderscoreDefaultFeaturesWhereCargoReadsIt) {
  struct Case {
    std::string member, workspace;
    std::string refused2021, refused2024;  // the field of our refusal where Cargo refuses; empty: Cargo reads it
  };
  const std::string off = "serde = { version = \"1.0\", default-features = false }";
  // The fourth and fifth cases differ in the refused field: turning defaults off over a workspace
  // entry that leaves them on is reported under the hyphenated name, while the old spelling in a
  // detailed entry is reported under its own. The last case has a string where a boolean belongs
  // and is refused in both editions.
  const std::vector<Case> cases = {
      {"serde = { workspace = true, default_features = false }", off, "", ""},
      {"serde = { workspace = true, default_features = true }", off, "", ""},
      {"serde = { workspace = true, default_features = true, default-features = false }", off, "", ""},
      {"serde = { workspace = true, default_features = false }", "serde = \"1.0\"", "",
       "dependencies.serde.default-features"},
      {"serde = { version = \"1.0\", default_features = false }", "", "", "dependencies.serde.default_features"},
      {"serde = { version = \"1.0\", default_features = false, default-features = true }", "", "",
       "dependencies.serde.default_features"},
      {"serde = { workspace = true }", "serde = { version = \"1.0\", default_features = false }", "",
       "workspace.dependencies.serde.default_features"},
      {"serde = { workspace = true, default_features = \"no\" }", off, "dependencies.serde.default_features",
       "dependencies.serde.default_features"},
  };
  for (const Case& c : cases) {
    for (const std::string edition : {"2021", "2024"}) {
      SCOPED_TRACE(edition + ": " + c.member + " over " + c.workspace);
      Fixture f;
      f.file("Cargo.toml",
             "[workspace]\nmembers = [\"m\"]\nresolver = \"2\"\n[workspace.dependencies]\n" + c.workspace + "\n")
          .file("m/Cargo.toml", "[package]\nname = \"m\"\nversion = \"0.1.0\"\nedition = \"" + edition +
                                    "\"\n[dependencies]\n" + c.member + "\n")
          .file("m/src/lib.rs");
      const std::string& refused = edition == "2021" ? c.refused2021 : c.refused2024;
      // The result is kept and not asserted at once, because in some cases a refusal by Cargo is
      // what the test expects.
      const ::testing::AssertionResult read = f.Metadata();
      f.Resolve();
      if (refused.empty()) {
        ASSERT_TRUE(read);
        comparePackages(f);
        // Agreement on the published values is not enough: an accepted spelling must not leave a
        // complaint on the member either.
        EXPECT_TRUE(f.doc("m/Cargo.toml").Diagnostics.empty());
        continue;
      }
      // Checks the table's claim about Cargo itself, so a Cargo that starts to accept the spelling
      // fails here instead of leaving a stale expectation.
      EXPECT_FALSE(read) << "Cargo reads it";
      const Document& m = f.doc("m/Cargo.toml");
      // Compares the whole list, so a refusal must give exactly this one diagnostic on the member
      // and no second one for the same entry.
      EXPECT_THAT(m.Diagnostics,
                  ElementsAreArray({Diagnostic{"m/Cargo.toml", "invalid-cargo-declaration",
                                               "Unsupported or invalid Cargo declaration in " + refused + "."}}));
      EXPECT_EQ(requirementValue(*m.Project, "cargo-dependency"), "");
    }
  }
}

}  // namespace
}  // namespace tovrik::declarations

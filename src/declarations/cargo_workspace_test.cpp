/*
 * Checks the Cargo workspace resolver from the outside: each resolver test builds a small scan in
 * memory, resolves it once and compares what the documents then hold. The tree helper parses
 * manifests as they are added, keeps the list of selected paths beside them and hands both to the
 * resolver, which rewrites the documents in place. Its query methods flatten references,
 * requirements, interfaces and diagnostics into strings joined by bars, so one expected list fixes
 * content, order and count together. Files therefore have to be added before resolving, and the
 * queries come after it. Pattern matching is tested directly, without a tree.
 */
#include "declarations/cargo_workspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/path.h"

namespace tovrik::declarations {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A scanned tree: every file is in the inventory; every Cargo.toml is read into a document.
class Tree {
 public:
  // Documents are kept in call order, and that is the order the resolver receives. The content of
  // a file not called Cargo.toml is dropped: such a file exists only as a path that targets and
  // build scripts can be checked against. The parse result is dereferenced unchecked, so a
  // manifest given here has to yield a document, even one with faulty declarations.
  Tree& file(const std::string& path, const std::string& content = "") {
    inventory_.insert(path);
    if (base::path::Base(path) == "Cargo.toml") docs_.push_back(*ParseCargo(path, content));
    return *this;
  }
  // Takes a ready-made document, for projects that are not Cargo manifests. Its path is not put
  // into the inventory, so a test that needs the path selected must also call file().
  Tree& document(Document d) {
    docs_.push_back(std::move(d));
    return *this;
  }
  // A test passes its own work amount to reach the limit with a handful of files; the others run
  // with the normal budget.
  Tree& resolve(int64_t work = kResolutionWork) {
    ResolveCargoWithWork(docs_, inventory_, work);
    return *this;
  }
  // The returned reference points into docs_, so adding another file or document afterwards can
  // invalidate it.
  Document& doc(const std::string& id) {
    for (Document& d : docs_)
      if (d.Project && d.Project->ID == id) return d;
    // ADD_FAILURE marks the test failed but lets it run on, so something must still be returned.
    // The first document serves for that, which requires the tree to hold at least one.
    ADD_FAILURE() << "no document " << id;
    return docs_.front();
  }
  // rfind with position 0 can match only at the start, which makes it a prefix test. The default
  // takes in all Cargo references; "cargo-workspace-" leaves out cargo-path-dependency and
  // cargo-default-member. The condition is appended only when there is one, so an unconditional
  // reference has five parts and a conditional one six.
  std::vector<std::string> refs(const std::string& id, const std::string& prefix = "cargo-") {
    std::vector<std::string> out;
    for (const Reference& r : doc(id).Project->References)
      if (r.Kind.rfind(prefix, 0) == 0)
        out.push_back(r.TargetStatus + "|" + r.Kind + "|" + r.Value + "|" + r.Target + "|" + r.State +
                      (r.Condition.empty() ? "" : "|" + r.Condition));
    return out;
  }
  // Unlike in refs(), the condition is always written, so a requirement without one ends in a bar,
  // as in "root-package|declared|Cargo.toml|". The third part is the evidence, which tells an
  // inherited value, credited to the workspace manifest, from one credited to the package's own.
  std::vector<std::string> reqs(const std::string& id, const std::string& kind) {
    std::vector<std::string> out;
    for (const Requirement& r : doc(id).Project->Requirements)
      if (r.Kind == kind) out.push_back(r.Value + "|" + r.State + "|" + r.Evidence + "|" + r.Condition);
    return out;
  }
  std::vector<std::string> ifaces(const std::string& id, const std::string& kind) {
    std::vector<std::string> out;
    for (const Interface& i : doc(id).Project->Interfaces)
      if (i.Kind == kind) out.push_back(i.Name + "|" + i.Target + "|" + i.State);
    return out;
  }
  // Repeated codes are kept, so an ElementsAre on this list also proves that a problem was
  // reported once and not once per occurrence.
  std::vector<std::string> codes(const std::string& id) {
    std::vector<std::string> out;
    for (const Diagnostic& d : doc(id).Diagnostics) out.push_back(d.Code);
    return out;
  }
  std::vector<std::string> messages(const std::string& id) {
    std::vector<std::string> out;
    for (const Diagnostic& d : doc(id).Diagnostics) out.push_back(d.Message);
    return out;
  }

 private:
  std::vector<Document> docs_;
  Inventory inventory_;
};

// The extra text follows directly after the version line, so keys in it still belong to [package]
// until it opens a table of its own. That is why "build = false" or "workspace = '..'" has to come
// before any table header in the argument.
std::string pkg(const std::string& name, const std::string& extra = "") {
  return "[package]\nname = \"" + name + "\"\nversion = \"0.1.0\"\n" + extra;
}

TEST(CargoPatternMatches, LiteralsNameOneManifestGlobsMatchDirectories) {
  struct Case {
    std::string manifest, pattern, candidate;
    bool match;
  };
  // Patterns are relative to the directory of the declaring manifest: "../x" in ws/Cargo.toml
  // leads to x/Cargo.toml. A single star stays within one directory level, while a double star
  // crosses levels. Leading "./" and a trailing slash make no difference, for literals and globs
  // alike. In C++ source "crates\\a" is one backslash, which a literal accepts as a separator.
  const std::vector<Case> cases = {
      {"Cargo.toml", "crates/a", "crates/a/Cargo.toml", true},
      {"Cargo.toml", "./crates/a/", "crates/a/Cargo.toml", true},
      {"Cargo.toml", "crates\\a", "crates/a/Cargo.toml", true},
      {"Cargo.toml", "crates/a", "crates/a/b/Cargo.toml", false},  // literals are not prefixes
      {"ws/Cargo.toml", "../x", "x/Cargo.toml", true},
      {"Cargo.toml", "crates/*", "crates/a/Cargo.toml", true},
      {"Cargo.toml", "crates/*", "crates/a/b/Cargo.toml", false},
      {"Cargo.toml", "crates/**", "crates/a/b/Cargo.toml", true},
      {"Cargo.toml", "./crates/*/", "crates/a/Cargo.toml", true},
      {"ws/Cargo.toml", "crates/?", "ws/crates/a/Cargo.toml", true},
      {"ws/Cargo.toml", "crates/[ab]", "ws/crates/c/Cargo.toml", false},
      {"Cargo.toml", "crates\\*", "crates/a/Cargo.toml", false},  // a glob with a backslash matches nothing
      {"Cargo.toml", "../*", "a/Cargo.toml", false},
  };
  for (const Case& c : cases) {
    // All cases share one EXPECT_EQ line, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.manifest + " " + c.pattern + " " + c.candidate);
    EXPECT_EQ(cargoPatternMatches(c.manifest, c.pattern, c.candidate), c.match);
  }
}

TEST(CargoWorkspace, MembersExcludesAndDefaults) {
  Tree t;
  // crates/new is selected twice, by the glob and by the literal, but may appear once. crates/old
  // matches the glob too and is removed by the exclusion, which also stops it from being a default
  // member.
  t.file("Cargo.toml",
         "[workspace]\nmembers = ['crates/*', 'crates/new', 'tools/gone', 'extra/*']\n"
         "exclude = ['crates/old', 'nothing/here']\ndefault-members = ['crates/new', 'crates/old', 'def/*']\n")
      .file("crates/new/Cargo.toml", pkg("new"))
      .file("crates/old/Cargo.toml", pkg("old"))
      .resolve();
  // Excludes come first, then members, then defaults, whatever the order in the manifest. A
  // literal that finds nothing still has a definite target and is "missing"; a glob that finds
  // nothing has no target to name and is "unresolved". The missing exclude adds no diagnostic,
  // whereas the missing member does.
  EXPECT_THAT(t.refs("Cargo.toml"),
              ElementsAre("present|cargo-workspace-exclude|crates/old|crates/old/Cargo.toml|declared",
                          "missing|cargo-workspace-exclude|nothing/here|nothing/here/Cargo.toml|declared",
                          "present|cargo-workspace-member|crates/*|crates/new/Cargo.toml|declared",
                          "missing|cargo-workspace-member|tools/gone|tools/gone/Cargo.toml|declared",
                          "unresolved|cargo-workspace-member|extra/*||unresolved",
                          "present|cargo-default-member|crates/new|crates/new/Cargo.toml|declared",
                          "unresolved|cargo-default-member|def/*||unresolved"));
  EXPECT_THAT(t.codes("Cargo.toml"), ElementsAre("cargo-workspace-member-unavailable",
                                                 "cargo-workspace-pattern-unmatched", "cargo-default-not-member"));
  // The implied default selection is published only when the manifest has no default-members key
  // of its own.
  EXPECT_THAT(t.reqs("Cargo.toml", "cargo-default-selection"), IsEmpty());
  // The excluded package has no workspace and sits beneath it, but the exclusion keeps it quiet.
  EXPECT_THAT(t.codes("crates/old/Cargo.toml"), IsEmpty());
}

TEST(CargoWorkspace, LiteralMemberOnVirtualManifestAndDefaultSelection) {
  Tree t;
  // The root has both a package and a workspace, so it is a member of itself, written as ".". The
  // literal virt does find a manifest, but one without a package: the reference is "present" and
  // the member is still reported as unavailable.
  t.file("Cargo.toml", pkg("root", "[workspace]\nmembers = ['virt']\n"))
      .file("virt/Cargo.toml", "[workspace]\n")
      .file("v2/Cargo.toml", "[workspace]\nmembers = []\ndefault-members = []\n")
      .resolve();
  EXPECT_THAT(t.refs("Cargo.toml"), ElementsAre("present|cargo-workspace-member|.|Cargo.toml|declared",
                                                "present|cargo-workspace-member|virt|virt/Cargo.toml|declared"));
  EXPECT_THAT(t.codes("Cargo.toml"), ElementsAre("cargo-workspace-member-unavailable"));
  // Without default-members, the default is the root package if the workspace manifest has one,
  // and all members if it is virtual.
  EXPECT_THAT(t.reqs("Cargo.toml", "cargo-default-selection"), ElementsAre("root-package|declared|Cargo.toml|"));
  EXPECT_THAT(t.reqs("virt/Cargo.toml", "cargo-default-selection"),
              ElementsAre("workspace-members|declared|virt/Cargo.toml|"));
  // An empty default-members list counts as given, so nothing is implied in its place.
  EXPECT_THAT(t.reqs("v2/Cargo.toml", "cargo-default-selection"), IsEmpty());
  EXPECT_THAT(t.refs("v2/Cargo.toml"), IsEmpty());
}

TEST(CargoWorkspace, MemberRefusals) {
  Tree t;
  // The root package lacks a name, so it is refused as a member and no "." reference appears.
  // nested is refused for having a workspace of its own, pointer for naming another root. 'good'
  // and 'good/' lead to the same manifest and yield one reference.
  t.file("Cargo.toml", "[package]\nversion = '0.1.0'\n[workspace]\nmembers = ['nested', 'pointer', 'good', 'good/']\n")
      .file("nested/Cargo.toml", pkg("nested", "[workspace]\n"))
      .file("pointer/Cargo.toml", pkg("pointer", "workspace = '../elsewhere'\n"))
      .file("good/Cargo.toml", pkg("good", "workspace = '..'\n"))
      .resolve();
  EXPECT_THAT(t.refs("Cargo.toml", "cargo-workspace-member"),
              ElementsAre("present|cargo-workspace-member|good|good/Cargo.toml|declared"));
  EXPECT_THAT(t.codes("Cargo.toml"), ElementsAre("invalid-cargo-declaration", "cargo-member-not-package",
                                                 "cargo-nested-workspace", "cargo-workspace-conflict"));
  // The pointer is resolved from the package's own directory: ".." in good/ is the scan root,
  // which also lists good, so both sides agree and no diagnostic follows.
  EXPECT_THAT(t.refs("good/Cargo.toml"), ElementsAre("present|cargo-workspace-root|..|Cargo.toml|declared"));
  EXPECT_THAT(t.codes("good/Cargo.toml"), IsEmpty());
  EXPECT_THAT(t.refs("pointer/Cargo.toml"),
              ElementsAre("missing|cargo-workspace-root|../elsewhere|elsewhere/Cargo.toml|declared"));
  // The root that pointer names is not in the scan, so its membership stays open instead of
  // falling back to the workspace that lists it.
  EXPECT_THAT(t.codes("pointer/Cargo.toml"), ElementsAre("cargo-workspace-membership-unresolved"));
}

TEST(CargoWorkspace, PathMembersFollowPathDependenciesInsideTheWorkspace) {
  Tree t;
  // No members list is given, so membership comes from path dependencies alone. The root reaches a
  // and ex directly; a then reaches b through its dev-dependencies, and c by inheriting the
  // workspace entry.
  t.file("ws/Cargo.toml", pkg("root",
                              "[workspace]\n[dependencies]\na = { path = 'a' }\nout = { path = '../out' }\n"
                              "ex = { path = 'ex' }\n[workspace.dependencies]\nc = { path = 'c' }\n"))
      .file("ws/a/Cargo.toml", pkg("a", "[dev-dependencies]\nb = { path = '../b' }\nc = { workspace = true }\n"))
      .file("ws/b/Cargo.toml", pkg("b"))
      .file("ws/c/Cargo.toml", pkg("c"))
      .file("ws/ex/Cargo.toml", pkg("ex"))
      .file("out/Cargo.toml", pkg("out"))
      .resolve();
  // The narrower prefix keeps the root's own cargo-path-dependency references out of the list.
  // Packages the root depends on directly come before those found through a.
  EXPECT_THAT(t.refs("ws/Cargo.toml", "cargo-workspace-"),
              ElementsAre("present|cargo-workspace-member|.|ws/Cargo.toml|declared",
                          "present|cargo-workspace-path-member|a|ws/a/Cargo.toml|declared",
                          "present|cargo-workspace-path-member|ex|ws/ex/Cargo.toml|declared",
                          "present|cargo-workspace-path-member|b|ws/b/Cargo.toml|declared",
                          "present|cargo-workspace-path-member|c|ws/c/Cargo.toml|declared",
                          "present|cargo-workspace-path-dependency|c|ws/c/Cargo.toml|declared|workspace.dependencies"));
  EXPECT_THAT(t.reqs("ws/Cargo.toml", "cargo-workspace-dependency"),
              ElementsAre("c|declared|ws/Cargo.toml|workspace.dependencies; source=path"));
  // The dependency that leaves the workspace directory adds no member; the package is not beneath it either.
  EXPECT_THAT(t.codes("out/Cargo.toml"), IsEmpty());
  // The evidence differs because b is declared in a's manifest, while the value of c comes from
  // the workspace's. Both are conditional, being dev-dependencies.
  EXPECT_THAT(t.reqs("ws/a/Cargo.toml", "cargo-dependency"),
              ElementsAre("b|conditional|ws/a/Cargo.toml|dev-dependencies; source=path",
                          "c|conditional|ws/Cargo.toml|dev-dependencies; source=path"));
  // Each path is resolved from the directory of the manifest that wrote it: "../b" from ws/a gives
  // ws/b, but the inherited "c" from ws gives ws/c and not ws/a/c.
  EXPECT_THAT(t.refs("ws/a/Cargo.toml"),
              ElementsAre("present|cargo-path-dependency|../b|ws/b/Cargo.toml|conditional|dev-dependencies",
                          "present|cargo-path-dependency|c|ws/c/Cargo.toml|conditional|dev-dependencies"));
}

TEST(CargoWorkspace, AmbiguousClaims) {
  Tree t;
  t.file("Cargo.toml", "[workspace]\nmembers = ['shared']\n")
      .file("other/Cargo.toml", "[workspace]\nmembers = ['../shared']\n")
      .file("shared/Cargo.toml", "[package]\nname = 'shared'\nversion.workspace = true\n")
      .resolve();
  // Neither claim wins. The target exists, hence "present", but the relation is "unresolved" in
  // both roots, and the package may not inherit its version from either.
  EXPECT_THAT(t.refs("Cargo.toml"), ElementsAre("present|cargo-workspace-member|shared|shared/Cargo.toml|unresolved"));
  EXPECT_THAT(t.refs("other/Cargo.toml"),
              ElementsAre("present|cargo-workspace-member|../shared|shared/Cargo.toml|unresolved"));
  EXPECT_THAT(t.messages("Cargo.toml"), ElementsAre("A selected package is claimed by multiple workspace roots."));
  // The root workspace above it did list it, so it is not reported as an unlisted nested package.
  EXPECT_THAT(t.messages("shared/Cargo.toml"),
              ElementsAre("Multiple workspace roots claim this package; inherited declarations remain unresolved.",
                          "A Cargo package field cannot be inherited from a unique selected workspace definition."));
}

TEST(CargoWorkspace, UnusableAndIncompleteSelections) {
  Tree t;
  // From a/, the exclude "../../out" climbs above the scan root, and this one bad entry disables
  // the whole workspace: no members, dependencies or default selection. In b the unclosed bracket
  // spoils only one member pattern, so y is still attached, but the selection counts as
  // incomplete.
  t.file("a/Cargo.toml", "[workspace]\nmembers = ['x']\nexclude = ['../../out']\n[workspace.dependencies]\nd = '1'\n")
      .file("a/x/Cargo.toml", pkg("x"))
      .file("b/Cargo.toml", "[workspace]\nmembers = ['y', 'z/[']\n[workspace.package]\nversion = '1.0.0'\n")
      .file("b/y/Cargo.toml", "[package]\nname = 'y'\nversion = { workspace = true }\n")
      .resolve();
  EXPECT_THAT(t.refs("a/Cargo.toml", "cargo-workspace-member"), IsEmpty());
  EXPECT_THAT(t.reqs("a/Cargo.toml", "cargo-workspace-dependency"), IsEmpty());
  EXPECT_THAT(t.reqs("a/Cargo.toml", "cargo-default-selection"), IsEmpty());
  // Contains is used because only this message matters here; the document may carry others.
  EXPECT_THAT(t.messages("a/Cargo.toml"),
              Contains("Unsupported or capped workspace selection prevents membership and inheritance resolution."));
  EXPECT_THAT(t.codes("a/x/Cargo.toml"), IsEmpty());  // an unusable workspace above is passed over
  EXPECT_THAT(t.refs("b/Cargo.toml", "cargo-workspace-member"),
              ElementsAre("present|cargo-workspace-member|y|b/y/Cargo.toml|declared"));
  EXPECT_THAT(t.messages("b/y/Cargo.toml"),
              ElementsAre("Workspace membership is observed, but incomplete member selection prevents confident "
                          "inheritance.",
                          "A Cargo package field cannot be inherited from a unique selected workspace definition."));
  // The workspace does define 1.0.0, yet it is not taken over while the selection is incomplete.
  // The word "workspace" stands in as the value, with the package itself as evidence, and the
  // project's version stays empty.
  EXPECT_THAT(t.reqs("b/y/Cargo.toml", "cargo-version"),
              ElementsAre("workspace|unresolved|b/y/Cargo.toml|workspace inheritance declared in b/y/Cargo.toml"));
  EXPECT_EQ(t.doc("b/y/Cargo.toml").Project->Version, "");
}

TEST(CargoWorkspace, OutsideWorkspaceDependencyPath) {
  Tree t;
  t.file("Cargo.toml", "[workspace]\n[workspace.dependencies]\nx = { path = '../x', version = '1' }\n").resolve();
  EXPECT_THAT(t.reqs("Cargo.toml", "cargo-workspace-dependency"),
              ElementsAre("x 1|declared|Cargo.toml|workspace.dependencies; source=path"));
  // The path leaves the scan root, so a fixed marker replaces it and the target stays empty. The
  // requirement is still published as declared, since its name and version do not depend on the
  // path.
  EXPECT_THAT(t.refs("Cargo.toml"),
              ElementsAre("external|cargo-workspace-path-dependency|[outside-selected-root]||unresolved|"
                          "workspace.dependencies"));
}

TEST(CargoWorkspace, BudgetRefusalsAreReportedNotDropped) {
  Tree t;
  t.file("Cargo.toml", "[workspace]\nmembers = ['a/*', 'b/*']\n");
  for (int i = 0; i < 5; ++i) t.file("a/" + std::to_string(i) + "/Cargo.toml", pkg("a" + std::to_string(i)));
  t.resolve(3);
  // The first pattern step runs out after three packages and the second at once: no unmatched handling for
  // either, and one limit diagnostic however many units were refused.
  EXPECT_THAT(t.refs("Cargo.toml"), ElementsAre("present|cargo-workspace-member|a/*|a/0/Cargo.toml|declared",
                                                "present|cargo-workspace-member|a/*|a/1/Cargo.toml|declared",
                                                "present|cargo-workspace-member|a/*|a/2/Cargo.toml|declared"));
  EXPECT_THAT(t.codes("Cargo.toml"), ElementsAre("cargo-resolution-limit"));
  // The default selection follows from the manifest alone, so it is still published after the
  // budget is spent.
  EXPECT_THAT(t.reqs("Cargo.toml", "cargo-default-selection"), ElementsAre("workspace-members|declared|Cargo.toml|"));
  for (int i = 0; i < 5; ++i) {
    const std::string id = "a/" + std::to_string(i) + "/Cargo.toml";
    // The limit is recorded per document: each package whose own work was refused says so itself,
    // including the three that did become members.
    EXPECT_THAT(t.codes(id), ElementsAre("cargo-resolution-limit")) << id;
  }
}

TEST(CargoPackages, InheritedFields) {
  Tree t;
  // The workspace defines version and edition but not rust-version. One undefined field must not
  // spoil the others: two are inherited, and the third alone stays unresolved.
  t.file("Cargo.toml", "[workspace]\nmembers = ['p']\n[workspace.package]\nversion = '2.0.0'\nedition = '2021'\n")
      .file("p/Cargo.toml",
            "[package]\nname = 'p'\nversion.workspace = true\nedition.workspace = true\n"
            "rust-version.workspace = true\n")
      .file("lone/Cargo.toml", "[package]\nname = 'lone'\nversion.workspace = true\n")
      .resolve();
  // The evidence names the manifest that holds the value, and the condition names the one that
  // asked to inherit it.
  EXPECT_THAT(t.reqs("p/Cargo.toml", "cargo-version"),
              ElementsAre("2.0.0|declared|Cargo.toml|workspace inheritance declared in p/Cargo.toml"));
  EXPECT_THAT(t.reqs("p/Cargo.toml", "cargo-edition"),
              ElementsAre("2021|declared|Cargo.toml|workspace inheritance declared in p/Cargo.toml"));
  EXPECT_THAT(t.reqs("p/Cargo.toml", "cargo-rust-version"),
              ElementsAre("workspace|unresolved|p/Cargo.toml|workspace inheritance declared in p/Cargo.toml"));
  // An inherited version is also written to the project itself, not just to its requirement.
  EXPECT_EQ(t.doc("p/Cargo.toml").Project->Version, "2.0.0");
  EXPECT_THAT(t.codes("p/Cargo.toml"), ElementsAre("cargo-inheritance-unresolved"));
  // Beneath a complete workspace that does not list it.
  EXPECT_THAT(t.codes("lone/Cargo.toml"), ElementsAre("cargo-unlisted-nested-package", "cargo-inheritance-unresolved"));
}

TEST(CargoPackages, PointerOutsideTheRootAndUnlistedNesting) {
  Tree t;
  // Three packages lie beneath a workspace that lists none of them. Only deep is reported,
  // although no manifest sits in a/ between it and the root. own is a workspace root itself, and
  // ext names its root explicitly, even though "../../x" leaves the scan.
  t.file("Cargo.toml", "[workspace]\n")
      .file("a/b/Cargo.toml", pkg("deep"))
      .file("own/Cargo.toml", pkg("own", "[workspace]\n"))
      .file("ext/Cargo.toml", pkg("ext", "workspace = '../../x'\n"))
      .resolve();
  EXPECT_THAT(t.codes("a/b/Cargo.toml"), ElementsAre("cargo-unlisted-nested-package"));
  EXPECT_THAT(t.codes("own/Cargo.toml"), IsEmpty());
  EXPECT_THAT(t.refs("ext/Cargo.toml"),
              ElementsAre("external|cargo-workspace-root|[outside-selected-root]||unresolved"));
  EXPECT_THAT(t.codes("ext/Cargo.toml"), IsEmpty());
}

TEST(CargoPackages, InheritedDependencies) {
  const std::string ws =
      "[workspace]\nmembers = ['m']\n[workspace.package]\nedition = '2024'\n[workspace.dependencies]\n"
      "serde = { version = '1', features = ['a'] }\nlocal = { path = 'libs/local' }\n"
      "off = { version = '1', default-features = false }\n";
  Tree t;
  // serde tries to switch off default features that the workspace entry leaves on; edition 2024
  // makes that an error, so the dependency is dropped with a diagnostic. off may repeat the
  // setting because the workspace entry already has it. local is found from the workspace's
  // directory, but the package there is called other-name.
  t.file("Cargo.toml", ws)
      .file("libs/local/Cargo.toml", pkg("other-name"))
      .file("m/Cargo.toml",
            pkg("m",
                "edition.workspace = true\n[dependencies]\n"
                "serde = { workspace = true, features = ['x'], default-features = false }\n"
                "local = { workspace = true, optional = true }\n"
                "off = { workspace = true, default-features = false }\nmissing = { workspace = true }\n"))
      .resolve();
  // The entries come in name order, not as m writes them. missing has no workspace entry to
  // inherit from, so it is kept as unresolved with m's own manifest as evidence.
  EXPECT_THAT(t.reqs("m/Cargo.toml", "cargo-dependency"),
              ElementsAre("local|conditional|Cargo.toml|dependencies; optional=true; source=path",
                          "missing|unresolved|m/Cargo.toml|dependencies",
                          "off 1|declared|Cargo.toml|dependencies; default-features=false; source=registry"));
  EXPECT_THAT(t.refs("m/Cargo.toml"),
              ElementsAre("present|cargo-path-dependency|libs/local|libs/local/Cargo.toml|conditional|dependencies; "
                          "optional=true"));
  EXPECT_THAT(t.messages("m/Cargo.toml"),
              ElementsAre("A local dependency target declares a different package name.",
                          "A dependency cannot be inherited from a unique selected workspace definition.",
                          "Unsupported or invalid Cargo declaration in dependencies.serde.default-features."));

  // In edition 2021 the same member dependency is published with the workspace entry's setting.
  std::string older = ws;
  // Both years have four characters, so only the edition changes. The text must occur in the
  // manifest: if find failed, replace would throw.
  older.replace(older.find("2024"), 4, "2021");
  Tree u;
  u.file("Cargo.toml", older)
      .file("m/Cargo.toml", pkg("m",
                                "edition.workspace = true\n[dependencies]\n"
                                "serde = { workspace = true, features = ['x'], default-features = false }\n"))
      .resolve();
  // Features add up, "a" from the workspace and "x" from the member. The member's
  // default-features=false leaves no trace in the condition.
  EXPECT_THAT(u.reqs("m/Cargo.toml", "cargo-dependency"),
              ElementsAre("serde 1|declared|Cargo.toml|dependencies; features=a,x; source=registry"));
}

TEST(CargoPackages, DependencyTextConditionsAndExternalPaths) {
  Tree t;
  // tokio1 is a local name for the package tokio, and both are published. The target table is
  // written before build-dependencies but comes out after it.
  t.file("Cargo.toml", pkg("p",
                           "[dependencies]\ntokio1 = { package = 'tokio', version = '1.0' }\n"
                           "[target.'cfg(unix)'.dev-dependencies]\nx = { version = '2', optional = true, "
                           "features = ['a', 'b'], default-features = true }\n"
                           "[build-dependencies]\nfar = { path = '../far', optional = true }\n"))
      .resolve();
  EXPECT_THAT(t.reqs("Cargo.toml", "cargo-dependency"),
              ElementsAre("tokio1 (package=tokio) 1.0|declared|Cargo.toml|dependencies; source=registry",
                          "far|conditional|Cargo.toml|build-dependencies; optional=true; source=path",
                          "x 2|conditional|Cargo.toml|dev-dependencies; target=cfg(unix); optional=true; "
                          "default-features=true; features=a,b; source=registry"));
  // "../far" leaves the scan root, so no path is shown, while the optional flag is still carried
  // in the condition.
  EXPECT_THAT(t.refs("Cargo.toml"),
              ElementsAre("external|cargo-path-dependency|[outside-selected-root]||unresolved|build-dependencies; "
                          "optional=true"));
}

TEST(CargoPackages, TargetsAndBuildScripts) {
  Tree t;
  // The six packages take the build script through its cases: switched off, found by default as
  // build.rs, absent without being named, named but not selected, named outside the scan, and
  // named and selected.
  t.file("a/Cargo.toml", pkg("a",
                             "build = false\n[[bin]]\nname = 'x'\npath = 'src/x.rs'\n[[bin]]\nname = 'y'\n"
                             "path = 'src/y.rs'\n[[bin]]\nname = 'z'\npath = 'src/z.rs'\n"))
      .file("a/src/z.rs")
      .file("b/Cargo.toml", pkg("b"))
      .file("b/build.rs")
      .file("c/Cargo.toml", pkg("c"))
      .file("d/Cargo.toml", pkg("d", "build = 'tools/gen.rs'\n"))
      .file("e/Cargo.toml", pkg("e", "build = '../../gen.rs'\n"))
      .file("f/Cargo.toml", pkg("f", "build = 'gen.rs'\n"))
      .file("f/gen.rs")
      .resolve();
  EXPECT_THAT(t.ifaces("a/Cargo.toml", "cargo-bin"),
              ElementsAre("x|a/src/x.rs|unresolved", "y|a/src/y.rs|unresolved", "z|a/src/z.rs|declared"));
  // x.rs and y.rs are both absent from the inventory, yet the code is expected once for the
  // document; the states of the interfaces show which targets are affected.
  EXPECT_THAT(t.codes("a/Cargo.toml"), ElementsAre("cargo-target-unavailable"));
  EXPECT_THAT(t.reqs("a/Cargo.toml", "cargo-build-script"), ElementsAre("disabled|declared|a/Cargo.toml|"));
  // A build.rs nobody declared is a "candidate"; one named in the manifest and present, as in f,
  // is "declared". Package c has neither and gets no interface or diagnostic.
  EXPECT_THAT(t.ifaces("b/Cargo.toml", "cargo-build-script"), ElementsAre("build|b/build.rs|candidate"));
  EXPECT_THAT(t.ifaces("c/Cargo.toml", "cargo-build-script"), IsEmpty());
  EXPECT_THAT(t.ifaces("d/Cargo.toml", "cargo-build-script"), ElementsAre("build|d/tools/gen.rs|unresolved"));
  EXPECT_THAT(t.codes("d/Cargo.toml"), ElementsAre("cargo-build-script-unavailable"));
  // A path outside the scan leaves the target empty, whereas d's absent script keeps its path
  // because that lies inside.
  EXPECT_THAT(t.ifaces("e/Cargo.toml", "cargo-build-script"), ElementsAre("build||unresolved"));
  EXPECT_THAT(t.codes("e/Cargo.toml"), ElementsAre("cargo-external-build-script"));
  EXPECT_THAT(t.ifaces("f/Cargo.toml", "cargo-build-script"), ElementsAre("build|f/gen.rs|declared"));
}

// The interface a Python project gets for a maturin binary build, as its reader records it.
Document maturin(const std::string& pyproject, const std::string& cargo) {
  Document d = NewDocument(pyproject, "python");
  // The interface starts with "unresolved" as both name and state and with the Cargo manifest as
  // target. The resolver follows that target to fill in the name. Checking the result makes a
  // refused addition fail here and not as a puzzling mismatch later.
  EXPECT_TRUE(
      AddInterface(d, Interface{"binary", "unresolved", cargo, "unresolved", pyproject, "maturin bindings=bin", 0, 0}));
  return d;
}

TEST(CargoPackages, MaturinBinaryNames) {
  const std::string two = "[[bin]]\nname = 'one'\n[[bin]]\nname = 'two'\n";
  Tree t;
  // A name is settled when default-run picks a declared binary (two) or when there is just one
  // (solo). Two binaries without default-run are ambiguous, 'three' is not among those declared,
  // and gone/Cargo.toml was never added; these three stay unresolved.
  t.file("run/Cargo.toml", pkg("run", "default-run = 'two'\n" + two))
      .file("none/Cargo.toml", pkg("none", two))
      .file("wrong/Cargo.toml", pkg("wrong", "default-run = 'three'\n" + two))
      .file("single/Cargo.toml", pkg("single", "[[bin]]\nname = 'solo'\n"))
      .document(maturin("run/pyproject.toml", "run/Cargo.toml"))
      .document(maturin("none/pyproject.toml", "none/Cargo.toml"))
      .document(maturin("wrong/pyproject.toml", "wrong/Cargo.toml"))
      .document(maturin("single/pyproject.toml", "single/Cargo.toml"))
      .document(maturin("gone/pyproject.toml", "gone/Cargo.toml"))
      .resolve();
  EXPECT_THAT(t.ifaces("run/pyproject.toml", "binary"), ElementsAre("two|run/Cargo.toml|declared"));
  EXPECT_THAT(t.ifaces("none/pyproject.toml", "binary"), ElementsAre("unresolved|none/Cargo.toml|unresolved"));
  EXPECT_THAT(t.ifaces("wrong/pyproject.toml", "binary"), ElementsAre("unresolved|wrong/Cargo.toml|unresolved"));
  EXPECT_THAT(t.ifaces("single/pyproject.toml", "binary"), ElementsAre("solo|single/Cargo.toml|declared"));
  EXPECT_THAT(t.ifaces("gone/pyproject.toml", "binary"), ElementsAre("unresolved|gone/Cargo.toml|unresolved"));
}

}  // namespace
}  // namespace tovrik::declarations

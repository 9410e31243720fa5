/*
 * Exercises map building from a profile report, mostly end to end through Build, with the helpers
 * it relies on also called directly. A test fills in a Fixture's report, builds a document, then
 * looks up coverage questions and nodes by kind, root or property instead of by position. Fixture
 * shares its discovery section with the report, so a change made between two builds shows up in
 * the second. The lookup helpers return pointers or references into the document, which therefore
 * has to stay alive in a local variable while they are used. Later tests cover refusals, withheld
 * nodes, path ownership and cancellation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "deployables/collector.h"
#include "discovery/census.h"
#include "formats/census.h"
#include "intentmap/observation.h"
#include "mapbuild/deploy.h"
#include "mapbuild/mapbuild.h"
#include "mapbuild/observers.h"
#include "profile/report.h"

namespace tovrik::mapbuild {
namespace {

using componentmap::testing::Proj;
using componentmap::testing::Ref;

// The tree id given to the fixture's git source. SourceAndBinding expects to read the same text
// back from the built document.
constexpr const char* kTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// Holds the smallest report that Build accepts: a git source with a tree and an otherwise default
// discovery section. Tests add what they need before calling build().
struct Fixture {
  profile::Report report = profile::newReport(".");
  std::shared_ptr<discovery::Report> disc = std::make_shared<discovery::Report>();
  // Stays null until declarations() is called, so a test that never asks for declarations builds
  // from a report without that section.
  std::shared_ptr<declarations::Report> decl;

  Fixture() {
    disc->source.mode = "git";
    disc->source.tree = kTree;
    // Both pointers refer to one object, which is why tests can keep editing disc after this
    // assignment and have Build see the result.
    report.discovery = disc;
  }
  // Creates the section on first use and attaches it to the report. Later calls return the same
  // object, so a reference held by a test stays valid for the fixture's lifetime.
  declarations::Report& declarations() {
    if (!decl) {
      decl = std::make_shared<declarations::Report>();
      report.declarations = decl;
    }
    return *decl;
  }
  // Uses EXPECT because a gtest ASSERT cannot return from a function with a result. On failure the
  // error text is recorded and an empty document comes back, so the caller's own checks still run
  // and may report follow-on failures.
  mapdoc::Document build(const Inputs& in = {}) {
    auto r = Build(&report, in);
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? r.value() : mapdoc::Document{};
  }
};

// Makes a row that stands for a whole repository in one language. The percentage of 100 is what
// ContentQuestion later reads back as "100.0000".
profile::Language language(const std::string& name) {
  profile::Language l;
  l.name = name;
  l.bytes = 10;
  l.percentage = 100;
  l.file_count = 1;
  return l;
}

// Finds the repository-wide answer to a question: entries with a scope other than "." are passed
// over. The result refers into d, so d must not be a temporary that dies before the result is
// read.
const mapdoc::Coverage& question(const mapdoc::Document& d, const std::string& q) {
  for (const auto& c : d.coverage) {
    if (c.question == q && c.scope == ".") return c.coverage;
  }
  // Static because the function returns a reference; a plain local would dangle. A missing
  // question fails the test here and the caller continues with default coverage.
  static const mapdoc::Coverage kNone;
  ADD_FAILURE() << "no question " << q;
  return kNone;
}

// Collects addresses of elements in d.nodes, in document order. They go stale if d is destroyed,
// reassigned or has its node list resized.
std::vector<const mapdoc::Node*> nodesOf(const mapdoc::Document& d, mapdoc::NodeKind kind) {
  std::vector<const mapdoc::Node*> out;
  for (const auto& n : d.nodes) {
    if (n.kind == kind) out.push_back(&n);
  }
  return out;
}

// Returns the first component with this root, or null when there is none. Several components may
// share a root, so a test that cares about one ecosystem at "." has to walk the nodes itself.
const mapdoc::Node* componentAt(const mapdoc::Document& d, const std::string& root) {
  for (const auto* n : nodesOf(d, mapdoc::NodeKind::kComponent)) {
    auto it = n->properties.find("root");
    if (it != n->properties.end() && it->second == root) return n;
  }
  return nullptr;
}

// A missing key and a key with an empty value read the same here, so an expectation of "" does not
// tell the two apart.
std::string prop(const mapdoc::Node& n, const std::string& key) {
  auto it = n.properties.find(key);
  return it == n.properties.end() ? "" : it->second;
}

// A null report and a report without a discovery section must be refused with the same message.
// The casts give both list entries one type, which the braced loop range needs in order to deduce
// its element type.
TEST(Build, RefusesWithoutDiscovery) {
  profile::Report report = profile::newReport(".");
  for (const profile::Report* r :
       {static_cast<const profile::Report*>(nullptr), static_cast<const profile::Report*>(&report)}) {
    auto out = Build(r, {});
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().message(), "map requires a discovery inventory");
  }
}

TEST(Build, SourceAndBinding) {
  Fixture f;
  mapdoc::Document d = f.build();
  EXPECT_EQ(d.source.mode, mapdoc::SourceMode::kGit);
  EXPECT_EQ(d.source.revision, "HEAD");
  EXPECT_EQ(d.source.tree, kTree);
  EXPECT_TRUE(d.source.commit.empty());
  EXPECT_EQ(question(d, "source_binding"), (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
  // A complete source binding does not make the document complete: the other questions have little
  // to go on in this bare report, and the overall status is partial.
  EXPECT_EQ(d.status, mapdoc::CoverageStatus::kPartial);
  EXPECT_EQ(d.coverage.size(), 9u);

  // Replaces the git source on the shared discovery object. Without a digest from the caller, a
  // live directory leaves the binding unknown, with a reason.
  f.disc->source = {"directory", "", "", "live_directory_metadata"};
  d = f.build();
  EXPECT_EQ(question(d, "source_binding"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"live_directory_has_no_full_content_digest"}}));
  // A binding supplied through Inputs replaces the one Build would work out, and the digest is
  // carried over unchanged. The revision is empty because the source is still the directory set
  // above, not git, which gave "HEAD".
  Inputs in;
  in.Digest = mapdoc::Digest{"sha256", "selected_files", "", std::string(64, 'a')};
  in.Binding = mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"metadata_only"}};
  d = f.build(in);
  EXPECT_EQ(question(d, "source_binding"), *in.Binding);
  EXPECT_EQ(d.source.digest, in.Digest);
  EXPECT_TRUE(d.source.revision.empty());
}

// Shows what lowers the content answer. A skipped inventory makes it unknown, while a
// file_too_large warning or partial formats make it partial. An omission is listed as a reason
// without lowering the status: {"depth", 2} yields "depth", and {"zero", 0} yields nothing. The
// unrelated warning other_code is ignored.
TEST(Build, ContentQuestion) {
  struct Case {
    std::string status;
    std::map<std::string, int64_t> omissions;
    std::vector<std::string> warnings;
    std::string formats;
    mapdoc::Coverage want;
  };
  const Case cases[] = {
      {"skipped", {}, {}, "", {mapdoc::CoverageStatus::kUnknown, {"content_inventory_incomplete"}}},
      {"complete", {{"depth", 2}, {"zero", 0}}, {}, "", {mapdoc::CoverageStatus::kComplete, {"depth"}}},
      {"complete", {}, {"file_too_large", "other_code"}, "", {mapdoc::CoverageStatus::kPartial, {"file_too_large"}}},
      {"complete", {}, {}, "partial", {mapdoc::CoverageStatus::kPartial, {"format_observations_incomplete"}}},
      {"complete", {}, {}, "complete", {mapdoc::CoverageStatus::kComplete, {}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.disc->status = c.status;
    f.disc->omissions = c.omissions;
    for (const std::string& w : c.warnings) f.report.warnings.push_back({"x", w, "m"});
    // Leaves report.formats unset for cases that give no format status, which is a different input
    // from a section whose status is incomplete.
    if (!c.formats.empty()) {
      auto fmt = std::make_shared<formats::Report>();
      fmt->status = c.formats;
      f.report.formats = fmt;
    }
    // With no candidates, roles or trees, this row is the one source of content nodes, so the size
    // check below holds and the language node's coverage can be compared with the question's
    // answer.
    f.report.languages.push_back(language("Go"));
    mapdoc::Document d = f.build();
    EXPECT_EQ(question(d, "content"), c.want) << c.status;
    auto languages = nodesOf(d, mapdoc::NodeKind::kContent);
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0]->coverage, c.want);
    EXPECT_EQ(prop(*languages[0], "percentage"), "100.0000");
    EXPECT_EQ(languages[0]->name, "Go");
  }
}

// Covers how a component gets its name and role, and which basis is recorded. A directory such as
// tools or examples decides the role before the declared name does: examples/x declares "test" but
// is an example. Three siblings called app, compared without case, become fixtures, while two
// called lib stay primary. A project without a name takes its directory's name.
TEST(Build, ComponentNamesRolesAndLanguages) {
  Fixture f;
  auto& decl = f.declarations();
  decl.Projects = {
      Proj("Gemfile", ".", "ruby-bundler"),
      Proj("config/application.rb", ".", "ruby-rails-app", "Shop"),
      Proj("tools/widget/go.mod", "tools/widget", "go", "corp/tools/widget/v2"),
      Proj("plain/go.mod", "plain", "go", "widget"),
      Proj("services/a/app/package.json", "services/a/app", "npm", "App"),
      Proj("services/b/app/package.json", "services/b/app", "npm", "app"),
      Proj("services/c/app/package.json", "services/c/app", "npm", "app"),
      Proj("pair/a/lib/package.json", "pair/a/lib", "npm", "lib"),
      Proj("pair/b/lib/package.json", "pair/b/lib", "npm", "lib"),
      Proj("examples/x/package.json", "examples/x", "npm", "test"),
      Proj("misc/package.json", "misc", "npm", "Demo"),
      Proj("noname/package.json", "noname", "npm"),
  };
  f.report.languages.push_back(language("Ruby"));
  mapdoc::Document d = f.build();
  struct Want {
    std::string root, name, role, basis;
  };
  const Want wants[] = {
      {"tools/widget", "widget", "tooling", "path_name"},
      {"plain", "widget", "primary", "path_name"},
      {"services/a/app", "App", "fixture", "repeated_sibling_name"},
      {"services/c/app", "app", "fixture", "repeated_sibling_name"},
      {"pair/a/lib", "lib", "primary", "path_name"},
      {"examples/x", "test", "example", "path_name"},
      {"misc", "Demo", "fixture", "declared_name"},
      {"noname", "noname", "primary", "path_name"},
  };
  // Looks components up by root so that their order in the document does not matter. The null
  // assertion ends the test before a missing component could be dereferenced.
  for (const Want& w : wants) {
    const mapdoc::Node* n = componentAt(d, w.root);
    ASSERT_NE(n, nullptr) << w.root;
    EXPECT_EQ(n->name, w.name) << w.root;
    EXPECT_EQ(prop(*n, "role"), w.role) << w.root;
    EXPECT_EQ(prop(*n, "role_basis"), w.basis) << w.root;
  }
  // The full module path is kept as a property when the display name shortens it. For "plain" the
  // declared name is already "widget", so no go_module value is expected.
  EXPECT_EQ(prop(*componentAt(d, "tools/widget"), "go_module"), "corp/tools/widget/v2");
  EXPECT_EQ(prop(*componentAt(d, "plain"), "go_module"), "");
  // The Ruby root component takes the Rails application's name and the repository's only language.
  for (const auto* n : nodesOf(d, mapdoc::NodeKind::kComponent)) {
    if (prop(*n, "root") != ".") continue;
    EXPECT_EQ(prop(*n, "language"), "Ruby");
    EXPECT_EQ(prop(*n, "language_basis"), "repository_population");
    if (prop(*n, "ecosystem") == "ruby") {
      EXPECT_EQ(n->name, "Shop");
    }
  }
}

// A trailing version element is dropped, so corp/tools/widget/v2 gives "widget", but a lone "v2"
// is kept because nothing would remain. Surrounding slashes are ignored. Placeholder names are
// matched after trimming and without regard to case.
TEST(Build, NameHelpers) {
  EXPECT_EQ(goModuleDisplayName("corp/tools/widget/v2"), "widget");
  EXPECT_EQ(goModuleDisplayName("/github.com/x/y/"), "y");
  EXPECT_EQ(goModuleDisplayName("v2"), "v2");
  EXPECT_EQ(goModuleDisplayName("a//"), "a");
  EXPECT_EQ(goModuleDisplayName("a/./v3"), "");
  EXPECT_EQ(placeholderNameRole("  My-Project "), "fixture");
  EXPECT_EQ(placeholderNameRole("TESTS"), "test");
  EXPECT_EQ(placeholderNameRole("samples"), "example");
  EXPECT_EQ(placeholderNameRole("shop"), "");
  // Merging reason counts keeps the names with a nonzero count, once and in sorted order: b occurs
  // in both maps and appears once, and z is dropped for its zero.
  std::map<std::string, int64_t> a = {{"b", 1}, {"z", 0}}, b = {{"a", 2}, {"b", 3}};
  EXPECT_EQ(reasons({&a, &b}), (std::vector<std::string>{"a", "b"}));
}

// Intent supplied without deployables must still build: the deployables question stays unknown and
// the interfaces question is partial. The second half checks that caller-supplied nodes pass
// through document validation.
TEST(Build, ExtraNodesAndIntentWithoutDeployables) {
  Fixture f;
  Inputs in;
  intentmap::Report intent;
  in.Intent = &intent;
  mapdoc::Document d = f.build(in);
  EXPECT_EQ(question(d, "deployables"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"native_observation_unavailable"}}));
  EXPECT_EQ(question(d, "interfaces"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"bounded_interface_and_capability_catalog"}}));
  EXPECT_EQ(question(d, "analyzer_coverage"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"no_source_population_observed"}}));

  f.report.languages.push_back(language("Go"));
  mapdoc::Document once = f.build();
  // Copies a node that Build will produce again from the same report. Two nodes then carry one id,
  // and the whole document is refused rather than one copy being dropped.
  Inputs dup;
  dup.ExtraNodes.push_back(nodesOf(once, mapdoc::NodeKind::kContent)[0] ? *nodesOf(once, mapdoc::NodeKind::kContent)[0]
                                                                        : mapdoc::Node{});
  auto refused = Build(&f.report, dup);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("invalid map document"), std::string::npos);
}

// Runs the inventory and the format census together to show how file roles are chosen, which
// source wins and which files are withheld.
TEST(Content, PopulationsCandidatesAndFormats) {
  Fixture f;
  // The two vendored groups come from different rules and are added up: 2+1 files and 20+5 bytes
  // give the expected "3/25".
  f.disc->roles = {{"vendored", "path", 2, 20}, {"vendored", "attr", 1, 5}, {"test_candidate", "path", 3, 30}};
  f.disc->categories = {{"documentation_candidate", "ext", 4, 40},
                        {"data_candidate", "ext", 1, 1},
                        {"source_candidate", "ext", 9, 90}};
  // An artifact is an archive when its format contains "archive" or "package", or is python_wheel;
  // otherwise it is a binary, as nuget_symbols shows. The manifest row gives no node, and
  // docs/x.md is withheld for its documentation path.
  f.disc->candidates = {{"lib/a.jar", "lib", "artifact", "java_archive", "extension", 7},
                        {"lib/b.nupkg", "lib", "artifact", "nuget_package", "extension", 7},
                        {"w.whl", ".", "artifact", "python_wheel", "extension", 7},
                        {"bin/tool", "bin", "artifact", "executable", "filename", 7},
                        {"bin/x.so", "bin", "artifact", "shared_library", "extension", 7},
                        {"bin/x.snupkg", "bin", "artifact", "nuget_symbols", "extension", 7},
                        {"package.json", ".", "manifest", "npm", "filename", 7},
                        {"docs/x.md", "docs", "artifact", "zip", "extension", 7}};
  auto fmt = std::make_shared<formats::Report>();
  // A signature beats the file ending, so server.log with a zip signature is an archive. TLS.PEM
  // has no signature match and falls back to its ending, compared without case. lib/a.jar is
  // already present as a candidate with the same role, so the earlier filename hint stays.
  // plain.txt earns no role at all.
  fmt->observations = {
      {"server.log", 5, 5, "complete", {{"zip", "signature_match", ""}}, {}},
      {"TLS.PEM", 5, 5, "complete", {{"pem", "parsed_prefix", ""}}, {}},
      {"db.bin", 5, 5, "complete", {{"sqlite", "signature_match", ""}}, {}},
      {"lib/a.jar", 7, 7, "complete", {{"zip", "signature_match", ""}}, {}},
      {"README", 5, 5, "complete", {{"elf", "signature_match", ""}}, {}},
      {"plain.txt", 5, 5, "complete", {{"text", "complete_validation", ""}}, {}},
  };
  f.report.formats = fmt;
  mapdoc::Document d = f.build();
  std::map<std::string, std::string> roles;  // discriminator@path -> coverage reason
  std::vector<std::string> populations;
  for (const auto* n : nodesOf(d, mapdoc::NodeKind::kContent)) {
    // Population nodes share the path ".", so they are told apart by discriminator. The other
    // content nodes are keyed by path and role.
    if (prop(*n, "scope") == "inventory_population") {
      populations.push_back(n->discriminator + "=" + prop(*n, "files") + "/" + prop(*n, "bytes"));
      continue;
    }
    roles[n->paths[0] + "@" + prop(*n, "role")] = std::string(Spell(n->coverage.status)) + ":" +
                                                  (n->coverage.reasons.empty() ? "" : n->coverage.reasons[0]) + ":" +
                                                  n->evidence[0].basis;
  }
  std::sort(populations.begin(), populations.end());
  EXPECT_EQ(populations, (std::vector<std::string>{"population:data=1/1", "population:source=9/90",
                                                   "population:test=3/30", "population:vendored=3/25"}));
  EXPECT_EQ(roles, (std::map<std::string, std::string>{
                       {"lib/a.jar@archive", "partial:filename_hint_unverified:filename_hint"},
                       {"lib/b.nupkg@archive", "partial:filename_hint_unverified:filename_hint"},
                       {"w.whl@archive", "partial:filename_hint_unverified:filename_hint"},
                       {"bin/tool@binary", "partial:filename_hint_unverified:filename_hint"},
                       {"bin/x.so@binary", "partial:filename_hint_unverified:filename_hint"},
                       {"bin/x.snupkg@binary", "partial:filename_hint_unverified:filename_hint"},
                       {"server.log@archive", "partial:prefix_or_header_only:rule_inferred"},
                       {"TLS.PEM@certificate", "partial:filename_hint_unverified:filename_hint"},
                       {"db.bin@data", "partial:prefix_or_header_only:rule_inferred"},
                   }));
  // The ZIP named like documentation and the binary named README are withheld, and the content question says so.
  EXPECT_EQ(question(d, "content"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {"file_node_withheld_documentation_path"}}));
}

// Checks the three strengths of evidence for a file node directly: full validation is complete, a
// parsed prefix is partial, and an extension is a mere filename hint. The second half covers
// summarised trees.
TEST(Content, FileNodeAndTrees) {
  EXPECT_EQ(fileNode("a/b.zip", "archive", "zip", "complete_validation", 3).coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
  EXPECT_EQ(fileNode("a/b.zip", "archive", "zip", "parsed_prefix", 3).coverage.reasons,
            (std::vector<std::string>{"prefix_or_header_only"}));
  mapdoc::Node hint = fileNode("a/b.zip", "archive", "", "extension", 3);
  EXPECT_EQ(hint.evidence[0].basis, "filename_hint");
  EXPECT_EQ(hint.name, "b.zip");
  EXPECT_EQ(hint.properties, (mapdoc::Properties{{"role", "archive"}, {"format", ""}, {"bytes", "3"}}));
  EXPECT_EQ(percentageText(12.345678), "12.3457");
  EXPECT_EQ(percentageText(50), "50.0000");

  Fixture f;
  // The last two rows share a path and an ecosystem, and so an id, although their kinds differ.
  // The first one is kept, which is why web/.venv is expected to be partial even though the
  // dropped row is bounded.
  f.report.summarized_trees = {
      {"node_modules", "dependency_tree", "npm", "package.json", "rule_inferred", 10, 100, true, false, ""},
      {"web/.venv", "virtual_environment", "python", "web/.venv/pyvenv.cfg", "filename_hint", 5, 50, false, false, ""},
      {"web/.venv", "cache", "python", "web/.venv/x", "filename_hint", 5, 50, true, false, ""},
  };
  mapdoc::Document d = f.build();
  auto trees = nodesOf(d, mapdoc::NodeKind::kContent);
  ASSERT_EQ(trees.size(), 2u);
  for (const auto* n : trees) {
    if (n->paths[0] == "node_modules") {
      EXPECT_EQ(n->coverage.status, mapdoc::CoverageStatus::kComplete);
      EXPECT_EQ(n->evidence[0].path, "package.json");
      EXPECT_EQ(n->evidence[0].basis, "rule_inferred");
      EXPECT_EQ(n->discriminator, "env_tree:npm");
    } else {
      EXPECT_EQ(n->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"entry_cap_reached"}}));
      EXPECT_EQ(n->name, ".venv");
      EXPECT_EQ(n->evidence[0].basis, "filename_hint");
    }
  }
  EXPECT_EQ(question(d, "content").reasons, (std::vector<std::string>{"tree_node_withheld_duplicate_id"}));
}

// Pins the limits on text: 8192 bytes are accepted and 8193 refused, and a drive prefix counts as
// absolute just like a leading slash.
TEST(Sanitize, Texts) {
  EXPECT_EQ(textRefusal("/x"), "absolute_path");
  EXPECT_EQ(textRefusal("C:/x"), "absolute_path");
  EXPECT_EQ(textRefusal("a\nb"), "control_characters");
  EXPECT_EQ(textRefusal(std::string(8193, 'a')), "text_too_long");
  EXPECT_EQ(textRefusal(std::string(8192, 'a')), "");
  mapdoc::Properties p;
  // A refused value still returns true, because its reason is stored under "path_withheld" in
  // place of the value. A bad key returns false and stores nothing.
  EXPECT_TRUE(setProperty(p, "path", "/health"));
  EXPECT_FALSE(setProperty(p, std::string(9000, 'k'), "v"));
  EXPECT_FALSE(setProperty(p, "", "v"));
  EXPECT_TRUE(setProperty(p, "ok", "fine"));
  EXPECT_EQ(p, (mapdoc::Properties{{"path_withheld", "absolute_path"}, {"ok", "fine"}}));
  // Documentation paths can be cited as evidence only when the caller passes true. Empty paths and
  // paths that climb out of the repository are refused.
  EXPECT_TRUE(evidencePath("a/b.go"));
  EXPECT_FALSE(evidencePath("a/README.md"));
  EXPECT_TRUE(evidencePath("a/README.md", true));
  EXPECT_FALSE(evidencePath(""));
  EXPECT_FALSE(evidencePath("../x"));
}

// The flag selects between an exact root match and a walk up through parent directories. The
// nearest indexed ancestor wins, so svc/cmd belongs to svc and not to the root, while docs falls
// through to ".". Two owners at the matching root are reported as ambiguous, not settled by order.
TEST(Owners, AncestorsAndGuard) {
  RootIndex index = {{".", {"component:root"}}, {"svc", {"component:svc"}}, {"dup", {"component:a", "component:b"}}};
  EXPECT_EQ(localPathOwner(index, "svc/cmd", false), (std::pair<std::string, std::string>{"", ""}));
  EXPECT_EQ(localPathOwner(index, "svc/cmd", true), (std::pair<std::string, std::string>{"component:svc", ""}));
  EXPECT_EQ(localPathOwner(index, "dup/x", true).second, "ambiguous_component_root");
  EXPECT_EQ(localPathOwner(index, "dup", false).second, "ambiguous_component_root");
  EXPECT_EQ(localPathOwner(index, "docs", true).first, "component:root");
  EXPECT_EQ(localPathOwner(index, "..", true).second, "path_outside_repository");
  EXPECT_EQ(localPathOwner(index, "../x", false).second, "path_outside_repository");
  // Paths the callers should never pass still end: an absolute path stops at "/", whatever the index holds.
  RootIndex none = {{"svc", {"component:svc"}}};
  EXPECT_TRUE(componentAncestorOwners(none, "/abs/path").owners.empty());
  EXPECT_TRUE(componentAncestorOwners(none, "/").owners.empty());
  EXPECT_TRUE(componentAncestorOwners(none, "a/b/c").owners.empty());
  EXPECT_EQ(componentAncestorOwners(none, "svc/a/b").owners, (std::vector<std::string>{"component:svc"}));
}

// A cancelled context ends the build with its own error, and the deployables pass stops before its first record.
TEST(Build, ACancelledContextEndsItWithTheContextError) {
  Fixture f;
  auto collector = deployables::NewCollector();
  std::vector<profile::Finding> findings;
  const std::string compose = "services:\n  api: {image: nginx}\n";
  ASSERT_FALSE(collector->Detect(base::Context::Background(),
                                 {"compose.yaml", int64_t(compose.size()), compose, "", true}, findings));
  const deployables::Report deployed = collector->Finish();
  Inputs in;
  // Inputs keeps a pointer, so deployed has to outlive each build that uses in.
  in.Deployables = &deployed;
  const auto deployables = [](const mapdoc::Document& doc) {
    return std::count_if(doc.nodes.begin(), doc.nodes.end(),
                         [](const mapdoc::Node& n) { return n.kind == mapdoc::NodeKind::kDeployable; });
  };
  // Establishes that this input yields one deployable when nothing is cancelled, so the zero at
  // the end of the test can be put down to the cancellation.
  EXPECT_EQ(deployables(f.build(in)), 1);

  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  auto stopped = Build(cancelled, &f.report, in);
  ASSERT_FALSE(stopped.ok());
  EXPECT_TRUE(base::Is(stopped.error(), base::kErrCanceled));
  EXPECT_EQ(stopped.error().message(), "context canceled");
  // Calls the pass directly on a new document, since Build returns no document after a
  // cancellation and could not show how far the pass got.
  mapdoc::Document doc = mapdoc::New();
  addDeployables(cancelled, doc, deployed, RootIndex(), nullptr);
  EXPECT_EQ(deployables(doc), 0);
}

}  // namespace
}  // namespace tovrik::mapbuild

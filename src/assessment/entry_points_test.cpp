/*
 * Checks how entry-point rows are made, installed and validated. Small builders make rows, an
 * empty-scan section, and map nodes and edges; most row checks flatten the result through Line, so
 * one string comparison covers eight fields and the row order. Several tests then pass rows to
 * SetStructureEntryPoints and hold the resulting counts and order against
 * internal::validateStructure, where an empty message means a valid summary. The last test starts
 * from a valid summary and breaks one property per case on a fresh copy.
 */
#include "assessment/entry_points.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assessment/structure.h"
#include "base/strings.h"
#include "declarations/records.h"
#include "deployables/report.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::assessment {
namespace {

// A row as one line: kind, project, path, name, ecosystem, basis, state and reason.
std::string Line(const StructureEntryPoint& e) {
  // An empty project or name prints as "-", so the words keep their places in the expected
  // strings. The target and role are not printed and need their own checks.
  std::string s = e.kind + " " + (e.project_id.empty() ? "-" : e.project_id) + " " + e.evidence_path + " " +
                  (e.name.empty() ? "-" : e.name) + " " + e.ecosystem + " " + e.basis + " " + e.state;
  if (!e.reason.empty()) s += " " + e.reason;
  return s;
}

std::vector<std::string> Lines(const std::vector<StructureEntryPoint>& rows) {
  std::vector<std::string> out;
  for (const StructureEntryPoint& e : rows) out.push_back(Line(e));
  return out;
}

// State and reason follow from the project: with one the row is "associated" and has no reason,
// without one it is "unassociated" and must name a reason to pass validation.
StructureEntryPoint Row(std::string path, std::string kind, std::string name, std::string project = "") {
  StructureEntryPoint e;
  e.project_id = std::move(project);
  e.evidence_path = std::move(path);
  e.ecosystem = "other";
  e.role = "primary";
  e.kind = std::move(kind);
  e.name = std::move(name);
  e.basis = "declared_config";
  e.state = e.project_id.empty() ? "unassociated" : "associated";
  if (e.project_id.empty()) e.reason = "entry_point_owner_unresolved";
  return e;
}

// A section with the structural summary of an empty scan, which validates.
Report Section() {
  // The inputs struct takes the addresses of these three locals, so they must exist before the
  // call to buildStructure and outlive it.
  const std::vector<declarations::ProjectRecord> records;
  const std::vector<declarations::Project> counted;
  const declarations::Report decl;
  internal::StructureInputs in;
  in.records = &records;
  in.counted = &counted;
  in.declarations = &decl;
  Report r;
  r.structure = internal::buildStructure(in);
  return r;
}

// Gives "" when no row covers all ecosystems, so a missing coverage row fails the comparison. The
// summary is dereferenced unchecked: call this only on a report that has one.
std::string Coverage(const Report& r) {
  for (const StructureCoverage& c : r.structure->coverage) {
    if (c.scope == "entry_points" && c.ecosystem == "all") return c.status + " " + base::Join(c.reasons, " ");
  }
  return "";
}

TEST(EntryPointInstallTest, SortsDeduplicatesCountsAndLimits) {
  Report r = Section();
  const StructureEntryPoint docker = Row("Dockerfile", "deployment:dockerfile:container_build", "(root)");
  // The two owned rows stand in reverse project order and the unowned row comes twice, so sorting
  // and de-duplication both have work to do.
  const std::vector<StructureEntryPoint> rows = {
      Row("Dockerfile", "builds:deployment:dockerfile:container_build", "(root)", "b/Cargo.toml"),
      Row("Dockerfile", "builds:deployment:dockerfile:container_build", "(root)", "a/Cargo.toml"),
      docker,
      docker,
  };
  SetStructureEntryPoints(&r, rows);
  // This reference is read again after the second install below, so the test relies on the install
  // changing the summary in place instead of replacing it.
  const StructureReport& s = *r.structure;
  EXPECT_EQ(Lines(s.entry_points),
            (std::vector<std::string>{
                "deployment:dockerfile:container_build - Dockerfile (root) other declared_config unassociated "
                "entry_point_owner_unresolved",
                "builds:deployment:dockerfile:container_build a/Cargo.toml Dockerfile (root) other declared_config "
                "associated",
                "builds:deployment:dockerfile:container_build b/Cargo.toml Dockerfile (root) other declared_config "
                "associated"}));
  // Four rows went in and one was a repeat, which leaves 3; the two with a project are the
  // associations. All three share path and name and, once "builds:" is dropped, the kind, so they
  // form a single identity.
  EXPECT_EQ(s.entry_point_row_count, 3);
  EXPECT_EQ(s.entry_point_association_count, 2);
  EXPECT_EQ(s.entry_point_count, 1);  // one declaration, whatever owns it
  EXPECT_EQ(s.omitted_entry_points, 0);
  EXPECT_EQ(Coverage(r), "partial entry_point_scope_not_established");
  EXPECT_EQ(rows.size(), 4u);  // the caller's list stays as it was
  EXPECT_EQ(internal::validateStructure(r.structure.get(), 0, 0).message(), "");

  // 600 distinct rows keep the first 512 in key order; the row count stays 600.
  std::vector<StructureEntryPoint> many;
  // The rows are made in descending order, so finding svc000 at the front shows that sorting comes
  // before the cut. The three-digit padding makes text order equal to number order.
  for (int i = 599; i >= 0; --i) {
    char path[32];
    std::snprintf(path, sizeof path, "svc%03d/Procfile", i);
    many.push_back(Row(path, "deployment:procfile:process", "web"));
  }
  SetStructureEntryPoints(&r, many);
  EXPECT_EQ(s.entry_points.size(), 512u);
  EXPECT_EQ(s.entry_points.front().evidence_path, "svc000/Procfile");
  EXPECT_EQ(s.entry_points.back().evidence_path, "svc511/Procfile");
  // 600 distinct rows less the 512 kept leaves 88. The two counts below are taken before the cut
  // and so stay at 600.
  EXPECT_EQ(s.omitted_entry_points, 88);
  EXPECT_EQ(s.entry_point_row_count, 600);
  EXPECT_EQ(s.entry_point_count, 600);
  EXPECT_EQ(internal::validateStructure(r.structure.get(), 0, 0).message(), "");

  // Rows the evidence bound refuses move into the omitted count.
  Report bounded = Section();
  bounded.structure->entry_points.clear();
  // Two of the three rows are refused for their path: one climbs out of the root through "..", the
  // other is 3073 bytes long. Only the Dockerfile row is left.
  SetStructureEntryPoints(&bounded,
                          {Row("../outside/Dockerfile", "deployment:dockerfile:container_build", "x"),
                           Row(std::string(3073, 'a'), "deployment:dockerfile:container_build", "y"), docker});
  EXPECT_EQ(bounded.structure->entry_points.size(), 1u);
  EXPECT_EQ(bounded.structure->omitted_entry_points, 2);
  // The row count still includes the refused rows: 1 kept plus 2 omitted gives 3, which is what
  // lets the validation reconcile the totals.
  EXPECT_EQ(bounded.structure->entry_point_row_count, 3);
  EXPECT_EQ(internal::validateStructure(bounded.structure.get(), 0, 0).message(), "");

  // Nothing to install into.
  Report legacy;
  // A default Report has no summary. The install must neither create one nor fail, and a null
  // report is accepted in the same way.
  SetStructureEntryPoints(&legacy, rows);
  SetStructureEntryPoints(nullptr, rows);
  EXPECT_FALSE(legacy.structure);
}

TEST(EntryPointRowsTest, ManifestInterfaces) {
  declarations::Report decl;
  declarations::Project cargo;
  cargo.ID = "crates/cli/Cargo.toml";
  // The first two interfaces are identical on purpose, and cargo-lib is a library that must give
  // no row. The example is "resolved" but carries a feature condition, and it is expected as
  // "qualified", just like the unresolved npm binary below.
  cargo.Interfaces = {
      {"cargo-bin", "cli", "src/main.rs", "declared", "crates/cli/Cargo.toml", "", 0, 0},
      {"cargo-bin", "cli", "src/main.rs", "declared", "crates/cli/Cargo.toml", "", 0, 0},
      {"cargo-example", "demo", "examples/demo.rs", "resolved", "crates/cli/Cargo.toml", "feature = \"x\"", 0, 0},
      {"cargo-lib", "cli", "src/lib.rs", "declared", "crates/cli/Cargo.toml", "", 0, 0},
  };
  declarations::Project npm;
  npm.ID = "tests/fixtures/tool/package.json";
  npm.Interfaces = {{"binary", "tool", "bin/tool.js", "unresolved", "tests/fixtures/tool/package.json", "", 0, 0}};
  decl.Projects = {cargo, npm};
  // Rows come out in the order of the projects and their interfaces, and the repeated cargo-bin
  // appears twice: this step does not remove duplicates, the install does.
  EXPECT_EQ(Lines(ManifestEntryPoints(&decl)),
            (std::vector<std::string>{
                "manifest_interface:cargo-bin crates/cli/Cargo.toml crates/cli/Cargo.toml cli cargo declared_manifest "
                "declared",
                "manifest_interface:cargo-bin crates/cli/Cargo.toml crates/cli/Cargo.toml cli cargo declared_manifest "
                "declared",
                "manifest_interface:cargo-example crates/cli/Cargo.toml crates/cli/Cargo.toml demo cargo "
                "declared_manifest qualified entry_point_declaration_requires_evaluation",
                "manifest_interface:binary tests/fixtures/tool/package.json tests/fixtures/tool/package.json tool npm "
                "declared_manifest qualified entry_point_declaration_requires_evaluation"}));
  const std::vector<StructureEntryPoint> rows = ManifestEntryPoints(&decl);
  EXPECT_EQ(rows[0].target, "src/main.rs");
  EXPECT_EQ(rows[0].role, "primary");
  EXPECT_NE(rows[3].role, "primary");  // a path under tests/ takes its path role
  EXPECT_TRUE(ManifestEntryPoints(nullptr).empty());

  // The two identical interfaces leave one row.
  Report r = Section();
  // Four rows go in, two of them equal in every field of the key, so 3 are counted.
  SetStructureEntryPoints(&r, rows);
  EXPECT_EQ(r.structure->entry_point_row_count, 3);
}

mapdoc::Node Component(const std::string& manifest, const std::string& root) {
  // The last argument is "cargo" even for package.json and go.mod, while the Skaffold test expects
  // npm and go for those, so a row cannot take its ecosystem from it.
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {manifest}, "cargo");
  n.evidence.push_back({"declared_config", manifest, std::nullopt, "", std::nullopt, std::nullopt});
  // SkaffoldEntryPoints compares a build context, once resolved, with the root of a component.
  n.properties["root"] = root;
  return n;
}

mapdoc::Node Deployable(const std::string& provider, const std::string& kind, const std::string& path,
                        const std::string& name) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {path}, provider + ":" + kind + ":" + name);
  n.name = name;
  n.properties["provider"] = provider;
  n.properties["kind"] = kind;
  // The evidence entry is needed: a deployable without one gives no row, and its basis is what the
  // row shows when no component owns the deployable.
  n.evidence.push_back({"declared_config", path, std::nullopt, "", std::nullopt, std::nullopt});
  return n;
}

// The edge runs from the deployable to the component. Its coverage decides the row's state:
// kComplete gives "associated", kPartial gives "qualified".
mapdoc::Edge Owns(mapdoc::EdgeType type, const mapdoc::Node& from, const mapdoc::Node& to,
                  mapdoc::CoverageStatus status, std::vector<std::string> reasons, std::string evidence_basis = "") {
  mapdoc::Edge e = mapdoc::NewEdge(type, from.id, to.id, from.id + ">" + to.id);
  e.coverage = {status, std::move(reasons)};
  // Without a basis the edge has no evidence. The rows expected below then show
  // "directory_co_location" where the reason is the Dockerfile's co-location, and "rule_inferred"
  // where there is no reason.
  if (!evidence_basis.empty()) {
    e.evidence.push_back({evidence_basis, from.paths[0], std::nullopt, "", std::nullopt, std::nullopt});
  }
  return e;
}

TEST(EntryPointRowsTest, DeploymentsOfAMapDocument) {
  mapdoc::Document doc = mapdoc::New();
  const mapdoc::Node a = Component("a/Cargo.toml", "a");
  const mapdoc::Node b = Component("b/Cargo.toml", "b");
  const mapdoc::Node docker = Deployable("dockerfile", "container_build", "Dockerfile", "(root)");
  const mapdoc::Node compose = Deployable("compose", "service", "compose.yaml", "web");
  const mapdoc::Node lone = Deployable("procfile", "process", "Procfile", "worker");
  // This node is not put in the document itself; only the copy without evidence is. The copy keeps
  // the id, so the kDependsOn edge below starts from a node that is present.
  const mapdoc::Node bare = Deployable("kubernetes", "workload", "k8s/app.yaml", "app");
  mapdoc::Node unseen = bare;
  unseen.evidence.clear();  // a node without evidence gives nothing
  doc.nodes = {a,
               b,
               docker,
               compose,
               lone,
               Deployable("kubernetes", "service", "k8s/svc.yaml", "svc"),
               Deployable("kubernetes", "service", "k8s/svc2.yaml", "svc2"),
               Deployable("nomad", "job", "job.nomad", "job"),
               Deployable("skaffold", "container_build", "skaffold.yaml", "img"),
               unseen};
  // Four edges build or run a component, and each gives one row, so the Dockerfile gets two. The
  // first edge is complete and has a reason, yet its row shows none, because an associated row
  // must not carry one. The kDependsOn edge says nothing about ownership.
  doc.edges = {
      Owns(mapdoc::EdgeType::kBuilds, docker, a, mapdoc::CoverageStatus::kComplete,
           {"declared_context_matches_component_root"}, "declared_config"),
      Owns(mapdoc::EdgeType::kBuilds, docker, b, mapdoc::CoverageStatus::kPartial,
           {"dockerfile_co_located_with_component"}),
      Owns(mapdoc::EdgeType::kRuns, compose, a, mapdoc::CoverageStatus::kComplete, {}, "image_reference_match"),
      Owns(mapdoc::EdgeType::kRuns, lone, b, mapdoc::CoverageStatus::kPartial, {}),
      Owns(mapdoc::EdgeType::kDependsOn, bare, a, mapdoc::CoverageStatus::kComplete, {}),
  };
  DeploymentEntryPoints got = DeploymentEntries(doc);
  EXPECT_EQ(Lines(got.rows),
            (std::vector<std::string>{
                "builds:deployment:dockerfile:container_build a/Cargo.toml Dockerfile (root) cargo declared_config "
                "associated",
                "builds:deployment:dockerfile:container_build b/Cargo.toml Dockerfile (root) cargo "
                "directory_co_location qualified dockerfile_co_located_with_component",
                "runs:deployment:compose:service a/Cargo.toml compose.yaml web cargo image_reference_match associated",
                "runs:deployment:procfile:process b/Cargo.toml Procfile worker cargo rule_inferred qualified "
                "entry_point_association_partially_qualified",
            }));
  // The two Kubernetes services share a pair and count as 2. The Skaffold build is neither a row
  // nor excluded here, as SkaffoldEntryPoints handles it, and the node without evidence is not
  // counted either.
  EXPECT_EQ(got.excluded, (std::map<std::string, int64_t>{{"kubernetes:service", 2}, {"nomad:job", 1}}));

  // Without owning edges every runnable deployable is unassociated, with its node's basis.
  doc.edges.clear();
  got = DeploymentEntries(doc);
  // An ASSERT, because the next check indexes the first row and must not run on an empty list.
  ASSERT_EQ(got.rows.size(), 3u);
  EXPECT_EQ(Line(got.rows[0]),
            "deployment:dockerfile:container_build - Dockerfile (root) other declared_config unassociated "
            "entry_point_owner_unresolved");

  // Several owning edges: rows, associations and one identity.
  doc.edges = {Owns(mapdoc::EdgeType::kBuilds, docker, a, mapdoc::CoverageStatus::kComplete, {}, "declared_config"),
               Owns(mapdoc::EdgeType::kBuilds, docker, b, mapdoc::CoverageStatus::kComplete, {}, "declared_config")};
  Report r = Section();
  SetStructureEntryPoints(&r, DeploymentEntries(doc).rows);
  // The Dockerfile gives two owned rows, the Compose service and the Procfile process one unowned
  // row each: four rows, two associations, three identities.
  EXPECT_EQ(r.structure->entry_point_association_count, 2);
  EXPECT_EQ(r.structure->entry_point_count, 3);  // the Dockerfile, the Compose service and the Procfile process
  EXPECT_EQ(internal::validateStructure(r.structure.get(), 0, 0).message(), "");
}

TEST(EntryPointRowsTest, SkaffoldBuildContexts) {
  mapdoc::Document doc = mapdoc::New();
  // Two components share the root svc/a, so a build context that points there has no single owner.
  doc.nodes = {Component("svc/a/Cargo.toml", "svc/a"), Component("svc/a/package.json", "svc/a"),
               Component("svc/b/go.mod", "svc/b")};
  deployables::Report deployed;
  deployables::Definition d;
  d.Provider = "skaffold";
  d.Kind = "container_build";
  d.Name = "img";
  d.Path = "deploy/skaffold.yaml";
  auto ref = [](std::string value, std::string qualification) {
    return deployables::NewReference("build_context", std::move(value), std::move(qualification), {});
  };
  // Contexts are relative to the directory of the definition: from deploy/, "../svc/a" becomes
  // svc/a, and "../svc/b/" still matches svc/b despite its trailing slash. Nothing is rooted at
  // svc/c, "${DIR}" cannot be resolved, and the image reference is no build context and gives no
  // row.
  d.References = {ref("../svc/a", "local"), ref("../svc/b/", "local"), ref("../svc/c", "local"),
                  ref("${DIR}", "unresolved"), deployables::NewReference("image", "img", "declared", {})};
  // The same references under another provider must add nothing, since only Skaffold definitions
  // are read.
  deployables::Definition other = d;
  other.Provider = "compose";
  deployed.Definitions = {d, other};
  // Five rows from four contexts, in reference order: svc/a gives two qualified rows, svc/b one
  // associated row, and the last two contexts one unassociated row each, with different reasons.
  EXPECT_EQ(Lines(SkaffoldEntryPoints(&deployed, doc)),
            (std::vector<std::string>{
                "builds:deployment:skaffold:container_build svc/a/Cargo.toml deploy/skaffold.yaml img cargo "
                "declared_config qualified build_context_matches_multiple_projects",
                "builds:deployment:skaffold:container_build svc/a/package.json deploy/skaffold.yaml img npm "
                "declared_config qualified build_context_matches_multiple_projects",
                "builds:deployment:skaffold:container_build svc/b/go.mod deploy/skaffold.yaml img go declared_config "
                "associated",
                "deployment:skaffold:container_build - deploy/skaffold.yaml img other declared_config unassociated "
                "entry_point_owner_unresolved",
                "deployment:skaffold:container_build - deploy/skaffold.yaml img other declared_config unassociated "
                "entry_point_build_context_unresolved",
            }));
  EXPECT_TRUE(SkaffoldEntryPoints(nullptr, doc).empty());
}

TEST(EntryPointRowsTest, RunnableTables) {
  for (const char* pair : {"dockerfile:container_build", "compose:service", "maven:archive", "procfile:process",
                           "aspire-apphost:service", "cloudformation:container_task"}) {
    EXPECT_TRUE(RunnableDeployablePair(pair)) << pair;
  }
  // The provider matters as well as the kind: "service" is runnable under compose but not under
  // kubernetes. An unknown pair is refused.
  for (const char* pair : {"kubernetes:service", "helm:library", "makefile:build_invocation", "unknown:thing"}) {
    EXPECT_FALSE(RunnableDeployablePair(pair)) << pair;
  }
  EXPECT_TRUE(RunnableInterfaceKind("python-console-script"));
  EXPECT_TRUE(RunnableInterfaceKind("spring-boot-main-class"));
  EXPECT_FALSE(RunnableInterfaceKind("cargo-lib"));
}

TEST(EntryPointValidateTest, RefusesBrokenRows) {
  Report r = Section();
  SetStructureEntryPoints(&r,
                          {Row("Dockerfile", "builds:deployment:dockerfile:container_build", "(root)", "a/Cargo.toml"),
                           Row("Procfile", "deployment:procfile:process", "web")});
  // Set by hand, because installing rows does not supply the excluded kinds, and the cases below
  // need a valid entry to start from.
  r.structure->excluded_non_entry_kinds = {{"kubernetes:service", 1}};
  // In this copy index 0 is the unassociated Procfile row and index 1 the associated Dockerfile
  // row, and the cases rely on that. The totals are 2 rows, 1 association and 2 identities.
  const StructureReport base = *r.structure;
  // The row without a project sorts first.
  ASSERT_EQ(base.entry_points[0].evidence_path, "Procfile");
  // The starting point must be valid, or a message from a case could not be put down to its
  // mutation.
  ASSERT_EQ(internal::validateStructure(&base, 0, 0).message(), "");
  struct Case {
    std::string message;
    std::function<void(StructureReport&)> mutate;
  };
  // Messages are compared whole, so each mutation must trip the intended check before any other.
  // The first case copies a row over its neighbour: the order is strict, and equal neighbours
  // count as unsorted.
  const Case cases[] = {
      {"invalid or unsorted entry point", [](StructureReport& s) { s.entry_points[1] = s.entry_points[0]; }},
      {"invalid or unsorted entry point", [](StructureReport& s) { s.entry_points[0].role = "main"; }},
      {"invalid or unsorted entry point", [](StructureReport& s) { s.entry_points[0].basis.clear(); }},
      {"invalid or unsorted entry point", [](StructureReport& s) { s.entry_points[1].evidence_path = "/Procfile"; }},
      {"invalid or unsorted entry point", [](StructureReport& s) { s.entry_points[0].project_id = "../x"; }},
      {"entry point state \"associated\" must not carry a reason",
       [](StructureReport& s) { s.entry_points[1].reason = "x"; }},
      {"entry point state \"unassociated\" requires a non-empty reason",
       [](StructureReport& s) { s.entry_points[0].reason.clear(); }},
      {"entry point state \"running\" is not in the allowed vocabulary",
       [](StructureReport& s) { s.entry_points[1].state = "running"; }},
      {"negative structural omission count", [](StructureReport& s) { s.omitted_entry_points = -1; }},
      {"entry-point totals do not reconcile", [](StructureReport& s) { ++s.entry_point_count; }},
      {"entry-point totals do not reconcile", [](StructureReport& s) { s.entry_point_association_count = 0; }},
      {"entry-point totals do not reconcile",
       [](StructureReport& s) {
         // One row omitted allows the totals to exceed what is retained by one, not by two.
         s.entry_points.pop_back();
         s.omitted_entry_points = 1;
         // One row is retained and one omitted, so at most 2 identities are possible and 3 is
         // refused.
         s.entry_point_count = 3;
       }},
      {"too many excluded non-entry kinds: 65 (max 64)",
       [](StructureReport& s) {
         // These 64 new kinds join the one already in the base, which makes 65.
         for (int i = 0; i < 64; ++i) s.excluded_non_entry_kinds["p" + std::to_string(i) + ":k"] = 1;
       }},
      {"invalid excluded non-entry kind \"Kubernetes:service\" (count 1)",
       [](StructureReport& s) {
         // The count is valid here; the capital letter alone makes the pair invalid.
         s.excluded_non_entry_kinds = {{"Kubernetes:service", 1}};
       }},
      {"invalid excluded non-entry kind \"kubernetes:service\" (count 0)",
       [](StructureReport& s) {
         // A kind is listed only when something was excluded, so its count has to be at least 1.
         s.excluded_non_entry_kinds = {{"kubernetes:service", 0}};
       }},
  };
  for (const Case& c : cases) {
    StructureReport s = base;
    c.mutate(s);
    EXPECT_EQ(internal::validateStructure(&s, 0, 0).message(), c.message);
  }
  // A row omitted by the bound lets the totals count it.
  StructureReport s = base;
  // Drops the associated Dockerfile row but keeps the totals. One retained plus one omitted covers
  // both the 2 identities and the 1 association that no retained row shows any more.
  s.entry_points.pop_back();
  s.omitted_entry_points = 1;
  EXPECT_EQ(internal::validateStructure(&s, 0, 0).message(), "");
}

}  // namespace
}  // namespace tovrik::assessment

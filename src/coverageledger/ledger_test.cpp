/*
 * Builds small map documents in memory, runs Reconcile on them and checks the resulting accounts,
 * blind spots and analyzer_coverage question. The node and ledger helpers feed doc(), while find()
 * and question() read the results back, and expectValid() puts most of the documents through the
 * map's own normalisation. The cases cover populations with and without components, the order in
 * which reasons win, SARIF tools beyond the table and repeated calls. A last test checks the path
 * and language helpers directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "coverageledger/coverageledger.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::coverageledger {
namespace {

// An empty language, basis or framework leaves the property out altogether, which is how the tests
// build a component without an attributed language. The evidence is filled in so that the node can
// also pass expectValid.
mapdoc::Node component(const std::string& root, const std::string& language, const std::string& basis = "",
                       const std::string& framework = "") {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {root + "/manifest"}, "k");
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence.push_back({.basis = "declared_config",
                        .path = root + "/manifest",
                        .span = std::nullopt,
                        .source_kind = "configuration",
                        .rule = mapdoc::Producer{"tovrik/component-declarations", "1.0.0"},
                        .provider = std::nullopt});
  n.properties["root"] = root;
  if (!language.empty()) n.properties["language"] = language;
  if (!basis.empty()) n.properties["language_basis"] = basis;
  if (!framework.empty()) n.properties["framework"] = framework;
  return n;
}

// Keeps the language name as given, such as "Kotlin"; lower-casing it is left to Reconcile.
mapdoc::Node languageNode(const std::string& name) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"."}, "language:" + name);
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence.push_back({.basis = "rule_inferred",
                        .path = ".",
                        .span = std::nullopt,
                        .source_kind = "directory",
                        .rule = mapdoc::Producer{"tovrik/linguist-language-population", "1.0.0"},
                        .provider = std::nullopt});
  n.properties = {{"role", "language_population"}, {"language", name}};
  return n;
}

// Sets the content question at ".", which setCoverageQuestion consults when there are no accounts.
// A status other than complete gets the placeholder reason "x".
mapdoc::Document doc(std::vector<mapdoc::Node> nodes, std::vector<mapdoc::CoverageLedgerEntry> ledger = {},
                     mapdoc::CoverageStatus content = mapdoc::CoverageStatus::kComplete) {
  mapdoc::Document d = mapdoc::New();
  d.source.mode = mapdoc::SourceMode::kGit;
  d.source.revision = "HEAD";
  d.source.tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  d.coverage.push_back({"content",
                        ".",
                        {content, content == mapdoc::CoverageStatus::kComplete ? std::vector<std::string>{}
                                                                               : std::vector<std::string>{"x"}}});
  d.nodes = std::move(nodes);
  d.coverage_ledger = std::move(ledger);
  return d;
}

// Returns the first match, so without an id it suits only documents with one account for the tool.
// The reference points into `d` and goes stale when `d` is reconciled again.
const mapdoc::AnalyzerCoverageEntry& find(const mapdoc::Document& d, const std::string& tool,
                                          const std::string& id = "") {
  for (const auto& a : d.analyzer_coverage) {
    if (a.tool == tool && (id.empty() || a.component_id == id)) return a;
  }
  // Static, so that a reference to it can be returned; the failure is recorded and the calling
  // test goes on with an empty account.
  static const mapdoc::AnalyzerCoverageEntry kNone;
  ADD_FAILURE() << "no account for " << tool;
  return kNone;
}

// Returns an empty Coverage when the question is missing, which the callers' comparisons then
// report as a mismatch.
mapdoc::Coverage question(const mapdoc::Document& d) {
  for (const auto& q : d.coverage) {
    if (q.question == "analyzer_coverage") return q.coverage;
  }
  return {};
}

// The ASSERT leaves only this helper, so the calling test goes on after a failure, though it is
// marked as failed.
void expectValid(const mapdoc::Document& d) {
  auto n = mapdoc::Normalize(d);
  ASSERT_TRUE(n.ok()) << n.error().message();
}

// `binding` must be a spelling that ParseWord knows, because the result is dereferenced unchecked.
// The entry counts as run even when `state` is "tool_error", and its empty reason makes account()
// fall back to "provider_reported_tool_error".
mapdoc::CoverageLedgerEntry run(std::string tool, std::string scope, std::vector<std::string> files,
                                std::string binding = "verified", std::string state = "ran",
                                std::string kind = "native") {
  return {std::move(tool),
          std::move(kind),
          std::move(scope),
          *mapdoc::ParseWord<mapdoc::LedgerBinding>(binding),
          true,
          std::move(files),
          std::move(state),
          ""};
}

TEST(Reconcile, RepositoryPopulationFromLanguageNodes) {
  mapdoc::Document d = doc({languageNode("Kotlin"), languageNode("Rust")});
  Reconcile(d);
  // One repository population with two languages, times the six table tools.
  ASSERT_EQ(d.analyzer_coverage.size(), 12u);
  for (const auto& a : d.analyzer_coverage) {
    EXPECT_EQ(a.component_id, "repository");
    EXPECT_EQ(Spell(a.language_basis), "repository_population");
    EXPECT_TRUE(a.language == "kotlin" || a.language == "rust");
    EXPECT_FALSE(a.descriptor_source.empty());
  }
  // Twelve accounts without runs: rust is outside opentaint's languages and noir wants a framework.
  std::map<std::string, int64_t> spots;
  for (const auto& b : d.analyzer_blind_spots) spots[std::string(Spell(b.reason))] = b.entries;
  // Per language, four tools have no further condition and end as not_run, which makes 8. The
  // framework row fails for both languages, giving 2. The bytecode row rejects rust by language
  // and fails kotlin on its prerequisite, since a repository population has no node to hold facts:
  // 8 + 2 + 1 + 1 = 12.
  EXPECT_EQ(spots,
            (std::map<std::string, int64_t>{
                {"not_run", 8}, {"prerequisite_unmet", 1}, {"unsupported_framework", 2}, {"unsupported_language", 1}}));
  EXPECT_EQ(question(d), (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"no_analyzer_report_attached"}}));
  expectValid(d);
}

// Without nodes there is nothing to account for, and the question has to say so. An incomplete
// content inventory adds its own reason after the first one, and the order of the two is part of
// the comparison.
TEST(Reconcile, NoPopulation) {
  for (const mapdoc::CoverageStatus content : {mapdoc::CoverageStatus::kComplete, mapdoc::CoverageStatus::kPartial}) {
    mapdoc::Document d = doc({}, {}, content);
    Reconcile(d);
    EXPECT_TRUE(d.analyzer_coverage.empty());
    EXPECT_TRUE(d.analyzer_blind_spots.empty());
    std::vector<std::string> want = {"no_source_population_observed"};
    if (content != mapdoc::CoverageStatus::kComplete) want.push_back("source_population_inventory_incomplete");
    EXPECT_EQ(question(d), (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, want}));
  }
}

// Five components with one language each, times six table tools, give the 30 accounts. Each
// component exercises a different route through account() or populations().
TEST(Reconcile, AccountsByLanguageAndDescriptor) {
  mapdoc::Node ruby = component("rb", "Ruby");
  mapdoc::Node java = component("jv", "Java", "project_file_extension");
  mapdoc::Node golang = component("go", "golang", "repository_population");
  mapdoc::Node framed = component("fw", "Ruby", "", "Rails");
  mapdoc::Node bare = component("un", "");
  mapdoc::Document d = doc({ruby, java, golang, framed, bare});
  Reconcile(d);
  ASSERT_EQ(d.analyzer_coverage.size(), 30u);
  // Ruby is missing from the first table row and from the bytecode row, but the second row lists
  // it and the generic rows accept every language.
  EXPECT_EQ(Spell(find(d, "qelt", ruby.id).not_covered), "unsupported_language");
  EXPECT_EQ(Spell(find(d, "opentaint", ruby.id).not_covered), "unsupported_language");
  for (const char* tool : {"bifrost", "ucx", "syft"}) {
    const auto& a = find(d, tool, ruby.id);
    EXPECT_EQ(Spell(a.not_covered), "not_run");
    EXPECT_EQ(a.reason, "no_provider_report_attached");
    EXPECT_TRUE(a.expected_applicable);
  }
  // The two ruby components differ only in their framework; any non-empty name is enough to get
  // past this test.
  EXPECT_EQ(Spell(find(d, "noir", ruby.id).not_covered), "unsupported_framework");
  EXPECT_EQ(Spell(find(d, "noir", framed.id).not_covered), "not_run");
  EXPECT_EQ(Spell(find(d, "opentaint", java.id).not_covered), "prerequisite_unmet");
  EXPECT_EQ(find(d, "opentaint", java.id).reason, "compiled_bytecode_not_observed");
  // The java node's basis is "project_file_extension", which is not the repository spelling and so
  // reads as component_property.
  EXPECT_EQ(Spell(find(d, "qelt", java.id).language_basis), "component_property");
  EXPECT_EQ(find(d, "qelt", golang.id).language, "go");
  EXPECT_EQ(Spell(find(d, "qelt", golang.id).language_basis), "repository_population");
  // Even the rows that accept every language stop here with the attribution reason, because the
  // unknown language is tested before the descriptor's languages.
  for (const auto& a : d.analyzer_coverage) {
    if (a.component_id != bare.id) continue;
    EXPECT_EQ(a.language, "unknown");
    EXPECT_EQ(Spell(a.language_basis), "unattributed");
    EXPECT_EQ(a.reason, "component_language_not_exactly_attributed");
  }
  expectValid(d);

  // A fact that mentions the prerequisite (underscores read as spaces, any case) meets it.
  mapdoc::Document withFact = d;
  mapdoc::Fact bytecode;
  bytecode.kind = "declared_requirement";
  bytecode.name = "Compiled_Bytecode";
  bytecode.value = "x";
  bytecode.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  bytecode.evidence = withFact.nodes[1].evidence;
  // Index 1 is the java component in the list given to doc(), so reordering that list would break
  // this part. The fact's joined text reads "declared requirement compiled bytecode x", which
  // contains "compiled bytecode". Only the copy is changed; `d` stays without the fact.
  withFact.nodes[1].facts.push_back(bytecode);
  Reconcile(withFact);
  EXPECT_EQ(Spell(find(withFact, "opentaint", java.id).not_covered), "not_run");

  // Once the ledger has any entry, an unattributed account makes the question name it.
  d.coverage_ledger.push_back(run("other", ".", {}));
  // The added entry is native and its tool is outside the table, so it creates no account; its
  // only effect is that the ledger is no longer empty. Before that, the question would have named
  // the missing report.
  Reconcile(d);
  EXPECT_EQ(question(d),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"component_language_not_exactly_attributed"}}));
}

// Each case is a ledger, with the account expected for one tool and the "svc" component. The
// second component, "web", is there so that a run over "." can list a file that belongs to another
// population.
TEST(Reconcile, Runs) {
  mapdoc::Node svc = component("svc", "Go");
  mapdoc::Node docs = component("web", "Go");
  struct Case {
    const char* name;
    std::vector<mapdoc::CoverageLedgerEntry> ledger;
    std::string id;
    bool ran;
    std::vector<std::string> files;
    std::string notCovered, reason;
  };
  std::vector<mapdoc::CoverageLedgerEntry> errored = {run("syft", ".", {}, "verified", "tool_error")};
  // The mismatch case covers three rules at once: "SYFT" matches without regard to case, the
  // verified run's file is kept, and the other run's binding still decides the reason. In the last
  // case "docs" does not overlap "svc", so `ran` stays false although the tool did run somewhere.
  const Case cases[] = {
      {"verified",
       {run("syft", ".", {"svc/a.go", "web/b.go", "svc/c.go"})},
       svc.id,
       true,
       {"svc/a.go", "svc/c.go"},
       "unknown",
       "provider_file_list_is_not_exhaustive_proof"},
      {"no files", {run("syft", ".", {})}, svc.id, true, {}, "unknown", "provider_did_not_report_covered_files"},
      {"mismatch wins",
       {run("SYFT", ".", {"svc/a.go"}), run("syft", "svc", {}, "mismatch")},
       svc.id,
       true,
       {"svc/a.go"},
       "unknown",
       "provider_snapshot_binding_mismatch"},
      {"tool error", errored, svc.id, true, {}, "tool_error", "provider_reported_tool_error"},
      {"other scope",
       {run("syft", "docs", {"docs/x"})},
       svc.id,
       false,
       {},
       "unknown",
       "provider_run_scope_not_attributable_to_component"},
  };
  for (const Case& c : cases) {
    mapdoc::Document d = doc({svc, docs}, c.ledger);
    Reconcile(d);
    const auto& a = find(d, "syft", c.id);
    EXPECT_EQ(a.ran, c.ran) << c.name;
    EXPECT_EQ(a.covered_files, c.files) << c.name;
    EXPECT_EQ(Spell(a.not_covered), c.notCovered) << c.name;
    EXPECT_EQ(a.reason, c.reason) << c.name;
    // The same answer in every case: the ledger has an entry and both components have a language,
    // so neither a tool error nor a binding mismatch changes the question.
    EXPECT_EQ(question(d),
              (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"provider_file_lists_are_not_exhaustive_proof"}}))
        << c.name;
    expectValid(d);
  }
}

TEST(Reconcile, SarifToolsOutsideTheTable) {
  // The first two entries spell one tool in different case and are grouped into a single account;
  // their scopes "." and "svc" both overlap the component, so their files are merged. The third
  // belongs to a table tool and is counted in that row, and the fourth is not a SARIF report.
  mapdoc::Node svc = component("svc", "Go");
  mapdoc::Document d = doc({svc}, {run("Semgrep", ".", {"svc/a.go"}, "verified", "ran", "sarif"),
                                   run("semgrep", "svc", {"svc/b.go"}, "verified", "ran", "sarif"),
                                   run("syft", ".", {}, "verified", "ran", "sarif"),
                                   run("trivy", ".", {}, "verified", "ran", "native")});
  Reconcile(d);
  ASSERT_EQ(d.analyzer_coverage.size(), 7u);  // six table tools and one semgrep account; trivy adds none
  const auto& a = find(d, "semgrep");
  // The account uses the generic row under the tool's lower-cased name, so it has run and yet is
  // not expected to apply.
  EXPECT_FALSE(a.expected_applicable);
  EXPECT_EQ(a.descriptor_source, Descriptors().back().Source);
  EXPECT_EQ(a.covered_files, (std::vector<std::string>{"svc/a.go", "svc/b.go"}));
  expectValid(d);

  // Reconciling again gives the same document.
  mapdoc::Document again = d;
  // Equality of the whole document shows that the accounts and blind spots were replaced, not
  // appended to, and that the question was updated in place.
  Reconcile(again);
  EXPECT_EQ(again, d);
}

// The cases cover a root above everything, backslashes, a trailing slash and names that share a
// prefix: "a/bc" starts with the text "a/b" but lies in another directory. Overlap holds with the
// longer path on either side, but not between siblings.
TEST(Paths, WithinAndOverlap) {
  EXPECT_TRUE(within(".", "a/b"));
  EXPECT_TRUE(within("a\\b", "a/b/c"));
  EXPECT_TRUE(within("a/", "a"));
  EXPECT_FALSE(within("a/b", "a/bc"));
  EXPECT_TRUE(scopesOverlap("a/b", "a"));
  EXPECT_FALSE(scopesOverlap("a/b", "a/c"));
  EXPECT_EQ(clean(""), ".");
  EXPECT_EQ(normalizeLanguage(" CSharp "), "c#");
  EXPECT_EQ(normalizeLanguage("c-sharp"), "c#");
  EXPECT_EQ(Descriptors().size(), 7u);
}

}  // namespace
}  // namespace tovrik::coverageledger

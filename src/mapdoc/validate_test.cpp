/*
 * Runs Validate on small variations of one valid document and compares the complete error text, so
 * wording, quoting and the order of the rules are pinned together. Valid() builds the starting
 * document; the table test gives each case a fresh copy, lets the case alter it through a callback
 * and then validates it. Cases address records by position and rely on the counts and IDs that
 * Valid() sets up, so changing the fixture means rechecking the table. The second test keeps the
 * document fixed apart from the ledger scope, which it uses to send different paths through the
 * root-relative path check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

// Builds evidence that names a rule and no provider, because Validate demands exactly one of the
// two. Cases break this by resetting the rule or by adding a provider beside it. The span stays
// unset, so span checks matter only where a case assigns one.
Evidence Ev(std::string path, std::string sourceKind = "file") {
  return {"declared_config", std::move(path), std::nullopt, std::move(sourceKind), Producer{"r", "1"}, std::nullopt};
}

// A valid map: a git source, one content node, one component, an edge and an analyzer account.
Document Valid() {
  Document d = New();
  // The empty string between revision and tree is the commit: a git source may leave it out, but
  // once set it must have 40 or 64 hex digits. The last member is the directory digest, which a
  // git source must not carry.
  d.source = {SourceMode::kGit, "HEAD", "", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", std::nullopt};
  d.coverage.push_back({"components", ".", {CoverageStatus::kComplete, {}}});
  // The ID is derived from kind, paths and discriminator at this call. Changing one of them later
  // without rebuilding the node leaves a stale ID, which is how the noncanonical case works.
  Node content = NewNode(NodeKind::kContent, {"docs"}, "");
  content.coverage = {CoverageStatus::kComplete, {}};
  // Directory evidence is accepted here because the owner is a content node; the same source kind
  // on the component is refused.
  content.evidence = {Ev("docs", "directory")};
  Node comp = NewNode(NodeKind::kComponent, {"a/package.json"}, "");
  // Partial coverage needs at least one reason, so "limit" is what keeps this node valid.
  comp.coverage = {CoverageStatus::kPartial, {"limit"}};
  comp.evidence = {Ev("a/package.json")};
  comp.facts.push_back(
      {"declared_requirement", "", "", "", "", {}, {CoverageStatus::kComplete, {}}, {Ev("a/package.json")}});
  // Both node IDs go into the edge ID, so the nodes have to exist first.
  Edge e = NewEdge(EdgeType::kContains, content.id, comp.id, "");
  e.coverage = {CoverageStatus::kComplete, {}};
  e.evidence = {Ev("a/package.json")};
  // Cases rely on content being nodes[0] and the component nodes[1]. This is the reverse of ID
  // order, since "component:" sorts before "content:"; cases labelled "nodes in id order" swap the
  // two.
  d.nodes = {content, comp};
  d.edges = {e};
  // Component, language and tool together form the key that must be unique among these entries.
  // The reason at the end is mandatory too.
  d.analyzer_coverage.push_back({comp.id,
                                 "Go",
                                 LanguageBasis::kComponentProperty,
                                 "semgrep",
                                 "1",
                                 "builtin",
                                 true,
                                 false,
                                 {},
                                 NotCovered::kNotRun,
                                 "not requested"});
  // The count must equal the number of analyzer entries with the same not_covered value, here one.
  // A case that adds an entry must adjust this summary, unless the mismatch or an earlier rule is
  // what it tests.
  d.analyzer_blind_spots.push_back({NotCovered::kNotRun, 1});
  d.coverage_ledger.push_back({"semgrep", "sarif", ".", LedgerBinding::kVerified, true, {"a/x.go"}, "ran", ""});
  return d;
}

struct Case {
  std::string name;
  // Receives a private copy of the valid document and edits it in place.
  std::function<void(Document&)> change;
  std::string want;  // "" when the document stays valid
};

// Appears twice in some expectations: the path check returns an error that already has this
// prefix, and callers such as the ledger check wrap it in a prefixed message of their own. An
// unclean node path is reported unwrapped, so there it appears once.
const std::string P = "invalid map document: ";

TEST(Validate, Table) {
  const Document base = Valid();
  // Copied before a case runs, so expected messages name the original IDs even when the change
  // makes an ID stale.
  const std::string content = base.nodes[0].id, comp = base.nodes[1].id, edge = base.edges[0].id;
  // Adds quotes without escaping, which suffices for IDs; expectations containing backslashes
  // spell out their escapes by hand.
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  // Replaces the whole source, so it must run before a case sets single source fields. The result
  // is not valid by itself: it still needs a digest or a source_binding coverage entry at scope
  // ".".
  auto unbound = [](Document& d) { d.source = {SourceMode::kDirectory, "", "", "", std::nullopt}; };
  const std::vector<Case> cases = {
      {"valid", [](Document&) {}, ""},
      {"version", [](Document& d) { d.schema_version = "1.0"; }, P + "schema_version must be \"1.0.0\""},
      {"kind", [](Document& d) { d.kind = "Map"; }, P + "kind must be map"},
      {"absolute tree", [](Document& d) { d.source.tree = "C:\\t"; }, P + "source tree must not be absolute"},
      {"git without revision",
       [](Document& d) {
         d.source.revision.clear();
         // The malformed commit is a second error, which shows that a missing revision is reported
         // before the commit format.
         d.source.commit = "x";
       },
       P + "git source requires revision and tree"},
      {"upper-case 64-digit commit", [](Document& d) { d.source.commit = std::string(64, 'A'); }, ""},
      {"41-digit commit", [](Document& d) { d.source.commit = std::string(41, 'a'); },
       P + "source commit must be a resolved 40- or 64-digit object ID"},
      {"directory with bad commit",
       [&](Document& d) {
         unbound(d);
         // The source also lacks a binding here, so the expected text shows that the commit format
         // is checked ahead of the binding rule.
         d.source.commit = "abc";
       },
       P + "source commit must be a resolved 40- or 64-digit object ID"},
      {"git digest",
       [](Document& d) {
         d.source.digest = Digest{"git-sha1", "all_entries", "", "v"};
       },
       P + "git source must not contain a directory digest"},
      {"directory identity",
       [&](Document& d) {
         unbound(d);
         d.source.revision = "HEAD";
       },
       P + "directory source must not contain git identity"},
      {"digest fields",
       [&](Document& d) {
         unbound(d);
         // Only the scope is missing. The empty third member is no error, as the "digest binds"
         // case passes with it empty as well.
         d.source.digest = Digest{"git-sha1", "", "", "v"};
       },
       P + "source digest requires algorithm, scope, and value"},
      {"question", [](Document& d) { d.coverage[0].question.clear(); }, P + "coverage question is required"},
      {"scope", [](Document& d) { d.coverage[0].scope.clear(); },
       P + "coverage question \"components\" requires scope"},
      {"absolute scope", [](Document& d) { d.coverage[0].scope = "/x"; },
       P + "coverage question \"components\" has absolute scope"},
      {"unclean scope passes", [](Document& d) { d.coverage[0].scope = "./x/"; }, ""},
      {"duplicate question", [](Document& d) { d.coverage.push_back(d.coverage[0]); },
       P + "duplicate coverage question \"components\" at scope \".\""},
      {"question coverage",
       [](Document& d) {
         d.coverage[0].coverage = {CoverageStatus::kPartial, {}};
       },
       P + "partial coverage requires a reason"},
      {"empty reason passes",
       [](Document& d) {
         // A reason list holding one empty string satisfies the rule: the list must not be empty,
         // but its text is not examined.
         d.coverage[0].coverage = {CoverageStatus::kPartial, {""}};
       },
       ""},
      {"ledger fields", [](Document& d) { d.coverage_ledger[0].state.clear(); },
       P + "coverage ledger requires tool, report kind, and state"},
      {"ledger scope", [](Document& d) { d.coverage_ledger[0].scope.clear(); },
       P + "coverage ledger scope: " + P + "empty path"},
      {"ledger file", [](Document& d) { d.coverage_ledger[0].covered_files = {"a/../.."}; },
       P + "coverage ledger file: " + P + "path is not clean root-relative: \"a/../..\""},
      {"analyzer fields", [](Document& d) { d.analyzer_coverage[0].descriptor_source.clear(); },
       P + "analyzer coverage requires component, language, tool, and descriptor provenance"},
      {"analyzer reason", [](Document& d) { d.analyzer_coverage[0].reason.clear(); },
       P + "analyzer coverage requires reason"},
      {"duplicate analyzer", [](Document& d) { d.analyzer_coverage.push_back(d.analyzer_coverage[0]); },
       P + "duplicate analyzer coverage entry \"" + comp + "\\x00Go\\x00semgrep\""},
      {"duplicate analyzer after rising keys",
       [](Document& d) {
         // The tools become semgrep, trivy, semgrep. The repeat is not next to its first
         // occurrence, so comparing neighbours alone would miss it. The blind spot count is now
         // wrong too, yet the duplicate is reported first.
         d.analyzer_coverage.push_back(d.analyzer_coverage[0]);
         d.analyzer_coverage.back().tool = "trivy";
         d.analyzer_coverage.push_back(d.analyzer_coverage[0]);
       },
       P + "duplicate analyzer coverage entry \"" + comp + "\\x00Go\\x00semgrep\""},
      {"falling analyzer keys without a repeat pass",
       [](Document& d) {
         // Puts trivy ahead of semgrep, so the keys fall without repeating: entry order is free as
         // long as keys are unique.
         d.analyzer_coverage.insert(d.analyzer_coverage.begin(), d.analyzer_coverage[0]);
         d.analyzer_coverage.front().tool = "trivy";
         // Two entries are now not_run, so the summary has to say 2 for the document to stay
         // valid.
         d.analyzer_blind_spots[0].entries = 2;
       },
       ""},
      {"analyzer file", [](Document& d) { d.analyzer_coverage[0].covered_files = {"/abs"}; },
       P + "analyzer coverage file: " + P + "absolute path \"/abs\""},
      {"blind spot entries", [](Document& d) { d.analyzer_blind_spots[0].entries = 0; },
       P + "analyzer blind spot requires reason and positive entries"},
      {"blind spot count", [](Document& d) { d.analyzer_blind_spots[0].entries = 2; },
       P + "analyzer blind spot \"not_run\" does not match coverage entries"},
      {"blind spot repeated", [](Document& d) { d.analyzer_blind_spots.push_back(d.analyzer_blind_spots[0]); },
       P + "analyzer blind spot \"not_run\" does not match coverage entries"},
      {"blind spot missing",
       [](Document& d) {
         AnalyzerCoverageEntry a = d.analyzer_coverage[0];
         // A different tool avoids the duplicate key. The not_run count still matches its one
         // entry, leaving the unknown entry without a blind spot as the only error.
         a.tool = "other";
         a.not_covered = NotCovered::kUnknown;
         d.analyzer_coverage.push_back(a);
       },
       P + "analyzer blind spot summary is incomplete"},
      {"blind spots for two unknown and one not_run",
       [](Document& d) {
         for (std::string tool : {"t1", "t2"}) {
           AnalyzerCoverageEntry a = d.analyzer_coverage[0];
           a.tool = tool;
           a.not_covered = NotCovered::kUnknown;
           d.analyzer_coverage.push_back(a);
         }
         // The totals are now one not_run from the fixture and two unknown from t1 and t2, each
         // matched by its own summary record.
         d.analyzer_blind_spots.push_back({NotCovered::kUnknown, 2});
       },
       ""},
      {"unbound directory", [&](Document& d) { unbound(d); },
       P + "unbound directory source requires unknown or partial source_binding coverage at scope ."},
      {"complete binding is not evidence",
       [&](Document& d) {
         unbound(d);
         // Complete coverage does not excuse a missing digest; the rule wants the gap itself
         // declared, as unknown or partial.
         d.coverage.push_back({"source_binding", ".", {CoverageStatus::kComplete, {}}});
       },
       P + "unbound directory source requires unknown or partial source_binding coverage at scope ."},
      {"unknown binding",
       [&](Document& d) {
         unbound(d);
         // The reason is needed as well, because unknown coverage without one is refused.
         d.coverage.push_back({"source_binding", ".", {CoverageStatus::kUnknown, {"no digest"}}});
       },
       ""},
      {"digest binds",
       [&](Document& d) {
         unbound(d);
         // A digest with algorithm, scope and value binds the directory, so no source_binding
         // entry is required.
         d.source.digest = Digest{"git-sha1", "all_entries", "", "v"};
       },
       ""},
      {"no path", [](Document& d) { d.nodes[0].paths.clear(); }, P + "node " + q(content) + " has no identity path"},
      {"node path", [](Document& d) { d.nodes[0].paths = {"a\\b"}; },
       P + "path is not clean root-relative: \"a\\\\b\""},
      {"noncanonical", [](Document& d) { d.nodes[0].paths = {"other"}; },
       P + "node " + q(content) + " has noncanonical id"},
      {"duplicate node", [](Document& d) { d.nodes.push_back(d.nodes[0]); }, P + "duplicate id " + q(content)},
      {"node coverage",
       [](Document& d) {
         d.nodes[0].coverage = {CoverageStatus::kUnknown, {}};
       },
       P + "unknown coverage requires a reason"},
      {"no evidence", [](Document& d) { d.nodes[0].evidence.clear(); },
       P + "node " + q(content) + ": evidence is required"},
      {"basis", [](Document& d) { d.nodes[0].evidence[0].basis = "hunch"; },
       P + "node " + q(content) + ": invalid basis \"hunch\""},
      {"evidence path", [](Document& d) { d.nodes[0].evidence[0].path = "1:/x"; },
       P + "node " + q(content) + ": " + P + "absolute path \"1:/x\""},
      {"drive-less colon passes", [](Document& d) { d.nodes[0].evidence[0].path = "C:a"; }, ""},
      {"source kind", [](Document& d) { d.nodes[0].evidence[0].source_kind = "disk"; },
       P + "node " + q(content) + ": invalid evidence source \"disk\""},
      {"directory evidence on component", [](Document& d) { d.nodes[1].evidence[0].source_kind = "directory"; },
       P + "node " + q(comp) + ": directory evidence is only valid for content nodes"},
      {"comment on plain content", [](Document& d) { d.nodes[0].evidence[0].source_kind = "comment"; },
       P + "node " + q(content) + ": documentation cannot evidence a non-documentation fact"},
      {"comment on documentation content",
       [](Document& d) {
         d.nodes[0].evidence[0].source_kind = "comment";
         // The role property makes the difference: the same comment evidence on a content node
         // without it is refused.
         d.nodes[0].properties["role"] = "documentation";
       },
       ""},
      {"readme on documentation content",
       [](Document& d) {
         d.nodes[0].properties["role"] = "documentation";
         // The names vary in extension and letter case. The last one holds the UTF-8 bytes of the
         // Kelvin sign (U+212A), which Unicode case folding maps to "k". Its literal is split
         // because the "d" of "down" is a hex digit and would otherwise be read as part of the
         // \xaa escape.
         d.nodes[0].evidence = {Ev("README"), Ev("docs/Changelog.txt"), Ev("guide.MD"),
                                Ev("x.mar\xe2\x84\xaa"
                                   "down")};
       },
       ""},
      {"readme on component", [](Document& d) { d.nodes[1].evidence[0].path = "docs/Changelog.txt"; },
       P + "node " + q(comp) + ": documentation cannot evidence a non-documentation fact"},
      {"readme.html is no documentation", [](Document& d) { d.nodes[1].evidence[0].path = "README.html"; }, ""},
      {"rule and provider",
       [](Document& d) {
         d.nodes[0].evidence[0].provider = Producer{"p", "1"};
       },
       P + "node " + q(content) + ": evidence requires exactly one rule or provider"},
      {"neither", [](Document& d) { d.nodes[0].evidence[0].rule.reset(); },
       P + "node " + q(content) + ": evidence requires exactly one rule or provider"},
      {"producer", [](Document& d) { d.nodes[0].evidence[0].rule->version.clear(); },
       P + "node " + q(content) + ": evidence producer id and version are required"},
      {"provider_reported with rule", [](Document& d) { d.nodes[0].evidence[0].basis = "provider_reported"; },
       P + "node " + q(content) + ": provider_reported evidence requires provider"},
      {"span start",
       [](Document& d) {
         d.nodes[0].evidence[0].span = Span{0, 0, 1, 0};
       },
       P + "node " + q(content) + ": invalid evidence span"},
      {"span end",
       [](Document& d) {
         // The end, 4, lies before the start, 5. The three span cases share one message, so the
         // text does not tell which bound failed.
         d.nodes[0].evidence[0].span = Span{5, 0, 4, 0};
       },
       P + "node " + q(content) + ": invalid evidence span"},
      {"span column",
       [](Document& d) {
         d.nodes[0].evidence[0].span = Span{5, -1, 5, 0};
       },
       P + "node " + q(content) + ": invalid evidence span"},
      {"property name", [](Document& d) { d.nodes[0].properties[""] = "x"; },
       P + "node " + q(content) + ": " + P + "empty property name"},
      {"route passes", [](Document& d) { d.nodes[0].properties["route"] = "/api/items"; }, ""},
      {"route host", [](Document& d) { d.nodes[0].properties["route"] = "//host/x"; },
       P + "node " + q(content) + ": " + P + "property \"route\" contains an absolute path"},
      {"route backslash", [](Document& d) { d.nodes[0].properties["route"] = "/a\\b"; },
       P + "node " + q(content) + ": " + P + "property \"route\" contains an absolute path"},
      {"absolute path property", [](Document& d) { d.nodes[0].properties["path"] = "/api/items"; },
       P + "node " + q(content) + ": " + P + "property \"path\" contains an absolute path"},
      {"fact kind", [](Document& d) { d.nodes[1].facts[0].kind.clear(); },
       P + "node " + q(comp) + " has fact without kind"},
      {"fact coverage",
       [](Document& d) {
         d.nodes[1].facts[0].coverage = {CoverageStatus::kPartial, {}};
       },
       P + "partial coverage requires a reason"},
      {"directory evidence on fact",
       [](Document& d) {
         // The owner is a content node, yet the evidence is refused: the allowance for directories
         // covers the node's own evidence and does not extend to its facts.
         d.nodes[0].facts.push_back(
             {"k", "", "", "", "", {}, {CoverageStatus::kComplete, {}}, {Ev("docs", "directory")}});
       },
       P + "node " + q(content) + " fact \"k\": directory evidence is only valid for content nodes"},
      {"readme on documentation fact",
       [](Document& d) {
         // The documentation role likewise does not carry over to facts, so README evidence is
         // still refused on this one.
         d.nodes[0].properties["role"] = "documentation";
         d.nodes[0].facts.push_back({"k", "", "", "", "", {}, {CoverageStatus::kComplete, {}}, {Ev("README")}});
       },
       P + "node " + q(content) + " fact \"k\": documentation cannot evidence a non-documentation fact"},
      {"fact property", [](Document& d) { d.nodes[1].facts[0].properties["x"] = "\\\\share"; },
       P + "property \"x\" contains an absolute path"},
      {"unknown component", [](Document& d) { d.analyzer_coverage[0].component_id = "component:0"; },
       P + "analyzer coverage references unknown component \"component:0\""},
      {"not a component", [&](Document& d) { d.analyzer_coverage[0].component_id = content; },
       P + "analyzer coverage reference " + q(content) + " is not a component"},
      {"edge to edge", [&](Document& d) { d.edges[0].from = edge; },
       P + "edge " + q(edge) + " references unknown node"},
      {"edge to edge, nodes in id order",
       [&](Document& d) {
         std::swap(d.nodes[0], d.nodes[1]);
         // An edge ID is a known ID but not a node, so it cannot serve as an endpoint. The new
         // endpoint also makes the edge's own ID stale; the unknown node is reported first.
         d.edges[0].from = edge;
       },
       P + "edge " + q(edge) + " references unknown node"},
      {"edge id of a node, nodes in id order",
       [&](Document& d) {
         std::swap(d.nodes[0], d.nodes[1]);
         // The ID does resolve to a node, but one of kind content, so the message differs from the
         // one for an unknown component.
         d.analyzer_coverage[0].component_id = content;
       },
       P + "analyzer coverage reference " + q(content) + " is not a component"},
      {"edge noncanonical", [](Document& d) { d.edges[0].discriminator = "x"; },
       P + "edge " + q(edge) + " has noncanonical id"},
      {"duplicate edge", [](Document& d) { d.edges.push_back(d.edges[0]); }, P + "duplicate id " + q(edge)},
      {"edge coverage",
       [](Document& d) {
         d.edges[0].coverage = {CoverageStatus::kUnknown, {}};
       },
       P + "unknown coverage requires a reason"},
      {"comment on edge", [](Document& d) { d.edges[0].evidence[0].source_kind = "docstring"; },
       P + "edge " + q(edge) + ": documentation cannot evidence a non-documentation fact"},
      {"edge property", [](Document& d) { d.edges[0].properties["x"] = "c:/x"; },
       P + "property \"x\" contains an absolute path"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    Document d = base;
    c.change(d);
    base::Error err = Validate(d);
    if (c.want.empty()) {
      EXPECT_TRUE(err.ok()) << c.name << ": " << err.message();
    } else {
      EXPECT_EQ(err.message(), c.want) << c.name;
      // Matching text is not enough: callers can test for this error kind with base::Is, so it
      // must survive the wrapping.
      EXPECT_TRUE(base::Is(err, kErrInvalidMapDocument)) << c.name;
    }
  }
}

TEST(Validate, PathCheck) {
  Document base = Valid();
  const std::pair<std::string, std::string> cases[] = {
      {".", ""},
      {"a/b", ""},
      {"C:a", ""},
      {"", "empty path"},
      {"/a", "absolute path \"/a\""},
      {"C:/a", "absolute path \"C:/a\""},
      {"\\a", "absolute path \"\\\\a\""},
      {"..", "path is not clean root-relative: \"..\""},
      {"../a", "path is not clean root-relative: \"../a\""},
      {"a/..", "path is not clean root-relative: \"a/..\""},
      {"a//b", "path is not clean root-relative: \"a//b\""},
      {"./a", "path is not clean root-relative: \"./a\""},
      {"a/", "path is not clean root-relative: \"a/\""},
  };
  for (const auto& [path, want] : cases) {
    Document d = base;
    // The ledger scope goes straight to the path check and nothing else in the document depends on
    // it, so the path is the only possible cause of an error.
    d.coverage_ledger[0].scope = path;
    base::Error err = Validate(d);
    // A successful result has an empty message, so one comparison serves both outcomes. For
    // example, "a/.." must be refused although it would resolve to the root, while "C:a" passes
    // because no slash follows the colon.
    EXPECT_EQ(err.message(), want.empty() ? "" : P + "coverage ledger scope: " + P + want) << path;
  }
}

}  // namespace
}  // namespace tovrik::mapdoc

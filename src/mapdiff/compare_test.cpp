/*
 * Runs `Compare` on maps built in memory and checks the report and its three renderings: JSON,
 * text and Markdown. A complete base map with one node per kind is the starting point; copies of
 * it are edited, and the outcome is compared with hand-worked counts, change lines and caveats.
 * Further tests cover the source binding, the observer and ledger comparison, invalid maps,
 * escaping of names in Markdown, failed writes and the status words, for which reports are filled
 * in by hand. Expected numbers depend on the contents of the base map, so adding a node or edge to
 * it shifts them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdiff {
namespace {

using mapdoc::Document;
using mapdoc::Edge;
using mapdoc::Evidence;
using mapdoc::Node;

const std::string kTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// Evidence that counts as the map's own: it names a rule and no provider. A different `version`
// makes the same rule another observer without touching what the record says.
Evidence Rule(std::string path, std::string version = "1.0.0") {
  return {"declared_config", std::move(path), std::nullopt, "file", mapdoc::Producer{"tovrik/rule", version},
          std::nullopt};
}
// Evidence that counts as a provider's observation, since providerOnlyEvidence asks for both the
// "provider_reported" basis and a named provider.
Evidence Provided(std::string path, std::string provider = "semgrep") {
  return {"provider_reported", std::move(path), std::nullopt, "file", std::nullopt, mapdoc::Producer{provider, "2.0"}};
}

// The order matters: BaseMap adds its nodes in this order, and the edges there take index 0 as the
// component and index 1 as the deployable. The tool run is left out because it is compared as a
// provider record.
const std::vector<std::string> kKinds = {"component", "deployable", "interface", "capability", "package", "content"};

// `kind` must be a known word, since the parse result is dereferenced unchecked. The name differs
// from the path, so labels take the long form, such as "package-name (package/x)".
Node Make(const std::string& kind) {
  Node n = mapdoc::NewNode(*mapdoc::ParseWord<mapdoc::NodeKind>(kind), {kind + "/x"}, "");
  n.name = kind + "-name";
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence = {Rule(kind + "/x")};
  return n;
}

// One node of every kind, a rule-made "runs" edge and a provider "analyzed_by" edge; complete coverage.
Document BaseMap() {
  Document d = mapdoc::New();
  d.source = {mapdoc::SourceMode::kGit, "HEAD", "", kTree, std::nullopt};
  // Complete answers to these questions let a removal be confirmed; tests lower or drop one to
  // make it indeterminate.
  for (std::string q : {"source_binding", "content", "components", "deployables", "interfaces", "capabilities",
                        "packages", "analyzer_coverage"}) {
    d.coverage.push_back({q, ".", {mapdoc::CoverageStatus::kComplete, {}}});
  }
  for (const std::string& k : kKinds) d.nodes.push_back(Make(k));
  d.nodes[0].facts.push_back({"declared_requirement",
                              "lib",
                              "^1",
                              "",
                              "",
                              {},
                              {mapdoc::CoverageStatus::kComplete, {}},
                              {Rule("component/x")}});
  // Provider-only by its kind, so neither this node nor the edge to it appears in the counts: six
  // nodes and the `runs` edge make 7 unchanged entries.
  Node run = mapdoc::NewNode(mapdoc::NodeKind::kToolRun, {"."}, "semgrep");
  run.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  run.evidence = {Provided("run.sarif")};
  d.nodes.push_back(run);
  Edge runs = mapdoc::NewEdge(mapdoc::EdgeType::kRuns, d.nodes[1].id, d.nodes[0].id, "");
  runs.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  runs.evidence = {Rule("deployable/x")};
  Edge analyzed = mapdoc::NewEdge(mapdoc::EdgeType::kAnalyzedBy, d.nodes[0].id, run.id, "");
  analyzed.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  analyzed.evidence = {Provided("run.sarif")};
  // Tests address the edges by position: `runs` is first and `analyzed_by` last.
  d.edges = {runs, analyzed};
  // The ledger holds a run of the same provider that the evidence names, so a vanished provider
  // record is answered with a matching run that is not exhaustive, rather than with an absent one.
  d.coverage_ledger.push_back({"semgrep", "sarif", ".", mapdoc::LedgerBinding::kVerified, true, {}, "ran", ""});
  return d;
}

// Returns the first node of the kind, inside `d`, so that tests can edit it in place. The
// reference must not be kept while `d.nodes` grows or shrinks. A missing kind throws, which fails
// the test instead of editing nothing.
Node& NodeOf(Document& d, const std::string& kind) {
  for (Node& n : d.nodes) {
    if (mapdoc::Spell(n.kind) == kind) return n;
  }
  throw std::logic_error("no node of kind " + kind);
}

// Changes an existing answer and gives an incomplete one the reason "limit". A question the map
// does not have is left absent, and nothing reports that.
void SetCoverage(Document& d, const std::string& question, mapdoc::CoverageStatus status) {
  for (auto& q : d.coverage) {
    if (q.question == question)
      q.coverage = {status, status == mapdoc::CoverageStatus::kComplete ? std::vector<std::string>{}
                                                                        : std::vector<std::string>{"limit"}};
  }
}

struct Forms {
  std::string json, text, markdown;
};

Forms Render(const Report& r) {
  std::ostringstream text, md;
  EXPECT_TRUE(writeMapComparison(text, r).ok());
  EXPECT_TRUE(WriteMarkdown(md, r).ok());
  return {ToJSON(r), text.str(), md.str()};
}

// A comparison that fails is recorded and replaced by an empty report, so the calling test goes on
// instead of dereferencing an error.
Report CompareOK(const Document& base, const Document& head) {
  base::Result<Report> r = Compare(base::Context(), base, head);
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : Report{};
}

// A cancelled context ends the comparison with its own error, unwrapped, instead of a report.
TEST(Compare, CancelledContextIsTheOutcome) {
  // Cancelled before the call, so Compare stops at its first check, before either map is
  // normalised; hence no "base map" prefix in the message.
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  base::Result<Report> r = Compare(ctx, BaseMap(), BaseMap());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "context canceled");
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
}

TEST(Compare, SelfIsUnchanged) {
  Document m = BaseMap();
  Report r = CompareOK(m, m);
  EXPECT_EQ(Spell(r.status), "unchanged");
  EXPECT_EQ(r.counts, (Counts{0, 0, 0, 7, 0, 0}));  // six rule-made nodes and one rule-made edge
  EXPECT_TRUE(r.changes.empty() && r.provider_changes.empty() && r.coverage_changes.empty() &&
              r.coverage_ledger_changes.empty());
  EXPECT_EQ(r.provider_status, ProviderStatus::kSame);
  EXPECT_EQ(r.coverage_ledger_status, "same");
  EXPECT_EQ(r.observer_compatibility, "same");
  EXPECT_EQ(r.source_binding, SourceComparison::kSame);
  EXPECT_EQ(r.caveats, std::vector<std::string>{
                           "source ancestry and merge-base are not inferred; the caller selected this pairing"});
  Forms f = Render(r);
  // The full text is compared here, so a change to headings, spacing or order of the report shows
  // in this test even if the fragments checked elsewhere still match.
  EXPECT_EQ(f.markdown,
            "## Architecture diff: No material changes\n\n"
            "**Source binding:** same | **Observer compatibility:** same\n\n"
            "| Added | Removed | Changed | Unchanged |\n|---|---|---|---|\n| 0 | 0 | 0 | 7 |\n\n"
            "_No material differences found._\n"
            "> **Caveat:** source ancestry and merge-base are not inferred; the caller selected this pairing\n\n");
  EXPECT_EQ(f.text,
            "Map comparison: unchanged\nSource binding: same\nObserver compatibility: same\nMaterial changes: 0\n"
            "Observed entries: 0 added, 0 removed, 0 changed, 7 unchanged\n"
            "Provider coverage: same\nProvider observations: same\n"
            "Caveat: source ancestry and merge-base are not inferred; the caller selected this pairing\n");
}

// Each entity kind changed, removed and added: the change is named in the JSON, the text and the Markdown.
TEST(Compare, EveryEntityKindInAllForms) {
  const Document base = BaseMap();
  // Content nodes go to the section "Other", where their entries carry the prefix "content: ", as
  // built into `shown`.
  const std::map<std::string, std::string> sections = {{"component", "Components"}, {"deployable", "Deployables"},
                                                       {"interface", "Interfaces"}, {"capability", "Capabilities"},
                                                       {"package", "Packages"},     {"content", "Other"}};
  for (const std::string& kind : kKinds) {
    const std::string id = Make(kind).id;
    const std::string label = kind + "-name (" + kind + "/x)";
    const std::string shown = kind == "content" ? "content: " + label : label;
    const std::string heading = "### " + sections.at(kind) + "\n\n";

    Document renamed = base;
    // The name stays what Make gave it, so `properties` is the one field reported.
    NodeOf(renamed, kind).name = kind + "-name";
    NodeOf(renamed, kind).properties["role"] = "service";
    Report r = CompareOK(base, renamed);
    ASSERT_EQ(r.changes.size(), 1u) << kind;
    EXPECT_EQ(r.changes[0], (Change{"node", id, kind, label, ChangeStatus::kChanged,
                                    std::vector<std::string>{"properties"}, true, "observed", ""}));
    EXPECT_EQ(Spell(r.status), "changed");
    Forms f = Render(r);
    // An empty reason leaves no `reason` member at the end of the JSON object, whereas absent
    // `fields` are written as null, as the removal below shows.
    EXPECT_TRUE(
        base::Contains(f.json,
                       R"({"entity":"node","id":")" + id + R"(","kind":")" + kind + R"(","label":")" + label +
                           R"(","status":"changed","fields":["properties"],"material":true,"certainty":"observed"})"))
        << f.json;
    EXPECT_TRUE(base::Contains(f.text, "changed node " + id + " (observed) [properties]\n")) << f.text;
    EXPECT_TRUE(base::Contains(f.markdown, heading + "- `~` **changed** `" + shown + "` [properties]\n\n"))
        << f.markdown;

    Document removed = base;
    std::erase_if(removed.nodes, [&](const Node& n) { return n.id == id; });
    // Edges that touch the node go with it, so the head map holds no edge with a missing end.
    std::erase_if(removed.edges, [&](const Edge& e) { return e.from == id || e.to == id; });
    r = CompareOK(base, removed);
    // Searched by id, as removing the component or the deployable also lists the `runs` edge as
    // removed.
    auto it = std::find_if(r.changes.begin(), r.changes.end(), [&](const Change& c) { return c.id == id; });
    ASSERT_NE(it, r.changes.end()) << kind;
    EXPECT_EQ(Spell(it->status), "removed");
    EXPECT_EQ(it->certainty, "confirmed");
    EXPECT_FALSE(it->fields.has_value());
    f = Render(r);
    EXPECT_TRUE(
        base::Contains(f.json, R"("id":")" + id + R"(","kind":")" + kind + R"(","label":")" + label +
                                   R"(","status":"removed","fields":null,"material":true,"certainty":"confirmed"})"))
        << f.json;
    EXPECT_TRUE(base::Contains(f.text, "removed node " + id + " (confirmed)\n")) << f.text;
    EXPECT_TRUE(base::Contains(f.markdown, heading + "- `-` **removed** `" + shown + "`\n")) << f.markdown;

    Document added = base;
    // The new node has no name, so its label falls back to the id with the path in parentheses.
    Node extra = mapdoc::NewNode(*mapdoc::ParseWord<mapdoc::NodeKind>(kind), {kind + "/y"}, "");
    extra.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    extra.evidence = {Rule(kind + "/y")};
    added.nodes.push_back(extra);
    r = CompareOK(base, added);
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0], (Change{"node", extra.id, kind, extra.id + " (" + kind + "/y)", ChangeStatus::kAdded,
                                    std::nullopt, true, "observed", ""}));
    f = Render(r);
    EXPECT_TRUE(base::Contains(f.text, "added node " + extra.id + " (observed)\n"));
    EXPECT_TRUE(base::Contains(f.markdown, "- `+` **added** `"));
    EXPECT_TRUE(base::Contains(f.json, R"("status":"added","fields":null,"material":true,"certainty":"observed"})"));
  }

  // An edge whose properties changed, then removed with its question incomplete in the head map.
  Document edged = base;
  edged.edges[0].properties["port"] = "8080";
  Report r = CompareOK(base, edged);
  ASSERT_EQ(r.changes.size(), 1u);
  const std::string edgeLabel = "deployable-name (deployable/x) runs component-name (component/x)";
  EXPECT_EQ(r.changes[0], (Change{"edge", base.edges[0].id, "runs", edgeLabel, ChangeStatus::kChanged,
                                  std::vector<std::string>{"properties"}, true, "observed", ""}));
  Forms f = Render(r);
  EXPECT_TRUE(base::Contains(f.markdown, "### Edges\n\n- `~` **changed** `" + edgeLabel + "` [properties]\n\n"));
  EXPECT_TRUE(base::Contains(f.text, "changed edge " + base.edges[0].id + " (observed) [properties]\n"));
  EXPECT_TRUE(base::Contains(f.json, R"("entity":"edge","id":")" + base.edges[0].id + R"(","kind":"runs")"));

  Document unrun = base;
  unrun.edges.erase(unrun.edges.begin());
  // The `runs` edge is judged by the deployables question. With that partial, the one removal is
  // indeterminate and the material count stays 0, so the whole comparison is indeterminate too.
  SetCoverage(unrun, "deployables", mapdoc::CoverageStatus::kPartial);
  r = CompareOK(base, unrun);
  ASSERT_EQ(r.changes.size(), 1u);
  EXPECT_EQ(r.changes[0].certainty, "indeterminate");
  EXPECT_EQ(r.changes[0].reason, "deployables coverage in the head map is partial");
  EXPECT_EQ(Spell(r.status), "indeterminate");
  f = Render(r);
  EXPECT_TRUE(
      base::Contains(f.markdown, "- `-` **removed** `" + edgeLabel +
                                     "` _(coverage incomplete)_: deployables coverage in the head map is partial\n"));
  EXPECT_TRUE(base::Contains(f.text, "Indeterminate removals: 1\n"));
  EXPECT_TRUE(
      base::Contains(f.json,
                     R"("certainty":"indeterminate","reason":"deployables coverage in the head map is partial"})"));
}

struct Summary {
  std::string status;
  Counts counts;
  std::vector<std::string> changes;  // "status entity kind [fields] material certainty: reason"
  std::vector<std::string> provider_changes;
  std::string provider_status;
};

// Leaves out the id and label. "changed node component [facts] material observed" has its fields
// in brackets; an added or removed record has no field list and no brackets.
std::string Line(const Change& c) {
  std::string s = std::string(Spell(c.status)) + " " + c.entity + " " + c.kind;
  if (c.fields) s += " [" + base::Join(*c.fields, ",") + "]";
  s += c.material ? " material " : " immaterial ";
  s += c.certainty;
  if (!c.reason.empty()) s += ": " + c.reason;
  return s;
}

// Expected counts are in the order added, removed, changed, unchanged, material, indeterminate
// removals. The expected lines rely on the report's sorting, edges before nodes.
TEST(Compare, CaseTable) {
  struct Case {
    std::string name;
    std::function<void(Document& base, Document& head)> change;
    Summary want;
  };
  const std::vector<Case> cases = {
      {"component removed, coverage complete",
       [](Document&, Document& h) {
         // The component node and the `runs` edge are two confirmed, material removals, which
         // leaves five unchanged nodes. The `analyzed_by` edge is a provider record and shows up
         // in the provider list alone, outside the counts.
         std::erase_if(h.nodes, [](const Node& n) { return n.kind == mapdoc::NodeKind::kComponent; });
         h.edges.clear();
       },
       {"changed",
        {0, 2, 0, 5, 2, 0},
        {"removed edge runs material confirmed", "removed node component material confirmed"},
        {"removed edge analyzed_by immaterial indeterminate: matching provider run does not declare exhaustive "
         "observation coverage"},
        "indeterminate"}},
      {"component removed, coverage partial",
       [](Document&, Document& h) {
         std::erase_if(h.nodes, [](const Node& n) { return n.kind == mapdoc::NodeKind::kComponent; });
         h.edges.clear();
         // Without the ledger entry the reason for the lost `analyzed_by` edge changes from a run
         // that is not exhaustive to a run that is absent.
         h.coverage_ledger.clear();
         // Lowers the component's question but not the deployables question, so the `runs` edge is
         // still confirmed. One material and one indeterminate removal give "changed", as a
         // material change takes precedence.
         SetCoverage(h, "components", mapdoc::CoverageStatus::kPartial);
       },
       {"changed",
        {0, 2, 0, 5, 1, 1},
        {"removed edge runs material confirmed",
         "removed node component material indeterminate: components coverage in the head map is partial"},
        {"removed edge analyzed_by immaterial indeterminate: matching provider run is absent from the head map"},
        "indeterminate"}},
      {"deployable removed, question absent",
       [](Document&, Document& h) {
         std::erase_if(h.nodes, [](const Node& n) { return n.kind == mapdoc::NodeKind::kDeployable; });
         h.edges.pop_back();
         h.edges.erase(h.edges.begin());
         // An unanswered question is treated like an incomplete one, with a reason of its own.
         // Both removals depend on it, so no material change is counted and the status is
         // indeterminate.
         std::erase_if(h.coverage, [](const auto& q) { return q.question == "deployables"; });
       },
       {"indeterminate",
        {0, 2, 0, 5, 0, 2},
        {"removed edge runs material indeterminate: deployables coverage is absent from the head map",
         "removed node deployable material indeterminate: deployables coverage is absent from the head map"},
        {"removed edge analyzed_by immaterial indeterminate: matching provider run does not declare exhaustive "
         "observation coverage"},
        "indeterminate"}},
      {"fact evidence only",
       [](Document&, Document& h) { NodeOf(h, "component").facts[0].evidence[0].path = "other/x"; },
       {"unchanged", {0, 0, 1, 6, 0, 0}, {"changed node component [facts] immaterial observed"}, {}, "same"}},
      {"fact value",
       [](Document&, Document& h) { NodeOf(h, "component").facts[0].value = "^2"; },
       {"changed", {0, 0, 1, 6, 1, 0}, {"changed node component [facts] material observed"}, {}, "same"}},
      {"provider-made facts differ",
       [](Document& b, Document& h) {
         // Both findings rest on provider evidence alone and drop out of the semantic facts, so
         // value 1 against 2 is immaterial. The node keeps its rule evidence and therefore stays
         // in the ordinary list.
         NodeOf(b, "component")
             .facts.push_back(
                 {"finding", "x", "1", "", "", {}, {mapdoc::CoverageStatus::kComplete, {}}, {Provided("a")}});
         NodeOf(h, "component")
             .facts.push_back(
                 {"finding", "x", "2", "", "", {}, {mapdoc::CoverageStatus::kComplete, {}}, {Provided("a")}});
       },
       {"unchanged", {0, 0, 1, 6, 0, 0}, {"changed node component [facts] immaterial observed"}, {}, "same"}},
      {"name and coverage",
       [](Document&, Document& h) {
         // The name makes this material; the coverage is listed beside it but would not be enough
         // by itself.
         NodeOf(h, "package").name = "renamed";
         NodeOf(h, "package").coverage = {mapdoc::CoverageStatus::kPartial, {"limit"}};
       },
       {"changed", {0, 0, 1, 6, 1, 0}, {"changed node package [name,coverage] material observed"}, {}, "same"}},
      {"edge coverage and evidence only",
       [](Document&, Document& h) {
         h.edges[0].coverage = {mapdoc::CoverageStatus::kPartial, {"x"}};
         h.edges[0].evidence[0].path = "other";
       },
       {"unchanged", {0, 0, 1, 6, 0, 0}, {"changed edge runs [coverage,evidence] immaterial observed"}, {}, "same"}},
      {"removed depends_on edge judged by analyzer coverage",
       [](Document& b, Document& h) {
         // The edge exists in the base alone. `depends_on` has no question of its own and is
         // judged by analyzer coverage, so the unknown answer in the head makes its removal
         // indeterminate.
         Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kDependsOn, b.nodes[0].id, b.nodes[1].id, "");
         e.coverage = {mapdoc::CoverageStatus::kComplete, {}};
         e.evidence = {Rule("x")};
         b.edges.push_back(e);
         SetCoverage(h, "analyzer_coverage", mapdoc::CoverageStatus::kUnknown);
       },
       {"indeterminate",
        {0, 1, 0, 7, 0, 1},
        {"removed edge depends_on material indeterminate: analyzer_coverage coverage in the head map is unknown"},
        {},
        "same"}},
      {"tool run only in head",
       [](Document& b, Document&) {
         // Dropping the run and its edge from the base makes both additions in the head. They set
         // the provider status to changed and leave the overall status unchanged.
         std::erase_if(b.nodes, [](const Node& n) { return n.kind == mapdoc::NodeKind::kToolRun; });
         b.edges.pop_back();
       },
       {"unchanged",
        {0, 0, 0, 7, 0, 0},
        {},
        {"added edge analyzed_by immaterial observed", "added node tool_run immaterial observed"},
        "changed"}},
      {"tool run only in base, no provider named",
       [](Document& b, Document& h) {
         // A tool run belongs to the provider records by its kind, even with rule evidence. As
         // that evidence names no provider, there is none to match against the head map, and the
         // removal is indeterminate.
         NodeOf(b, "tool_run").evidence = {Rule("run.sarif")};
         std::erase_if(h.nodes, [](const Node& n) { return n.kind == mapdoc::NodeKind::kToolRun; });
         h.edges.pop_back();
       },
       {"unchanged",
        {0, 0, 0, 7, 0, 0},
        {},
        {"removed edge analyzed_by immaterial indeterminate: matching provider run does not declare exhaustive "
         "observation coverage",
         "removed node tool_run immaterial indeterminate: provider identity is absent from the removed observation"},
        "indeterminate"}},
      {"provider-only node gains rule evidence",
       [](Document& b, Document& h) {
         // Provider-only in the base suffices, although the head adds a rule. The node leaves the
         // ordinary counts, so 6 entries are unchanged instead of 7.
         NodeOf(b, "capability").evidence = {Provided("cap")};
         NodeOf(h, "capability").evidence = {Provided("cap"), Rule("cap")};
       },
       {"unchanged", {0, 0, 0, 6, 0, 0}, {}, {"changed node capability [evidence] immaterial observed"}, "changed"}},
      {"provider-only node equal in both is counted nowhere",
       [](Document& b, Document& h) {
         // Equal provider records add to no count at all, again 6 unchanged, and with nothing to
         // list the provider status stays same.
         NodeOf(b, "capability").evidence = {Provided("cap")};
         NodeOf(h, "capability").evidence = {Provided("cap")};
       },
       {"unchanged", {0, 0, 0, 6, 0, 0}, {}, {}, "same"}},
  };
  for (const Case& c : cases) {
    Document b = BaseMap(), h = BaseMap();
    c.change(b, h);
    base::Result<Report> r = Compare(base::Context(), b, h);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
    EXPECT_EQ(Spell(r->status), c.want.status) << c.name;
    EXPECT_EQ(r->counts, c.want.counts) << c.name;
    std::vector<std::string> lines, provider;
    for (const Change& ch : r->changes) lines.push_back(Line(ch));
    for (const Change& ch : r->provider_changes) provider.push_back(Line(ch));
    EXPECT_EQ(lines, c.want.changes) << c.name;
    EXPECT_EQ(provider, c.want.provider_changes) << c.name;
    EXPECT_EQ(Spell(r->provider_status), c.want.provider_status) << c.name;
  }
}

TEST(Compare, SourceBinding) {
  using mapdoc::Digest;
  using mapdoc::Source;
  // Upper case against the lower-case tree id: the row expecting "same" for a Git tree and its
  // digest shows that letter case does not count.
  const Digest gitDigest{"git-sha1", "gitignore_filtered", "git_normalized", base::ToUpperASCII(kTree)};
  struct Case {
    std::string name;
    Source base, head;
    std::string headBinding;  // the directory map's source_binding status ("" for none)
    std::string want;
  };
  const Source git{mapdoc::SourceMode::kGit, "HEAD", "", kTree, std::nullopt};
  // For a Git map against a directory, another digest value means a different source when the
  // binding is complete; with a partial or missing binding it leaves the answer unknown. Where
  // algorithm, selection or id length cannot match the Git tree, the answer is different even with
  // a partial binding.
  const std::vector<Case> cases = {
      {"same tree, other commit", git,
       Source{mapdoc::SourceMode::kGit, "v1", std::string(40, 'a'), kTree, std::nullopt}, "complete", "same"},
      {"other tree", git, Source{mapdoc::SourceMode::kGit, "HEAD", "", std::string(40, 'b'), std::nullopt}, "complete",
       "different"},
      {"directory without digest", Source{mapdoc::SourceMode::kDirectory, "", "", "", gitDigest},
       Source{mapdoc::SourceMode::kDirectory, "", "", "", std::nullopt}, "unknown", "unknown"},
      {"digests differ in normalization", Source{mapdoc::SourceMode::kDirectory, "", "", "", gitDigest},
       Source{mapdoc::SourceMode::kDirectory, "", "", "",
              Digest{"git-sha1", "gitignore_filtered", "raw", gitDigest.value}},
       "complete", "different"},
      {"git against its tree digest", git, Source{mapdoc::SourceMode::kDirectory, "", "", "", gitDigest}, "complete",
       "same"},
      {"other value, partial binding", git,
       Source{mapdoc::SourceMode::kDirectory, "", "", "",
              Digest{"git-sha1", "gitignore_filtered", "git_normalized", "ab"}},
       "partial", "unknown"},
      {"other value, no binding", git,
       Source{mapdoc::SourceMode::kDirectory, "", "", "",
              Digest{"git-sha1", "gitignore_filtered", "git_normalized", "ab"}},
       "", "unknown"},
      {"other value, complete binding", git,
       Source{mapdoc::SourceMode::kDirectory, "", "", "",
              Digest{"git-sha1", "gitignore_filtered", "git_normalized", "ab"}},
       "complete", "different"},
      {"plain sha256", git,
       Source{mapdoc::SourceMode::kDirectory, "", "", "",
              Digest{"sha256", "gitignore_filtered", "git_normalized", kTree}},
       "partial", "different"},
      {"raw all entries", git,
       Source{mapdoc::SourceMode::kDirectory, "", "", "", Digest{"git-sha1", "all_entries", "raw", kTree}}, "partial",
       "different"},
      {"sha1 digest against a 64-digit tree",
       Source{mapdoc::SourceMode::kGit, "HEAD", "", std::string(64, 'c'), std::nullopt},
       Source{mapdoc::SourceMode::kDirectory, "", "", "",
              Digest{"git-sha1", "gitignore_filtered", "git_normalized", std::string(64, 'c')}},
       "partial", "different"},
  };
  for (const Case& c : cases) {
    Document b = BaseMap(), h = BaseMap();
    b.source = c.base;
    h.source = c.head;
    // The complete answer from BaseMap has to go first, or the head would state two bindings for
    // the whole map.
    std::erase_if(h.coverage, [](const auto& q) { return q.question == "source_binding"; });
    if (!c.headBinding.empty()) {
      h.coverage.push_back(
          {"source_binding",
           ".",
           {*mapdoc::ParseCoverageStatus(c.headBinding),
            c.headBinding == "complete" ? std::vector<std::string>{} : std::vector<std::string>{"x"}}});
    }
    if (c.head.mode == mapdoc::SourceMode::kDirectory && !c.head.digest && c.headBinding.empty())
      h.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kUnknown, {"x"}}});
    base::Result<Report> r = Compare(base::Context(), b, h);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
    EXPECT_EQ(Spell(r->source_binding), c.want) << c.name;
    // The caveat must appear exactly when the binding is unknown, so both its absence and its
    // presence are checked.
    bool unboundCaveat =
        std::find(r->caveats.begin(), r->caveats.end(),
                  "source identity is not fully bound; the caller selected this pairing") != r->caveats.end();
    EXPECT_EQ(unboundCaveat, c.want == "unknown") << c.name;
  }
}

TEST(Compare, ProducersCoverageAndLedger) {
  // A rule in another version: different observers. A rule only one map uses: still the same.
  Document b = BaseMap(), h = BaseMap();
  // The head now uses the rule in versions 1.0.0 and 2.0.0, the base in 1.0.0 alone. A rule shared
  // by both maps must have the same versions in each.
  NodeOf(h, "package").evidence = {Rule("package/x", "2.0.0")};
  Report r = CompareOK(b, h);
  EXPECT_EQ(r.observer_compatibility, "different");
  h = BaseMap();
  // The producer "new" has no counterpart in the base, so there is nothing to disagree with.
  NodeOf(h, "package").evidence = {
      {"declared_config", "package/x", std::nullopt, "file", mapdoc::Producer{"new", "1"}, std::nullopt}};
  EXPECT_EQ(CompareOK(b, h).observer_compatibility, "same");
  // A rule used in two versions in the base and one in the head.
  b = BaseMap();
  NodeOf(b, "package").evidence.push_back(Rule("package/x", "0.9"));
  EXPECT_EQ(CompareOK(b, BaseMap()).observer_compatibility, "different");

  // Question coverage: one only in the head, one whose reasons alone differ.
  b = BaseMap();
  h = BaseMap();
  SetCoverage(b, "packages", mapdoc::CoverageStatus::kPartial);
  SetCoverage(h, "packages", mapdoc::CoverageStatus::kPartial);
  // The status stays partial on both sides; the extra reason is enough for an entry in the
  // coverage changes.
  for (auto& q : h.coverage) {
    if (q.question == "packages") q.coverage.reasons.push_back("more");
  }
  // Ledger: one more run for the same triple; a state change in another.
  h.coverage_ledger.push_back({"semgrep", "sarif", ".", mapdoc::LedgerBinding::kVerified, true, {"a.go"}, "ran", ""});
  // One entry per side for this triple, so the fields can be compared one by one and `state` is
  // the one that differs. With one run against two for the semgrep triple, the whole set of fields
  // is listed instead.
  b.coverage_ledger.push_back({"noir", "json", "src", mapdoc::LedgerBinding::kUnknown, false, {}, "skipped", ""});
  h.coverage_ledger.push_back({"noir", "json", "src", mapdoc::LedgerBinding::kUnknown, false, {}, "failed", ""});
  r = CompareOK(b, h);
  ASSERT_EQ(r.coverage_changes.size(), 1u);  // the "packages" entry at ".": only its reasons differ
  Forms f = Render(r);
  EXPECT_EQ(
      f.json.substr(f.json.find("\"coverage_changes\"")),
      R"("coverage_changes":[{"question":"packages","scope":".","base":{"present":true,"status":"partial","reasons":["limit"]},)"
      R"("head":{"present":true,"status":"partial","reasons":["limit","more"]}}],"coverage_ledger_status":"changed",)"
      R"("coverage_ledger_changes":[{"tool":"noir","report_kind":"json","scope":"src","status":"changed","fields":["state"]},)"
      R"({"tool":"semgrep","report_kind":"sarif","scope":".","status":"changed","fields":["runs","binding","ran","covered_files","state","reason"]}],)"
      R"("caveats":["provider run coverage changed separately from source material",)"
      R"("source ancestry and merge-base are not inferred; the caller selected this pairing"]})");
  EXPECT_TRUE(base::Contains(f.markdown, "**Provider coverage:** changed (2 change(s))\n\n"));
  EXPECT_TRUE(base::Contains(f.text, "Provider coverage: changed (2 changes)\n"));

  // The same ledger entries in another order: nothing changed.
  b = BaseMap();
  h = BaseMap();
  // Both ledgers hold the verified and the unknown run of one triple, in opposite order, so runs
  // of a triple must be compared without regard to position.
  b.coverage_ledger.push_back({"semgrep", "sarif", ".", mapdoc::LedgerBinding::kUnknown, false, {}, "ran", "again"});
  h.coverage_ledger.insert(h.coverage_ledger.begin(), b.coverage_ledger.back());
  EXPECT_TRUE(CompareOK(b, h).coverage_ledger_changes.empty());
}

TEST(Compare, RoutingRemovedShowsAbsentView) {
  Document b = BaseMap(), h = BaseMap();
  // The question is in the head alone. The base side is then a default CoverageView: JSON gives
  // `present` as false, leaves out the status and writes the reasons as null.
  h.coverage.push_back({"routing", ".", {mapdoc::CoverageStatus::kUnknown, {"unsupported"}}});
  Report r = CompareOK(b, h);
  ASSERT_EQ(r.coverage_changes.size(), 1u);
  EXPECT_EQ(r.coverage_changes[0].base, CoverageView{});
  EXPECT_TRUE(base::Contains(ToJSON(r), R"("base":{"present":false,"reasons":null})"));
}

TEST(Compare, InvalidMaps) {
  Document bad = BaseMap();
  // Normalising inside Compare rejects this kind, and the error names the map it came from while
  // still matching the sentinel.
  bad.kind = "profile";
  base::Result<Report> r = Compare(base::Context(), BaseMap(), bad);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "head map: invalid map document: kind must be map");
  EXPECT_TRUE(base::Is(r.error(), mapdoc::kErrInvalidMapDocument));
  // With both maps invalid the base is reported, as it is normalised first.
  r = Compare(base::Context(), bad, bad);
  EXPECT_EQ(r.error().message(), "base map: invalid map document: kind must be map");
}

// Repository text cannot forge lines, sections or code spans of the Markdown.
TEST(WriteMarkdown, NeutralisesRepositoryText) {
  Document b = BaseMap(), h = BaseMap();
  // Holds characters that could end a code span or a line: backtick, line feed, carriage return
  // and U+2028. Each backtick becomes an apostrophe and each line break character one U+FFFD, so a
  // carriage return with a line feed yields two.
  NodeOf(h, "component").name = "api`\n### Forged\r\n- `+` **added** `x\xe2\x80\xa8y";
  Report r = CompareOK(b, h);
  std::ostringstream out;
  ASSERT_TRUE(WriteMarkdown(out, r).ok());
  EXPECT_TRUE(base::Contains(out.str(),
                             "### Components\n\n- `~` **changed** `api'\xEF\xBF\xBD### Forged\xEF\xBF\xBD\xEF\xBF\xBD- "
                             "'+' **added** 'x\xEF\xBF\xBDy (component/x)` [name]\n\n"))
      << out.str();
  EXPECT_FALSE(base::Contains(out.str(), "\n### Forged"));
}

TEST(WriteMarkdown, IndeterminateReport) {
  Document b = BaseMap(), h = BaseMap();
  // No edge of BaseMap ends at an interface or content node, so the nodes can go without touching
  // the edges.
  std::erase_if(h.nodes, [](const Node& n) {
    return n.kind == mapdoc::NodeKind::kInterface || n.kind == mapdoc::NodeKind::kContent;
  });
  SetCoverage(h, "interfaces", mapdoc::CoverageStatus::kPartial);
  SetCoverage(h, "content", mapdoc::CoverageStatus::kUnknown);
  NodeOf(h, "deployable").properties["image"] = "web";
  NodeOf(h, "package").evidence[0].path = "package/y";  // immaterial: not shown
  Report r = CompareOK(b, h);
  EXPECT_EQ(Spell(r.status), "changed");
  std::ostringstream out;
  ASSERT_TRUE(WriteMarkdown(out, r).ok());
  // Worked through: two nodes removed, deployable and package changed, and component, capability
  // and the `runs` edge left, hence 0, 2, 2, 3. One change is material, the image property; the
  // package counts as changed but has no entry.
  EXPECT_EQ(out.str(),
            "## Architecture diff: 1 material change(s)\n\n"
            "**Source binding:** same | **Observer compatibility:** same\n\n"
            "| Added | Removed | Changed | Unchanged |\n|---|---|---|---|\n| 0 | 2 | 2 | 3 |\n\n"
            "### Deployables\n\n- `~` **changed** `deployable-name (deployable/x)` [properties]\n\n"
            "### Interfaces\n\n- `-` **removed** `interface-name (interface/x)` _(coverage incomplete)_: interfaces "
            "coverage in the head map is partial\n\n"
            "### Other\n\n- `-` **removed** `content: content-name (content/x)` _(coverage incomplete)_: content "
            "coverage in the head map is unknown\n\n"
            "> **Note:** 2 removal(s) are indeterminate \xE2\x80\x94 the head map's coverage is incomplete for those "
            "observations, so absence cannot be confirmed as deletion.\n\n"
            "> **Caveat:** incomplete head coverage prevents one or more absences from being confirmed as removals\n"
            "> **Caveat:** source ancestry and merge-base are not inferred; the caller selected this pairing\n\n");
}

TEST(WriteMarkdown, StopsAtFailedWrite) {
  std::ostringstream out;
  // A stream in this state refuses each write, so both writers have to return an error rather than
  // report success.
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(WriteMarkdown(out, CompareOK(BaseMap(), BaseMap())).ok());
  EXPECT_FALSE(writeMapComparison(out, CompareOK(BaseMap(), BaseMap())).ok());
}

// Each status word is spelled from its table in every form of the report: the JSON members, the text lines and the
// Markdown entries.
TEST(Vocabulary, StatusWordsInEveryForm) {
  static constexpr std::string_view kSymbols[] = {"+", "-", "~"};
  for (size_t i = 0; i < std::size(kChangeStatuses); ++i) {
    // The cast relies on the enumerators having the order of the word table, which the Spell and
    // ParseWord checks below confirm; `kSymbols` follows the same order.
    const auto status = static_cast<ChangeStatus>(i);
    const std::string word(kChangeStatuses[i]);
    SCOPED_TRACE(word);
    EXPECT_EQ(Spell(status), word);
    ASSERT_TRUE(base::ParseWord<ChangeStatus>(word).has_value());
    EXPECT_EQ(*base::ParseWord<ChangeStatus>(word), status);
    // Filled by hand rather than by Compare, so that one change and one ledger entry carry the
    // status under test. The change is marked material because the Markdown leaves immaterial ones
    // out.
    Report r;
    r.changes.push_back({"node", "component:1", "component", "api", status, std::nullopt, true, "observed", ""});
    r.coverage_ledger_changes.push_back({"semgrep", "sarif", ".", status, {}});
    const Forms f = Render(r);
    EXPECT_TRUE(base::Contains(f.json, R"("label":"api","status":")" + word + "\",")) << f.json;
    EXPECT_TRUE(base::Contains(f.json, R"("scope":".","status":")" + word + "\",")) << f.json;
    EXPECT_TRUE(base::Contains(f.text, "\n" + word + " node component:1 (observed)\n")) << f.text;
    EXPECT_TRUE(base::Contains(f.markdown, "- `" + std::string(kSymbols[i]) + "` **" + word + "** `api`\n"))
        << f.markdown;
  }
  for (size_t i = 0; i < std::size(kComparisonStatuses); ++i) {
    const auto status = static_cast<ComparisonStatus>(i);
    const std::string word(kComparisonStatuses[i]);
    SCOPED_TRACE(word);
    EXPECT_EQ(*base::ParseWord<ComparisonStatus>(word), status);
    // The remaining fields keep their defaults, hence the empty schema version and kind in the
    // expected JSON.
    Report r;
    r.status = status;
    const Forms f = Render(r);
    EXPECT_TRUE(base::HasPrefix(f.json, R"({"schema_version":"","kind":"","status":")" + word + "\",")) << f.json;
    EXPECT_TRUE(base::HasPrefix(f.text, "Map comparison: " + word + "\n")) << f.text;
  }
  // Parsing is case-sensitive, and a word from another status table is not accepted.
  EXPECT_FALSE(base::ParseWord<ChangeStatus>("Added").has_value());
  EXPECT_FALSE(base::ParseWord<ComparisonStatus>("same").has_value());
}

}  // namespace
}  // namespace tovrik::mapdiff

/*
 * Checks that a map document has one canonical form and one JSON text, whatever order its records
 * or path spellings came in. Documents are built from small helper records or by GenerateMap,
 * passed through Normalize or NormalizeWithFreshIDs, and compared as documents or as the bytes
 * that Marshal and MarshalNormalized give. Reading goes through UnmarshalStrict, fed with written
 * text, with the same text re-encoded by a Python process and with JSON made by hand. The failure
 * cases compare whole messages, so wording, the order of the checks and byte offsets are all fixed
 * by these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/test_oracle.h"
#include "mapdoc/testmap.h"

namespace tovrik::mapdoc {
namespace {

using testing::GenerateMap;
using testing::RunPython;

// The initialisers go by position in Evidence, so a member inserted there shifts them. The span
// stays unset; a test that needs one assigns it afterwards, as ExactText does.
Evidence RuleEvidence(std::string path, std::string basis = "declared_config") {
  return {std::move(basis), std::move(path), std::nullopt, "file", Producer{"tovrik/r", "1.0.0"}, std::nullopt};
}

// A document from New with one coverage entry. EqualsOneIndentedWriter normalises it without nodes
// or edges, so it is valid as it stands and other tests can add records to it.
Document Unbound() {
  Document d = New();
  d.coverage.push_back({"source_binding", ".", {CoverageStatus::kUnknown, {"no digest"}}});
  return d;
}

// NewNode computes the id from kind, paths and discriminator at this moment. A test that changes
// the paths later has to clear the id too, or it no longer fits the record.
Node Component(std::vector<std::string> paths, std::string disc = "") {
  Node n = NewNode(NodeKind::kComponent, paths, disc);
  n.coverage = {CoverageStatus::kComplete, {}};
  n.evidence.push_back(RuleEvidence("a/package.json"));
  return n;
}

// Each call advances the caller's generator, so the order of the calls is part of what a seed
// reproduces. The permutation std::shuffle makes may differ between standard libraries.
template <typename T>
void Shuffle(std::vector<T>& v, std::mt19937_64& rng) {
  std::shuffle(v.begin(), v.end(), rng);
}

// Normalising is idempotent, and the canonical text does not depend on the order producers added anything in.
TEST(Normalize, IdempotentAndOrderIndependent) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    // Asks for 47 nodes at seed 1 and 124 at seed 12. The map is kept as generated, since it is
    // both marshalled and shuffled below.
    Document m = GenerateMap(seed, {.nodes = 40 + seed * 7});
    base::Result<Document> once = Normalize(m);
    ASSERT_TRUE(once.ok()) << seed << ": " << once.error().message();
    base::Result<Document> twice = Normalize(*once);
    ASSERT_TRUE(twice.ok()) << twice.error().message();
    EXPECT_EQ(*twice, *once) << seed;
    base::Result<std::string> text = Marshal(m);
    ASSERT_TRUE(text.ok());
    // Marshal accepts the raw and the normalised map alike and must give one text for both.
    EXPECT_EQ(*Marshal(*once), *text);
    // What Normalize returned is written as it stands, to the same text.
    EXPECT_EQ(*MarshalNormalized(*once), *text) << seed;

    // Seeded with the loop's own number, so the seed printed by a failing check is enough to
    // repeat it.
    std::mt19937_64 rng(seed);
    Document shuffled = m;
    Shuffle(shuffled.nodes, rng);
    Shuffle(shuffled.edges, rng);
    Shuffle(shuffled.coverage, rng);
    Shuffle(shuffled.coverage_ledger, rng);
    Shuffle(shuffled.analyzer_coverage, rng);
    Shuffle(shuffled.analyzer_blind_spots, rng);
    for (Node& n : shuffled.nodes) {
      Shuffle(n.evidence, rng);
      Shuffle(n.facts, rng);
      Shuffle(n.paths, rng);
      Shuffle(n.coverage.reasons, rng);
      // Without an id, Normalize computes one from the fields. Equal text below therefore also
      // shows that the id does not depend on the order of the paths.
      n.id.clear();
    }
    for (CoverageLedgerEntry& l : shuffled.coverage_ledger) Shuffle(l.covered_files, rng);
    EXPECT_EQ(*Marshal(shuffled), *text) << seed;
    // The map is given away here, so it must not be read after this line; the Marshal check that
    // needs it comes first.
    base::Result<Document> moved = Normalize(std::move(shuffled));
    ASSERT_TRUE(moved.ok()) << moved.error().message();
    EXPECT_EQ(*MarshalNormalized(*moved), *text) << seed;
  }
}

// The text of a normalised document, made record by record into a buffer of its counted size, equals what one
// indented writer gives for the whole document: maps with and without nodes and edges, text that needs escapes.
TEST(MarshalNormalized, EqualsOneIndentedWriter) {
  std::vector<Document> cases;
  // Asks for 16 to 71 nodes, which gives texts of quite different sizes for the exact count to
  // match.
  for (uint64_t seed = 1; seed <= 6; ++seed) cases.push_back(GenerateMap(seed, {.nodes = 5 + seed * 11}));
  // Neither nodes nor edges: both lists are empty. The case after it has a node but still no edge.
  cases.push_back(Unbound());
  Document nodesOnly = Unbound();
  nodesOnly.nodes.push_back(Component({"a"}));
  // The newline, the quotes and the control character take more bytes in JSON than in memory, so a
  // size counted from the raw text would come out too small.
  nodesOnly.nodes.back().name = "line\nfeed \"quoted\" \x01";
  cases.push_back(nodesOnly);
  for (size_t i = 0; i < cases.size(); ++i) {
    base::Result<Document> canonical = Normalize(cases[i]);
    ASSERT_TRUE(canonical.ok()) << i << ": " << canonical.error().message();
    // The reference text, including the final newline that ExactText shows. The writer gets the
    // normalised document, because WriteJson is not asked to put anything in order.
    json::Writer w(json::Style::kIndent);
    WriteJson(w, *canonical);
    base::Result<std::string> want = w.Document();
    ASSERT_TRUE(want.ok());
    base::Result<std::string> got = MarshalNormalized(*canonical);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(*got, *want) << i;
    EXPECT_EQ(got->size(), got->capacity()) << i;  // counted exactly: one buffer, never grown
  }
}

// Ledger entries that share tool, report kind, scope, binding and state are ordered by their whole content.
TEST(Normalize, LedgerTiesOrderedByContent) {
  Document d = Unbound();
  // The three entries differ only in the flag, the covered files and the last text, so nothing
  // short of their content can order them.
  CoverageLedgerEntry a{"semgrep", "sarif", ".", LedgerBinding::kVerified, true, {"b"}, "ran", "second"};
  CoverageLedgerEntry b{"semgrep", "sarif", ".", LedgerBinding::kVerified, false, {"a"}, "ran", "first"};
  CoverageLedgerEntry c{"semgrep", "sarif", ".", LedgerBinding::kVerified, true, {"a"}, "ran", "first"};
  d.coverage_ledger = {a, b, c};
  Document e = d;
  // The same entries in another order; a sort that left ties as they came would give two different
  // lists.
  e.coverage_ledger = {c, a, b};
  base::Result<Document> x = Normalize(d), y = Normalize(e);
  ASSERT_TRUE(x.ok() && y.ok());
  EXPECT_EQ(x->coverage_ledger, y->coverage_ledger);
  EXPECT_EQ(x->coverage_ledger[0], b);  // "ran":false sorts before "ran":true
  // Between these two both the file list and the last text put c before a, so the result does not
  // hang on which of them is compared first.
  EXPECT_EQ(x->coverage_ledger[1], c);
}

TEST(Normalize, CanonicalForms) {
  Document d = Unbound();
  // Three spellings of one path. After cleaning they are equal and fold into the single "a"
  // expected below.
  Node n = Component({"a", "./a", "a/"});
  // Cleared so that the id is computed by Normalize, over the folded path list.
  n.id.clear();
  n.evidence.push_back(RuleEvidence("./b//c"));
  n.evidence.push_back(RuleEvidence("a/package.json"));  // identical items both stay
  // Reasons are sorted and a repeated one is dropped: z, a, z becomes a, z.
  n.coverage = {CoverageStatus::kPartial, {"z", "a", "z"}};
  // Added before "alpha" on purpose of the check at the end, which expects the facts sorted by
  // kind.
  n.facts.push_back({"zeta", "", "", "", "", {}, {CoverageStatus::kComplete, {}}, {RuleEvidence("f")}});
  n.facts.push_back({"alpha", "", "", "", "", {}, {CoverageStatus::kComplete, {}}, {RuleEvidence("f")}});
  d.nodes.push_back(n);
  // This pair tells a key with a separator from plain joining: "ab." would sort before "ax", while
  // with a NUL between question and scope "a" comes first.
  d.coverage.push_back({"ab", ".", {CoverageStatus::kComplete, {}}});
  d.coverage.push_back({"a", "x", {CoverageStatus::kComplete, {}}});
  base::Result<Document> out = Normalize(d);
  ASSERT_TRUE(out.ok()) << out.error().message();
  const Node& o = out->nodes[0];
  EXPECT_EQ(o.paths, std::vector<std::string>{"a"});
  EXPECT_EQ(o.id, NodeID(NodeKind::kComponent, {"a"}, ""));
  EXPECT_EQ(o.coverage.reasons, (std::vector<std::string>{"a", "z"}));
  // One item from Component and two added here. Evidence is sorted but, unlike paths and reasons,
  // keeps its duplicates, so the two equal items stand side by side before "b/c".
  ASSERT_EQ(o.evidence.size(), 3u);
  EXPECT_EQ(o.evidence[0], o.evidence[1]);
  EXPECT_EQ(o.evidence[0].path, "a/package.json");
  EXPECT_EQ(o.evidence[2].path, "b/c");
  EXPECT_EQ(o.facts[0].kind, "alpha");
  // "a" NUL "x" sorts before "ab" NUL ".".
  EXPECT_EQ(out->coverage[0].question, "a");
  EXPECT_EQ(out->coverage[1].question, "ab");
  EXPECT_EQ(d.nodes[0].paths.size(), 3u);  // the input is left alone
}

TEST(Normalize, NoncanonicalIdsAndFirstFailure) {
  Document d = Unbound();
  Node good = Component({"a"});
  Node wrong = Component({"b"});
  // A well-formed id of another record, the same path with a different discriminator. It is
  // refused because it does not match the fields, not because of its shape.
  wrong.id = NodeID(NodeKind::kComponent, {"b"}, "other");
  Node wrong2 = Component({"c"});
  wrong2.id = "component:bad";
  // Two nodes and the edge below are wrong at once. The message must name `wrong`, which stands
  // before `wrong2`, and no edge while a node is at fault.
  d.nodes = {good, wrong, wrong2};
  Edge e = NewEdge(EdgeType::kContains, good.id, good.id, "");
  e.id = "edge-contains:bad";
  d.edges = {e};
  base::Result<Document> out = Normalize(d);
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(base::Is(out.error(), kErrInvalidMapDocument));
  EXPECT_EQ(out.error().message(), "invalid map document: node \"" + wrong.id + "\" has noncanonical id");
  // With the bad nodes gone the edge's own failure comes to light.
  d.nodes = {good};
  EXPECT_EQ(Normalize(d).error().message(), "invalid map document: edge \"edge-contains:bad\" has noncanonical id");
  d.edges.clear();
  d.nodes[0].paths.clear();
  // Keeping the old id would break two rules at once. With it cleared, the message carries the id
  // computed for an empty path list.
  d.nodes[0].id.clear();
  EXPECT_EQ(Normalize(d).error().message(),
            "invalid map document: node \"" + NodeID(NodeKind::kComponent, {}, "") + "\" has no identity path");
}

// A document whose ids were computed from the records' fields, with raw paths and text, normalises to the same
// document whether the ids are verified or trusted, and a record that breaks a rule is still refused.
TEST(NormalizeWithFreshIDs, EqualsNormalizeAndStillValidates) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    Document m = GenerateMap(seed, {.nodes = 30 + seed * 11});
    // Paths that need cleaning and a discriminator ending in a lone UTF-8 lead byte. NewNode's id
    // must already be the one that the cleaned record gives, or Normalize would refuse it as
    // noncanonical.
    Node raw = NewNode(NodeKind::kComponent, {"b\\x", "./a/", "a"}, std::string("caf\xc3", 4));
    raw.coverage = {CoverageStatus::kComplete, {}};
    raw.evidence.push_back(RuleEvidence("./a/package.json"));
    m.nodes.push_back(raw);
    // The same for an edge: its last argument holds a byte that is not UTF-8, and the id must
    // survive the replacement of that byte.
    m.edges.push_back(NewEdge(EdgeType::kContains, raw.id, m.nodes.front().id, "raw\xff"));
    m.edges.back().coverage = {CoverageStatus::kComplete, {}};
    m.edges.back().evidence.push_back(RuleEvidence("a"));
    base::Result<Document> verified = Normalize(m);
    ASSERT_TRUE(verified.ok()) << seed << ": " << verified.error().message();
    // The explicit copy leaves `m` whole, as the refused variant below is made from it.
    base::Result<Document> trusted = NormalizeWithFreshIDs(base::Context(), Document(m));
    ASSERT_TRUE(trusted.ok()) << seed << ": " << trusted.error().message();
    EXPECT_EQ(*trusted, *verified) << seed;

    // Fresh ids spare only the id check: an edge without evidence is refused with the same message
    // on both routes.
    Document bad = m;
    bad.edges.back().evidence.clear();
    base::Result<Document> refused = NormalizeWithFreshIDs(base::Context(), Document(bad));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), Normalize(bad).error().message());
  }
}

// A map long enough to be normalised and validated a run of records at a time still names the first record that
// fails, in the order of the records, as one pass would.
TEST(Normalize, LongMapNamesTheFirstFailure) {
  Document d = Unbound();
  // Distinct paths, p0 to p35999, so that no two nodes share an id.
  for (int i = 0; i < 36000; ++i) d.nodes.push_back(Component({"p" + std::to_string(i)}));
  // Sorted by id beforehand, so an index used below is also the record's place in canonical order
  // and "first" has one meaning.
  std::sort(d.nodes.begin(), d.nodes.end(), [](const Node& a, const Node& b) { return a.id < b.id; });
  // Links each node to the next, which gives 35999 edges; the indices used below, up to 33000, lie
  // within that.
  for (size_t i = 0; i + 1 < d.nodes.size(); ++i) {
    Edge e = NewEdge(EdgeType::kContains, d.nodes[i].id, d.nodes[i + 1].id, "");
    e.coverage = {CoverageStatus::kComplete, {}};
    e.evidence.push_back(RuleEvidence("a"));
    d.edges.push_back(std::move(e));
  }
  std::sort(d.edges.begin(), d.edges.end(), [](const Edge& a, const Edge& b) { return a.id < b.id; });
  // The untouched map has to pass, so the failures below can only come from the faults planted in
  // the copies.
  ASSERT_TRUE(Normalize(d).ok());

  Document nodes = d;
  // Both nodes get the id of a path they do not have. The one at 20000 must be named, even if the
  // one at 30000 is found earlier by a run working beside it.
  nodes.nodes[30000].id = NodeID(NodeKind::kComponent, {"elsewhere"}, "");
  nodes.nodes[20000].id = NodeID(NodeKind::kComponent, {"other"}, "");
  EXPECT_EQ(Normalize(nodes).error().message(),
            "invalid map document: node \"" + nodes.nodes[20000].id + "\" has noncanonical id");

  Document edges = d;
  // Three faults of different kinds, at 33000, 20000 and 15000. The message tells which record was
  // reported, and expecting the one at 15000 fixes that records are judged in their order and not
  // one rule after another.
  edges.edges[33000].evidence.clear();
  edges.edges[20000].evidence[0].path = "/abs";
  edges.edges[15000].evidence[0].basis = "guess";
  base::Result<Document> out = NormalizeWithFreshIDs(base::Context(), Document(edges));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(),
            "invalid map document: edge \"" + edges.edges[15000].id + "\": invalid basis \"guess\"");
  // Plain validation of the same map must agree with the route through normalisation, down to the
  // text.
  EXPECT_EQ(Validate(edges).message(), out.error().message());
}

TEST(Marshal, ExactText) {
  Document d = Unbound();
  Node n = Component({"a"});
  n.name = "<api> & co";
  // Added as z, b and written as b, z; the byte that is not UTF-8 comes out as U+FFFD.
  n.properties = {{"z", "1"}, {"b", "\xff"}};
  n.evidence[0].span = Span{3, 0, 4, 2};
  d.nodes.push_back(n);
  base::Result<std::string> text = Marshal(d);
  ASSERT_TRUE(text.ok()) << text.error().message();
  // The computed id is spliced in, and the replacement character sits in an ordinary literal
  // because a raw one does not process escapes. The text also fixes what is omitted: the
  // document's empty lists and the node's empty reasons are written as [], while its empty facts
  // have no member.
  const std::string want = R"({
  "schema_version": "1.0.0",
  "kind": "map",
  "status": "unknown",
  "source": {
    "mode": "directory"
  },
  "coverage": [
    {
      "question": "source_binding",
      "scope": ".",
      "status": "unknown",
      "reasons": [
        "no digest"
      ]
    }
  ],
  "coverage_ledger": [],
  "analyzer_coverage": [],
  "analyzer_blind_spots": [],
  "nodes": [
    {
      "id": ")" + n.id +
                           R"(",
      "kind": "component",
      "name": "\u003capi\u003e \u0026 co",
      "paths": [
        "a"
      ],
      "coverage": {
        "status": "complete",
        "reasons": []
      },
      "evidence": [
        {
          "basis": "declared_config",
          "path": "a/package.json",
          "span": {
            "start_line": 3,
            "end_line": 4,
            "end_column": 2
          },
          "source_kind": "file",
          "rule": {
            "id": "tovrik/r",
            "version": "1.0.0"
          }
        }
      ],
      "properties": {
        "b": ")"
                           "\xef\xbf\xbd"
                           R"(",
        "z": "1"
      }
    }
  ],
  "edges": []
}
)";
  EXPECT_EQ(*text, want);
  base::Result<Document> canonical = Normalize(d);
  ASSERT_TRUE(canonical.ok()) << canonical.error().message();
  EXPECT_EQ(*MarshalNormalized(*canonical), want);
}

// Reading back what was written gives the same document, over generated maps of every record kind; python's
// json re-encoding the text differently (ASCII escapes, no white space, members reversed) reads the same too.
TEST(UnmarshalStrict, RoundTripsGeneratedMaps) {
  std::vector<Document> canonical;
  std::string texts;  // every map's text, each followed by a zero byte (one python run for all)
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    // What is read back is compared with the normalised map, not with this one, since Marshal
    // writes the canonical form.
    Document m = GenerateMap(seed * 101, {.nodes = 60});
    base::Result<Document> c = Normalize(m);
    ASSERT_TRUE(c.ok()) << c.error().message();
    std::string text = *Marshal(m);
    base::Result<Document> back = UnmarshalStrict(text);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, *c) << seed;
    canonical.push_back(*c);
    texts += text;
    // Valid JSON holds no raw zero byte, as control characters in strings must be escaped, so this
    // cannot split a text in the middle.
    texts.push_back('\0');
  }
  // The script drops the empty piece after the last zero byte, reverses the members of each object
  // at every depth but leaves lists in order, and ends each text with white space and a zero byte
  // of its own.
  auto [status, out] = RunPython(
      "import json, sys\n"
      "def rev(v):\n"
      "    if isinstance(v, dict): return {k: rev(v[k]) for k in reversed(list(v))}\n"
      "    if isinstance(v, list): return [rev(x) for x in v]\n"
      "    return v\n"
      "for t in sys.stdin.buffer.read().split(b'\\0')[:-1]:\n"
      "    doc = json.loads(t.decode('utf-8'))\n"
      "    sys.stdout.write(json.dumps(rev(doc), ensure_ascii=True, separators=(',', ':')) + '\\n\\t \\n\\0')\n",
      texts);
  ASSERT_EQ(status, 0) << out;
  // The length is given because a view made from the bare literal would end at the zero byte and
  // be empty.
  std::vector<std::string_view> others = base::Split(out, std::string_view("\0", 1));
  // The output ends with a separator, so 8 maps give 9 pieces, the last of them empty.
  ASSERT_EQ(others.size(), canonical.size() + 1);
  for (size_t i = 0; i < canonical.size(); ++i) {
    base::Result<Document> viaPython = UnmarshalStrict(others[i]);
    ASSERT_TRUE(viaPython.ok()) << viaPython.error().message();
    EXPECT_EQ(*viaPython, canonical[i]) << i;
  }
}

// Each extra is one or more whole members with a comma after the last. `docExtra` lands before
// "nodes" and `nodeExtra` before "evidence", so both can repeat members that came earlier. The
// node has no id and the document no edges. Refusals replaces exact pieces of this text, so its
// spacing and member order matter there.
std::string MinimalMap(std::string_view nodeExtra = "", std::string_view docExtra = "") {
  return R"({"schema_version":"1.0.0","kind":"map","status":"unknown","source":{"mode":"directory"},)"
         R"("coverage":[{"question":"source_binding","scope":".","status":"unknown","reasons":["x"]}],)" +
         std::string(docExtra) + R"("nodes":[{"kind":"component","paths":["a"],"coverage":{"status":"complete"},)" +
         std::string(nodeExtra) +
         R"("evidence":[{"basis":"declared_config","path":"a","source_kind":"file","span":{"start_line":1,"end_line":2},"rule":{"id":"r","version":"1"}}]}]})";
}

TEST(UnmarshalStrict, Accepts) {
  base::Result<Document> plain = UnmarshalStrict(MinimalMap() + " \n\t\r\n");
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  // The input gives no id, so it is computed while reading; a missing list of edges reads as an
  // empty one.
  EXPECT_EQ(plain->nodes[0].id, NodeID(NodeKind::kComponent, {"a"}, ""));
  EXPECT_TRUE(plain->edges.empty());

  // Names bound without regard to letter case; a repeated member keeps its last value, also a repeated record.
  base::Result<Document> loose = UnmarshalStrict(
      MinimalMap(R"("Name":"first","NAME":"second","properties":{"k":"1","k":"2","K":null},)",
                 R"("STATUS":"complete","Status":"partial","source":{"mode":"git"},"source":{"mode":"directory"},)"));
  ASSERT_TRUE(loose.ok()) << loose.error().message();
  // Three members bind to the status in turn, unknown, complete and partial, and the last one
  // stays.
  EXPECT_EQ(loose->status, CoverageStatus::kPartial);
  // Only the last of repeated status members must be a word of the vocabulary.
  base::Result<Document> last =
      UnmarshalStrict(base::ReplaceAll(MinimalMap(), R"("coverage":{"status":"complete"})",
                                       R"("coverage":{"status":"bogus","status":"complete"})"));
  ASSERT_TRUE(last.ok()) << last.error().message();
  // The source is given as directory, git and directory again; the result carries the last and
  // nothing else.
  EXPECT_EQ(loose->source, (Source{SourceMode::kDirectory, "", "", "", std::nullopt}));
  EXPECT_EQ(loose->nodes[0].name, "second");
  // Property names are data, not member names, so "k" and "K" stay apart. The repeated "k" keeps
  // 2, and null becomes an empty string.
  EXPECT_EQ(loose->nodes[0].properties, (Properties{{"K", ""}, {"k", "2"}}));

  // Invalid UTF-8 and lone surrogates become U+FFFD; the id is computed over the replaced text.
  std::string raw = MinimalMap(R"("name":"caf)"
                               "\xe9"
                               R"( \udc00",)");
  base::Result<Document> text = UnmarshalStrict(raw);
  ASSERT_TRUE(text.ok()) << text.error().message();
  // One replacement character for the stray byte and one for the escaped surrogate, with the space
  // between them kept.
  EXPECT_EQ(text->nodes[0].name, "caf\xef\xbf\xbd \xef\xbf\xbd");
}

TEST(UnmarshalStrict, Refusals) {
  const std::string ok = MinimalMap();
  // If `from` does not occur, the text stays valid and the case fails at the check that it is
  // refused. The document status is matched together with the "source" after it, because the
  // coverage entry holds the same status word.
  auto replace = [&](std::string_view from, std::string_view to) { return base::ReplaceAll(ok, from, to); };
  struct Refusal {
    std::string text, want, at = {};  // `at`: the offset of this text ends the message
  };
  // The order of checks shows in a few of these. In the case with version "1.0" the status word is
  // wrong too, yet the version is named. That case swaps out the first 26 characters, which are
  // the opening brace and the whole schema_version member with its comma.
  const Refusal cases[] = {
      {"", "invalid map document: unexpected end of JSON input"},
      {"  ", "invalid map document: unexpected end of JSON input"},
      {"null", "invalid map document: schema_version must be \"1.0.0\""},
      {"{}", "invalid map document: schema_version must be \"1.0.0\""},
      {"[]", "invalid map document: a map document is a JSON object, not begin array at offset 0"},
      {ok + ok, "invalid map document: trailing JSON value"},
      {ok + "}", "invalid map document: trailing JSON value"},
      {ok + " x", "invalid map document: trailing JSON value"},
      {replace("\"start_line\":1", "\"start_line\":1.0"),
       "invalid map document: member \"start_line\" takes a whole number within the 64-bit range, not 1.0 at offset ",
       R"(1.0,)"},
      {replace("\"start_line\":1", "\"start_line\":1e0"),
       "invalid map document: member \"start_line\" takes a whole number within the 64-bit range, not 1e0 at offset ",
       R"(1e0,)"},
      {replace("\"end_line\":2", "\"end_line\":9223372036854775808"),
       "invalid map document: member \"end_line\" takes a whole number within the 64-bit range, not "
       "9223372036854775808 at offset ",
       R"(9223372036854775808)"},
      {replace("\"start_line\":1", "\"start_line\":\"1\""),
       "invalid map document: member \"start_line\" takes an integer, not string at offset ", R"("1")"},
      {replace("\"source_kind\":\"file\"", "\"source_kind\":\"file\",\"extra\":1"),
       "invalid map document: unknown member \"extra\" at offset ", R"("extra")"},
      {replace("\"kind\":\"map\"", "\"kind\":\"map\",\"Comment\":\"x\""),
       "invalid map document: unknown member \"Comment\" at offset ", R"("Comment")"},
      {replace("\"paths\":[\"a\"]", "\"paths\":\"a\""),
       "invalid map document: member \"paths\" takes a list, not string at offset ", R"("a","coverage")"},
      {replace("\"paths\":[\"a\"]", "\"paths\":[1]"),
       "invalid map document: member \"paths\" takes a string, not number at offset ", R"(1],)"},
      {replace("{\"mode\":\"directory\"}", "{\"mode\":true}"),
       "invalid map document: member \"mode\" takes a string, not true at offset ", R"(true)"},
      {replace("\"coverage\":{\"status\":\"complete\"}",
               "\"coverage\":{\"status\":\"complete\"},\"properties\":{\"a\":1}"),
       "invalid map document: member \"properties\" takes an object of strings, not number at offset ", R"(1},)"},
      {replace("]}]}", "]}]"), "invalid map document: unexpected end of JSON input"},
      // A status word outside the vocabulary, an absent one and a null one read as Validate words them; a wrong
      // version is still named before the document status.
      {replace("\"status\":\"unknown\",\"source\"", "\"status\":\"done\\n\",\"source\""),
       "invalid map document: invalid document status \"done\\n\""},
      {replace("\"status\":\"unknown\",\"source\"", "\"source\""),
       "invalid map document: invalid document status \"\""},
      {replace("\"status\":\"unknown\",\"source\"", "\"status\":\"Complete\",\"source\"")
           .replace(0, 26, R"({"schema_version":"1.0",)"),
       "invalid map document: schema_version must be \"1.0.0\""},
      {replace("\"coverage\":{\"status\":\"complete\"}", "\"coverage\":{\"status\":\"ok\"}"),
       "invalid map document: invalid coverage \"ok\""},
      {replace("\"coverage\":{\"status\":\"complete\"}", "\"coverage\":{\"reasons\":[\"r\"]}"),
       "invalid map document: invalid coverage \"\""},
      {replace("\"coverage\":{\"status\":\"complete\"}", "\"coverage\":null"),
       "invalid map document: invalid coverage \"\""},
      {replace("\"coverage\":{\"status\":\"complete\"},", ""), "invalid map document: invalid coverage \"\""},
      {replace("\"scope\":\".\",\"status\":\"unknown\"", "\"scope\":\".\",\"status\":null"),
       "invalid map document: invalid coverage \"\""},
  };
  for (const auto& [text, message, at] : cases) {
    std::string want = message;
    // This finds the first match, so `at` runs on past the faulty token where needed: "1.0" alone
    // would hit the schema version, while "1.0," meets only the start line.
    if (!at.empty()) want += std::to_string(text.find(at));
    base::Result<Document> r = UnmarshalStrict(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_TRUE(base::Is(r.error(), kErrInvalidMapDocument));
    EXPECT_EQ(r.error().message(), want) << text;
  }
}

}  // namespace
}  // namespace tovrik::mapdoc

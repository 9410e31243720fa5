// The closed vocabularies of the map through the saved-map reader and the writer: every word is read as its
// enumerator and written back as itself, and a word outside the vocabulary (also one in another letter case) is
// refused with the rule's own text.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "base/strings.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

// The id of the one node of Map(), of that kind.
std::string NodeOfKind(NodeKind kind) { return NodeID(kind, {"a"}, ""); }

// A valid map with one record of each kind that holds a vocabulary word.
std::string Map() {
  const std::string node = base::Quote(NodeOfKind(NodeKind::kContent));
  return R"({"schema_version":"1.0.0","kind":"map","status":"unknown","source":{"mode":"directory"},)"
         R"("coverage":[{"question":"source_binding","scope":".","status":"unknown","reasons":["x"]}],)"
         R"("coverage_ledger":[{"tool":"semgrep","report_kind":"sarif","scope":".","binding":"verified",)"
         R"("ran":true,"covered_files":["a/x.go"],"state":"ran","reason":"run"}],)"
         R"("analyzer_coverage":[{"component_id":"repository","language":"Go",)"
         R"("language_basis":"repository_population","tool":"semgrep","descriptor_version":"1",)"
         R"("descriptor_source":"builtin","expected_applicable":true,"ran":false,"covered_files":[],)"
         R"("not_covered":"not_run","reason":"r"}],)"
         R"("analyzer_blind_spots":[{"reason":"not_run","entries":1}],)"
         R"("nodes":[{"kind":"content","paths":["a"],"coverage":{"status":"complete"},)"
         R"("properties":{"role":"documentation"},)"
         R"("evidence":[{"basis":"declared_config","path":"a","source_kind":"file",)"
         R"("provider":{"id":"p","version":"1"}}]}],"edges":[{"type":"contains","from":)" +
         node + R"(,"to":)" + node +
         R"(,"coverage":{"status":"complete"},"evidence":[{"basis":"declared_config",)"
         R"("path":"a","source_kind":"file","provider":{"id":"p","version":"1"}}]}]})";
}

struct Vocabulary {
  std::string name;
  std::span<const std::string_view> words;
  std::string member;   // the JSON member that holds the word
  std::string present;  // the word Map() holds there
  // The enumerator's position in its vocabulary, as the document read holds it.
  std::function<size_t(const Document&)> read;
  // The refusal of a word, after "invalid map document: ".
  std::function<std::string(std::string_view word)> refusal;
  // What else a map holding the word needs to stay valid.
  std::function<std::string(std::string text, std::string_view word)> adapt = {};
};

std::string Holding(const Vocabulary& v, std::string_view word) {
  std::string text = base::ReplaceAll(Map(), "\"" + v.member + "\":\"" + v.present + "\"",
                                      "\"" + v.member + "\":" + base::Quote(word));
  return v.adapt ? v.adapt(std::move(text), word) : text;
}

// A refusal that quotes the word between `before` and `after`.
std::function<std::string(std::string_view)> Quoting(std::string before, std::string after = "") {
  return [=](std::string_view word) { return before + " " + base::Quote(word) + after; };
}

// A refusal whose text does not depend on the word.
std::function<std::string(std::string_view)> Fixed(std::string text) {
  return [=](std::string_view) { return text; };
}

// An analyzer account's not_covered word and the blind spot that counts it go together.
std::function<std::string(std::string, std::string_view)> CountedAs(std::string member) {
  return [=](std::string text, std::string_view word) {
    if (!ParseWord<NotCovered>(word)) return text;
    return base::ReplaceAll(text, "\"" + member + "\":\"not_run\"", "\"" + member + "\":" + base::Quote(word));
  };
}

TEST(Vocabulary, EveryWordRoundTripsAndOthersAreRefused) {
  const Vocabulary vocabularies[] = {
      {"ledger binding", kLedgerBindings, "binding", "verified",
       [](const Document& d) { return static_cast<size_t>(d.coverage_ledger.at(0).binding); },
       Quoting("coverage ledger has invalid binding", "; valid values: verified, mismatch, unknown, caller_asserted")},
      {"source mode", kSourceModes, "mode", "directory",
       [](const Document& d) { return static_cast<size_t>(d.source.mode); },
       Fixed("source mode must be git or directory"),
       [](std::string text, std::string_view word) {
         if (word != "git") return text;
         return base::ReplaceAll(
             text, R"({"mode":"git"})",
             R"({"mode":"git","revision":"HEAD","tree":"4b825dc642cb6eb9a060e54bf8d69288fbee4904"})");
       }},
      {"language basis", kLanguageBases, "language_basis", "repository_population",
       [](const Document& d) { return static_cast<size_t>(d.analyzer_coverage.at(0).language_basis); },
       Quoting("analyzer coverage has invalid language_basis")},
      {"not covered", kNotCoveredValues, "not_covered", "not_run",
       [](const Document& d) { return static_cast<size_t>(d.analyzer_coverage.at(0).not_covered); },
       Quoting("analyzer coverage has invalid not_covered"), CountedAs("reason")},
      {"blind spot", kNotCoveredValues, "reason", "not_run",
       [](const Document& d) { return static_cast<size_t>(d.analyzer_blind_spots.at(0).reason); },
       Fixed("analyzer blind spot requires reason and positive entries"), CountedAs("not_covered")},
      // A record refused for its word is named by the id the word gives it.
      {"node kind", kNodeKinds, "kind", "content",
       [](const Document& d) { return static_cast<size_t>(d.nodes.at(0).kind); },
       [](std::string_view word) {
         return "node " + base::Quote(stableID(word, {"a", ""})) + " has invalid kind " + base::Quote(word);
       },
       [](std::string text, std::string_view word) {
         std::optional<NodeKind> kind = ParseWord<NodeKind>(word);
         return kind ? base::ReplaceAll(text, NodeOfKind(NodeKind::kContent), NodeOfKind(*kind)) : text;
       }},
      {"edge type", kEdgeTypes, "type", "contains",
       [](const Document& d) { return static_cast<size_t>(d.edges.at(0).type); },
       [](std::string_view word) {
         const std::string node = NodeOfKind(NodeKind::kContent);
         return "edge " + base::Quote(stableID("edge-" + std::string(word), {node, node, ""})) + " has invalid type " +
                base::Quote(word);
       }},
  };
  for (const Vocabulary& v : vocabularies) {
    SCOPED_TRACE(v.name);
    for (size_t i = 0; i < v.words.size(); ++i) {
      const std::string_view word = v.words[i];
      SCOPED_TRACE(word);
      base::Result<Document> doc = UnmarshalStrict(Holding(v, word));
      ASSERT_TRUE(doc.ok()) << doc.error().message();
      EXPECT_EQ(v.read(*doc), i);
      base::Result<std::string> text = Marshal(*doc);
      ASSERT_TRUE(text.ok()) << text.error().message();
      EXPECT_NE(text->find("\"" + v.member + "\": " + base::Quote(word)), std::string::npos) << *text;
      base::Result<Document> again = UnmarshalStrict(*text);
      ASSERT_TRUE(again.ok()) << again.error().message();
      EXPECT_EQ(*again, *doc);

      // The same word in capitals, and with a trailing blank, is not a word of the vocabulary.
      for (const std::string& other : {base::ToUpperASCII(word), std::string(word) + " "}) {
        base::Result<Document> refused = UnmarshalStrict(Holding(v, other));
        ASSERT_FALSE(refused.ok()) << other;
        EXPECT_TRUE(base::Is(refused.error(), kErrInvalidMapDocument));
        EXPECT_EQ(refused.error().message(), "invalid map document: " + v.refusal(other));
      }
    }
    for (const std::string& other : {std::string("bogus"), std::string(), std::string("caf\xc3\xa9\n")}) {
      base::Result<Document> refused = UnmarshalStrict(Holding(v, other));
      ASSERT_FALSE(refused.ok()) << other;
      EXPECT_EQ(refused.error().message(), "invalid map document: " + v.refusal(other));
    }
    // An absent member and a null one read as the empty word.
    for (const std::string& absent : {std::string(), std::string("null")}) {
      const std::string empty = "\"" + v.member + "\":\"\"";
      std::string text = Holding(v, "");
      ASSERT_NE(text.find(empty), std::string::npos);
      if (absent.empty()) {
        text = base::ReplaceAll(base::ReplaceAll(text, empty + ",", ""), empty, "");
      } else {
        text = base::ReplaceAll(text, empty, "\"" + v.member + "\":null");
      }
      ASSERT_EQ(text.find(empty), std::string::npos);
      base::Result<Document> refused = UnmarshalStrict(text);
      ASSERT_FALSE(refused.ok()) << text;
      EXPECT_EQ(refused.error().message(), "invalid map document: " + v.refusal(""));
    }
  }
}

// The reader refuses a word where Validate used to, after the rules Validate checks first in the same record;
// only the last of repeated members must be a word.
TEST(Vocabulary, RefusalsKeepTheRuleOrder) {
  const std::string map = Map();
  auto replace = [&](std::string_view from, std::string_view to) { return base::ReplaceAll(map, from, to); };
  struct Case {
    std::string text, want;
  } cases[] = {
      {base::ReplaceAll(replace(R"("tool":"semgrep","report_kind")", R"("tool":"","report_kind")"),
                        R"("binding":"verified")", R"("binding":"Verified")"),
       "coverage ledger requires tool, report kind, and state"},
      {replace(R"("scope":".","binding":"verified")", R"("scope":"/abs","binding":"bound")"),
       "coverage ledger scope: invalid map document: absolute path \"/abs\""},
      {replace(R"("binding":"verified")", R"("binding":"verified","Binding":"bound")"),
       "coverage ledger has invalid binding \"bound\"; valid values: verified, mismatch, unknown, caller_asserted"},
      {base::ReplaceAll(replace(R"("tool":"semgrep","descriptor_version")", R"("tool":"","descriptor_version")"),
                        R"("language_basis":"repository_population")", R"("language_basis":"guess")"),
       "analyzer coverage requires component, language, tool, and descriptor provenance"},
      {base::ReplaceAll(replace(R"("language_basis":"repository_population")", R"("language_basis":"guess")"),
                        R"("not_covered":"not_run")", R"("not_covered":"Not_run")"),
       "analyzer coverage has invalid language_basis \"guess\""},
      {base::ReplaceAll(replace(R"("reason":"not_run","entries":1)", R"("reason":"bogus","entries":0)"),
                        R"("not_covered":"not_run")", R"("not_covered":"unknown")"),
       "analyzer blind spot requires reason and positive entries"},
      // The source mode is checked where Validate checks it: after the version, the kind and the status.
      {base::ReplaceAll(replace(R"({"mode":"directory"})", R"({"mode":"svn"})"), R"("kind":"map")", R"("kind":"Map")"),
       "kind must be map"},
      {base::ReplaceAll(replace(R"({"mode":"directory"})", R"({"mode":"svn"})"), R"("status":"unknown","source")",
                        R"("status":"done","source")"),
       "invalid document status \"done\""},
      {replace(R"("source":{"mode":"directory"},)", R"("source":null,)"), "source mode must be git or directory"},
      {replace(R"("source":{"mode":"directory"},)", ""), "source mode must be git or directory"},
      {replace(R"("source":{"mode":"directory"},)", R"("source":{"mode":"directory"},"SOURCE":{"tree":"t"},)"),
       "source mode must be git or directory"},
      // A node kind or edge type is refused once the document is read, as the canonical form would refuse the
      // map: an id that the word does not give first (nodes before edges), then the word of the lowest id.
      {replace(R"({"kind":"content")", R"({"id":"content:1","kind":"contents")"),
       "node \"content:1\" has noncanonical id"},
      {base::ReplaceAll(replace(R"({"kind":"content")", R"({"kind":"file")"), R"("kind":"map")", R"("kind":"Map")"),
       "kind must be map"},
      {base::ReplaceAll(replace(R"({"kind":"content")", R"({"kind":"file")"), R"({"type":"contains")",
                        R"({"id":"edge-contains:1","type":"contains")"),
       "edge \"edge-contains:1\" has noncanonical id"},
      {base::ReplaceAll(replace(R"({"kind":"content")", R"({"id":"content:1","kind":"content")"),
                        R"({"type":"contains")", R"({"type":"calls")"),
       "node \"content:1\" has noncanonical id"},
      {base::ReplaceAll(replace(R"({"kind":"content")", R"({"kind":"file")"), R"({"type":"contains")",
                        R"({"type":"calls")"),
       "node " + base::Quote(stableID("file", {"a", ""})) + " has invalid kind \"file\""},
      {replace(R"("nodes":[{"kind":"content")",
               R"("nodes":[{"kind":"zz","paths":["b"],"coverage":{"status":"complete"},)"
               R"("evidence":[]},{"kind":"aa","paths":["c"],"coverage":{"status":"complete"},)"
               R"("evidence":[]},{"kind":"content")"),
       // The "aa" node is read second, but its id ("aa:...") is the lower one.
       "node " + base::Quote(stableID("aa", {"c", ""})) + " has invalid kind \"aa\""},
  };
  for (const Case& c : cases) {
    base::Result<Document> r = UnmarshalStrict(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message(), "invalid map document: " + c.want) << c.text;
  }
  base::Result<Document> last =
      UnmarshalStrict(replace(R"("binding":"verified")", R"("binding":"x","BINDING":"mismatch")"));
  ASSERT_TRUE(last.ok()) << last.error().message();
  EXPECT_EQ(last->coverage_ledger.at(0).binding, LedgerBinding::kMismatch);
  base::Result<Document> lastSource = UnmarshalStrict(
      replace(R"("source":{"mode":"directory"},)", R"("source":{"mode":"x"},"Source":{"mode":"directory"},)"));
  ASSERT_TRUE(lastSource.ok()) << lastSource.error().message();
  EXPECT_EQ(lastSource->source.mode, SourceMode::kDirectory);
  // A node list or an edge list given twice: only the words of the last one count.
  base::Result<Document> lastLists = UnmarshalStrict(
      base::ReplaceAll(replace(R"("nodes":[)",
                               R"("nodes":[{"kind":"file","coverage":{"status":"complete"}}],"Nodes":[)"),
                       R"("edges":[)", R"("edges":[{"type":"calls","coverage":{"status":"complete"}}],"EDGES":[)"));
  ASSERT_TRUE(lastLists.ok()) << lastLists.error().message();
  EXPECT_EQ(lastLists->nodes.at(0).kind, NodeKind::kContent);
  EXPECT_EQ(lastLists->edges.at(0).type, EdgeType::kContains);
  base::Result<Document> lastKind =
      UnmarshalStrict(replace(R"({"kind":"content")", R"({"kind":"file","KIND":"content")"));
  ASSERT_TRUE(lastKind.ok()) << lastKind.error().message();
}

}  // namespace
}  // namespace tovrik::mapdoc

// The canonical form: a deep copy with valid text, clean paths, sorted lists and verified ids, then validated.
#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "base/quote.h"
#include "base/utf8.h"
#include "json/text_order.h"
#include "mapdoc/fields.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

using internal::Invalid;

// Text as it comes back from JSON: each byte that is not part of valid UTF-8 becomes U+FFFD.
void Text(std::string& s) {
  if (!base::utf8::Valid(s)) s = base::utf8::ReplaceInvalid(s);
}

void Texts(std::vector<std::string>& list) {
  for (std::string& s : list) Text(s);
}

// Keys that become equal once made valid keep the value of the last key in byte order, as a JSON round trip
// (keys written in byte order, the last repeated member winning) gives.
void Texts(Properties& props) {
  bool clean = true;
  for (auto& [k, v] : props) {
    clean = clean && base::utf8::Valid(k);
    Text(v);
  }
  if (clean) return;
  Properties out;
  for (auto& [k, v] : props) {
    std::string key = k;
    Text(key);
    out.insert_or_assign(std::move(key), std::move(v));
  }
  props = std::move(out);
}

void Texts(Coverage& c) { Texts(c.reasons); }

void Texts(std::optional<Producer>& p) {
  if (!p) return;
  Text(p->id);
  Text(p->version);
}

void Texts(std::vector<Evidence>& list) {
  for (Evidence& e : list) {
    Text(e.basis);
    Text(e.path);
    Text(e.source_kind);
    Texts(e.rule);
    Texts(e.provider);
  }
}

// The document's own texts and those of its small lists; a node's and an edge's are made valid as each is
// normalised (Texts of Node and Edge), in the same one pass over the record.
void Texts(Document& d) {
  Text(d.schema_version);
  Text(d.kind);
  Source& s = d.source;
  for (std::string* t : {&s.revision, &s.commit, &s.tree}) Text(*t);
  if (s.digest) {
    for (std::string* t : {&s.digest->algorithm, &s.digest->scope, &s.digest->normalization, &s.digest->value}) {
      Text(*t);
    }
  }
  for (QuestionCoverage& q : d.coverage) {
    Text(q.question);
    Text(q.scope);
    Texts(q.coverage);
  }
  for (CoverageLedgerEntry& e : d.coverage_ledger) {
    for (std::string* t : {&e.tool, &e.report_kind, &e.scope, &e.state, &e.reason}) Text(*t);
    Texts(e.covered_files);
  }
  for (AnalyzerCoverageEntry& e : d.analyzer_coverage) {
    for (std::string* t :
         {&e.component_id, &e.language, &e.tool, &e.descriptor_version, &e.descriptor_source, &e.reason}) {
      Text(*t);
    }
    Texts(e.covered_files);
  }
}

// A fresh id (see NormalizeInPlace) is valid text as made: its prefix was made valid and the rest is ":" and hex.
void Texts(Node& n, bool idFresh) {
  if (!idFresh) Text(n.id);
  for (std::string* t : {&n.name, &n.discriminator}) Text(*t);
  Texts(n.paths);
  Texts(n.coverage);
  Texts(n.evidence);
  Texts(n.properties);
  for (Fact& f : n.facts) {
    for (std::string* t : {&f.kind, &f.name, &f.value, &f.state, &f.condition}) Text(*t);
    Texts(f.properties);
    Texts(f.coverage);
    Texts(f.evidence);
  }
}

void Texts(Edge& e, bool idFresh) {
  if (!idFresh) Text(e.id);
  for (std::string* t : {&e.from, &e.to, &e.discriminator}) Text(*t);
  Texts(e.coverage);
  Texts(e.evidence);
  Texts(e.properties);
}

void SortUnique(std::vector<std::string>& list) {
  if (!std::is_sorted(list.begin(), list.end())) std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

void normalizeCoverage(Coverage& c) { SortUnique(c.reasons); }

// Puts list[order[k]] at position k for every k, moving each item once along the permutation's cycles, so that a
// long list (the node list of a large map) is reordered without a second list beside it.
template <typename T>
void Permute(std::vector<T>& list, const std::vector<size_t>& order) {
  std::vector<bool> placed(list.size(), false);
  for (size_t start = 0; start < list.size(); ++start) {
    if (placed[start] || order[start] == start) continue;
    T held = std::move(list[start]);
    size_t at = start;
    for (;;) {
      placed[at] = true;
      const size_t from = order[at];
      if (from == start) {
        list[at] = std::move(held);
        break;
      }
      list[at] = std::move(list[from]);
      at = from;
    }
  }
}

constexpr size_t kNotLaid = ~size_t{0};

// Sorts by the records' compact JSON texts, compared without writing them; records of equal texts keep their
// incoming order. A list in order already (the common case: one record, or records made in order) is left as it is.
template <typename T>
void SortByText(std::vector<T>& list) {
  if (list.size() < 2) return;
  bool sorted = true;
  for (size_t i = 1; i < list.size() && sorted; ++i) sorted = json::TextOrder::Of(list[i - 1], list[i]) <= 0;
  if (sorted) return;
  // Only the records of pairs the side-by-side walk cannot weigh are laid out, each once.
  json::TextOrder text;
  std::vector<size_t> laid(list.size(), kNotLaid);
  const auto layout = [&](size_t i) {
    if (laid[i] == kNotLaid) laid[i] = text.Add(list[i]);
    return laid[i];
  };
  std::vector<size_t> order(list.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int c = 0;
    if (!json::TextOrder::Weigh(list[a], list[b], &c)) c = text.Compare(layout(a), layout(b));
    return c < 0;
  });
  Permute(list, order);
}

// Sorts by a text key; items with equal keys are ordered by their complete JSON texts (compared as SortByText
// compares them), so that the result never depends on the order the producers added them in.
template <typename T, typename KeyFn>
void SortByKeyThenContent(std::vector<T>& list, KeyFn key) {
  if (list.size() < 2) return;
  bool sorted = true;  // strictly ascending already: nothing to do (the common case of a normalised map)
  for (size_t i = 1; i < list.size() && sorted; ++i) sorted = key(list[i - 1]) < key(list[i]);
  if (sorted) return;
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(std::string(key(list[i])), i);
  auto lessKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(keys.begin(), keys.end(), lessKey);
  std::vector<size_t> order;
  order.reserve(list.size());
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j].first == keys[i].first) ++j;
    if (j - i > 1) {
      json::TextOrder text;
      for (size_t k = i; k < j; ++k) text.Add(list[keys[k].second]);
      std::vector<size_t> tie(j - i);
      std::iota(tie.begin(), tie.end(), size_t{0});
      std::stable_sort(tie.begin(), tie.end(), [&](size_t a, size_t b) { return text.Compare(a, b) < 0; });
      for (size_t t : tie) order.push_back(keys[i + t].second);
    } else {
      order.push_back(keys[i].second);
    }
    i = j;
  }
  keys = {};
  Permute(list, order);
}

void normalizeEvidence(std::vector<Evidence>& list) {
  for (Evidence& e : list) {
    if (!internal::IsCleanPath(e.path)) e.path = normalizePath(e.path);
  }
  SortByText(list);
}

// idsFresh: every nonempty id was computed by NodeID or EdgeID from its record's own fields, unchanged since; such
// an id equals the one the record's normalised fields give (both hash the fields as the JSON writer carries them,
// paths cleaned, sorted and unique), so it is kept without hashing the fields again.
base::Error NormalizeInPlace(const base::Context& ctx, Document& d, bool idsFresh, int workers) {
  if (ctx.Done()) return ctx.Err();
  Texts(d);
  for (AnalyzerCoverageEntry& e : d.analyzer_coverage) SortUnique(e.covered_files);
  for (CoverageLedgerEntry& e : d.coverage_ledger) SortUnique(e.covered_files);
  for (QuestionCoverage& q : d.coverage) normalizeCoverage(q.coverage);
  TOVRIK_RETURN_IF_ERROR(internal::ForEachIndex(
      ctx, d.nodes.size(),
      [&](size_t i) -> base::Error {
        Node& n = d.nodes[i];
        Texts(n, idsFresh && !n.id.empty());
        for (std::string& p : n.paths) {
          if (!internal::IsCleanPath(p)) p = normalizePath(p);
        }
        SortUnique(n.paths);
        normalizeCoverage(n.coverage);
        normalizeEvidence(n.evidence);
        for (Fact& f : n.facts) {
          normalizeCoverage(f.coverage);
          normalizeEvidence(f.evidence);
        }
        SortByText(n.facts);
        if (idsFresh && !n.id.empty()) return base::Error();
        std::string id = NodeID(n.kind, n.paths, n.discriminator);
        if (!n.id.empty() && n.id != id) return Invalid("node " + base::Quote(n.id) + " has noncanonical id");
        n.id = std::move(id);
        return base::Error();
      },
      workers));
  TOVRIK_RETURN_IF_ERROR(internal::ForEachIndex(
      ctx, d.edges.size(),
      [&](size_t i) -> base::Error {
        Edge& e = d.edges[i];
        Texts(e, idsFresh && !e.id.empty());
        normalizeCoverage(e.coverage);
        normalizeEvidence(e.evidence);
        if (idsFresh && !e.id.empty()) return base::Error();
        std::string id = EdgeID(e.type, e.from, e.to, e.discriminator);
        if (!e.id.empty() && e.id != id) return Invalid("edge " + base::Quote(e.id) + " has noncanonical id");
        e.id = std::move(id);
        return base::Error();
      },
      workers));
  SortByKeyThenContent(d.coverage, [](const QuestionCoverage& q) { return JoinKey({q.question, q.scope}); });
  SortByKeyThenContent(d.coverage_ledger, [](const CoverageLedgerEntry& e) {
    return JoinKey({e.tool, e.report_kind, e.scope, Spell(e.binding), e.state});
  });
  SortByKeyThenContent(d.analyzer_coverage, [](const AnalyzerCoverageEntry& e) {
    return JoinKey({e.component_id, e.language, e.tool});
  });
  SortByKeyThenContent(d.analyzer_blind_spots, [](const AnalyzerBlindSpot& b) { return Spell(b.reason); });
  if (ctx.Done()) return ctx.Err();
  SortByKeyThenContent(d.nodes, [](const Node& n) { return std::string_view(n.id); });
  if (ctx.Done()) return ctx.Err();
  SortByKeyThenContent(d.edges, [](const Edge& e) { return std::string_view(e.id); });
  return internal::ValidateWithFreshIDs(ctx, d, workers);
}

}  // namespace

base::Result<Document> Normalize(const base::Context& ctx, Document&& doc, int workers) {
  Document d = std::move(doc);
  if (base::Error err = NormalizeInPlace(ctx, d, false, workers)) return err;
  return d;
}

base::Result<Document> Normalize(Document&& doc) { return Normalize(base::Context::Background(), std::move(doc)); }

base::Result<Document> NormalizeWithFreshIDs(const base::Context& ctx, Document&& doc, int workers) {
  Document d = std::move(doc);
  if (base::Error err = NormalizeInPlace(ctx, d, true, workers)) return err;
  return d;
}

base::Result<Document> Normalize(const Document& doc) { return Normalize(Document(doc)); }

}  // namespace tovrik::mapdoc

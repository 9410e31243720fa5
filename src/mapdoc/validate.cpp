// The rules every map document satisfies beyond its JSON shape, checked in a fixed order; the first broken rule
// is the error.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace internal {

base::Error Invalid(std::string_view detail) {
  std::string text = "invalid map document: ";
  text += detail;
  return base::WrapWithText(kErrInvalidMapDocument, std::move(text));
}

}  // namespace internal

namespace {

using base::Quote;
using internal::Invalid;

template <size_t N>
bool OneOf(std::string_view v, const std::string_view (&values)[N]) {
  return std::find(std::begin(values), std::end(values), v) != std::end(values);
}

base::Error validateCoverage(const Coverage& c) {
  if (c.status != CoverageStatus::kComplete && c.reasons.empty()) {
    return Invalid(std::string(Spell(c.status)) + " coverage requires a reason");
  }
  return base::Error();
}

// Begins with a slash or a backslash, or has a drive-like prefix (any byte, ":", then a slash or backslash).
bool looksAbsolute(std::string_view s) {
  if (!s.empty() && (s[0] == '/' || s[0] == '\\')) return true;
  return s.size() >= 3 && s[1] == ':' && (s[2] == '/' || s[2] == '\\');
}

base::Error validatePath(std::string_view p) {
  if (p.empty()) return Invalid("empty path");
  if (looksAbsolute(p)) return Invalid("absolute path " + Quote(p));
  if (!internal::IsCleanPath(p) || p == ".." || base::HasPrefix(p, "../")) {
    return Invalid("path is not clean root-relative: " + Quote(p));
  }
  return base::Error();
}

bool validRouteProperty(std::string_view key, std::string_view value) {
  return key == "route" && base::HasPrefix(value, "/") && !base::HasPrefix(value, "//") &&
         value.find('\\') == std::string_view::npos;
}

base::Error validateProperties(const Properties& props) {
  for (const auto& [key, value] : props) {
    if (key.empty()) return Invalid("empty property name");
    if (!ValidPropertyValue(key, value)) {
      return Invalid("property " + Quote(key) + " contains an absolute path");
    }
  }
  return base::Error();
}

// A name is compared under ASCII case folding; one holding other characters is lowered in full first (some of
// them lower to ASCII letters), so that an ASCII name, the common case, is tested without a copy.
bool isDocumentationPath(std::string_view p) {
  size_t slash = p.rfind('/');
  std::string_view base = slash == std::string_view::npos ? p : p.substr(slash + 1);
  std::string lowered;
  if (!base::IsASCII(base)) {
    lowered = base::unicode::ToLower(base);
    base = lowered;
  }
  size_t dot = base.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : base.substr(dot);
  static constexpr std::string_view kDocExtensions[] = {".md", ".mdx", ".markdown", ".rst", ".adoc", ".asciidoc"};
  if (std::any_of(std::begin(kDocExtensions), std::end(kDocExtensions),
                  [&](std::string_view e) { return base::EqualFoldASCII(ext, e); })) {
    return true;
  }
  bool docName = base::HasPrefixFoldASCII(base, "readme") || base::HasPrefixFoldASCII(base, "changelog") ||
                 base::HasPrefixFoldASCII(base, "contributing");
  return docName && (ext.empty() || base::EqualFoldASCII(ext, ".txt"));
}

// An evidence failure: the detail alone, or a path failure that carries the prefix itself.
base::Error validateEvidence(const std::vector<Evidence>& list, bool directory, bool documentation) {
  if (list.empty()) return base::NewError("evidence is required");
  for (const Evidence& e : list) {
    if (!OneOf(e.basis, kEvidenceBases)) return base::NewError("invalid basis " + Quote(e.basis));
    TOVRIK_RETURN_IF_ERROR(validatePath(e.path));
    if (!OneOf(e.source_kind, kEvidenceSources)) {
      return base::NewError("invalid evidence source " + Quote(e.source_kind));
    }
    if (e.source_kind == "directory" && !directory) {
      return base::NewError("directory evidence is only valid for content nodes");
    }
    if (!documentation && (e.source_kind == "comment" || e.source_kind == "docstring" ||
                           e.source_kind == "documentation" || isDocumentationPath(e.path))) {
      return base::NewError("documentation cannot evidence a non-documentation fact");
    }
    if (e.rule.has_value() == e.provider.has_value()) {
      return base::NewError("evidence requires exactly one rule or provider");
    }
    const Producer& p = e.rule ? *e.rule : *e.provider;
    if (p.id.empty() || p.version.empty()) return base::NewError("evidence producer id and version are required");
    if (e.basis == "provider_reported" && !e.provider) {
      return base::NewError("provider_reported evidence requires provider");
    }
    if (e.span && (e.span->start_line < 1 || e.span->end_line < e.span->start_line || e.span->start_column < 0 ||
                   e.span->end_column < 0)) {
      return base::NewError("invalid evidence span");
    }
  }
  return base::Error();
}

bool IsHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

base::Error ValidateSource(const Document& d) {
  const Source& s = d.source;
  if (!s.tree.empty() && looksAbsolute(s.tree)) return Invalid("source tree must not be absolute");
  bool git = s.mode == SourceMode::kGit;
  if (git && (s.revision.empty() || s.tree.empty())) return Invalid("git source requires revision and tree");
  if (!s.commit.empty() && !((s.commit.size() == 40 || s.commit.size() == 64) && IsHex(s.commit))) {
    return Invalid("source commit must be a resolved 40- or 64-digit object ID");
  }
  if (git && s.digest) return Invalid("git source must not contain a directory digest");
  if (!git && (!s.revision.empty() || !s.commit.empty() || !s.tree.empty())) {
    return Invalid("directory source must not contain git identity");
  }
  if (s.digest && (s.digest->algorithm.empty() || s.digest->scope.empty() || s.digest->value.empty())) {
    return Invalid("source digest requires algorithm, scope, and value");
  }
  return base::Error();
}

}  // namespace

bool ValidPath(std::string_view path) { return !validatePath(path); }
bool DocumentationPath(std::string_view path) { return isDocumentationPath(path); }
bool LooksAbsolute(std::string_view text) { return looksAbsolute(text); }
bool ValidPropertyValue(std::string_view key, std::string_view value) {
  return !looksAbsolute(value) || validRouteProperty(key, value);
}

namespace {

// The nodes seen so far, by id: an open-addressing table of the ids' texts and the nodes' positions, filled in
// place (no allocation per node), so that a look-up reads one slot and, on a match, the id's bytes.
class NodeTable {
 public:
  explicit NodeTable(const std::vector<Node>& nodes) : nodes_(nodes) {
    size_t size = 16;
    while (size < 2 * nodes.size()) size *= 2;
    slots_.resize(size);
  }
  // False when a node of that id is in the table already.
  bool insert(const Node& n) {
    Slot& s = slots_[slotOf(n.id)];
    if (s.data) return false;
    s = {n.id.data(), static_cast<uint32_t>(n.id.size()), static_cast<uint32_t>(&n - nodes_.data())};
    return true;
  }
  const Node* find(std::string_view id) const {
    const Slot& s = slots_[slotOf(id)];
    return s.data ? &nodes_[s.index] : nullptr;
  }

 private:
  struct Slot {
    const char* data = nullptr;  // the id's bytes (of a node of nodes_), none for a free slot
    uint32_t size = 0;
    uint32_t index = 0;
  };
  // The position of the slot holding `id`, or of the free slot where it would go (the table is never more than
  // half full, so there always is one).
  size_t slotOf(std::string_view id) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = std::hash<std::string_view>()(id) & mask;; at = (at + 1) & mask) {
      const Slot& s = slots_[at];
      if (!s.data || (s.size == id.size() && std::string_view(s.data, s.size) == id)) return at;
    }
  }
  const std::vector<Node>& nodes_;
  std::vector<Slot> slots_;
};

// checkIDs false: the caller has just set every node and edge id from the same fields, so they are not hashed again.
base::Error validateDocument(const base::Context& ctx, const Document& d, bool checkIDs, int workers) {
  TOVRIK_RETURN_IF_ERROR(internal::ValidateHeader(d));
  TOVRIK_RETURN_IF_ERROR(ValidateSource(d));

  bool bindingEvidence = false;
  {
    std::unordered_set<std::string> seen;
    for (const QuestionCoverage& q : d.coverage) {
      if (q.question.empty()) return Invalid("coverage question is required");
      if (q.scope.empty()) return Invalid("coverage question " + Quote(q.question) + " requires scope");
      if (looksAbsolute(q.scope)) return Invalid("coverage question " + Quote(q.question) + " has absolute scope");
      if (!seen.insert(JoinKey({q.question, q.scope})).second) {
        return Invalid("duplicate coverage question " + Quote(q.question) + " at scope " + Quote(q.scope));
      }
      TOVRIK_RETURN_IF_ERROR(validateCoverage(q.coverage));
      if (q.question == questions::kSourceBinding && q.scope == "." && q.coverage.status != CoverageStatus::kComplete) {
        bindingEvidence = true;
      }
    }
  }

  for (const CoverageLedgerEntry& e : d.coverage_ledger) {
    TOVRIK_RETURN_IF_ERROR(internal::ValidateLedgerEntryHead(e));
    for (const std::string& f : e.covered_files) {
      if (base::Error err = validatePath(f)) return Invalid("coverage ledger file: " + err.message());
    }
  }

  std::map<NotCovered, int64_t> notCovered;
  {
    // While the keys rise strictly (a normalised map's entries are sorted by them) none can repeat, so the set is
    // only filled, with every earlier key, at the first key that does not rise.
    std::unordered_set<std::string> seen;
    std::string previous;
    bool rising = true;
    auto keyOf = [](const AnalyzerCoverageEntry& e) { return JoinKey({e.component_id, e.language, e.tool}); };
    for (size_t i = 0; i < d.analyzer_coverage.size(); ++i) {
      const AnalyzerCoverageEntry& e = d.analyzer_coverage[i];
      TOVRIK_RETURN_IF_ERROR(internal::ValidateAnalyzerEntryHead(e));
      if (e.reason.empty()) return Invalid("analyzer coverage requires reason");
      std::string key = keyOf(e);
      if (rising && i > 0 && !(previous < key)) {
        rising = false;
        for (size_t j = 0; j < i; ++j) seen.insert(keyOf(d.analyzer_coverage[j]));
      }
      if (!rising && !seen.insert(key).second) return Invalid("duplicate analyzer coverage entry " + Quote(key));
      if (rising) previous = std::move(key);
      ++notCovered[e.not_covered];
      for (const std::string& f : e.covered_files) {
        if (base::Error err = validatePath(f)) return Invalid("analyzer coverage file: " + err.message());
      }
    }
  }

  {
    std::unordered_set<NotCovered> seen;
    for (const AnalyzerBlindSpot& b : d.analyzer_blind_spots) {
      if (b.entries < 1) return Invalid("analyzer blind spot requires reason and positive entries");
      auto it = notCovered.find(b.reason);
      if (!seen.insert(b.reason).second || it == notCovered.end() || it->second != b.entries) {
        return Invalid("analyzer blind spot " + Quote(Spell(b.reason)) + " does not match coverage entries");
      }
    }
    if (seen.size() != notCovered.size()) return Invalid("analyzer blind spot summary is incomplete");
  }

  if (d.source.mode == SourceMode::kDirectory && !d.source.digest && !bindingEvidence) {
    return Invalid("unbound directory source requires unknown or partial source_binding coverage at scope .");
  }

  // The node ids seen so far with their kinds, in a hash table: every edge looks up both its ends, and a search of
  // the sorted list would compare ids at about twenty places of a large map for each. An edge list strictly
  // ascending by id (every normalised map) holds no repeat and needs no table of its own.
  const bool edgesSorted = std::adjacent_find(d.edges.begin(), d.edges.end(), [](const Edge& a, const Edge& b) {
                             return !(a.id < b.id);
                           }) == d.edges.end();
  NodeTable nodeKinds(d.nodes);
  auto kindOf = [&](std::string_view id) -> std::optional<NodeKind> {
    const Node* n = nodeKinds.find(id);
    if (!n) return std::nullopt;
    return n->kind;
  };
  for (const Node& n : d.nodes) {
    if ((&n - d.nodes.data()) % internal::kCheckEvery == 0 && ctx.Done()) return ctx.Err();
    if (n.paths.empty()) return Invalid("node " + Quote(n.id) + " has no identity path");
    for (const std::string& p : n.paths) TOVRIK_RETURN_IF_ERROR(validatePath(p));
    if (checkIDs && n.id != NodeID(n.kind, n.paths, n.discriminator)) {
      return Invalid("node " + Quote(n.id) + " has noncanonical id");
    }
    if (!nodeKinds.insert(n)) return Invalid("duplicate id " + Quote(n.id));
    TOVRIK_RETURN_IF_ERROR(validateCoverage(n.coverage));
    bool content = n.kind == NodeKind::kContent;
    bool documentation = false;
    if (content) documentation = n.Property("role") == "documentation";
    if (base::Error err = validateEvidence(n.evidence, content, documentation)) {
      return Invalid("node " + Quote(n.id) + ": " + err.message());
    }
    if (base::Error err = validateProperties(n.properties)) {
      return Invalid("node " + Quote(n.id) + ": " + err.message());
    }
    for (const Fact& f : n.facts) {
      if (f.kind.empty()) return Invalid("node " + Quote(n.id) + " has fact without kind");
      TOVRIK_RETURN_IF_ERROR(validateCoverage(f.coverage));
      if (base::Error err = validateEvidence(f.evidence, false, false)) {
        return Invalid("node " + Quote(n.id) + " fact " + Quote(f.kind) + ": " + err.message());
      }
      TOVRIK_RETURN_IF_ERROR(validateProperties(f.properties));
    }
  }

  for (const AnalyzerCoverageEntry& e : d.analyzer_coverage) {
    if (e.component_id == "repository") continue;
    std::optional<NodeKind> kind = kindOf(e.component_id);
    if (!kind) return Invalid("analyzer coverage references unknown component " + Quote(e.component_id));
    if (*kind != NodeKind::kComponent) {
      return Invalid("analyzer coverage reference " + Quote(e.component_id) + " is not a component");
    }
  }

  // Each edge's checks only read the document and the table of nodes, so they are made for many edges at once,
  // unless the edges are unsorted and a table of their ids is filled as they are checked.
  std::unordered_set<std::string_view> edgeIDs;  // for unsorted edges
  if (!edgesSorted) edgeIDs.reserve(d.edges.size());
  const auto checkEdge = [&](size_t i) -> base::Error {
    const Edge& e = d.edges[i];
    if (!kindOf(e.from) || !kindOf(e.to)) {
      return Invalid("edge " + Quote(e.id) + " references unknown node");
    }
    if (checkIDs && e.id != EdgeID(e.type, e.from, e.to, e.discriminator)) {
      return Invalid("edge " + Quote(e.id) + " has noncanonical id");
    }
    if (kindOf(e.id) || (!edgesSorted && !edgeIDs.insert(e.id).second)) return Invalid("duplicate id " + Quote(e.id));
    TOVRIK_RETURN_IF_ERROR(validateCoverage(e.coverage));
    if (base::Error err = validateEvidence(e.evidence, false, false)) {
      return Invalid("edge " + Quote(e.id) + ": " + err.message());
    }
    return validateProperties(e.properties);
  };
  if (edgesSorted) return internal::ForEachIndex(ctx, d.edges.size(), checkEdge, workers);
  for (size_t i = 0; i < d.edges.size(); ++i) {
    if (i % internal::kCheckEvery == 0 && ctx.Done()) return ctx.Err();
    TOVRIK_RETURN_IF_ERROR(checkEdge(i));
  }
  return base::Error();
}

}  // namespace

base::Error Validate(const Document& d) { return validateDocument(base::Context::Background(), d, true, 0); }

namespace internal {

base::Error ValidateHeader(const Document& d) {
  if (d.schema_version != kSchemaVersion) return Invalid("schema_version must be " + Quote(kSchemaVersion));
  if (d.kind != kDocumentKind) return Invalid("kind must be map");
  return base::Error();
}

base::Error ValidateLedgerEntryHead(const CoverageLedgerEntry& e) {
  if (e.tool.empty() || e.report_kind.empty() || e.state.empty()) {
    return Invalid("coverage ledger requires tool, report kind, and state");
  }
  if (base::Error err = validatePath(e.scope)) return Invalid("coverage ledger scope: " + err.message());
  return base::Error();
}

base::Error ValidateAnalyzerEntryHead(const AnalyzerCoverageEntry& e) {
  if (e.component_id.empty() || e.language.empty() || e.tool.empty() || e.descriptor_version.empty() ||
      e.descriptor_source.empty()) {
    return Invalid("analyzer coverage requires component, language, tool, and descriptor provenance");
  }
  return base::Error();
}

base::Error ValidateWithFreshIDs(const base::Context& ctx, const Document& d, int workers) {
  return validateDocument(ctx, d, false, workers);
}

}  // namespace internal

}  // namespace tovrik::mapdoc

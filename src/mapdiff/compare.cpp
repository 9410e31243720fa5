// The node and edge comparison and the overall status of a map comparison.
#include <algorithm>
#include <set>

#include "mapdiff/internal.h"
#include "mapdiff/mapdiff.h"

namespace tovrik::mapdiff {
namespace {

using mapdoc::Document;
using mapdoc::Edge;
using mapdoc::Evidence;
using mapdoc::Node;

constexpr std::string_view kCaveatAlways =
    "source ancestry and merge-base are not inferred; the caller selected this pairing";
constexpr std::string_view kCaveatObservers =
    "observer or provider identities differ; map changes cannot be attributed solely to source changes";
constexpr std::string_view kCaveatUnbound = "source identity is not fully bound; the caller selected this pairing";
constexpr std::string_view kCaveatLedger = "provider run coverage changed separately from source material";
constexpr std::string_view kCaveatProvider =
    "provider observations disappeared without a comparable provider run in the head map";
constexpr std::string_view kCaveatRemoval =
    "incomplete head coverage prevents one or more absences from being confirmed as removals";

// An empty list is refused first because `all_of` is true for an empty range, which would hand
// records without evidence to the providers. One rule-made entry, or one without a named provider,
// is enough for false.
bool providerOnlyEvidence(const std::vector<const Evidence*>& list) {
  if (list.empty()) return false;
  return std::all_of(list.begin(), list.end(),
                     [](const Evidence* e) { return e->basis == "provider_reported" && e->provider.has_value(); });
}

std::vector<const Evidence*> Pointers(const std::vector<Evidence>& list) {
  std::vector<const Evidence*> out;
  out.reserve(list.size());
  for (const Evidence& e : list) out.push_back(&e);
  return out;
}

// Evidence of the node and of its facts is judged together: a node reported by a provider stops
// being provider-only once one of its facts rests on a rule.
bool providerOnlyNode(const Node& n) {
  if (n.kind == mapdoc::NodeKind::kToolRun) return true;
  std::vector<const Evidence*> all = Pointers(n.evidence);
  for (const mapdoc::Fact& f : n.facts) {
    for (const Evidence& e : f.evidence) all.push_back(&e);
  }
  return providerOnlyEvidence(all);
}

bool providerOnlyEdge(const Edge& e) {
  return e.type == mapdoc::EdgeType::kAnalyzedBy || providerOnlyEvidence(Pointers(e.evidence));
}

// Names the question whose coverage in the head map decides whether a missing node was removed.
// Tool runs fall through to analyzer coverage, but Walk does not ask for them, as providerOnlyNode
// sends them to the provider path.
std::string_view questionForNode(mapdoc::NodeKind kind) {
  switch (kind) {
    case mapdoc::NodeKind::kContent: return mapdoc::questions::kContent;
    case mapdoc::NodeKind::kPackage: return mapdoc::questions::kPackages;
    case mapdoc::NodeKind::kComponent: return mapdoc::questions::kComponents;
    case mapdoc::NodeKind::kInterface: return mapdoc::questions::kInterfaces;
    case mapdoc::NodeKind::kCapability: return mapdoc::questions::kCapabilities;
    case mapdoc::NodeKind::kDeployable: return mapdoc::questions::kDeployables;
    case mapdoc::NodeKind::kToolRun: break;
  }
  return mapdoc::questions::kAnalyzerCoverage;
}

// An edge is judged by the question for its own type, not by those of its ends: a `runs` edge
// needs complete deployables coverage even when it disappears together with its component.
std::string_view questionForEdge(mapdoc::EdgeType type) {
  using T = mapdoc::EdgeType;
  switch (type) {
    case T::kRuns:
    case T::kBuilds: return mapdoc::questions::kDeployables;
    case T::kExposes:
    case T::kDeclares: return mapdoc::questions::kInterfaces;
    case T::kContains:
    case T::kMemberOf:
    case T::kDependsOnLocal: return mapdoc::questions::kComponents;
    case T::kPackagedIn: return mapdoc::questions::kPackages;
    case T::kUsesCapability: return mapdoc::questions::kCapabilities;
    case T::kReferencesArtifact: return mapdoc::questions::kContent;
    case T::kDependsOn:
    case T::kAnalyzedBy: break;
  }
  return mapdoc::questions::kAnalyzerCoverage;
}

// Returns certainty and reason. The first entry for the question at scope "." decides; with
// anything but complete coverage there, the record may merely have gone unseen, so the removal
// stays indeterminate.
std::pair<std::string, std::string> removalCertainty(std::string_view question, const Document& head) {
  for (const mapdoc::QuestionCoverage& q : head.coverage) {
    if (q.question != question || q.scope != ".") continue;
    if (q.coverage.status == mapdoc::CoverageStatus::kComplete) return {"confirmed", ""};
    return {"indeterminate",
            std::string(question) + " coverage in the head map is " + std::string(Spell(q.coverage.status))};
  }
  return {"indeterminate", std::string(question) + " coverage is absent from the head map"};
}

// The parts of a fact that count as material; coverage and evidence are left out. Its views and
// pointer borrow from the node, which must stay alive, and equality compares the properties
// themselves rather than their addresses.
struct semanticFact {
  std::string_view kind, name, value, state, condition;
  const mapdoc::Properties* properties;
  bool operator==(const semanticFact& o) const {
    return kind == o.kind && name == o.name && value == o.value && state == o.state && condition == o.condition &&
           *properties == *o.properties;
  }
};

std::vector<semanticFact> semanticFacts(const Node& n) {
  std::vector<semanticFact> out;
  for (const mapdoc::Fact& f : n.facts) {
    if (providerOnlyEvidence(Pointers(f.evidence))) continue;
    out.push_back({f.kind, f.name, f.value, f.state, f.condition, &f.properties});
  }
  return out;
}

// Returns the differing fields, in a fixed order, and whether the difference is material. Facts
// need a second look: if merely the evidence path of a fact moved, `facts` is listed, yet the
// semantic facts are equal and the change is immaterial. Coverage and evidence are listed without
// making it material.
std::pair<std::vector<std::string>, bool> nodeFields(const Node& b, const Node& h) {
  std::vector<std::string> fields;
  bool name = b.name != h.name, props = b.properties != h.properties, facts = b.facts != h.facts;
  if (name) fields.push_back("name");
  if (props) fields.push_back("properties");
  if (facts) fields.push_back("facts");
  if (b.coverage != h.coverage) fields.push_back("coverage");
  if (b.evidence != h.evidence) fields.push_back("evidence");
  bool material = name || props || (facts && semanticFacts(b) != semanticFacts(h));
  return {std::move(fields), material};
}

std::pair<std::vector<std::string>, bool> edgeFields(const Edge& b, const Edge& h) {
  std::vector<std::string> fields;
  bool props = b.properties != h.properties;
  if (props) fields.push_back("properties");
  if (b.coverage != h.coverage) fields.push_back("coverage");
  if (b.evidence != h.evidence) fields.push_back("evidence");
  return {std::move(fields), props};
}

// A record of a normalised map by id (its list is sorted by id).
template <typename T>
const T* Find(const std::vector<T>& list, std::string_view id) {
  auto it = std::lower_bound(list.begin(), list.end(), id, [](const T& x, std::string_view k) { return x.id < k; });
  return it != list.end() && it->id == id ? &*it : nullptr;
}

std::string nodeLabel(const Node& n) {
  // A name equal to the first path is not repeated: name and path "app" give "app", while name
  // "api" with path "app" gives "api (app)".
  std::string text = n.name.empty() ? n.id : n.name;
  if (!n.paths.empty() && n.paths[0] != text) text += " (" + n.paths[0] + ")";
  return text;
}

// Serves one comparison: Run moves the report out at its end. It keeps references to the context
// and both normalised maps, which must outlive it.
class Comparison {
 public:
  Comparison(const base::Context& ctx, const Document& base, const Document& head)
      : ctx_(ctx), base_(base), head_(head) {}

  // A comparison the cancellation cut short returns what it has; the caller looks at the context before using it.
  Report Run() {
    r_.schema_version = "1.0.0";
    r_.kind = "map_comparison";
    r_.provider_status = ProviderStatus::kSame;
    r_.base = base_.source;
    r_.head = head_.source;
    caveats_.insert(std::string(kCaveatAlways));
    r_.source_binding = internal::compareSourceDocuments(base_, head_);
    bool compatible = internal::compatibleProducers(internal::producerSet(base_), internal::producerSet(head_));
    r_.observer_compatibility = compatible ? "same" : "different";
    if (!compatible) caveats_.insert(std::string(kCaveatObservers));
    if (r_.source_binding == SourceComparison::kUnknown) caveats_.insert(std::string(kCaveatUnbound));
    r_.coverage_changes = internal::coverageChanges(base_.coverage, head_.coverage);
    r_.coverage_ledger_changes = internal::coverageLedgerChanges(base_.coverage_ledger, head_.coverage_ledger);
    r_.coverage_ledger_status = r_.coverage_ledger_changes.empty() ? "same" : "changed";
    if (!r_.coverage_ledger_changes.empty()) caveats_.insert(std::string(kCaveatLedger));

    Walk<Node>(base_.nodes, head_.nodes, "node", providerOnlyNode, nodeFields,
               [](const Node& n) { return questionForNode(n.kind); });
    Walk<Edge>(base_.edges, head_.edges, "edge", providerOnlyEdge, edgeFields,
               [](const Edge& e) { return questionForEdge(e.type); });
    // From here on the report would be built on a partial walk, so it is handed back unsorted,
    // unlabelled and without a computed status; Compare then discards it.
    if (ctx_.Done()) return std::move(r_);

    labelChanges(r_.changes);
    labelChanges(r_.provider_changes);
    auto byEntityID = [](const Change& a, const Change& b) {
      return a.entity != b.entity ? a.entity < b.entity : a.id < b.id;
    };
    std::sort(r_.changes.begin(), r_.changes.end(), byEntityID);
    std::sort(r_.provider_changes.begin(), r_.provider_changes.end(), byEntityID);
    auto coverageKey = [](const CoverageChange& c) { return mapdoc::JoinKey({c.question, c.scope}); };
    std::sort(r_.coverage_changes.begin(), r_.coverage_changes.end(),
              [&](const CoverageChange& a, const CoverageChange& b) { return coverageKey(a) < coverageKey(b); });
    // The set has removed duplicates and gives the caveats in sorted order, whatever order they
    // were found in.
    r_.caveats.assign(caveats_.begin(), caveats_.end());
    // One material change outweighs any number of unconfirmed removals. Immaterial changes alone
    // leave the status unchanged, although they are listed.
    r_.status = r_.counts.material > 0                ? ComparisonStatus::kChanged
                : r_.counts.indeterminate_removal > 0 ? ComparisonStatus::kIndeterminate
                                                      : ComparisonStatus::kUnchanged;
    return std::move(r_);
  }

 private:
  // Walks the union of the ids of two id-sorted lists.
  template <typename T, typename ProviderOnly, typename Fields, typename Question>
  void Walk(const std::vector<T>& base, const std::vector<T>& head, std::string_view entity, ProviderOnly providerOnly,
            Fields fields, Question question) {
    // A merge of two sorted lists: with base ids a, c and head ids b, c it records a as removed, b
    // as added and then compares both c. Each branch advances an index before it can continue, so
    // the loop ends.
    size_t i = 0, j = 0;
    while ((i < base.size() || j < head.size()) && !ctx_.Done()) {
      const T* b = i < base.size() ? &base[i] : nullptr;
      const T* h = j < head.size() ? &head[j] : nullptr;
      if (b && h && b->id == h->id) {
        ++i, ++j;
        auto [names, material] = fields(*b, *h);
        // Provider-only on one side is enough, so a node that gains its first rule evidence is
        // still reported among the provider changes.
        bool provider = providerOnly(*b) || providerOnly(*h);
        if (names.empty()) {
          if (!provider) ++r_.counts.unchanged;
          continue;
        }
        Record({std::string(entity), h->id, "", "", ChangeStatus::kChanged, std::move(names),
                provider ? false : material, "observed", ""},
               provider);
      } else if (h && (!b || h->id < b->id)) {
        ++j;
        bool provider = providerOnly(*h);
        Record({std::string(entity), h->id, "", "", ChangeStatus::kAdded, std::nullopt, !provider, "observed", ""},
               provider);
      } else {
        ++i;
        bool provider = providerOnly(*b);
        // The two kinds of removal are confirmed differently: provider records by what the head
        // map says of the provider's runs, the others by question coverage.
        auto [certainty, reason] =
            provider ? internal::providerRemovalCertainty(b->evidence, head_) : removalCertainty(question(*b), head_);
        Record({std::string(entity), b->id, "", "", ChangeStatus::kRemoved, std::nullopt, !provider, certainty, reason},
               provider);
      }
    }
  }

  // Files the change under one of two lists. Provider changes touch none of the counts; their
  // status moves from same to changed, and indeterminate sticks once it is set.
  void Record(Change c, bool provider) {
    if (provider) {
      if (c.certainty == "indeterminate") {
        r_.provider_status = ProviderStatus::kIndeterminate;
        caveats_.insert(std::string(kCaveatProvider));
      } else if (r_.provider_status == ProviderStatus::kSame) {
        r_.provider_status = ProviderStatus::kChanged;
      }
      r_.provider_changes.push_back(std::move(c));
      return;
    }
    if (c.status == ChangeStatus::kAdded) ++r_.counts.added;
    if (c.status == ChangeStatus::kRemoved) ++r_.counts.removed;
    if (c.status == ChangeStatus::kChanged) ++r_.counts.changed;
    // An unconfirmed removal keeps its `material` flag but is counted below instead, so the two
    // counts do not overlap.
    if (c.material && c.certainty != "indeterminate") ++r_.counts.material;
    if (c.status == ChangeStatus::kRemoved && c.certainty == "indeterminate") {
      ++r_.counts.indeterminate_removal;
      caveats_.insert(std::string(kCaveatRemoval));
    }
    r_.changes.push_back(std::move(c));
  }

  // The head map is asked first, so a renamed node is labelled with its new name and a removed one
  // with its old name.
  const Node* FindNode(std::string_view id) const {
    const Node* n = Find(head_.nodes, id);
    return n ? n : Find(base_.nodes, id);
  }

  std::string EndLabel(std::string_view id) const {
    const Node* n = FindNode(id);
    return n ? nodeLabel(*n) : std::string(id);
  }

  // Fills in the kind and label that Walk left empty, looking the records up again by id.
  void labelChanges(std::vector<Change>& list) const {
    for (Change& c : list) {
      if (ctx_.Done()) return;
      if (c.entity == "node") {
        if (const Node* n = FindNode(c.id)) {
          c.kind = Spell(n->kind);
          c.label = nodeLabel(*n);
        }
      } else {
        const Edge* e = Find(head_.edges, c.id);
        if (!e) e = Find(base_.edges, c.id);
        if (e) {
          c.kind = Spell(e->type);
          c.label = EndLabel(e->from) + " " + c.kind + " " + EndLabel(e->to);
        }
      }
    }
  }

  const base::Context& ctx_;
  const Document& base_;
  const Document& head_;
  Report r_;
  std::set<std::string> caveats_;
};

}  // namespace

// Normalising yields separate copies sorted by id, which Walk and Find rely on. The context is
// checked between the steps so that a cancellation is returned as its own error, without the map
// prefix.
base::Result<Report> Compare(const base::Context& ctx, const Document& base, const Document& head) {
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  base::Result<Document> b = mapdoc::Normalize(base);
  if (!b.ok()) return base::Wrap(b.error(), "base map");
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  base::Result<Document> h = mapdoc::Normalize(head);
  if (!h.ok()) return base::Wrap(h.error(), "head map");
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  Report r = Comparison(ctx, *b, *h).Run();
  // Run returns early when cancelled; without this check its incomplete report would pass for a
  // result.
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  return r;
}

}  // namespace tovrik::mapdiff

// The join driver: bounded reading of each attachment, the snapshot binding, the tool-run node, the merge of the
// readers' results, the three coverage questions, de-duplication and the final order.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "componentmap/withheld.h"
#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "platform/named_file.h"
#include "providerjoin/internal.h"

namespace tovrik::providerjoin {

namespace internal {

namespace {

// Removes the records marked in `drop` (one flag per record), keeping the others in their order.
template <typename T>
void removeMarked(std::vector<T>& list, const std::vector<bool>& drop) {
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (drop[i]) continue;
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

// An id beside its record's position, and eight bytes of the id read as one big-endian number (see sortKeys).
struct IDKey {
  uint64_t head;
  std::string_view id;
  size_t pos;
};

// Orders `keys` by id, then by position, where every id of them begins with the same `from` bytes. Each key is
// given the eight bytes that follow the prefix all of them share as its number and the keys are sorted by their
// numbers, so that nearly every comparison is of two numbers held in the keys, not of two texts spread over the
// heap. A shorter id is padded with zeros, below any byte, so no number orders two ids against their bytes; the
// keys of one number share eight more bytes and are ordered the same way after them, or by their ids where one
// of them ends within those bytes.
void sortKeys(std::span<IDKey> keys, size_t from) {
  if (keys.size() < 2) return;
  const std::string_view first = keys.front().id;
  size_t shared = first.size();
  for (const IDKey& k : keys) {
    const std::string_view a = first.substr(0, shared), b = k.id;
    shared = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  }
  shared = std::max(shared, from);
  for (IDKey& k : keys) {
    uint64_t head = 0;
    for (size_t at = shared; at < shared + 8; ++at) {
      head = head << 8 | (at < k.id.size() ? static_cast<unsigned char>(k.id[at]) : 0u);
    }
    k.head = head;
  }
  std::sort(keys.begin(), keys.end(),
            [](const IDKey& a, const IDKey& b) { return a.head != b.head ? a.head < b.head : a.pos < b.pos; });
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    bool ends = keys[i].id.size() <= shared + 8;
    for (; j < keys.size() && keys[j].head == keys[i].head; ++j) ends = ends || keys[j].id.size() <= shared + 8;
    const std::span<IDKey> run = keys.subspan(i, j - i);
    if (ends) {
      std::sort(run.begin(), run.end(), [](const IDKey& a, const IDKey& b) {
        if (int c = a.id.compare(b.id)) return c < 0;
        return a.pos < b.pos;
      });
    } else {
      sortKeys(run, shared + 8);
    }
    i = j;
  }
}

// Orders records by id, byte-wise; records of one id keep their order. The order is found over the ids alone
// (sortKeys) and then each record is moved once, along the cycles of the permutation, so that a long list of large
// records is neither copied nor moved at every step of a sort.
template <typename T>
void sortByID(std::vector<T>& list) {
  const bool sorted =
      std::adjacent_find(list.begin(), list.end(), [](const T& a, const T& b) { return b.id < a.id; }) == list.end();
  if (sorted) return;
  std::vector<IDKey> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) keys.push_back(IDKey{0, list[i].id, i});
  sortKeys(keys, 0);
  std::vector<size_t> order;
  order.reserve(keys.size());
  for (const IDKey& k : keys) order.push_back(k.pos);
  keys = {};
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    T held = std::move(list[start]);
    size_t at = start;
    while (order[at] != start) {
      const size_t from = order[at];
      list[at] = std::move(list[from]);
      order[at] = at;
      at = from;
    }
    list[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace

base::Result<std::string> readBounded(const base::Context& ctx, platform::Directories& dirs, const std::string& path,
                                      int64_t limit) {
  auto file = platform::OpenNamedFile(dirs, path, "report");
  if (!file.ok()) {
    // An entry replaced after its lookup is refused in the same words as one refused by it.
    const base::Error& err = file.error();
    if (base::Is(err, platform::ErrNotRegular) || base::Is(err, platform::ErrSymlink)) {
      return base::WrapWithText(err, "report must be a regular file");
    }
    return err;
  }
  return platform::ReadNamedFile(ctx, **file, limit, "report");
}

BindingResult binding(const JoinInput& in, const ReportIdentity& report) {
  bool matched = true;
  std::string recorded;
  const auto record = [&](const char* reason) {
    matched = false;
    if (recorded.empty()) recorded = reason;
  };
  const bool given = !report.commit.empty() || !report.tree.empty() || !report.digest_value.empty();
  if (!report.commit.empty()) {
    if (in.commit.empty()) {
      record("selected_snapshot_has_no_commit");
    } else if (!base::EqualFoldASCII(in.commit, report.commit)) {
      return {Binding::kMismatch, "report_commit_mismatch"};
    }
  }
  if (!report.tree.empty()) {
    if (in.mode != mapdoc::SourceMode::kGit || in.tree.empty()) {
      record("report_tree_cannot_bind_selected_snapshot");
    } else if (in.tree != report.tree) {
      return {Binding::kMismatch, "report_tree_mismatch"};
    }
  }
  const bool digestUsable = in.source_binding_complete && in.digest && !in.digest->value.empty();
  if (!report.digest_value.empty()) {
    if (digestUsable) {
      if (!base::EqualFoldASCII(in.digest->algorithm, report.digest_algorithm) ||
          in.digest->scope != report.digest_scope || !base::EqualFoldASCII(in.digest->value, report.digest_value)) {
        return {Binding::kMismatch, "report_digest_mismatch"};
      }
    } else {
      record("selected_snapshot_digest_unavailable_or_incomplete");
    }
  }
  if (given && matched) return {Binding::kVerified, ""};
  if (in.caller_asserts_binding && in.mode == mapdoc::SourceMode::kDirectory && digestUsable) {
    return {Binding::kCallerAsserted, "caller_asserted_report_binding"};
  }
  if (!recorded.empty()) return {Binding::kUnknown, recorded};
  return {Binding::kUnknown, "report_has_no_snapshot_identity"};
}

mapdoc::Evidence providerEvidence(const std::string& path, const std::string& tool, const std::string& version) {
  mapdoc::Evidence e;
  e.basis = "provider_reported";
  e.path = path;
  e.source_kind = "file";
  e.provider = mapdoc::Producer{tool, version.empty() ? "unknown" : version};
  return e;
}

mapdoc::Node toolNode(const std::string& tool, const std::string& version, const std::string& label,
                      const Binding& binding, const std::string& reason, std::vector<mapdoc::Fact> facts) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kToolRun, {"."}, tool + ":" + label);
  n.name = tool;
  n.properties["tool"] = tool;
  n.properties["binding"] = Spell(binding);
  n.properties["report_identity"] = label;
  if (!version.empty()) n.properties["version"] = version;
  if (!reason.empty()) n.properties["binding_reason"] = reason;
  if (binding == Binding::kVerified) {
    n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  } else {
    n.coverage = {mapdoc::CoverageStatus::kUnknown, {reason}};
  }
  n.evidence.push_back(providerEvidence(".", tool, version));
  n.facts = std::move(facts);
  return n;
}

bool hasControl(std::string_view value) { return componentmap::HasControlCharacters(value); }

bool acceptableValue(std::string_view value) { return !value.empty() && componentmap::WithheldReason(value).empty(); }

std::string valueOr(const std::string& value, const char* fallback, int64_t& refused) {
  if (value.empty()) return fallback;
  if (acceptableValue(value)) return value;
  ++refused;
  return fallback;
}

void reserveRecords(JoinResult& out, const JoinInput& in, size_t nodes, size_t edges) {
  out.nodes.reserve(nodes + in.nodes.size());
  out.edges.reserve(edges + in.edges.size());
}

void noteRefused(mapdoc::Node& tool, int64_t refused) {
  if (refused <= 0) return;
  std::string& count = tool.properties["refused_values"];
  count = std::to_string((count.empty() ? 0 : std::stoll(count)) + refused);
}

void qualifyUnbound(JoinResult& partial) {
  const bool verified =
      !partial.entries.empty() && std::all_of(partial.entries.begin(), partial.entries.end(),
                                              [](const CoverageEntry& e) { return e.binding == Binding::kVerified; });
  if (verified) return;
  const auto downgrade = [](mapdoc::Coverage& c) {
    if (c.status == mapdoc::CoverageStatus::kComplete)
      c = {mapdoc::CoverageStatus::kUnknown, {"report_snapshot_not_verified"}};
  };
  for (mapdoc::Node& n : partial.nodes) {
    downgrade(n.coverage);
    for (mapdoc::Fact& f : n.facts) downgrade(f.coverage);
  }
  for (mapdoc::Edge& e : partial.edges) downgrade(e.coverage);
}

std::vector<mapdoc::QuestionCoverage> coverageFor(const std::vector<CoverageEntry>& entries) {
  std::vector<mapdoc::QuestionCoverage> out;
  std::vector<std::string> packages, analyzers;
  bool syft = false;
  for (const CoverageEntry& e : entries) {
    // An entry cut at the record limit names the cut; its binding's own reason still counts.
    const bool limit = e.reason == kRecordLimitReason;
    const std::string& bindingReason = e.binding_reason.empty() ? e.reason : e.binding_reason;
    std::vector<std::string> reasons;
    if (e.binding != Binding::kVerified && !bindingReason.empty()) reasons.push_back(bindingReason);
    if (limit) reasons.push_back(e.reason);
    if (e.report_kind == "syft-json") {
      syft = true;
      packages.insert(packages.end(), reasons.begin(), reasons.end());
    }
    analyzers.insert(analyzers.end(), reasons.begin(), reasons.end());
    if (e.state == "unknown" || e.state == "tool_error") analyzers.push_back(e.state);
  }
  if (!syft) {
    out.push_back({mapdoc::questions::kPackages, ".", {mapdoc::CoverageStatus::kUnknown, {"no_syft_report_attached"}}});
  } else {
    packages.push_back("syft_cataloger_scope_not_proven_exhaustive");
    compact(packages);
    out.push_back({mapdoc::questions::kPackages, ".", {mapdoc::CoverageStatus::kPartial, packages}});
  }
  if (entries.empty()) {
    out.push_back({mapdoc::questions::kAnalyzerCoverage,
                   ".",
                   {mapdoc::CoverageStatus::kUnknown, {"no_provider_reports_attached"}}});
  } else {
    analyzers.push_back("provider_artifacts_do_not_prove_complete_coverage");
    compact(analyzers);
    out.push_back({mapdoc::questions::kAnalyzerCoverage, ".", {mapdoc::CoverageStatus::kPartial, analyzers}});
  }
  out.push_back({mapdoc::questions::kRouting,
                 ".",
                 {mapdoc::CoverageStatus::kUnknown, {"routing_templates_do_not_prove_execution"}}});
  return out;
}

bool sameNode(const mapdoc::Node& a, const mapdoc::Node& b) {
  return a.kind == b.kind && a.name == b.name && a.discriminator == b.discriminator && a.paths == b.paths &&
         a.properties == b.properties;
}

base::Error deduplicateResult(JoinResult& r) {
  // The lists are ordered by id (sortResult), so the records of one id stand side by side, the first of them
  // first: each later one must agree with the first and gives it its evidence and facts. The repeats are marked
  // and then removed in one pass over each list: nothing is copied and no second list is made.
  std::vector<bool> drop(r.nodes.size(), false);
  for (size_t first = 0, i = 1; i < r.nodes.size(); ++i) {
    mapdoc::Node& n = r.nodes[i];
    if (n.id != r.nodes[first].id) {
      first = i;
      continue;
    }
    mapdoc::Node& k = r.nodes[first];
    if (!sameNode(k, n)) return base::NewError("provider reports produced conflicting node " + base::Quote(n.id));
    for (mapdoc::Evidence& e : n.evidence) k.evidence.push_back(std::move(e));
    for (mapdoc::Fact& f : n.facts) k.facts.push_back(std::move(f));
    drop[i] = true;
  }
  removeMarked(r.nodes, drop);

  drop.assign(r.edges.size(), false);
  {
    std::unordered_set<std::string> declared;  // from NUL to of "declared_requirement:" packaged_in edges
    for (size_t i = 0; i < r.edges.size(); ++i) {
      const mapdoc::Edge& e = r.edges[i];
      if (i > 0 && e.id == r.edges[i - 1].id) {
        drop[i] = true;
        continue;
      }
      if (e.type == mapdoc::EdgeType::kPackagedIn && base::HasPrefix(e.discriminator, "declared_requirement:")) {
        declared.insert(mapdoc::JoinKey({e.from, e.to}));
      }
    }
    if (!declared.empty()) {
      for (size_t i = 0; i < r.edges.size(); ++i) {
        const mapdoc::Edge& e = r.edges[i];
        if (!drop[i] && e.type == mapdoc::EdgeType::kPackagedIn && e.discriminator == "provider_location" &&
            declared.count(mapdoc::JoinKey({e.from, e.to})) > 0) {
          drop[i] = true;
        }
      }
    }
  }
  removeMarked(r.edges, drop);
  return base::Error();
}

void sortResult(JoinResult& r) {
  sortByID(r.nodes);
  sortByID(r.edges);
  std::stable_sort(r.entries.begin(), r.entries.end(),
                   [](const auto& a, const auto& b) { return a.tool + a.scope < b.tool + b.scope; });
  std::stable_sort(r.plans.begin(), r.plans.end(),
                   [](const auto& a, const auto& b) { return a.tool + a.component_id < b.tool + b.component_id; });
}

}  // namespace internal

namespace {

struct Reader {
  std::string_view name;
  std::string_view prefix;
  base::Result<JoinResult> (*read)(const base::Context&, std::string, int64_t, const std::string&, const JoinInput&,
                                   const internal::OwnerIndex&);
};

const Reader* readerFor(const std::string& kind) {
  static const Reader kReaders[] = {
      {"sarif", "sarif", internal::ingestSARIF},
      {"noir", "noir-json", internal::ingestNoir},
      {"noir-json", "noir-json", internal::ingestNoir},
      {"syft", "syft-json", internal::ingestSyft},
      {"syft-json", "syft-json", internal::ingestSyft},
      {"bifrost", "bifrost-code-query-json", internal::ingestBifrost},
      {"bifrost-json", "bifrost-code-query-json", internal::ingestBifrost},
      {"bifrost-code-query-json", "bifrost-code-query-json", internal::ingestBifrost},
  };
  for (const Reader& r : kReaders) {
    if (r.name == kind) return &r;
  }
  return nullptr;
}

// Appends each reader's result. A node that shares its id with one already joined but says something else of it
// (two artifacts of one identity at different versions, say) is one odd record, not a failed run: it is dropped
// and counted on its report's tool-run node and entry, and the first statement stands. The first result's lists
// become the join's own (no copy); later ones are moved in behind them.
class Merger {
 public:
  Merger(JoinResult& into, const JoinInput& input)
      : into_(into), input_(input), first_(0, ByID{&into.nodes}, ByID{&into.nodes}) {}

  void add(JoinResult&& partial) {
    internal::qualifyUnbound(partial);
    std::vector<mapdoc::Node>& nodes = into_.nodes;
    const size_t from = nodes.size();
    appendAll(nodes, partial.nodes, input_.nodes.size());
    appendAll(into_.edges, partial.edges, input_.edges.size());
    std::optional<size_t> tool;
    int64_t conflicts = 0;
    // Each joined node is checked against the first node of its id and moved down over the dropped ones; the
    // table of first nodes holds positions in the joined list, all below the one being read.
    size_t kept = from;
    for (size_t i = from; i < nodes.size(); ++i) {
      auto first = first_.find(std::string_view(nodes[i].id));
      if (first != first_.end() && !internal::sameNode(nodes[*first], nodes[i])) {
        ++conflicts;
        continue;
      }
      if (kept != i) nodes[kept] = std::move(nodes[i]);
      if (first == first_.end()) first_.insert(kept);
      if (!tool && nodes[kept].kind == mapdoc::NodeKind::kToolRun) tool = kept;
      ++kept;
    }
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(kept), nodes.end());
    if (conflicts > 0) {
      if (tool) internal::noteRefused(nodes[*tool], conflicts);
      if (!partial.entries.empty()) partial.entries.front().refused_values += conflicts;
    }
    appendAll(into_.diagnostics, partial.diagnostics, 0);
    appendAll(into_.entries, partial.entries, 0);
  }

 private:
  // Positions in the joined node list, hashed and compared by the id of the node there; looked up by id.
  struct ByID {
    using is_transparent = void;
    const std::vector<mapdoc::Node>* nodes;
    std::string_view id(size_t at) const { return (*nodes)[at].id; }
    static std::string_view id(std::string_view text) { return text; }
    template <typename A>
    size_t operator()(const A& a) const {
      return std::hash<std::string_view>()(id(a));
    }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return id(a) == id(b);
    }
  };

  // Moves the records over, keeping room for `spare` more (the input map's, as the readers do).
  template <typename T>
  static void appendAll(std::vector<T>& into, std::vector<T>& more, size_t spare) {
    if (into.empty()) {
      into = std::move(more);
      return;
    }
    into.reserve(into.size() + more.size() + spare);
    for (T& v : more) into.push_back(std::move(v));
  }

  JoinResult& into_;
  const JoinInput& input_;
  std::unordered_set<size_t, ByID, ByID> first_;  // position of the first node of each id
};

}  // namespace

base::Result<JoinResult> Join(const base::Context& ctx, const std::vector<Attachment>& attachments, int64_t byteLimit,
                              int64_t recordLimit, const JoinInput& input, platform::Directories& dirs) {
  if (attachments.size() > kMaxAttachments) {
    return base::NewError("attachments exceed " + std::to_string(kMaxAttachments) + "-report limit");
  }
  if (byteLimit < 1) byteLimit = kDefaultByteLimit;
  if (recordLimit < 1) recordLimit = kDefaultRecordLimit;
  JoinResult result;
  Merger merger(result, input);
  const internal::OwnerIndex owners(input.nodes);
  for (size_t i = 0; i < attachments.size(); ++i) {
    const Attachment& a = attachments[i];
    if (base::Error err = ctx.Err()) return err;
    const std::string kind(base::unicode::TrimSpace(a.Kind));
    auto bytes = internal::readBounded(ctx, dirs, a.Path, byteLimit);
    if (!bytes.ok()) return base::Wrap(bytes.error(), "attach " + kind);
    const Reader* reader = readerFor(base::ToLowerASCII(kind));
    if (!reader) return base::NewError("unsupported attachment kind " + base::Quote(kind));
    auto partial = reader->read(ctx, std::move(*bytes), recordLimit, "attachment:" + std::to_string(i), input, owners);
    if (!partial.ok()) {
      if (ctx.Done()) return ctx.Err();
      return base::Wrap(partial.error(), "attach " + std::string(reader->prefix));
    }
    merger.add(std::move(*partial));
  }
  if (ctx.Done()) return ctx.Err();
  result.plans = Route(input);
  result.questions = internal::coverageFor(result.entries);
  // Ordered first, so that the repeats the de-duplication removes are side by side; the order keeps the records
  // of one id as the readers made them, so the first of each id is the one they made first.
  internal::sortResult(result);
  if (ctx.Done()) return ctx.Err();
  TOVRIK_RETURN_IF_ERROR(internal::deduplicateResult(result));
  if (ctx.Done()) return ctx.Err();
  return result;
}

mapdoc::CoverageLedgerEntry LedgerEntry(const CoverageEntry& e) {
  return {e.tool, e.report_kind, e.scope, e.binding, e.ran, e.covered_files, e.state, e.reason};
}

void WriteJson(json::Writer& w, const Diagnostic& v) {
  json::ObjectWriter o(w);
  o.Field("kind", v.kind).Field("message", v.message);
}

void WriteJson(json::Writer& w, const Prerequisite& v) {
  json::ObjectWriter o(w);
  o.Field("name", v.name).Field("observed", v.observed).FieldOmitEmpty("reason", v.reason);
}

void WriteJson(json::Writer& w, const Plan& v) {
  json::ObjectWriter o(w);
  o.Field("tool", v.tool).FieldOmitEmpty("component_id", v.component_id).Field("applicable", v.applicable);
  o.Field("reason", v.reason).Field("prerequisites", v.prerequisites).Field("scope", v.scope);
  o.Field("argv", v.argv).Field("report_kind", v.report_kind);
}

}  // namespace tovrik::providerjoin

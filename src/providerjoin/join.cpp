// The join driver: bounded reading of each attachment, the snapshot binding, the tool-run node, the merge of the
// readers' results, the three coverage questions, de-duplication and the final order.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/quote.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "platform/named_file.h"
#include "providerjoin/internal.h"

namespace tovrik::providerjoin {

namespace internal {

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
      return {"mismatch", "report_commit_mismatch"};
    }
  }
  if (!report.tree.empty()) {
    if (in.mode != "git" || in.tree.empty()) {
      record("report_tree_cannot_bind_selected_snapshot");
    } else if (in.tree != report.tree) {
      return {"mismatch", "report_tree_mismatch"};
    }
  }
  const bool digestUsable = in.source_binding_complete && in.digest && !in.digest->value.empty();
  if (!report.digest_value.empty()) {
    if (digestUsable) {
      if (!base::EqualFoldASCII(in.digest->algorithm, report.digest_algorithm) ||
          in.digest->scope != report.digest_scope || !base::EqualFoldASCII(in.digest->value, report.digest_value)) {
        return {"mismatch", "report_digest_mismatch"};
      }
    } else {
      record("selected_snapshot_digest_unavailable_or_incomplete");
    }
  }
  if (given && matched) return {"verified", ""};
  if (in.caller_asserts_binding && in.mode == "directory" && digestUsable) {
    return {"caller_asserted", "caller_asserted_report_binding"};
  }
  if (!recorded.empty()) return {"unknown", recorded};
  return {"unknown", "report_has_no_snapshot_identity"};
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
  mapdoc::Node n = mapdoc::NewNode("tool_run", {"."}, tool + ":" + label);
  n.name = tool;
  n.properties["tool"] = tool;
  n.properties["binding"] = binding;
  n.properties["report_identity"] = label;
  if (!version.empty()) n.properties["version"] = version;
  if (!reason.empty()) n.properties["binding_reason"] = reason;
  if (binding == "verified") {
    n.coverage = {"complete", {}};
  } else {
    n.coverage = {"unknown", {reason}};
  }
  n.evidence.push_back(providerEvidence(".", tool, version));
  n.facts = std::move(facts);
  return n;
}

bool hasControl(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

bool acceptableValue(std::string_view value) {
  return !value.empty() && !mapdoc::LooksAbsolute(value) && !hasControl(value);
}

std::string valueOr(const std::string& value, const char* fallback, int64_t& refused) {
  if (value.empty()) return fallback;
  if (acceptableValue(value)) return value;
  ++refused;
  return fallback;
}

void noteRefused(mapdoc::Node& tool, int64_t refused) {
  if (refused <= 0) return;
  std::string& count = tool.properties["refused_values"];
  count = std::to_string((count.empty() ? 0 : std::stoll(count)) + refused);
}

void qualifyUnbound(JoinResult& partial) {
  const bool verified =
      !partial.entries.empty() && std::all_of(partial.entries.begin(), partial.entries.end(),
                                              [](const CoverageEntry& e) { return e.binding == "verified"; });
  if (verified) return;
  const auto downgrade = [](mapdoc::Coverage& c) {
    if (c.status == "complete") c = {"unknown", {"report_snapshot_not_verified"}};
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
    if (e.binding != "verified" && !bindingReason.empty()) reasons.push_back(bindingReason);
    if (limit) reasons.push_back(e.reason);
    if (e.report_kind == "syft-json") {
      syft = true;
      packages.insert(packages.end(), reasons.begin(), reasons.end());
    }
    analyzers.insert(analyzers.end(), reasons.begin(), reasons.end());
    if (e.state == "unknown" || e.state == "tool_error") analyzers.push_back(e.state);
  }
  if (!syft) {
    out.push_back({"packages", ".", {"unknown", {"no_syft_report_attached"}}});
  } else {
    packages.push_back("syft_cataloger_scope_not_proven_exhaustive");
    compact(packages);
    out.push_back({"packages", ".", {"partial", packages}});
  }
  if (entries.empty()) {
    out.push_back({"analyzer_coverage", ".", {"unknown", {"no_provider_reports_attached"}}});
  } else {
    analyzers.push_back("provider_artifacts_do_not_prove_complete_coverage");
    compact(analyzers);
    out.push_back({"analyzer_coverage", ".", {"partial", analyzers}});
  }
  out.push_back({"routing", ".", {"unknown", {"routing_templates_do_not_prove_execution"}}});
  return out;
}

bool sameNode(const mapdoc::Node& a, const mapdoc::Node& b) {
  return a.kind == b.kind && a.name == b.name && a.discriminator == b.discriminator && a.paths == b.paths &&
         a.properties == b.properties;
}

base::Error deduplicateResult(JoinResult& r) {
  std::unordered_map<std::string, size_t> kept;
  std::vector<mapdoc::Node> nodes;
  nodes.reserve(r.nodes.size());
  for (mapdoc::Node& n : r.nodes) {
    auto [it, fresh] = kept.emplace(n.id, nodes.size());
    if (fresh) {
      nodes.push_back(std::move(n));
      continue;
    }
    mapdoc::Node& k = nodes[it->second];
    if (!sameNode(k, n)) return base::NewError("provider reports produced conflicting node " + base::Quote(n.id));
    for (mapdoc::Evidence& e : n.evidence) k.evidence.push_back(std::move(e));
    for (mapdoc::Fact& f : n.facts) k.facts.push_back(std::move(f));
  }
  r.nodes = std::move(nodes);

  std::unordered_map<std::string, bool> edgeIDs;
  std::vector<mapdoc::Edge> edges;
  edges.reserve(r.edges.size());
  std::unordered_map<std::string, bool> declared;  // from NUL to of "declared_requirement:" packaged_in edges
  for (mapdoc::Edge& e : r.edges) {
    if (!edgeIDs.emplace(e.id, true).second) continue;
    if (e.type == "packaged_in" && base::HasPrefix(e.discriminator, "declared_requirement:")) {
      declared.emplace(mapdoc::JoinKey({e.from, e.to}), true);
    }
    edges.push_back(std::move(e));
  }
  if (!declared.empty()) {
    std::erase_if(edges, [&](const mapdoc::Edge& e) {
      return e.type == "packaged_in" && e.discriminator == "provider_location" &&
             declared.count(mapdoc::JoinKey({e.from, e.to})) > 0;
    });
  }
  r.edges = std::move(edges);
  return base::Error();
}

void sortResult(JoinResult& r) {
  std::stable_sort(r.nodes.begin(), r.nodes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::stable_sort(r.edges.begin(), r.edges.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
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
  base::Result<JoinResult> (*read)(std::string_view, int64_t, const std::string&, const JoinInput&);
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
// and counted on its report's tool-run node and entry, and the first statement stands.
class Merger {
 public:
  explicit Merger(JoinResult& into) : into_(into) {}

  void add(JoinResult&& partial) {
    internal::qualifyUnbound(partial);
    into_.nodes.reserve(into_.nodes.size() + partial.nodes.size());
    into_.edges.reserve(into_.edges.size() + partial.edges.size());
    std::optional<size_t> tool;
    int64_t conflicts = 0;
    for (auto& n : partial.nodes) {
      auto [it, fresh] = first_.emplace(n.id, into_.nodes.size());
      if (!fresh && !internal::sameNode(into_.nodes[it->second], n)) {
        ++conflicts;
        continue;
      }
      if (!tool && n.kind == "tool_run") tool = into_.nodes.size();
      into_.nodes.push_back(std::move(n));
    }
    if (conflicts > 0) {
      if (tool) internal::noteRefused(into_.nodes[*tool], conflicts);
      if (!partial.entries.empty()) partial.entries.front().refused_values += conflicts;
    }
    for (auto& e : partial.edges) into_.edges.push_back(std::move(e));
    for (auto& d : partial.diagnostics) into_.diagnostics.push_back(std::move(d));
    for (auto& e : partial.entries) into_.entries.push_back(std::move(e));
  }

 private:
  JoinResult& into_;
  std::unordered_map<std::string, size_t> first_;  // node id -> position of its first node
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
  Merger merger(result);
  for (size_t i = 0; i < attachments.size(); ++i) {
    const Attachment& a = attachments[i];
    if (base::Error err = ctx.Err()) return err;
    const std::string kind(base::unicode::TrimSpace(a.Kind));
    auto bytes = internal::readBounded(ctx, dirs, a.Path, byteLimit);
    if (!bytes.ok()) return base::Wrap(bytes.error(), "attach " + kind);
    const Reader* reader = readerFor(base::ToLowerASCII(kind));
    if (!reader) return base::NewError("unsupported attachment kind " + base::Quote(kind));
    auto partial = reader->read(*bytes, recordLimit, "attachment:" + std::to_string(i), input);
    if (!partial.ok()) return base::Wrap(partial.error(), "attach " + std::string(reader->prefix));
    merger.add(std::move(*partial));
  }
  result.plans = Route(input);
  result.questions = internal::coverageFor(result.entries);
  TOVRIK_RETURN_IF_ERROR(internal::deduplicateResult(result));
  internal::sortResult(result);
  return result;
}

mapdoc::CoverageLedgerEntry LedgerEntry(const CoverageEntry& e) {
  return {e.tool, e.report_kind, e.scope, e.binding, e.ran, e.covered_files, e.state, e.reason};
}

void WriteJson(json::Writer& w, const CoverageEntry& v) {
  json::ObjectWriter o(w);
  o.Field("tool", v.tool).Field("report_kind", v.report_kind).Field("scope", v.scope).Field("binding", v.binding);
  o.Field("ran", v.ran).Field("covered_files", v.covered_files).Field("state", v.state).Field("reason", v.reason);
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

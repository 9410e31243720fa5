// The HTTP endpoint inventory reader: each endpoint of a noir report becomes an interface node on its files,
// analyzed by the report's tool-run node, exposed by the owners of its files and compared with the HTTP
// interfaces the map declares.
#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/strings.h"
#include "base/unicode.h"
#include "providerjoin/internal.h"
#include "providerjoin/lenient.h"
#include "providerjoin/uri.h"

namespace tovrik::providerjoin::internal {

namespace {

struct FileRef {
  std::string path;
  int64_t line = 0;
};

struct Param {
  std::string name, type, param_type;
};

struct Endpoint {
  std::string method, path, url, protocol;
  std::vector<Param> params;
  std::string file;
  int64_t line = 0;
  std::vector<FileRef> code_paths;  // the first of them that the report's record limit leaves room for
  int64_t code_path_count = 0;      // as the report gives them
  bool has_source = false;
  FileRef source;
};

struct Report {
  std::string version;
  std::vector<Endpoint> endpoints;  // the first `limit`
  int64_t count = 0;
};

// The code paths the decode keeps, across all kept endpoints in reading order: never more than the record limit,
// since an endpoint's code paths are counted among the report's records.
struct CodePathRoom {
  int64_t left = 0;
};

base::Error decodeFileRef(Lenient& in, FileRef& ref) {
  static constexpr std::string_view kRef[] = {"path", "line"};
  return in.Object(kRef, [&](size_t f) { return f == 0 ? in.Text(ref.path) : in.Int(ref.line); });
}

base::Error decodeEndpoint(Lenient& in, Endpoint& e, CodePathRoom& room) {
  static constexpr std::string_view kEndpoint[] = {"method", "path", "url",     "protocol", "params",
                                                   "file",   "line", "details", "source"};
  static constexpr std::string_view kParam[] = {"name", "type", "param_type"};
  static constexpr std::string_view kDetails[] = {"technology", "code_paths"};
  return in.Object(kEndpoint, [&](size_t f) -> base::Error {
    switch (f) {
      case 0: return in.Text(e.method);
      case 1: return in.Text(e.path);
      case 2: return in.Text(e.url);
      case 3: return in.Text(e.protocol);
      case 4:
        e.params.clear();
        return in.Array([&]() -> base::Error {
          Param p;
          TOVRIK_RETURN_IF_ERROR(in.Object(kParam, [&](size_t k) {
            return in.Text(k == 0 ? p.name : k == 1 ? p.type : p.param_type);
          }));
          e.params.push_back(std::move(p));
          return base::Error();
        });
      case 5: return in.Text(e.file);
      case 6: return in.Int(e.line);
      case 7:
        return in.Object(kDetails, [&](size_t k) -> base::Error {
          if (k == 0) {
            std::string technology;
            return in.Text(technology);
          }
          // A repeated list replaces the one before it, and gives back its room.
          room.left += static_cast<int64_t>(e.code_paths.size());
          e.code_paths.clear();
          e.code_path_count = 0;
          return in.Array([&]() -> base::Error {
            FileRef ref;
            TOVRIK_RETURN_IF_ERROR(decodeFileRef(in, ref));
            ++e.code_path_count;
            if (room.left > 0) {
              --room.left;
              e.code_paths.push_back(std::move(ref));
            }
            return base::Error();
          });
        });
      default: {
        bool null = false;
        // null leaves the source absent; an object makes it present.
        TOVRIK_ASSIGN_OR_RETURN(std::string_view raw, in.Raw(&null));
        if (null) return base::Error();
        Lenient sub(raw);
        FileRef ref = e.source;
        TOVRIK_RETURN_IF_ERROR(decodeFileRef(sub, ref));
        e.source = std::move(ref);
        e.has_source = true;
        return base::Error();
      }
    }
  });
}

base::Error decodeEndpoints(const base::Context& ctx, Lenient& in, Report& r, int64_t limit) {
  r.endpoints.clear();
  r.count = 0;
  CodePathRoom room{limit};
  return in.Array([&]() -> base::Error {
    if (ctx.Done()) return ctx.Err();
    Endpoint e;
    CodePathRoom none;  // an endpoint past the limit keeps nothing
    TOVRIK_RETURN_IF_ERROR(decodeEndpoint(in, e, r.count < limit ? room : none));
    if (r.count++ < limit) r.endpoints.push_back(std::move(e));
    return base::Error();
  });
}

base::Result<Report> decodeNoir(const base::Context& ctx, std::string_view bytes, int64_t limit) {
  static constexpr std::string_view kReport[] = {"version", "endpoints"};
  Report r;
  base::Error first;
  {
    Lenient in(bytes);
    first =
        in.Object(kReport, [&](size_t f) { return f == 0 ? in.Text(r.version) : decodeEndpoints(ctx, in, r, limit); });
    if (!first) first = in.Finish();
    if (!first) return r;
  }
  Report list;
  Lenient in(bytes);
  base::Error err = decodeEndpoints(ctx, in, list, limit);
  if (!err) err = in.Finish();
  if (err) return first;
  return list;
}

struct Declared {
  std::string id, method, route;
};

std::vector<Declared> declaredHTTP(std::span<const mapdoc::Node> nodes) {
  std::vector<Declared> out;
  for (const mapdoc::Node& n : nodes) {
    if (n.kind != mapdoc::NodeKind::kInterface) continue;
    bool declared = base::HasPrefix(n.Property("basis"), "declared");
    for (const mapdoc::Evidence& e : n.evidence) declared = declared || e.basis == "declared_config";
    // The map's own contracts name the protocol ("protocol"); an endpoint inventory names its kind ("kind").
    const bool http = base::unicode::EqualFold(n.Property("kind"), "http") ||
                      base::unicode::EqualFold(n.Property("protocol"), "http");
    if (!declared || !http) continue;
    out.push_back({n.id, std::string(base::unicode::TrimSpace(n.Property("method"))),
                   std::string(base::unicode::TrimSpace(n.Property("route")))});
  }
  return out;
}

}  // namespace

std::optional<std::string> noirRoute(std::string_view path, std::string_view url) {
  std::string_view text = base::unicode::TrimSpace(path);
  if (text.empty()) text = base::unicode::TrimSpace(url);
  if (text.empty()) return std::nullopt;
  std::optional<URIRef> u = ParseURIRef(text);
  if (!u) return std::nullopt;
  if (u->scheme.empty()) return std::string(text);
  const std::string scheme = base::ToLowerASCII(u->scheme);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (u->raw_path.empty()) return std::string("/");
  return EscapedPath(u->raw_path);
}

base::Result<JoinResult> ingestNoir(const base::Context& ctx, std::string bytes, int64_t limit,
                                    const std::string& label, const JoinInput& in, const OwnerIndex& owners) {
  TOVRIK_ASSIGN_OR_RETURN(Report report, decodeNoir(ctx, bytes, limit));
  int64_t refused = 0;
  const std::string version = valueOr(report.version, "unknown", refused);
  const BindingResult bound = binding(in, {});
  const bool endpointsCut = report.count > limit;
  FactBudget facts(limit);
  // An endpoint's code paths are records of the report beside the endpoints: those the kept endpoints leave room
  // for are taken in reading order, and an endpoint that loses some says so in its coverage.
  int64_t codePathsLeft = limit - static_cast<int64_t>(report.endpoints.size());
  int64_t droppedCodePaths = 0;

  JoinResult out;
  reserveRecords(out, in, report.endpoints.size() + 1, 2 * report.endpoints.size());
  out.nodes.push_back(toolNode("noir", version, label, bound.binding, bound.reason, {}));
  const std::string toolID = out.nodes.front().id;
  const std::vector<Declared> declared = declaredHTTP(in.nodes);
  std::vector<std::string> covered;
  std::vector<size_t> found;
  std::vector<mapdoc::Edge> exposes;
  std::unordered_map<size_t, size_t> edgeOf;  // owner position -> its edge in `exposes`

  for (Endpoint& decoded : report.endpoints) {
    if (ctx.Done()) return ctx.Err();
    // Each endpoint's decoded text is released once its records are made, so that they take over its memory.
    const Endpoint e = std::move(decoded);
    const int64_t taken = std::min(e.code_path_count, codePathsLeft);
    codePathsLeft -= taken;
    droppedCodePaths += e.code_path_count - taken;
    const bool codePathsCut = taken < e.code_path_count;
    const std::string protocol = base::ToLowerASCII(base::unicode::TrimSpace(e.protocol));
    if (!protocol.empty() && protocol != "http" && protocol != "https") continue;
    std::string method = base::unicode::ToUpper(base::unicode::TrimSpace(e.method));
    if (method.empty()) method = "ANY";
    std::optional<std::string> route = noirRoute(e.path, e.url);
    if (!route) continue;
    // The map holds a route only as a root path ("/x", never "//x" or a backslash) or as text that reads as no
    // path at all; a method never reads as a path.
    if (hasControl(*route) || hasControl(method) || !mapdoc::ValidPropertyValue("route", *route) ||
        !mapdoc::ValidPropertyValue("method", method)) {
      ++refused;
      continue;
    }
    std::string file = e.file;
    int64_t line = e.line;
    if (e.has_source) {
      if (file.empty()) file = e.source.path;
      if (line == 0) line = e.source.line;
    }
    std::vector<std::string> files;
    std::vector<mapdoc::Evidence> evidence;
    bool ownFile = false;  // the last evidence item is the endpoint's own file
    const auto addRef = [&](const std::string& raw, int64_t refLine) {
      if (hasControl(raw)) {
        ++refused;
        return;
      }
      std::optional<std::string> p = cleanReportPath(raw);
      if (!p) return;
      if (mapdoc::DocumentationPath(*p)) {  // documentation cannot evidence an interface
        ++refused;
        return;
      }
      mapdoc::Evidence ev = providerEvidence(*p, "noir", version);
      if (refLine > 0) ev.span = mapdoc::Span{refLine, 0, refLine, 0};
      evidence.push_back(std::move(ev));
      files.push_back(std::move(*p));
    };
    const size_t codePaths = std::min(e.code_paths.size(), static_cast<size_t>(taken));
    for (size_t k = 0; k < codePaths; ++k) addRef(e.code_paths[k].path, e.code_paths[k].line);
    const size_t before = evidence.size();
    addRef(file, line);
    ownFile = evidence.size() > before;
    compact(files);
    mapdoc::Coverage coverage{mapdoc::CoverageStatus::kComplete, {}};
    if (files.empty()) {
      files.push_back(".");
      evidence = {providerEvidence(".", "noir", version)};
      coverage = {mapdoc::CoverageStatus::kPartial, {"provider_code_paths_unavailable_or_unconfined"}};
    } else {
      covered.insert(covered.end(), files.begin(), files.end());
    }
    if (codePathsCut) {
      coverage.status = mapdoc::CoverageStatus::kPartial;
      coverage.reasons.push_back(kRecordLimitReason);
      compact(coverage.reasons);
    }

    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kInterface, files, "noir:" + method + ":" + *route);
    n.name = method + " " + *route;
    n.properties["kind"] = "http";
    n.properties["method"] = method;
    n.properties["route"] = *route;
    n.coverage = coverage;
    n.evidence = evidence;
    if (!declared.empty() && facts.take()) {
      mapdoc::Fact f;
      f.kind = "declared_contract_comparison";
      f.evidence = evidence;
      for (const Declared& d : declared) {
        if (base::unicode::EqualFold(d.method, method) && d.route == *route) {
          f.state = "exact_match";
          f.value = d.id;
          f.coverage = {mapdoc::CoverageStatus::kComplete, {}};
          break;
        }
      }
      if (f.state.empty()) {
        f.state = "no_exact_match";
        f.coverage = {mapdoc::CoverageStatus::kPartial, {"comparison_uses_exact_http_method_and_route"}};
      }
      n.facts.push_back(std::move(f));
    }
    // A parameter is read where the endpoint is declared: its fact carries that one item of the node's evidence
    // (the endpoint's own file, else the first reference), never a copy of every code path per parameter.
    const mapdoc::Evidence& declaredAt = ownFile ? evidence.back() : evidence.front();
    for (const Param& p : e.params) {
      if (!facts.take()) continue;
      mapdoc::Fact f;
      f.kind = "parameter";
      f.name = p.name;
      f.value = p.param_type.empty() ? p.type : p.param_type;
      f.coverage = {mapdoc::CoverageStatus::kComplete, {}};
      f.evidence = {declaredAt};
      n.facts.push_back(std::move(f));
    }
    // Each owner exposes the endpoint by the references that lie in it, in reading order: a component holding one
    // of an endpoint's code paths is not evidenced by the paths of every other component, which would make each
    // endpoint cost its code paths squared.
    exposes.clear();
    edgeOf.clear();
    for (const mapdoc::Evidence& ev : evidence) {
      owners.ownerPositions(ev.path, found);
      for (size_t owner : found) {
        const auto [at, added] = edgeOf.try_emplace(owner, exposes.size());
        if (added) {
          exposes.push_back(mapdoc::NewEdge(mapdoc::EdgeType::kExposes, owners.node(owner).id, n.id, "provider:noir"));
          exposes.back().coverage = coverage;
        }
        exposes[at->second].evidence.push_back(ev);
      }
    }
    mapdoc::Edge analyzed = mapdoc::NewEdge(mapdoc::EdgeType::kAnalyzedBy, n.id, toolID, "");
    analyzed.coverage = coverage;
    analyzed.evidence = std::move(evidence);
    out.edges.push_back(std::move(analyzed));
    std::move(exposes.begin(), exposes.end(), std::back_inserter(out.edges));
    out.nodes.push_back(std::move(n));
  }
  compact(covered);
  noteRefused(out.nodes.front(), refused);
  facts.note(out.nodes.front());
  if (droppedCodePaths > 0) out.nodes.front().properties["dropped_code_paths"] = std::to_string(droppedCodePaths);
  const bool cut = endpointsCut || facts.dropped() > 0 || droppedCodePaths > 0;
  const std::string state = covered.empty() ? "unknown" : "covered_files_reported";
  out.entries.push_back({"noir", "noir-json", ".", bound.binding, true, std::move(covered), state,
                         cut ? kRecordLimitReason : bound.reason, refused, bound.reason});
  return out;
}

}  // namespace tovrik::providerjoin::internal

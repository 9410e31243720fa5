// The structural code-query reader: each accepted result of a Bifrost code-query report becomes one fact on the
// report's tool-run node. The results are what the query returned, never a complete account of the code.
#include <algorithm>
#include <string>
#include <vector>

#include "base/credentials.h"
#include "base/unicode.h"
#include "providerjoin/internal.h"
#include "providerjoin/lenient.h"

namespace tovrik::providerjoin::internal {

namespace {

struct Named {
  std::string id, fq_name;
};

// A key the report leaves out keeps its default here, so an empty string or a line of 0 reads as
// "not reported".
struct Result {
  std::string result_type, path, language, kind, procedure_kind, call_kind, usage_kind, id, fq_name, enclosing_symbol;
  int64_t start_line = 0, end_line = 0;
  int64_t range_start = 0, range_end = 0;
  bool provenance_truncated = false;
  Named caller, callee, target;
};

// The views in results outlive the Lenient that produced them, so the report text must stay alive
// and unchanged for as long as they are read. ingestBifrost holds that text by value.
struct Report {
  bool has_results = false;
  std::vector<std::string_view> results;  // raw text of the first `limit`
  // Counts every element, also those past the limit, so count > limit shows that some were left
  // out.
  int64_t count = 0;
  // Unset when the key is absent, which ingestBifrost refuses; that is not the same as a reported
  // false.
  std::optional<bool> truncated;
  bool diagnostics = false;  // not empty
};

base::Error decodeNamed(Lenient& in, Named& n) {
  static constexpr std::string_view kNamed[] = {"id", "fq_name"};
  return in.Object(kNamed, [&](size_t f) { return in.Text(f == 0 ? n.id : n.fq_name); });
}

base::Error decodeResult(std::string_view raw, Result& r) {
  static constexpr std::string_view kResult[] = {"result_type",    "path",
                                                 "language",       "kind",
                                                 "procedure_kind", "call_kind",
                                                 "usage_kind",     "id",
                                                 "fq_name",        "enclosing_symbol",
                                                 "start_line",     "end_line",
                                                 "range",          "provenance_truncated",
                                                 "caller",         "callee",
                                                 "target"};
  static constexpr std::string_view kRange[] = {"start_line", "end_line"};
  Lenient in(raw);
  // The order must match the first ten names in kResult, because the field index picks the target
  // directly: index 3 is "kind" and fills r.kind. A new text field means changing both lists, the
  // bound of 10 and the case numbers below.
  std::string* texts[] = {&r.result_type, &r.path,       &r.language, &r.kind,    &r.procedure_kind,
                          &r.call_kind,   &r.usage_kind, &r.id,       &r.fq_name, &r.enclosing_symbol};
  return in.Object(kResult, [&](size_t f) -> base::Error {
    if (f < 10) return in.Text(*texts[f]);
    switch (f) {
      case 10: return in.Int(r.start_line);
      case 11: return in.Int(r.end_line);
      // Kept apart from the top-level lines so that the caller can prefer those and fall back to
      // the range.
      case 12: return in.Object(kRange, [&](size_t k) { return in.Int(k == 0 ? r.range_start : r.range_end); });
      case 13: return in.Bool(r.provenance_truncated);
      case 14: return decodeNamed(in, r.caller);
      case 15: return decodeNamed(in, r.callee);
      default: return decodeNamed(in, r.target);
    }
  });
}

// Reads only the outer object and keeps each result as raw text. An element past the limit is
// therefore never decoded, and a wrong shape there does not fail the report.
base::Result<Report> decodeReport(const base::Context& ctx, std::string_view bytes, int64_t limit) {
  static constexpr std::string_view kReport[] = {"results", "truncated", "diagnostics"};
  Lenient in(bytes);
  Report r;
  TOVRIK_RETURN_IF_ERROR(in.Object(kReport, [&](size_t f) -> base::Error {
    if (f == 0) {
      // A null list is the same as none; an empty list is a query that found nothing.
      r.results.clear();
      // Count and list are reset together, so a second "results" key would replace the first list
      // instead of adding to it.
      r.count = 0;
      // Has to be asked before Array consumes the value.
      TOVRIK_ASSIGN_OR_RETURN(bool null, in.NextIsNull());
      r.has_results = !null;
      return in.Array([&]() -> base::Error {
        if (ctx.Done()) return ctx.Err();
        TOVRIK_ASSIGN_OR_RETURN(std::string_view raw, in.Raw());
        // The old count is compared: with a limit of 2 and three elements, 0 and 1 are kept, 2 is
        // not, and count ends at 3.
        if (r.count++ < limit) r.results.push_back(raw);
        return base::Error();
      });
    }
    if (f == 1) return in.Bool(r.truncated);
    r.diagnostics = false;
    return in.Array([&] {
      r.diagnostics = true;
      return in.Skip();
    });
  }));
  TOVRIK_RETURN_IF_ERROR(in.Finish());
  return r;
}

bool acceptedType(std::string_view t) {
  static constexpr std::string_view kTypes[] = {"structural_match", "declaration", "procedure",
                                                "reference_site",   "call_site",   "file"};
  return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes);
}

// Argument order is priority. The winner is returned trimmed, and the result is empty when all
// values are blank.
std::string firstNonBlank(std::initializer_list<const std::string*> values) {
  for (const std::string* v : values) {
    std::string_view t = base::unicode::TrimSpace(*v);
    if (!t.empty()) return std::string(t);
  }
  return "";
}

}  // namespace

base::Result<JoinResult> ingestBifrost(const base::Context& ctx, std::string bytes, int64_t limit,
                                       const std::string& label, const JoinInput& in, const OwnerIndex&) {
  TOVRIK_ASSIGN_OR_RETURN(Report report, decodeReport(ctx, bytes, limit));
  // Both keys are required, since without them an unrelated JSON object would pass as a query that
  // found nothing.
  if (!report.has_results || !report.truncated) return base::NewError("not a Bifrost ordinary CodeQuery result");
  const BindingResult bound = binding(in, {});
  // This is the reader's own limit, not the provider's truncation: it changes only the entry's
  // reason, not the state or the facts' coverage.
  const bool cut = report.count > limit;
  mapdoc::Node tool = toolNode("bifrost", "unknown", label, bound.binding, bound.reason, {});
  std::vector<std::string> reasons = {"selected_structural_query_not_comprehensive"};
  if (*report.truncated) reasons.push_back("provider_results_truncated");
  if (report.diagnostics) reasons.push_back("provider_diagnostics_reported");

  int64_t refused = 0;
  std::vector<std::string> covered;
  // Kept results are the leading ones, so i is also the position in the report and can be named in
  // the error. One result that fails to decode fails the whole report, while an unaccepted type is
  // just skipped.
  for (size_t i = 0; i < report.results.size(); ++i) {
    if (ctx.Done()) return ctx.Err();
    Result r;
    if (base::Error err = decodeResult(report.results[i], r)) {
      return base::Wrap(err, "result " + std::to_string(i));
    }
    if (!acceptedType(r.result_type)) continue;
    if (hasControl(r.path)) {
      ++refused;
      continue;
    }
    std::optional<std::string> path = cleanReportPath(r.path);
    if (!path) continue;
    // A fact of the code is never evidenced by documentation.
    if (mapdoc::DocumentationPath(*path)) {
      ++refused;
      continue;
    }
    mapdoc::Fact f;
    f.kind = "structural_query_result";
    f.state = "provider_reported";
    f.value = r.result_type;
    // A name is a symbol, not an address, but one written as "user:pass@x" or as a URL loses its credentials.
    f.name = base::NameWithoutCredentials(
        firstNonBlank({&r.fq_name, &r.enclosing_symbol, &r.callee.fq_name, &r.target.fq_name, &r.id, &r.result_type}));
    // Blank values are left out below, so a property is present only when the provider gave one. A
    // blank kind with a procedure_kind of "method" gives structural_kind "method".
    const std::pair<const char*, std::string> props[] = {
        {"language", r.language},
        {"structural_kind", firstNonBlank({&r.kind, &r.procedure_kind, &r.call_kind, &r.usage_kind})},
        {"result_id", r.id},
        {"caller_id", r.caller.id},
        {"caller", r.caller.fq_name},
        {"callee_id", r.callee.id},
        {"callee", r.callee.fq_name},
        {"target_id", r.target.id},
        {"target", r.target.fq_name}};
    for (const auto& [key, value] : props) {
      std::string v = base::NameWithoutCredentials(base::unicode::TrimSpace(value));
      if (v.empty()) continue;
      // An id or name that reads as an absolute path cannot be held by the map: drop the value, count it.
      if (!mapdoc::ValidPropertyValue(key, v)) {
        ++refused;
        continue;
      }
      f.properties[key] = std::move(v);
    }
    // The shared reasons are copied, so the provenance reason added next stays with this fact
    // alone.
    f.coverage = {mapdoc::CoverageStatus::kPartial, reasons};
    if (r.provenance_truncated) f.coverage.reasons.push_back("provider_provenance_truncated");
    mapdoc::Evidence ev = providerEvidence(*path, "bifrost", "unknown");
    int64_t start = r.start_line, end = r.end_line;
    // The range replaces both ends at once; the two sources are never mixed.
    if (start == 0) {
      start = r.range_start;
      end = r.range_end;
    }
    // Without a positive start there is no span. A missing or earlier end collapses to the start:
    // 5 to 3 becomes 5 to 5.
    if (start > 0) ev.span = mapdoc::Span{start, 0, (end != 0 && end >= start) ? end : start, 0};
    f.evidence.push_back(std::move(ev));
    tool.facts.push_back(std::move(f));
    // Moved last, because the evidence above still needed the path.
    covered.push_back(std::move(*path));
  }
  compact(covered);
  // Reading evidence.front() relies on the loop having given each fact one evidence. Facts with
  // equal keys stay in report order.
  std::stable_sort(tool.facts.begin(), tool.facts.end(), [](const mapdoc::Fact& a, const mapdoc::Fact& b) {
    return a.value + a.name + a.evidence.front().path < b.value + b.name + b.evidence.front().path;
  });
  // Must run before the node is moved into the result.
  noteRefused(tool, refused);
  JoinResult out;
  out.nodes.push_back(std::move(tool));
  const std::string state =
      (*report.truncated || report.diagnostics) ? "partial_query_reported" : "selected_query_reported";
  // When the limit cut the list, its reason takes the place of the binding reason, which is still
  // passed as the last value.
  out.entries.push_back({"bifrost", "bifrost-code-query-json", ".", bound.binding, true, std::move(covered), state,
                         cut ? kRecordLimitReason : bound.reason, refused, bound.reason});
  return out;
}

}  // namespace tovrik::providerjoin::internal

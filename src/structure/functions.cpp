/*
 * Decodes one file's list of function spaces from raw JSON and accepts it only if it agrees with
 * itself and with the caller's source, syntax-error flag and node count. DecodeValidatedFunctions
 * checks the keys first, then the fixed identity strings, the population counts and each entry in
 * turn, and last recomputes the status. Get and Name decode single members for it. A failed check
 * gives nullopt, so a caller never sees a half-filled result.
 */
#include "structure/checks.h"

#include "profile/section.h"
#include "structure/capabilities.h"
#include "structure/strict.h"

namespace tovrik::structure {
namespace {

// Fails alike on a missing member and on one the decoder refuses, and writes the output only on
// success. T is deduced from both the decoder and the output pointer, so a field of the wrong type
// does not compile.
template <typename T>
bool Get(const std::vector<RawMember>& members, std::string_view name,
         base::Result<T> (*decode)(std::string_view, std::string_view), T* out) {
  const RawMember* m = Find(members, name);
  if (m == nullptr) return false;
  auto v = decode(m->text, name);
  if (!v.ok()) return false;
  *out = std::move(v).value();
  return true;
}

// Ties the name to its status: a present name must exist and be valid, an omitted or unavailable
// one must have no key at all, and another status word is refused.
bool Name(const std::vector<RawMember>& members, std::string_view status, std::optional<std::string>* name) {
  const RawMember* m = Find(members, "name");
  if (status == kNamePresent) {
    if (m == nullptr) return false;
    auto s = DecodeString(m->text, "name");
    if (!s.ok() || !ValidSpaceName(*s)) return false;
    *name = std::move(s).value();
    return true;
  }
  return (status == kNameOmitted || status == kNameUnavailable) && m == nullptr;
}

}  // namespace

std::optional<FunctionSpaces> DecodeValidatedFunctions(std::string_view raw, std::string_view source,
                                                       bool syntax_errors, uint64_t syntax_nodes) {
  auto members = RawMembers(raw);
  // This check has to come before the Find calls whose result is dereferenced without a null test.
  if (!members ||
      !FunctionKeys(*members,
                    {"provider", "rule", "rule_version", "scope", "status", "syntax_errors", "metric_scope", "order",
                     "limit", "name_max_bytes", "total_spaces", "omitted_spaces", "invalid_span_spaces", "entries"},
                    "")) {
    return std::nullopt;
  }
  auto elements = RawElements(Find(*members, "entries")->text, kFunctionEntryLimit);
  if (!elements) return std::nullopt;

  FunctionSpaces f;
  const auto& m = *members;
  if (!Get(m, "provider", DecodeString, &f.provider) || !Get(m, "rule", DecodeString, &f.rule) ||
      !Get(m, "rule_version", DecodeString, &f.rule_version) || !Get(m, "scope", DecodeString, &f.scope) ||
      !Get(m, "status", DecodeString, &f.status) || !Get(m, "syntax_errors", DecodeBool, &f.syntax_errors) ||
      !Get(m, "metric_scope", DecodeString, &f.metric_scope) || !Get(m, "order", DecodeString, &f.order) ||
      !Get(m, "limit", DecodeInt64, &f.limit) || !Get(m, "name_max_bytes", DecodeInt64, &f.name_max_bytes) ||
      !Get(m, "total_spaces", DecodeUint64, &f.total_spaces) ||
      !Get(m, "omitted_spaces", DecodeUint64, &f.omitted_spaces) ||
      !Get(m, "invalid_span_spaces", DecodeUint64, &f.invalid_span_spaces)) {
    return std::nullopt;
  }
  if (f.provider != kEngineIdentity || f.rule != "space-kind-function" || f.rule_version != "1.0.0" ||
      f.scope != "file" || f.metric_scope != "includes_nested_spaces" || f.order != "provider_preorder" ||
      f.limit != kFunctionEntryLimit || f.name_max_bytes != kNameMaxBytes || f.syntax_errors != syntax_errors) {
    return std::nullopt;
  }
  if (!profile::Is(f.status, profile::Status::kComplete) && !profile::Is(f.status, profile::Status::kPartial))
    return std::nullopt;

  const uint64_t total = f.total_spaces;
  const uint64_t invalid = f.invalid_span_spaces;
  const uint64_t entries = elements->size();
  // The order keeps the unsigned subtractions from wrapping: entries is known not to exceed total
  // before it is taken away. With 12 spaces, 2 invalid and 7 entries, omitted_spaces must be 3.
  if (total > syntax_nodes || entries > total || invalid > total - entries) return std::nullopt;
  if (f.omitted_spaces != total - entries - invalid) return std::nullopt;
  // The list may stop short only at the limit. In the same example 10 spaces have valid spans, so
  // 7 entries pass only if the limit is 7.
  if (entries != std::min<uint64_t>(total - invalid, kFunctionEntryLimit)) return std::nullopt;

  const uint64_t lines = LineCount(source);
  bool omitted_name = false;
  uint64_t previous = 0;
  for (size_t i = 0; i < elements->size(); ++i) {
    const uint64_t position = i + 1;
    auto em = RawMembers((*elements)[i]);
    if (!em || !FunctionKeys(*em, {"index", "name_status", "start_line", "end_line", "metrics"}, "name")) {
      return std::nullopt;
    }
    FunctionEntry e;
    if (!Get(*em, "index", DecodeUint64, &e.index) || !Get(*em, "name_status", DecodeString, &e.name_status) ||
        !Get(*em, "start_line", DecodeUint64, &e.start_line) || !Get(*em, "end_line", DecodeUint64, &e.end_line)) {
      return std::nullopt;
    }
    // Indexes rise strictly from 1, so the index is never below the position and the difference
    // can't wrap. The difference counts the spaces skipped so far, and only those with invalid
    // spans may be skipped: with one invalid span the third entry may have index 4 but not 5.
    if (e.index <= previous || e.index > total || e.index - position > invalid) return std::nullopt;
    if (e.index < position) return std::nullopt;
    previous = e.index;
    if (e.start_line < 1 || e.start_line > e.end_line || e.end_line > lines) return std::nullopt;
    const std::string_view metrics_text = Find(*em, "metrics")->text;
    // The size is bounded before the metrics text is decoded.
    if (metrics_text.size() > kMaxMetricsBytes) return std::nullopt;
    if (!Name(*em, e.name_status, &e.name)) return std::nullopt;
    if (e.name_status == kNameOmitted) omitted_name = true;
    auto metrics = DecodeMetrics(metrics_text, FunctionMetricGroupsRef());
    if (!metrics) return std::nullopt;
    e.metrics = std::move(*metrics);
    f.entries.push_back(std::move(e));
  }
  // The status must follow from the content. One omitted name is enough to require "partial",
  // while an unavailable name does not count.
  const bool partial = syntax_errors || f.omitted_spaces > 0 || invalid > 0 || omitted_name;
  if (f.status != (partial ? "partial" : "complete")) return std::nullopt;
  return f;
}

}  // namespace tovrik::structure

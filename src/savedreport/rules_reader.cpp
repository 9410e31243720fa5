// Reads the rules section back.
#include "rules/rules.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<rules::RuleSummary>& r) {
  using T = rules::RuleSummary;
  r.Req("id", &T::id).Req("requires_content", &T::requires_content).Req("candidate_files", &T::candidate_files);
  r.Req("evaluated_files", &T::evaluated_files).Req("matched_files", &T::matched_files);
  r.Req("content_omitted_files", &T::content_omitted_files);
}

void Fields(Rec<rules::Observation>& r) {
  using T = rules::Observation;
  r.Req("path", &T::path).Req("rule_id", &T::rule_id).Req("evidence", &T::evidence).Req("size", &T::size);
  r.Opt("source_sha256", &T::source_sha256);
}

void Fields(Rec<rules::Report>& r) {
  using T = rules::Report;
  r.Const("provider", "tovrik").Const("evaluator_version", "1.0.0").Const("rules_schema_version", "1.0.0");
  r.Req("rules_sha256", &T::rules_sha256);
  r.Object("source", [](Rec<T>& s) {
    s.Req("kind", &T::source, &rules::Source::kind).Opt("tree", &T::source, &rules::Source::tree);
  });
  r.Req("source_consistency", &T::source_consistency);
  r.Const("scope", "selected_regular_files_including_vendor_generated_and_data");
  r.Req("status", &T::status).Const("order", "path_then_rule_id");
  r.Object("limits", [](Rec<T>& l) {
    l.Const("config_bytes", rules::kConfigBytes).Const("rules", rules::kRules);
    l.Const("selector_values", rules::kSelectorValues).Const("total_selectors", rules::kTotalSelectors);
    l.Const("literal_bytes", rules::kLiteralBytes).Const("path_bytes", rules::kPathBytes);
    l.Req("content_bytes", &T::limits, &rules::Limits::content_bytes);
    l.Const("content_files", rules::kContentFiles).Const("observations", rules::kObservations);
    l.Req("caller_max_file_bytes", &T::limits, &rules::Limits::caller_max_file_bytes);
  });
  r.Req("inventory_files", &T::inventory_files).Req("candidate_files", &T::candidate_files);
  r.Req("content_candidate_files", &T::content_candidate_files);
  r.Req("content_eligible_files", &T::content_eligible_files);
  r.Req("content_admitted_files", &T::content_admitted_files);
  r.Req("content_evaluated_files", &T::content_evaluated_files);
  r.Req("content_omitted_files", &T::content_omitted_files).Req("total_matches", &T::total_matches);
  r.Req("omitted_matches", &T::omitted_matches).Req("omissions", &T::omissions);
  r.Req("rules", &T::rules).Req("observations", &T::observations);
}

bool ReadRules(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<rules::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal

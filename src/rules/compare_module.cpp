/*
 * Turns a finished rules report into the keyed records and side tables that a comparison works on.
 * CompareModule puts what identifies the rules and their application into policy, the tree and the
 * coverage counts into metadata, runs a provenance check over the identity texts, and makes each
 * rule summary and observation a record of its own. kCompareModules binds that builder to the
 * rules section; its table key and the name in kRows are the same word and must stay in step.
 */
#include "rules/compare_module.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "comparison/fields.h"
#include "comparison/records.h"
#include "profile/section.h"
#include "rules/rules.h"

namespace tovrik::rules {
namespace {

using comparison::encoded;
using comparison::member;
using comparison::ModuleData;
using comparison::TextKey;
using comparison::textValue;

// Observation keys are built below from three parts: rule id, path and evidence.
constexpr TextKey kKeys[] = {{"observation:", 3}};
constexpr comparison::ModuleRow kRows[] = {
    {"rules", true,
     "Rule summaries and retained observations; source and evaluation coverage counters are separate metadata.",
     kKeys}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  // Starts from the section's status; the completeness set next is stricter, since a complete
  // status still fails on a dropped match or an omission.
  ModuleData d = comparison::presentRecord(s.status);
  // Unlike the other sections, any entry in the omissions table (even a zero count) leaves the rules incomplete.
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.omitted_matches == 0 &&
               s.content_omitted_files == 0 && s.omissions.empty();
  // The provider, versions, scope, order and limits are the section's fixed texts beside its content limit.
  const json::Value fixed = comparison::fixedMembers<Report>([&](Report& r) { r.limits = s.limits; });
  d.policy = {{"rules_sha256", textValue(s.rules_sha256)},
              {"source_kind", textValue(s.source.kind)},
              {"source_consistency", textValue(s.source_consistency)}};
  for (std::string_view name : {"provider", "evaluator_version", "rules_schema_version", "scope", "order"}) {
    d.policy.emplace(name, member(fixed, name));
  }
  d.policy.emplace("limits", member(fixed, "limits", json::Value::Object()));
  // The tree names the scanned content and not the rules, so it is kept out of policy.
  d.metadata.emplace("tree", textValue(s.source.tree));
  d.metadata.emplace("omissions", encoded(s.omissions));
  for (const auto& [name, value] : {std::pair<std::string_view, uint64_t>{"omitted_matches", s.omitted_matches},
                                    {"content_omitted_files", s.content_omitted_files},
                                    {"inventory_files", s.inventory_files},
                                    {"candidate_files", s.candidate_files},
                                    {"content_candidate_files", s.content_candidate_files},
                                    {"content_eligible_files", s.content_eligible_files},
                                    {"content_admitted_files", s.content_admitted_files},
                                    {"content_evaluated_files", s.content_evaluated_files},
                                    {"total_matches", s.total_matches}}) {
    d.metadata.emplace(name, json::Value::Uint(value));
  }
  comparison::provenanceCheck(d,
                              {comparison::text(fixed, "provider"), comparison::text(fixed, "evaluator_version"),
                               comparison::text(fixed, "rules_schema_version"), s.rules_sha256, s.source_consistency,
                               comparison::text(fixed, "scope")},
                              s.source.kind, s.source.tree, "rule_provenance_incomplete");
  // Rule ids are unique within a program, so each summary gets its own key. Summaries carry no
  // path, unlike the observations below.
  for (const RuleSummary& rule : s.rules) d.Add("rule:" + rule.id, encoded(rule), {});
  for (const Observation& o : s.observations) {
    // Size and digest stay out of the key, so a file whose content changed but still matches the
    // rule keeps its key.
    d.Add("observation:" + comparison::key({o.rule_id, o.path, o.evidence}), encoded(o), comparison::paths({o.path}));
  }
  return d;
}

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["rules"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kRules);
                                                  },
                                                  comparison::Population::kInspected};

}  // namespace tovrik::rules

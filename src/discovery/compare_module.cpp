/*
 * Turns a discovery report into the table form that the comparison code works on. CompareModule
 * fills the status, the policy and metadata values and then a keyed record for the inventory, the
 * groups and the candidates; kCompareModules registers it as the builder for "discovery" beside
 * the descriptive row in kRows. The prefixes in kKeys are spelled again where the records are
 * added, so the two places have to change together.
 */
#include "discovery/compare_module.h"

#include <string>
#include <utility>
#include <vector>

#include "comparison/fields.h"
#include "comparison/records.h"
#include "discovery/census.h"
#include "profile/section.h"

namespace tovrik::discovery {
namespace {

using comparison::encoded;
using comparison::key;
using comparison::ModuleData;
using comparison::TextKey;
using comparison::textValue;

// Tried in this order, so "candidate-count:" wins over "candidate:".
constexpr TextKey kKeys[] = {{"category:", 2}, {"role:", 2}, {"candidate-count:", 2}, {"candidate:", 3}};
// The name here is also the table index that the builder in kCompareModules assigns to, so a
// rename must touch both.
constexpr comparison::ModuleRow kRows[] = {
    {"discovery", true,
     "Metadata inventory, content categories, roles, candidate counts and retained filename candidates.", kKeys}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.status);
  // A complete status is not enough: both omission maps must also pass zeroCounts, so a report
  // that dropped candidates does not count as complete.
  d.complete = profile::Is(d.status, profile::Status::kComplete) && comparison::zeroCounts(s.omissions) &&
               comparison::zeroCounts(s.omitted_candidates);
  d.policy = {{"engine", textValue(s.engine)},
              {"rule_version", textValue(s.rule_version)},
              {"linguist_data_commit", textValue(s.linguist_data_commit)},
              {"source_mode", textValue(s.source.mode)},
              {"source_consistency", textValue(s.source.consistency)},
              {"scope", encoded(s.scope)}};
  d.metadata = {{"tree", textValue(s.source.tree)},
                {"omissions", encoded(s.omissions)},
                {"omitted_candidates", encoded(s.omitted_candidates)},
                {"classification_bytes_read", json::Value::Int(s.classification_bytes_read)}};
  comparison::provenanceCheck(d,
                              {s.engine, s.rule_version, s.linguist_data_commit, s.source.consistency,
                               s.scope.population, s.scope.content_inspection, s.scope.attributes},
                              s.source.mode, s.source.tree, "discovery_provenance_incomplete");
  d.Add("inventory", encoded(s.inventory), {});
  // The loop goes over pointers, so the three group vectors are not copied. The first pair names
  // its type because the bare braces of the others give the compiler nothing to deduce from.
  for (const auto& [groups, prefix] :
       {std::pair<const std::vector<Group>*, std::string_view>{&s.categories, "category:"},
        {&s.roles, "role:"},
        {&s.candidate_counts, "candidate-count:"}}) {
    for (const Group& g : *groups) d.Add(std::string(prefix) + key({g.name, g.basis}), encoded(g), {});
  }
  for (const Candidate& c : s.candidates) {
    // Three key parts, as the 3 beside "candidate:" in kKeys; groups use two, name and basis.
    d.Add("candidate:" + key({c.path, c.kind, c.format}), encoded(c), comparison::paths({c.path}));
  }
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["discovery"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kDiscovery);
                                                  },
                                                  comparison::Population::kInspected};

}  // namespace tovrik::discovery

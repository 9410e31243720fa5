/*
 * Turns a registries report into the form in which two reports can be compared. The status decides
 * whether the section is present and complete, the engine and source identity become the policy,
 * and tree, coverage and omissions become metadata. Each configuration then becomes one record,
 * keyed by path and ecosystem and holding its whole encoded form. The builder only reads the
 * report it is given, and the table entry at the end ties it to the registries section.
 */
#include "registries/compare_module.h"

#include <string>

#include "comparison/fields.h"
#include "comparison/records.h"
#include "profile/section.h"
#include "registries/registries.h"

namespace tovrik::registries {
namespace {

using comparison::at;
using comparison::encoded;
using comparison::member;
using comparison::ModuleData;
using comparison::TextKey;
using comparison::textValue;

constexpr TextKey kKeys[] = {{"", 2}};
constexpr comparison::ModuleRow kRows[] = {
    {"registries", true,
     "Selected registry configuration declarations; not evaluated registry precedence or effective sources.", kKeys}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.status);
  // Three conditions must hold together: a complete status, a finished enumeration and no counted
  // omission. The loop below can only take completeness away, so one partial file makes the whole
  // module incomplete.
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.coverage.enumeration_complete &&
               comparison::zeroCounts(s.omissions);
  for (const Configuration& c : s.configurations) {
    if (!profile::Is(c.status, profile::Status::kComplete) || !c.declaration_count_complete ||
        c.omitted_declarations > 0)
      d.complete = false;
  }
  // The scope object holds the section's fixed texts (population, evaluation, supported configurations) beside
  // its one typed member; the coverage object is written only as a member of the section.
  const json::Value fixed = comparison::fixedMembers<Report>([&](Report& r) {
    r.scope = s.scope;
    r.coverage = s.coverage;
  });
  d.policy = {{"engine", textValue(s.engine)},
              {"rule_version", textValue(s.rule_version)},
              {"source_mode", textValue(s.source.mode)},
              {"source_consistency", textValue(s.source.consistency)},
              {"scope", member(fixed, "scope", json::Value::Object())}};
  d.metadata = {{"tree", textValue(s.source.tree)},
                {"coverage", member(fixed, "coverage", json::Value::Object())},
                {"omissions", encoded(s.omissions)}};
  // An empty list of supported configurations is missing provenance as much as an empty text.
  const json::Value& scope = at(fixed, "scope");
  // The provenance check takes texts, so the list is reduced to one: empty for an empty list, a
  // fixed word otherwise.
  const std::string supported = comparison::length(scope, "supported_configurations") == 0 ? "" : "listed";
  comparison::provenanceCheck(d,
                              {s.engine, s.rule_version, s.source.consistency, comparison::text(scope, "population"),
                               comparison::text(scope, "evaluation"), supported},
                              s.source.mode, s.source.tree, "registry_provenance_incomplete");
  // The whole configuration is encoded, so a change in one declaration, a count or a status
  // changes the record of that path.
  for (const Configuration& c : s.configurations) {
    d.Add(comparison::key({c.path, c.ecosystem}), encoded(c), comparison::paths({c.path}));
  }
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["registries"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kRegistries);
                                                  },
                                                  comparison::Population::kInspected};

}  // namespace tovrik::registries

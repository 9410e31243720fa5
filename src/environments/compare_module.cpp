/*
 * Turns one environments report into the keyed records and completeness flag that the comparison
 * works on. CompareModule starts from the report's status, fills in policy and metadata, then adds
 * each list with a prefixed key as identity, the encoded record as value and the source paths as
 * evidence. The complete flag is computed once and afterwards can only be cleared, so that
 * assignment has to stay ahead of the loops. The module source at the end pairs the static row
 * with a builder that stores the result under the same "environments" name.
 */
#include "environments/compare_module.h"

#include <string>
#include <vector>

#include "comparison/fields.h"
#include "comparison/records.h"
#include "environments/environments.h"
#include "profile/section.h"

namespace tovrik::environments {
namespace {

using comparison::encoded;
using comparison::key;
using comparison::ModuleData;
using comparison::paths;
using comparison::textValue;

// Across provider versions of the section, an absence proves nothing.
constexpr comparison::ScopeChange kProviderChange = {
    "provider_version", "environment_provider_scope_changed; absence across provider versions is not established"};
constexpr comparison::ModuleRow kRows[] = {{"environments",
                                            false,
                                            "Environment comparison is unsupported in this comparison schema version.",
                                            {},
                                            &kProviderChange}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.status);
  d.observed_only = true;
  d.AddReason(
      "environment declarations are observations; installed versions and project applicability were not "
      "evaluated");
  d.policy = {{"provider", textValue(s.provider)}};
  d.metadata = {{"provider_version", textValue(s.provider_version)},
                {"semantics_reference", textValue(s.semantics_reference)},
                {"source", textValue(s.source)},
                {"tree", textValue(s.tree)},
                {"limits", encoded(s.limits)},
                {"coverage", encoded(s.coverage)},
                {"diagnostics", encoded(s.diagnostics)}};
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.coverage.omitted_files == 0 &&
               s.coverage.omitted_requirements == 0 && s.coverage.omitted_toolchain_files == 0;
  for (const profile::Diagnostic& g : s.diagnostics) {
    // Lenient global.json syntax is read as the SDK reads it; nothing is lost.
    if (g.Code != "global-json-lenient-syntax") d.complete = false;
  }
  for (const Requirement& q : s.requirements) {
    // State, evidence and applicability stay out of the key: a requirement that turns unresolved
    // keeps its identity, while a new value or condition gives a new one.
    d.Add("requirement:" + key({q.project_id, q.context_id, q.dimension, q.kind, q.value, q.condition}), encoded(q),
          paths({q.evidence}));
    if (q.state == "unresolved") d.complete = false;
  }
  for (const Selection& q : s.selections) {
    d.Add("selection:" + key({q.context_id, q.project_id, q.start_directory, q.start_basis}), encoded(q),
          paths({q.global_json}));
    if (q.state == "unresolved") d.complete = false;
  }
  for (const ToolchainDeclaration& q : s.toolchain_declarations) {
    d.Add("toolchain:" + key({q.source_path, q.tool, q.kind, q.scope_directory}), encoded(q), paths({q.source_path}));
    // Stricter than the two loops above, since an "unsupported" declaration clears the flag as
    // well as an "unresolved" one.
    if (q.state != "declared") d.complete = false;
  }
  for (const Conflict& c : s.conflicts) {
    // Sorted so that the same evidence in another order yields the same key.
    const std::vector<std::string> evidence = comparison::sortedStrings(c.evidence);
    std::string joined;
    for (size_t i = 0; i < evidence.size(); ++i) {
      // The NUL separator keeps lists apart that would otherwise join alike: "a","bc" and "ab","c"
      // would both read "abc".
      if (i > 0) joined += '\0';
      joined += evidence[i];
    }
    d.Add("conflict:" + key({c.context_id, c.dimension, joined}), encoded(c), evidence);
  }
  for (const Boundary& b : s.boundaries) {
    d.Add("boundary:" + key({b.reason, b.path, b.project_id, b.context_id}), encoded(b), {b.path});
  }
  // Every diagnostic is recorded, including the lenient-syntax one that left the complete flag
  // alone.
  for (const profile::Diagnostic& g : s.diagnostics) comparison::addDiagnostic(d, g);
  return d;
}

// The header's extern declaration gives this const external linkage; without that include it would
// be local to this file.
const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["environments"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kEnvironments);
                                                  },
                                                  comparison::Population::kEnvironment};

}  // namespace tovrik::environments

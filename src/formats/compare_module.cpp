/*
 * Builds the comparison data for one format report. CompareModule takes status and coverage first,
 * so that completeness is settled before provenance, policy and metadata are filled in, and then
 * adds one entry per observation under its file path. Later steps only withdraw completeness, with
 * a reason attached. kCompareModules ties the row text to a callback that stores the built result
 * in the module table under "formats", the same key the row carries.
 */
#include "formats/compare_module.h"

#include "comparison/fields.h"
#include "comparison/records.h"
#include "formats/census.h"
#include "profile/section.h"

namespace tovrik::formats {
namespace {

using comparison::encoded;
using comparison::ModuleData;
using comparison::textValue;

constexpr comparison::ModuleRow kRows[] = {
    {"formats", false,
     "Retained format evidence matched by file path; prefixes and signatures do not validate entire files or "
     "establish their purpose."}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.status);
  const Coverage& c = s.coverage;
  // Complete takes all three: a complete status, no omitted files and zero omission counts. One
  // omitted file is enough to lose it.
  d.complete =
      profile::Is(d.status, profile::Status::kComplete) && c.omitted_files == 0 && comparison::zeroCounts(s.omissions);
  // The counts must agree with each other. With 10 files selected, 10 must be inspected, retained
  // and present as observations, and 7 complete reads leave exactly 3 prefix reads. Any mismatch
  // marks the data as observed only.
  if (c.inspected_files != c.selected_files || c.retained_observations != c.inspected_files ||
      static_cast<int64_t>(s.observations.size()) != c.retained_observations || c.complete_reads > c.inspected_files ||
      c.prefix_reads != c.inspected_files - c.complete_reads) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("format_population_or_evidence_incomplete");
  }
  comparison::provenanceCheck(d,
                              {s.provider, s.provider_version, s.scope.population, s.scope.selection,
                               s.source.consistency},
                              s.source.mode, s.source.tree, "format_provenance_incomplete");
  d.policy = {{"provider", textValue(s.provider)},
              {"provider_version", textValue(s.provider_version)},
              {"source_mode", textValue(s.source.mode)},
              {"source_consistency", textValue(s.source.consistency)},
              {"scope", encoded(s.scope)},
              {"limits", encoded(s.limits)}};
  d.metadata = {{"tree", textValue(s.source.tree)}, {"coverage", encoded(c)}, {"omissions", encoded(s.omissions)}};
  for (const Observation& o : s.observations) d.Add(o.path, encoded(o), comparison::paths({o.path}));
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["formats"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kFormats);
                                                  },
                                                  comparison::Population::kInspected};

}  // namespace tovrik::formats

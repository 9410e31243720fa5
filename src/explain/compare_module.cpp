/*
 * Lists the explanation section among the comparison modules but gives it an unsupported record,
 * made from the section's status and a fixed reason, in place of a comparison.
 */
#include "explain/compare_module.h"

#include "comparison/records.h"
#include "explain/explain.h"

namespace tovrik::explain {
namespace {

constexpr comparison::ModuleRow kRows[] = {
    {"explanation", false,
     "Semantic explanation trace comparison is unsupported; rendered prose and trace order are not stable "
     "identities."}};

comparison::ModuleData explanationModule(const Report& s) {
  return comparison::unsupportedRecord(Spell(s.status), "semantic_trace_comparison_not_supported");
}

}  // namespace

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    // The key repeats the module name in kRows; change
                                                    // both together or the listed row and its data no
                                                    // longer share a name.
                                                    t["explanation"] = comparison::built<Report, explanationModule>(
                                                        r, profile::SectionId::kExplanation);
                                                  },
                                                  comparison::Population::kTargeted};

}  // namespace tovrik::explain

/*
 * Converts a lockfile report into the generic record used for comparing profiles, and registers
 * that conversion under "lockfiles". Provider, semantics and limits go into the policy part,
 * source and coverage into the metadata, and the contexts become separate entries. The
 * completeness flag is worked out from the whole report along the way.
 */
#include "lockfiles/compare_module.h"

#include "comparison/fields.h"
#include "comparison/records.h"
#include "lockfiles/lockfiles.h"
#include "profile/section.h"

namespace tovrik::lockfiles {
namespace {

using comparison::encoded;
using comparison::ModuleData;
using comparison::textValue;

constexpr comparison::ModuleRow kRows[] = {{"lockfiles", false, comparison::kUnsupportedScope}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.Status);
  d.observed_only = true;
  d.AddReason(
      "lockfile checks cover named static subsets; resolved dependency graphs and restore success were not "
      "evaluated");
  d.policy = {{"provider", textValue(s.Provider)},
              {"provider_version", textValue(s.ProviderVersion)},
              {"semantics", encoded(s.Semantics)},
              {"limits", encoded(s.Limits)}};
  d.metadata = {{"source", textValue(s.Source)},
                {"tree", textValue(s.Tree)},
                {"coverage", encoded(s.Coverage)},
                {"diagnostics", encoded(s.Diagnostics)}};
  // Starts from the report-wide conditions; the loop below can clear the flag but not set it
  // again.
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.Coverage.OmittedFiles == 0 &&
               s.Coverage.OmittedContexts == 0 && s.Diagnostics.empty();
  for (const Context& c : s.Contexts) {
    // A "missing" or "not_applicable" state leaves the flag alone, since it is a settled answer.
    if (c.AssociationState == "indeterminate" || c.AssociationState == "unsupported") d.complete = false;
    for (const Check& check : c.Checks) {
      if (check.Status == kCheckIndeterminate) d.complete = false;
    }
    // The key uses the project's ID, while both of its paths travel with the entry.
    d.Add("context:" + c.ProjectID, encoded(c), comparison::paths({c.ManifestPath, c.LockfilePath}));
  }
  for (const profile::Diagnostic& g : s.Diagnostics) comparison::addDiagnostic(d, g);
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    // CompareModule is passed as a template argument, so
                                                    // its signature must stay compatible with
                                                    // comparison::built.
                                                    t["lockfiles"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kLockfiles);
                                                  },
                                                  comparison::Population::kNone};

}  // namespace tovrik::lockfiles

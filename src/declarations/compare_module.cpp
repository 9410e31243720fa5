/*
 * Turns a declarations report into the policy, metadata and project rows that a comparison works
 * on. CompareModule starts from the report's status, fills both maps, lowers the result when its
 * origin is not fully known, and then adds one row per project. kCompareModules binds that
 * function to the declarations section and stores what it builds under the same "declarations" key
 * that kRows names.
 */
#include "declarations/compare_module.h"

#include "comparison/fields.h"
#include "comparison/records.h"
#include "declarations/records.h"
#include "profile/section.h"

namespace tovrik::declarations {
namespace {

using comparison::encoded;
using comparison::ModuleData;
using comparison::textValue;

constexpr comparison::ModuleRow kRows[] = {
    {"declarations", true,
     "Manifest identities and their supported requirements, references and interfaces; declaration records are not "
     "evaluated build behavior."}};

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.Status);
  // A complete status is not enough: one omitted file, or one diagnostic, already makes this
  // false.
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.Coverage.OmittedFiles == 0 &&
               s.Coverage.OmittedDiagnostics == 0 && s.Diagnostics.empty();
  d.policy = {{"provider", textValue(s.Provider)},
              {"provider_version", textValue(s.ProviderVersion)},
              {"source", textValue(s.Source)},
              {"selection", textValue(s.Selection)},
              {"supported_ecosystems", encoded(s.SupportedEcosystems)},
              {"limits", encoded(s.Limits)}};
  d.metadata = {{"tree", textValue(s.Tree)},
                {"coverage", encoded(s.Coverage)},
                {"diagnostics", encoded(s.Diagnostics)}};
  // The checks from here on can only lower complete; the rows are still added, but as observed
  // only.
  if (s.Provider.empty() || s.ProviderVersion.empty() || s.Selection.empty() || s.SupportedEcosystems.empty()) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("declaration_provenance_incomplete");
  }
  // An empty tree matters only for a git source. Both reasons can end up on one module.
  if (s.Source == "git" && s.Tree.empty()) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("selected_git_tree_unavailable");
  }
  // The project ID serves as the row key and as its single path.
  for (const Project& p : s.Projects) d.Add(p.ID, encoded(p), comparison::paths({p.ID}));
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["declarations"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kDeclarations);
                                                  },
                                                  comparison::Population::kDeclarations};

}  // namespace tovrik::declarations

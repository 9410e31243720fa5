// The comparison modules bound to the report's base members and to the rows of the section registry.
#include "reportdiff/modules.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/report.h"
#include "availability/report.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "environments/environments.h"
#include "explain/explain.h"
#include "focus/accumulator.h"
#include "focus/focus.h"
#include "formats/census.h"
#include "lockfiles/lockfiles.h"
#include "packageevidence/packageevidence.h"
#include "projects/graph.h"
#include "projects/records.h"
#include "registries/registries.h"
#include "reportdiff/reportdiff.h"
#include "reportdiff/section_modules.h"
#include "rules/rules.h"
#include "structure/section.h"

namespace tovrik::reportdiff {
namespace {

using profile::SectionId;

constexpr std::string_view kUnsupportedScope = "Detailed comparison is not supported for this module.";
constexpr std::string_view kFindingScope =
    "Reported findings matched by kind, name, root and detector; detector version and selection provenance are "
    "unavailable.";
constexpr std::string_view kAvailabilityBoundaryScope =
    "Committed-tree acquisition-boundary observations; checkout sparsity is kept separate.";

// The typed section of `id` in the report, or nullptr.
template <typename S>
const S* as(const profile::Report& r, SectionId id) {
  return profile::SectionAs<S>(profile::SlotOf(r, id));
}

// The record one builder makes of the section of `id` (a fresh record when the report lacks it).
template <typename S, ModuleData (*Build)(const S&)>
ModuleData built(const profile::Report& r, SectionId id) {
  const S* s = as<S>(r, id);
  return s ? Build(*s) : ModuleData();
}

constexpr ModuleRow kBaseRows[] = {
    {"languages", 0, true,
     "Reported language statistics by language name, including the reported byte denominator; classifier and "
     "selection provenance are unavailable."},
    {"summary", 1, true,
     "Reported inventory and included-language counts; full source-selection provenance is unavailable."},
    {"ecosystems", 2, true, kFindingScope},
    {"frameworks", 3, true, kFindingScope},
    {"layouts", 4, true, kFindingScope},
    {"metrics", 10, true,
     "Reported aggregate totals and language/directory groups; per-file observations are compared separately in "
     "metrics_files."},
    {"metrics_files", 11, true,
     "Explicitly included per-file metrics matched by path; unavailable when either report omits file details."},
};

constexpr ModuleSource kBase = {kBaseRows, [](const profile::Report& r, ModuleTable& t) {
                                  t["languages"] = LanguagesModule(r);
                                  t["summary"] = SummaryModule(r);
                                  t["ecosystems"] = FindingsModule(r.ecosystems);
                                  t["frameworks"] = FindingsModule(r.frameworks);
                                  t["layouts"] = FindingsModule(r.layouts);
                                  t["metrics"] = r.metrics ? MetricsModule(*r.metrics) : ModuleData();
                                  t["metrics_files"] = r.metrics ? MetricsFilesModule(*r.metrics) : ModuleData();
                                }};

constexpr ModuleRow kAssessmentRows[] = {
    {"assessment", 33, false,
     "Aggregate repository measurements; retained examples are metadata, and incomplete populations cannot prove "
     "absence."}};
constexpr ModuleRow kLockfilesRows[] = {{"lockfiles", 32, false, kUnsupportedScope}};
constexpr ModuleRow kEnvironmentsRows[] = {
    {"environments", 31, false, "Environment comparison is unsupported in this comparison schema version."}};
constexpr ModuleRow kExplanationRows[] = {
    {"explanation", 30, false,
     "Semantic explanation trace comparison is unsupported; rendered prose and trace order are not stable "
     "identities."}};
constexpr ModuleRow kAvailabilityRows[] = {
    {"availability_lfs", 24, false,
     "Selected-file LFS pointer observations; attributed non-pointer content does not prove successful hydration."},
    {"availability_gitlinks", 25, false, kAvailabilityBoundaryScope},
    {"availability_submodules", 26, false, kAvailabilityBoundaryScope},
    {"availability_sparse", 27, false,
     "Local checkout metadata observations for directory sources; these are unavailable for committed-tree sources."},
    {"availability_references", 28, false,
     "Missing declaration references correlated only with explicitly observed acquisition boundaries."},
    {"availability_diagnostics", 29, false,
     "Retained availability diagnostics; omission is never evidence that a diagnostic was resolved."},
};
constexpr ModuleRow kFocusRows[] = {
    {"focus_primary", 17, false,
     "Files selected for the primary project, separate from related and context populations."},
    {"focus_related", 18, false,
     "Files selected for each explicitly requested related project; changed requested membership is a scope-policy "
     "change."},
    {"focus_context", 19, false,
     "Shared declaration context used to plan the focused populations; it is not part of either measured file "
     "population."},
    {"focus_relations", 20, false,
     "Static declaration relations retained by the focus plan; they do not assert runtime resolution."},
    {"focus_affected_projects", 21, false,
     "Projects directly associated with the requested affected path under the retained focus query limits."},
};
constexpr ModuleRow kFocusedMetricsRows[] = {
    {"focused_metrics_primary", 22, false, "Metrics measured only over the primary focused population."},
    {"focused_metrics_related", 23, false,
     "Metrics measured separately for each explicitly requested related-project population."},
};
constexpr ModuleRow kFormatsRows[] = {
    {"formats", 15, false,
     "Retained format evidence matched by file path; prefixes and signatures do not validate entire files or "
     "establish their purpose."}};
constexpr ModuleRow kDeclarationsRows[] = {
    {"declarations", 6, true,
     "Manifest identities and their supported requirements, references and interfaces; declaration records are not "
     "evaluated build behavior."}};
constexpr ModuleRow kRegistriesRows[] = {
    {"registries", 8, true,
     "Selected registry configuration declarations; not evaluated registry precedence or effective sources."}};
constexpr ModuleRow kRulesRows[] = {
    {"rules", 12, true,
     "Rule summaries and retained observations; source and evaluation coverage counters are separate metadata."}};
constexpr ModuleRow kPackageEvidenceRows[] = {
    {"package_evidence", 9, true,
     "Imported package, file and relationship observations matched by their reported IDs; provider scan "
     "completeness remains unproven."}};
constexpr ModuleRow kDiscoveryRows[] = {
    {"discovery", 7, true,
     "Metadata inventory, content categories, roles, candidate counts and retained filename candidates."}};
constexpr ModuleRow kGraphRows[] = {{"graph", 13, true, kUnsupportedScope}};
constexpr ModuleRow kProjectsRows[] = {
    {"projects", 5, true,
     "Legacy project/configuration observations, composition and attribution counts; parser-version provenance is "
     "unavailable."}};
constexpr ModuleRow kStructureRows[] = {
    {"structure", 14, true, kUnsupportedScope},
    {"hotspots", 16, false,
     "Measured distributions and retained top evidence by language, grammar, syntax cohort and metric; leaving a "
     "ranking does not establish function removal."},
};

constexpr ModuleSource kAssessment = {kAssessmentRows, [](const profile::Report& r, ModuleTable& t) {
                                        t["assessment"] =
                                            built<assessment::Report, AssessmentModule>(r, SectionId::kAssessment);
                                      }};
constexpr ModuleSource kLockfiles = {kLockfilesRows, [](const profile::Report& r, ModuleTable& t) {
                                       t["lockfiles"] =
                                           built<lockfiles::Report, LockfilesModule>(r, SectionId::kLockfiles);
                                     }};
constexpr ModuleSource kEnvironments = {kEnvironmentsRows, [](const profile::Report& r, ModuleTable& t) {
                                          t["environments"] =
                                              built<environments::Report, EnvironmentsModule>(r,
                                                                                              SectionId::kEnvironments);
                                        }};
constexpr ModuleSource kExplanation = {kExplanationRows, [](const profile::Report& r, ModuleTable& t) {
                                         t["explanation"] =
                                             built<explain::Report, ExplanationModule>(r, SectionId::kExplanation);
                                       }};
constexpr ModuleSource kAvailability = {kAvailabilityRows, [](const profile::Report& r, ModuleTable& t) {
                                          const auto* s = as<availability::Report>(r, SectionId::kAvailability);
                                          if (s)
                                            AvailabilityModules(*s,
                                                                as<declarations::Report>(r, SectionId::kDeclarations),
                                                                t);
                                        }};
constexpr ModuleSource kFocus = {kFocusRows, [](const profile::Report& r, ModuleTable& t) {
                                   if (const auto* s = as<focus::Report>(r, SectionId::kFocus)) FocusModules(*s, t);
                                 }};
// Focused metrics are read only beside the focus section that planned them.
constexpr ModuleSource kFocusedMetrics = {kFocusedMetricsRows, [](const profile::Report& r, ModuleTable& t) {
                                            const auto* f = as<focus::Report>(r, SectionId::kFocus);
                                            const auto* s = as<focus::FocusedMetrics>(r, SectionId::kFocusedMetrics);
                                            if (f != nullptr && s != nullptr) FocusedMetricsModules(*f, *s, t);
                                          }};
constexpr ModuleSource kFormats = {kFormatsRows, [](const profile::Report& r, ModuleTable& t) {
                                     t["formats"] = built<formats::Report, FormatsModule>(r, SectionId::kFormats);
                                   }};
constexpr ModuleSource kDeclarations = {kDeclarationsRows, [](const profile::Report& r, ModuleTable& t) {
                                          t["declarations"] =
                                              built<declarations::Report, DeclarationsModule>(r,
                                                                                              SectionId::kDeclarations);
                                        }};
constexpr ModuleSource kRegistries = {kRegistriesRows, [](const profile::Report& r, ModuleTable& t) {
                                        t["registries"] =
                                            built<registries::Report, RegistriesModule>(r, SectionId::kRegistries);
                                      }};
constexpr ModuleSource kRules = {kRulesRows, [](const profile::Report& r, ModuleTable& t) {
                                   t["rules"] = built<rules::Report, RulesModule>(r, SectionId::kRules);
                                 }};
constexpr ModuleSource kPackageEvidence = {
    kPackageEvidenceRows, [](const profile::Report& r, ModuleTable& t) {
      t["package_evidence"] = built<packageevidence::Report, PackageEvidenceModule>(r, SectionId::kPackageEvidence);
    }};
constexpr ModuleSource kDiscovery = {kDiscoveryRows, [](const profile::Report& r, ModuleTable& t) {
                                       t["discovery"] =
                                           built<discovery::Report, DiscoveryModule>(r, SectionId::kDiscovery);
                                     }};
constexpr ModuleSource kGraph = {kGraphRows, [](const profile::Report& r, ModuleTable& t) {
                                   t["graph"] = built<projects::GraphReport, GraphModule>(r, SectionId::kGraph);
                                 }};
constexpr ModuleSource kProjects = {kProjectsRows, [](const profile::Report& r, ModuleTable& t) {
                                      t["projects"] = built<projects::Report, ProjectsModule>(r, SectionId::kProjects);
                                    }};
constexpr ModuleSource kStructure = {kStructureRows, [](const profile::Report& r, ModuleTable& t) {
                                       t["structure"] =
                                           built<structure::StructureReport, StructureModule>(r, SectionId::kStructure);
                                       t["hotspots"] =
                                           built<structure::StructureReport, HotspotsModule>(r, SectionId::kStructure);
                                     }};

// Every module row, in listing order.
const std::vector<const ModuleRow*>& listing() {
  static const std::vector<const ModuleRow*>* const rows = [] {
    auto* out = new std::vector<const ModuleRow*>();
    for (const ModuleRow& m : BaseModules().modules) out->push_back(&m);
    for (const profile::SectionRow& row : profile::SectionRows()) {
      for (const ModuleRow& m : SectionModules(row.id).modules) out->push_back(&m);
    }
    std::sort(out->begin(), out->end(),
              [](const ModuleRow* a, const ModuleRow* b) { return a->position < b->position; });
    return out;
  }();
  return *rows;
}

}  // namespace

const ModuleSource& BaseModules() { return kBase; }

const ModuleSource& SectionModules(SectionId id) {
  switch (id) {
    case SectionId::kAssessment: return kAssessment;
    case SectionId::kLockfiles: return kLockfiles;
    case SectionId::kEnvironments: return kEnvironments;
    case SectionId::kExplanation: return kExplanation;
    case SectionId::kAvailability: return kAvailability;
    case SectionId::kFocus: return kFocus;
    case SectionId::kFocusedMetrics: return kFocusedMetrics;
    case SectionId::kFormats: return kFormats;
    case SectionId::kDeclarations: return kDeclarations;
    case SectionId::kRegistries: return kRegistries;
    case SectionId::kRules: return kRules;
    case SectionId::kPackageEvidence: return kPackageEvidence;
    case SectionId::kDiscovery: return kDiscovery;
    case SectionId::kGraph: return kGraph;
    case SectionId::kProjects: return kProjects;
    case SectionId::kStructure: return kStructure;
  }
  return kBase;  // not reached: every id has its case
}

std::vector<std::string_view> ComparisonModules() {
  std::vector<std::string_view> names;
  for (const ModuleRow* m : listing()) names.push_back(m->name);
  return names;
}

std::string_view comparisonScope(std::string_view module) {
  for (const ModuleRow* m : listing()) {
    if (m->name == module) return m->scope;
  }
  return kUnsupportedScope;
}

std::vector<std::string_view> moduleOrder(const ModuleTable& base, const ModuleTable& head) {
  std::vector<std::string_view> order;
  for (const ModuleRow* m : listing()) {
    if (m->always || record(base, m->name).present || record(head, m->name).present) order.push_back(m->name);
  }
  return order;
}

ModuleTable moduleInputs(const profile::Report& r) {
  ModuleTable t;
  BaseModules().build(r, t);
  for (const profile::SectionRow& row : profile::SectionRows()) SectionModules(row.id).build(r, t);
  markTargetedPopulations(r, t);
  return t;
}

}  // namespace tovrik::reportdiff

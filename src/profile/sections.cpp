#include "profile/sections.h"

#include <array>
#include <iterator>

#include "profile/id_order.h"

namespace tovrik::profile {
namespace {

using P = ScanPhase;
using T = TreeLimit;
using A = AllText;
using S = SectionId;

constexpr std::string_view kAssessmentInputs[] = {"source"};
constexpr std::string_view kAssessmentEvidence[] = {
    "selected files and logical bytes", "ecosystem and role populations",
    "explicit project groups and observed dependency connectivity",
    "static entry points and scoped structural coverage",
    "lockfile presence, associations, named checks and metric completeness"};
constexpr std::string_view kAvailabilityInputs[] = {"source"};
constexpr std::string_view kAvailabilityEvidence[] = {"acquisition boundaries", "coverage and omissions"};
constexpr std::string_view kDeclarationsInputs[] = {"source"};
constexpr std::string_view kDeclarationsEvidence[] = {"parsed project declarations", "requirements and interfaces",
                                                      "coverage and omissions"};
constexpr std::string_view kDiscoveryInputs[] = {"source"};
constexpr std::string_view kDiscoveryEvidence[] = {"metadata inventory", "candidate paths", "coverage and omissions"};
constexpr std::string_view kEnvironmentsInputs[] = {"source"};
constexpr std::string_view kEnvironmentsEvidence[] = {"declared environment constraints", "provider and coverage"};
constexpr std::string_view kFocusPrerequisites[] = {"declarations"};
constexpr std::string_view kFocusInputs[] = {"source", "project"};
constexpr std::string_view kFocusEvidence[] = {"qualified project population", "context and boundaries"};
constexpr std::string_view kFormatsInputs[] = {"source"};
constexpr std::string_view kFormatsEvidence[] = {"bounded signature observations", "read coverage and omissions"};
constexpr std::string_view kLockfilesInputs[] = {"source"};
constexpr std::string_view kLockfilesEvidence[] = {"manifest-lockfile associations", "named static declaration checks",
                                                   "coverage and boundaries"};
constexpr std::string_view kStructureInputs[] = {"source", "structural-worker"};
constexpr std::string_view kStructureEvidence[] = {"syntax observations", "parser coverage and omissions"};

using E = PlannerEvidence;
// The discovery candidates a module would read.
constexpr std::string_view kManifest[] = {"manifest"};
constexpr std::string_view kManifestOrShared[] = {"manifest", "shared_configuration"};
constexpr std::string_view kArtifact[] = {"artifact"};
constexpr std::string_view kLockedFormats[] = {"npm", "dotnet", "npm_lock", "nuget_lock"};

constexpr Capability kAssessmentCapability = {
    "repository-measurements",      {},    kAssessmentInputs,  kAssessmentEvidence, "1.1.0",
    "metadata-and-bounded-content", false, {kManifestOrShared}};
constexpr Capability kAvailabilityCapability = {"source-availability",
                                                {},
                                                kAvailabilityInputs,
                                                kAvailabilityEvidence,
                                                "1.0.0",
                                                "bounded-content",
                                                false,
                                                {.inventory = E::Inventory::kWhole}};
constexpr Capability kDeclarationsCapability = {
    "project-declarations", {},    kDeclarationsInputs, kDeclarationsEvidence, "1.0.0",
    "bounded-content",      false, {kManifestOrShared}};
constexpr Capability kDiscoveryCapability = {"content-inventory",
                                             {},
                                             kDiscoveryInputs,
                                             kDiscoveryEvidence,
                                             "1.0.0",
                                             "metadata",
                                             false,
                                             {.inventory = E::Inventory::kScannedFiles}};
constexpr Capability kEnvironmentsCapability = {
    "environments",    {},    kEnvironmentsInputs, kEnvironmentsEvidence, "1.1.0",
    "bounded-content", false, {kManifestOrShared}};
constexpr Capability kFocusCapability = {"project-scope", kFocusPrerequisites,
                                         kFocusInputs,    kFocusEvidence,
                                         "1.0.0",         "metadata-and-bounded-content",
                                         false,           {kManifest, {}, true}};
constexpr Capability kFormatsCapability = {"content-formats",
                                           {},
                                           kFormatsInputs,
                                           kFormatsEvidence,
                                           "1.0.0",
                                           "bounded-content",
                                           false,
                                           {kArtifact, {}, false, E::Inventory::kDataCandidates}};
constexpr Capability kLockfilesCapability = {
    "lockfile-declarations", {},    kLockfilesInputs,           kLockfilesEvidence, "1.1.0",
    "bounded-content",       false, {kManifest, kLockedFormats}};
constexpr Capability kStructureCapability = {"source-structure",
                                             {},
                                             kStructureInputs,
                                             kStructureEvidence,
                                             "worker-reported",
                                             "full-content",
                                             true,
                                             {.languages = E::Languages::kStructureSupported}};

// key, slot, written and readable minor versions, scan phase, make / merge / finish positions, tree-limit form,
// read-error warning, per-result error prefix, place and heading in the text of `all`, schema text, capability
// module.
//
// The finish positions follow what each collector reads: rules and registries need none of the other sections;
// the projects, structure, discovery, declarations and formats come next; availability reads the finished
// projects and declarations, focus, environments and lockfiles the declarations collector; the assessment reads
// them all and the explanation. The make and merge positions fix which constructor error refuses a run and which
// per-result error ends it, so that every run reports the same one.
constexpr SectionRow kRows[] = {
    {S::kAssessment, "assessment", &Report::assessment, 10, 9, P::kLast, 9, 9, 12, T::kAfterWarning, "", "", A::kNone,
     "", "assessment", &kAssessmentCapability},
    {S::kLockfiles, "lockfiles", &Report::lockfiles, 8, 8, P::kMain, 2, 1, 11, T::kBeforeWarning,
     "selected lockfile could not be read", "", A::kAfterFindings, "", "lockfiles", &kLockfilesCapability},
    {S::kEnvironments, "environments", &Report::environments, 7, 7, P::kMain, 1, 2, 10, T::kBeforeWarning,
     "selected environment declaration could not be read", "", A::kAfterFindings, "Environments", "environments",
     &kEnvironmentsCapability},
    {S::kExplanation, "explanation", &Report::explanation, 6, 6, P::kNone, 0, 0, 0, T::kNone, "", "", A::kNone, "",
     "explanation", nullptr},
    {S::kAvailability, "availability", &Report::availability, 6, 6, P::kMain, 3, 4, 8, T::kAfterWarning, "", "",
     A::kBeforeLanguages, "", "availability", &kAvailabilityCapability},
    {S::kFocus, "focus", &Report::focus, 6, 6, P::kMain, 4, 3, 9, T::kNone, "", "", A::kNone, "", "focus",
     &kFocusCapability},
    {S::kFocusedMetrics, "focused_metrics", &Report::focused_metrics, 6, 6, P::kNone, 0, 0, 0, T::kNone, "", "",
     A::kNone, "", "", nullptr},
    {S::kFormats, "formats", &Report::formats, 5, 5, P::kMain, 7, 7, 7, T::kBeforeWarning,
     "selected format candidate could not be read", "", A::kBeforeLanguages, "", "formats", &kFormatsCapability},
    {S::kDeclarations, "declarations", &Report::declarations, 4, 4, P::kMain, 8, 8, 6, T::kAfterWarning,
     "selected declaration manifest could not be read", "", A::kAfterFindings, "", "declarations",
     &kDeclarationsCapability},
    {S::kRegistries, "registries", &Report::registries, 3, 3, P::kFirst, 6, 5, 2, T::kBeforeWarning,
     "selected registry configuration could not be read", "", A::kBeforeLanguages, "", "", nullptr},
    {S::kRules, "rules", &Report::rules, 3, 3, P::kFirst, 5, 6, 1, T::kBeforeWarning, "",
     "collect rules: ", A::kBeforeLanguages, "", "", nullptr},
    {S::kPackageEvidence, "package_evidence", &Report::package_evidence, 3, 3, P::kNone, 0, 0, 0, T::kNone, "", "",
     A::kBeforeLanguages, "", "", nullptr},
    {S::kDiscovery, "discovery", &Report::discovery, 3, 3, P::kMain, 10, 10, 5, T::kBeforeWarning, "", "",
     A::kBeforeLanguages, "", "", &kDiscoveryCapability},
    {S::kGraph, "graph", &Report::graph, 3, 3, P::kNone, 0, 0, 0, T::kNone, "", "", A::kBeforeLanguages, "", "",
     nullptr},
    {S::kProjects, "projects", &Report::projects, 2, 2, P::kMain, 11, 11, 3, T::kBeforeWarning, "", "",
     A::kAfterFindings, "Projects", "", nullptr},
    {S::kStructure, "structure", &Report::structure, 2, 2, P::kMain, 12, 12, 4, T::kBeforeWarning, "", "",
     A::kAfterFindings, "Structure", "", &kStructureCapability},
};
static_assert(std::size(kRows) == kSectionCount);
static_assert(InIdOrder(kRows), "the row of id i is element i");

}  // namespace

std::span<const SectionRow> SectionRows() { return kRows; }

std::span<const SectionSlot> SectionSlots() {
  static const auto slots = [] {
    std::array<SectionSlot, kSectionCount> out{};
    for (size_t i = 0; i < kSectionCount; ++i) out[i] = {kRows[i].key, kRows[i].slot, kRows[i].written};
    return out;
  }();
  return slots;
}

const SectionRow& Row(SectionId id) { return kRows[static_cast<size_t>(id)]; }

const SectionRow* FindSection(std::string_view key) {
  for (const SectionRow& row : kRows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

}  // namespace tovrik::profile

/*
 * Holds the constant table that describes the report sections: the key and Report member of each,
 * its schema minors, its place in a scan and, for some, a capability record describing what it
 * answers and reads. The text lists come first, the capability records refer to them, and the rows
 * refer to the records by pointer. The functions at the end give out the table whole, as a shorter
 * slot list, by id or by key. They all return views, references or pointers to static data, so
 * callers own nothing and may keep what they get.
 */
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

// The capability records below only refer to these lists and do not copy them, so the lists must
// be constants at namespace scope that last as long as the program.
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
// Names another section by its key in the row table, so renaming the declarations key means
// changing this text as well. Focus is the one capability here with a prerequisite, and its finish
// position, 9, comes after that of declarations, 6.
constexpr std::string_view kFocusPrerequisites[] = {"declarations"};
constexpr std::string_view kFocusInputs[] = {"source", "project"};
constexpr std::string_view kFocusEvidence[] = {"qualified project population", "context and boundaries"};
constexpr std::string_view kFormatsInputs[] = {"source"};
constexpr std::string_view kFormatsEvidence[] = {"bounded signature observations", "read coverage and omissions"};
constexpr std::string_view kLockfilesInputs[] = {"source"};
constexpr std::string_view kLockfilesEvidence[] = {"manifest-lockfile associations", "named static declaration checks",
                                                   "coverage and boundaries"};
// The second input goes with `external_process` in the structure capability, the only record here
// that sets it.
constexpr std::string_view kStructureInputs[] = {"source", "structural-worker"};
constexpr std::string_view kStructureEvidence[] = {"syntax observations", "parser coverage and omissions"};

using E = PlannerEvidence;
// The discovery candidates a module would read.
constexpr std::string_view kManifest[] = {"manifest"};
// Shared by the assessment, declarations and environments capabilities, so an added kind changes
// the evidence of all three.
constexpr std::string_view kManifestOrShared[] = {"manifest", "shared_configuration"};
constexpr std::string_view kArtifact[] = {"artifact"};
// Used by the lockfiles capability alone, next to the manifest kind. The other records name no
// formats.
constexpr std::string_view kLockedFormats[] = {"npm", "dotnet", "npm_lock", "nuget_lock"};

// In these records a field that is not named keeps the default of its type, and the named ones
// must stay in the order in which Capability declares them, as C++ requires of designated
// initializers.
constexpr Capability kAssessmentCapability = {.question = "repository-measurements",
                                              .required_inputs = kAssessmentInputs,
                                              .expected_evidence = kAssessmentEvidence,
                                              .provider_version = "1.1.0",
                                              .inspection = "metadata-and-bounded-content",
                                              .evidence = {.candidate_kinds = kManifestOrShared}};
// Evidence is the whole inventory here, with no candidate kinds: the section reports on coverage
// and omissions, not on files of one kind.
constexpr Capability kAvailabilityCapability = {.question = "source-availability",
                                                .required_inputs = kAvailabilityInputs,
                                                .expected_evidence = kAvailabilityEvidence,
                                                .provider_version = "1.0.0",
                                                .inspection = "bounded-content",
                                                .evidence = {.inventory = E::Inventory::kWhole}};
constexpr Capability kDeclarationsCapability = {.question = "project-declarations",
                                                .required_inputs = kDeclarationsInputs,
                                                .expected_evidence = kDeclarationsEvidence,
                                                .provider_version = "1.0.0",
                                                .inspection = "bounded-content",
                                                .evidence = {.candidate_kinds = kManifestOrShared}};
// The only record whose inspection is plain "metadata". Its evidence is the scanned files, where
// availability takes the whole inventory.
constexpr Capability kDiscoveryCapability = {.question = "content-inventory",
                                             .required_inputs = kDiscoveryInputs,
                                             .expected_evidence = kDiscoveryEvidence,
                                             .provider_version = "1.0.0",
                                             .inspection = "metadata",
                                             .evidence = {.inventory = E::Inventory::kScannedFiles}};
constexpr Capability kEnvironmentsCapability = {.question = "environments",
                                                .required_inputs = kEnvironmentsInputs,
                                                .expected_evidence = kEnvironmentsEvidence,
                                                .provider_version = "1.1.0",
                                                .inspection = "bounded-content",
                                                .evidence = {.candidate_kinds = kManifestOrShared}};
// The only record that sets `projects`, in line with its second input, "project".
constexpr Capability kFocusCapability = {.question = "project-scope",
                                         .prerequisites = kFocusPrerequisites,
                                         .required_inputs = kFocusInputs,
                                         .expected_evidence = kFocusEvidence,
                                         .provider_version = "1.0.0",
                                         .inspection = "metadata-and-bounded-content",
                                         .evidence = {.candidate_kinds = kManifest, .projects = true}};
// Combines two sources of evidence, the artifact candidates and the data candidates of the
// inventory. The other records that set an inventory name no candidate kinds.
constexpr Capability kFormatsCapability = {.question = "content-formats",
                                           .required_inputs = kFormatsInputs,
                                           .expected_evidence = kFormatsEvidence,
                                           .provider_version = "1.0.0",
                                           .inspection = "bounded-content",
                                           .evidence = {.candidate_kinds = kArtifact,
                                                        .inventory = E::Inventory::kDataCandidates}};
constexpr Capability kLockfilesCapability = {.question = "lockfile-declarations",
                                             .required_inputs = kLockfilesInputs,
                                             .expected_evidence = kLockfilesEvidence,
                                             .provider_version = "1.1.0",
                                             .inspection = "bounded-content",
                                             .evidence = {.candidate_kinds = kManifest,
                                                          .candidate_formats = kLockedFormats}};
// Evidence is chosen by language instead of by candidate kind or inventory. `provider_version`
// holds a word here, not a number, so code that reads this field cannot count on a dotted version.
constexpr Capability kStructureCapability = {.question = "source-structure",
                                             .required_inputs = kStructureInputs,
                                             .expected_evidence = kStructureEvidence,
                                             .provider_version = "worker-reported",
                                             .inspection = "full-content",
                                             .external_process = true,
                                             .evidence = {.languages = E::Languages::kStructureSupported}};

// The rows, in document order.
//
// The finish positions follow what each collector reads: rules and registries need none of the other sections;
// the projects, structure, discovery, declarations and formats come next; availability reads the finished
// projects and declarations, focus, environments and lockfiles the declarations collector; the assessment reads
// them all and the explanation. The make and merge positions fix which constructor error refuses a run and which
// per-result error ends it, so that every run reports the same one.
constexpr SectionRow kRows[] = {
    {.id = S::kAssessment,
     .key = "assessment",
     .slot = &Report::assessment,
     .written = 10,
     .readable = 9,
     .phase = P::kLast,
     .make = 9,
     .merge = 9,
     .finish = 12,
     .tree_limit = T::kAfterWarning,
     .schema = "assessment",
     .capability = &kAssessmentCapability},
    {.id = S::kLockfiles,
     .key = "lockfiles",
     .slot = &Report::lockfiles,
     .written = 8,
     .readable = 8,
     .phase = P::kMain,
     .make = 2,
     .merge = 1,
     .finish = 11,
     .tree_limit = T::kBeforeWarning,
     .read_error = "selected lockfile could not be read",
     .all_text = A::kAfterFindings,
     .schema = "lockfiles",
     .capability = &kLockfilesCapability},
    {.id = S::kEnvironments,
     .key = "environments",
     .slot = &Report::environments,
     .written = 7,
     .readable = 7,
     .phase = P::kMain,
     .make = 1,
     .merge = 2,
     .finish = 10,
     .tree_limit = T::kBeforeWarning,
     .read_error = "selected environment declaration could not be read",
     .all_text = A::kAfterFindings,
     .all_heading = "Environments",
     .schema = "environments",
     .capability = &kEnvironmentsCapability,
     .map = true},
    {.id = S::kExplanation,
     .key = "explanation",
     .slot = &Report::explanation,
     .written = 6,
     .readable = 6,
     .schema = "explanation"},
    {.id = S::kAvailability,
     .key = "availability",
     .slot = &Report::availability,
     .written = 6,
     .readable = 6,
     .phase = P::kMain,
     .make = 3,
     .merge = 4,
     .finish = 8,
     .tree_limit = T::kAfterWarning,
     .all_text = A::kBeforeLanguages,
     .schema = "availability",
     .capability = &kAvailabilityCapability,
     .map = true},
    {.id = S::kFocus,
     .key = "focus",
     .slot = &Report::focus,
     .written = 6,
     .readable = 6,
     .phase = P::kMain,
     .make = 4,
     .merge = 3,
     .finish = 9,
     .schema = "focus",
     .capability = &kFocusCapability},
    {.id = S::kFocusedMetrics, .key = "focused_metrics", .slot = &Report::focused_metrics, .written = 6, .readable = 6},
    {.id = S::kFormats,
     .key = "formats",
     .slot = &Report::formats,
     .written = 5,
     .readable = 5,
     .phase = P::kMain,
     .make = 7,
     .merge = 7,
     .finish = 7,
     .tree_limit = T::kBeforeWarning,
     .read_error = "selected format candidate could not be read",
     .all_text = A::kBeforeLanguages,
     .schema = "formats",
     .capability = &kFormatsCapability,
     .map = true},
    {.id = S::kDeclarations,
     .key = "declarations",
     .slot = &Report::declarations,
     .written = 4,
     .readable = 4,
     .phase = P::kMain,
     .make = 8,
     .merge = 8,
     .finish = 6,
     .tree_limit = T::kAfterWarning,
     .read_error = "selected declaration manifest could not be read",
     .all_text = A::kAfterFindings,
     .schema = "declarations",
     .capability = &kDeclarationsCapability,
     .map = true},
    {.id = S::kRegistries,
     .key = "registries",
     .slot = &Report::registries,
     .written = 3,
     .readable = 3,
     .phase = P::kFirst,
     .make = 6,
     .merge = 5,
     .finish = 2,
     .tree_limit = T::kBeforeWarning,
     .read_error = "selected registry configuration could not be read",
     .all_text = A::kBeforeLanguages,
     .map = true},
    {.id = S::kRules,
     .key = "rules",
     .slot = &Report::rules,
     .written = 3,
     .readable = 3,
     .phase = P::kFirst,
     .make = 5,
     .merge = 6,
     .finish = 1,
     .tree_limit = T::kBeforeWarning,
     .add_context = "collect rules: ",
     .all_text = A::kBeforeLanguages},
    {.id = S::kPackageEvidence,
     .key = "package_evidence",
     .slot = &Report::package_evidence,
     .written = 3,
     .readable = 3,
     .all_text = A::kBeforeLanguages},
    {.id = S::kDiscovery,
     .key = "discovery",
     .slot = &Report::discovery,
     .written = 3,
     .readable = 3,
     .phase = P::kMain,
     .make = 10,
     .merge = 10,
     .finish = 5,
     .tree_limit = T::kBeforeWarning,
     .all_text = A::kBeforeLanguages,
     .capability = &kDiscoveryCapability,
     .map = true},
    {.id = S::kGraph,
     .key = "graph",
     .slot = &Report::graph,
     .written = 3,
     .readable = 3,
     .all_text = A::kBeforeLanguages},
    {.id = S::kProjects,
     .key = "projects",
     .slot = &Report::projects,
     .written = 2,
     .readable = 2,
     .phase = P::kMain,
     .make = 11,
     .merge = 11,
     .finish = 3,
     .tree_limit = T::kBeforeWarning,
     .all_text = A::kAfterFindings,
     .all_heading = "Projects"},
    {.id = S::kStructure,
     .key = "structure",
     .slot = &Report::structure,
     .written = 2,
     .readable = 2,
     .phase = P::kMain,
     .make = 12,
     .merge = 12,
     .finish = 4,
     .tree_limit = T::kBeforeWarning,
     .all_text = A::kAfterFindings,
     .all_heading = "Structure",
     .capability = &kStructureCapability},
};
// Together with the order check below, this lets an id serve as an index: a section id added
// without its row stops the build. The four rows without a phase (explanation, focused_metrics,
// package_evidence, graph) have no positions. Across the other twelve, `make`, `merge` and
// `finish` each use the numbers 1 to 12 exactly once, so a new collected row needs its own place
// in all three sequences. The kFirst rows hold finish positions 1 and 2, the kLast row holds 12,
// and the kMain rows lie between.
static_assert(std::size(kRows) == kSectionCount);
// Row and SectionSlots rely on this order. If two rows changed places, Row would return the
// description of the wrong section, and data would go under another section's key. The document
// order is therefore also the order of the SectionId values. Along it the `written` minors never
// rise, from 10 for assessment down to 2 for structure. `readable` equals `written` in every row
// but assessment, which has 9 against 10.
static_assert(InIdOrder(kRows), "the row of id i is element i");

}  // namespace

// The rows in document order, where the position of a row is also the number of its id. The span
// points at the constant table and stays valid for the whole run.
std::span<const SectionRow> SectionRows() { return kRows; }

// Cuts each row down to its key, its Report member and its written minor. The member pointer lets
// a caller reach any section with the same code, as in `report.*slot`. Element 0, for example, is
// "assessment" with &Report::assessment and 10, the minor behind version 1.10.0 of a report that
// holds an assessment.
std::span<const SectionSlot> SectionSlots() {
  // Built once, on the first call, and the language makes that safe when several threads call at
  // the same time. The array has to be static because the returned span points into it; a plain
  // local would be gone by the time the caller read it.
  static const auto slots = [] {
    std::array<SectionSlot, kSectionCount> out{};
    // The assertion on the row count keeps `kRows[i]` in range, and copying by index gives the
    // slots the same id order as the rows.
    for (size_t i = 0; i < kSectionCount; ++i) out[i] = {kRows[i].key, kRows[i].slot, kRows[i].written};
    return out;
  }();
  return slots;
}

// Uses the id as an index, with no search and no range check, so `id` must be one of the declared
// section ids. A number cast to SectionId must be below kSectionCount before it comes here.
const SectionRow& Row(SectionId id) { return kRows[static_cast<size_t>(id)]; }

// Finds a row by its exact, case-sensitive key with a scan from the top. The keys in the table are
// all different, so at most one row can match. The pointer leads into the constant table and must
// not be freed.
const SectionRow* FindSection(std::string_view key) {
  for (const SectionRow& row : kRows) {
    if (row.key == key) return &row;
  }
  // An unknown key is an ordinary result, not an error, so callers have to test for null.
  // "metrics" ends here too: the report has such a part, but it has no row in this table, and
  // "focused_metrics" is a different key.
  return nullptr;
}

}  // namespace tovrik::profile

#include "profile/sections.h"

#include <array>
#include <iterator>

namespace tovrik::profile {
namespace {

using P = ScanPhase;
using S = SectionId;

// key, slot, written and readable minor versions, scan phase, make / merge / finish positions, schema text,
// capability module.
constexpr SectionRow kRows[] = {
    {S::kAssessment, "assessment", &Report::assessment, 10, 9, P::kLast, 9, 9, 12, "assessment", true},
    {S::kLockfiles, "lockfiles", &Report::lockfiles, 8, 8, P::kMain, 2, 1, 11, "lockfiles", true},
    {S::kEnvironments, "environments", &Report::environments, 7, 7, P::kMain, 1, 2, 10, "environments", true},
    {S::kExplanation, "explanation", &Report::explanation, 6, 6, P::kNone, 0, 0, 0, "explanation", false},
    {S::kAvailability, "availability", &Report::availability, 6, 6, P::kMain, 3, 4, 8, "availability", true},
    {S::kFocus, "focus", &Report::focus, 6, 6, P::kMain, 4, 3, 9, "focus", true},
    {S::kFocusedMetrics, "focused_metrics", &Report::focused_metrics, 6, 6, P::kNone, 0, 0, 0, "", false},
    {S::kFormats, "formats", &Report::formats, 5, 5, P::kMain, 7, 7, 7, "formats", true},
    {S::kDeclarations, "declarations", &Report::declarations, 4, 4, P::kMain, 8, 8, 6, "declarations", true},
    {S::kRegistries, "registries", &Report::registries, 3, 3, P::kFirst, 6, 5, 2, "", false},
    {S::kRules, "rules", &Report::rules, 3, 3, P::kFirst, 5, 6, 1, "", false},
    {S::kPackageEvidence, "package_evidence", &Report::package_evidence, 3, 3, P::kNone, 0, 0, 0, "", false},
    {S::kDiscovery, "discovery", &Report::discovery, 3, 3, P::kMain, 10, 10, 5, "", true},
    {S::kGraph, "graph", &Report::graph, 3, 3, P::kNone, 0, 0, 0, "", false},
    {S::kProjects, "projects", &Report::projects, 2, 2, P::kMain, 11, 11, 3, "", false},
    {S::kStructure, "structure", &Report::structure, 2, 2, P::kMain, 12, 12, 4, "", true},
};
static_assert(std::size(kRows) == kSectionCount);

constexpr bool InIdOrder() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
static_assert(InIdOrder(), "the row of id i is element i");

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

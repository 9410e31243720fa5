// The comparison modules bound to the report's base members and, through the section catalog, to the sections.
#include "reportdiff/modules.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "comparison/module_data.h"
#include "reportdiff/base_modules.h"
#include "reportdiff/internal.h"
#include "reportdiff/reportdiff.h"
#include "sections/catalog.h"

namespace tovrik::reportdiff {
namespace {

using comparison::TextKey;

// The three finding rows share this sentence because FindingsModule builds each of their tables in
// the same way, from a different member of the report.
constexpr std::string_view kFindingScope =
    "Reported findings matched by kind, name, root and detector; detector version and selection provenance are "
    "unavailable.";
// Finding ids are composite, such as 9:ecosystem2:go3:svc9:manifests, so the three finding rows
// carry these keys for ComparisonTextKeys to hand out.
constexpr TextKey kFindingKeys[] = {{"", 4}};
constexpr TextKey kMetricsKeys[] = {{"language:", 2}};

constexpr ModuleRow kBaseRows[] = {
    {"languages", true,
     "Reported language statistics by language name, including the reported byte denominator; classifier and "
     "selection provenance are unavailable."},
    {"summary", true,
     "Reported inventory and included-language counts; full source-selection provenance is unavailable."},
    {"ecosystems", true, kFindingScope, kFindingKeys},
    {"frameworks", true, kFindingScope, kFindingKeys},
    {"layouts", true, kFindingScope, kFindingKeys},
};
constexpr ModuleRow kMetricsRows[] = {
    {"metrics", true,
     "Reported aggregate totals and language/directory groups; per-file observations are compared separately in "
     "metrics_files.",
     kMetricsKeys},
    {"metrics_files", true,
     "Explicitly included per-file metrics matched by path; unavailable when either report omits file details."},
};

// The builder has to fill the same names that kBaseRows lists. moduleOrder walks the rows, so a
// table entry stored under a name without a row is never listed.
constexpr ModuleSource kBase = {kBaseRows, [](const profile::Report& r, ModuleTable& t) {
                                  t["languages"] = LanguagesModule(r);
                                  t["summary"] = SummaryModule(r);
                                  t["ecosystems"] = FindingsModule(r.ecosystems);
                                  t["frameworks"] = FindingsModule(r.frameworks);
                                  t["layouts"] = FindingsModule(r.layouts);
                                }};
constexpr ModuleSource kMetrics = {kMetricsRows, [](const profile::Report& r, ModuleTable& t) {
                                     // A report without metrics still gets both entries, each a
                                     // default ModuleData, which the comparison treats as a module
                                     // that report does not have.
                                     t["metrics"] = r.metrics ? MetricsModule(*r.metrics) : ModuleData();
                                     t["metrics_files"] = r.metrics ? MetricsFilesModule(*r.metrics) : ModuleData();
                                   }};

// Stands in for a section without a source, so callers can walk the rows and call build without a
// null check.
constexpr ModuleSource kNone = {{}, [](const profile::Report&, ModuleTable&) {}};

// The row of a module name, or nullptr.
const ModuleRow* find(std::string_view module) {
  for (const ModuleRow* m : Listing()) {
    if (m->name == module) return m;
  }
  return nullptr;
}

}  // namespace

const ModuleSource& BaseModules() { return kBase; }
const ModuleSource& MetricsModules() { return kMetrics; }

const ModuleSource& SectionModules(profile::SectionId id) {
  const ModuleSource* source = sections::Functions(id).compare;
  return source ? *source : kNone;
}

// Built on the first call and never freed, so the references handed out stay valid until the
// process ends. Initialisation of a local static is thread-safe, which lets distinct comparisons
// run at once.
const std::vector<PlacedModules>& ModuleSources() {
  static const std::vector<PlacedModules>* const sources = [] {
    auto* out =
        new std::vector<PlacedModules>{{&BaseModules(), 0}, {&MetricsModules(), sections::kCompareMetricsPlace}};
    for (const profile::SectionRow& row : profile::SectionRows()) {
      out->push_back({&SectionModules(row.id), sections::Functions(row.id).compare_place});
    }
    // The sort is stable, so sources with equal places would keep the order they were added in:
    // base, metrics, then sections in registry order.
    std::stable_sort(out->begin(), out->end(),
                     [](const PlacedModules& a, const PlacedModules& b) { return a.place < b.place; });
    return out;
  }();
  return *sources;
}

const std::vector<const ModuleRow*>& Listing() {
  static const std::vector<const ModuleRow*>* const rows = [] {
    auto* out = new std::vector<const ModuleRow*>();
    // Two passes over the same sources put the rows with `always` set first. Within each pass the
    // order of places holds, so hotspots comes after every always-listed row whatever its source's
    // place.
    for (bool always : {true, false}) {
      for (const PlacedModules& source : ModuleSources()) {
        for (const ModuleRow& m : source.modules->modules) {
          // Keeps pointers to the sources' own rows, so those rows must outlive the listing, as
          // the constexpr tables above do.
          if (m.always == always) out->push_back(&m);
        }
      }
    }
    return out;
  }();
  return *rows;
}

std::vector<std::string_view> ComparisonModules() {
  std::vector<std::string_view> names;
  for (const ModuleRow* m : Listing()) names.push_back(m->name);
  return names;
}

std::string_view comparisonScope(std::string_view module) {
  const ModuleRow* m = find(module);
  return m ? m->scope : comparison::kUnsupportedScope;
}

std::span<const comparison::TextKey> ComparisonTextKeys(std::string_view module) {
  const ModuleRow* m = find(module);
  return m ? m->text_keys : std::span<const comparison::TextKey>();
}

// A row without `always` needs a present record on just one side: hotspots found only in the head
// is listed, while two empty tables give the always-listed rows alone.
std::vector<std::string_view> moduleOrder(const ModuleTable& base, const ModuleTable& head) {
  std::vector<std::string_view> order;
  for (const ModuleRow* m : Listing()) {
    if (m->always || record(base, m->name).present || record(head, m->name).present) order.push_back(m->name);
  }
  return order;
}

ModuleTable moduleInputs(const profile::Report& r, const base::Context& ctx) {
  ModuleTable t;
  for (const PlacedModules& source : ModuleSources()) {
    // Cancellation returns the table as far as it was built and without population marks, so the
    // caller has to look at the context before using it.
    if (ctx.Done()) return t;
    source.modules->build(r, t);
  }
  // Has to follow every builder: the builders assign whole records, which would overwrite marks
  // set earlier.
  markTargetedPopulations(r, t);
  return t;
}

}  // namespace tovrik::reportdiff

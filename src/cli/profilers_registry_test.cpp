// Every section key of the registry against every list derived from it or bound to it, one row of checks per
// section: a new section that misses one of them fails here with its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "capabilities/capabilities.h"
#include "cli/profilers.h"
#include "cli/section_readers.h"
#include "json/value.h"
#include "maprun/settings.h"
#include "maprun/snapshot.h"
#include "profile/sections.h"
#include "reportdiff/modules.h"
#include "reportdiff/reportdiff.h"
#include "savedreport/savedreport.h"
#include "scanner/report_builder.h"
#include "schemas/schemas.h"
#include "sections/catalog.h"

namespace tovrik::cli {
namespace {

// The sections no profiler of their own writes: the language explanation (`analyze explain`) and the focused
// metrics (written with the focus section).
bool WrittenByAnotherProfiler(std::string_view key) { return key == "explanation" || key == "focused_metrics"; }

// The member at `path` of a built-in schema text.
json::Value SchemaMember(std::string_view name, std::initializer_list<std::string_view> path) {
  auto v = json::Decode(schemas::internal::StoredText(name));
  EXPECT_TRUE(v.ok()) << name;
  if (!v.ok()) return json::Value();
  const json::Value* at = &*v;
  for (std::string_view key : path) {
    at = at->Find(key);
    if (at == nullptr) {
      ADD_FAILURE() << name << ": " << key;
      return json::Value();
    }
  }
  return *at;
}

std::vector<std::string> Strings(const json::Value& v) {
  std::vector<std::string> out;
  if (v.is_array()) {
    for (const json::Value& item : v.items()) out.push_back(item.string_value());
  }
  return out;
}

TEST(SectionRegistry, EveryKeyInEveryList) {
  const std::vector<std::string> schemas = schemas::Names();
  const json::Value profile_members = SchemaMember("profile", {"properties"});
  const std::vector<maprun::MapEffectiveSetting> bounds = maprun::FixedMapSettings();
  const scanner::Options map_scan = maprun::MapScanOptions({}, maprun::ResolvedMapSettings{});
  const std::vector<reportdiff::PlacedModules>& module_sources = reportdiff::ModuleSources();
  const std::vector<const comparison::ModuleRow*>& listing = reportdiff::Listing();
  const std::span<const std::string_view> versions = savedreport::AcceptedVersions();
  auto version = [](int minor) { return "1." + std::to_string(minor) + ".0"; };
  const capabilities::Descriptor descriptor = capabilities::Tovrik("1.0.0");
  const std::vector<std::string_view> modules = reportdiff::ComparisonModules();
  std::vector<profile::SectionId> profiler_sections;
  for (const Profiler& p : Profilers()) {
    if (p.id) profiler_sections.push_back(*p.id);
  }
  // The catalog has one row per section, in the registry's order.
  ASSERT_EQ(sections::Catalog().size(), profile::SectionRows().size());
  for (const profile::SectionRow& row : profile::SectionRows()) {
    SCOPED_TRACE(std::string(row.key));
    const sections::SectionFunctions& functions = sections::Catalog()[static_cast<size_t>(row.id)];
    EXPECT_EQ(functions.id, row.id);
    EXPECT_EQ(&sections::Functions(row.id), &functions);
    // The saved report reads it back.
    EXPECT_NE(functions.read, nullptr);
    // The scan collects it when the registry gives it a phase, and only then; its collector is the catalog's.
    const auto rows = scanner::AccumulatorRows();
    const bool collected =
        std::any_of(rows.begin(), rows.end(), [&](const scanner::AccumulatorRow* r) { return r->id == row.id; });
    EXPECT_EQ(collected, row.phase != profile::ScanPhase::kNone);
    EXPECT_EQ(functions.make != nullptr, collected);
    // Only a collected section has a tree-limit form, a read-error warning, a per-result error prefix or a path
    // test per-file analysis asks.
    // The analyze road asks the section's own path test, and none of a section without one.
    for (std::string_view path : {"NuGet.Config", "src/.npmrc", "package.json", "app/app.csproj", "go.mod", "a.txt"}) {
      EXPECT_EQ(AnalyzeSectionReaders().Reads(row.id, path), functions.reads != nullptr && functions.reads(path))
          << path;
    }
    if (!collected) {
      EXPECT_EQ(row.tree_limit, profile::TreeLimit::kNone);
      EXPECT_TRUE(row.read_error.empty());
      EXPECT_TRUE(row.add_context.empty());
      EXPECT_EQ(functions.reads, nullptr);
    }
    // The saved report and the planner accept it from its readable version to its written one.
    EXPECT_NE(std::find(versions.begin(), versions.end(), version(row.readable)), versions.end());
    EXPECT_NE(std::find(versions.begin(), versions.end(), version(row.written)), versions.end());
    // The profile schema describes its member.
    EXPECT_NE(profile_members.Find(row.key), nullptr);
    // The map's scan selects it exactly when its row says so; the map settings list each of its fixed bounds.
    EXPECT_EQ(map_scan.Sections.Has(row.id), row.map);
    for (const profile::LimitRow& b : functions.limits) {
      EXPECT_EQ(std::count_if(bounds.begin(), bounds.end(), [&](const auto& s) { return s.name == b.name; }), 1)
          << b.name;
    }
    // Its comparison modules are a source at its place, listed in the order they are declared.
    EXPECT_TRUE(std::any_of(module_sources.begin(), module_sources.end(), [&](const reportdiff::PlacedModules& p) {
      return p.modules == functions.compare && p.place == functions.compare_place;
    }));
    std::vector<const comparison::ModuleRow*> declared, listed;
    for (const comparison::ModuleRow& m : functions.compare->modules) declared.push_back(&m);
    for (const comparison::ModuleRow* m : listing) {
      if (std::find(declared.begin(), declared.end(), m) != declared.end()) listed.push_back(m);
    }
    std::stable_partition(declared.begin(), declared.end(), [](const comparison::ModuleRow* m) { return m->always; });
    EXPECT_EQ(listed, declared);
    // Its schema text, when it names one, is built in; a built-in text under its key is named.
    const bool schema_under_key = std::find(schemas.begin(), schemas.end(), row.key) != schemas.end();
    EXPECT_EQ(schema_under_key, row.schema == row.key);
    if (!row.schema.empty()) {
      EXPECT_NE(std::find(schemas.begin(), schemas.end(), row.schema), schemas.end());
    }
    // A capability module exists under its key exactly when the row says so, from its first readable version.
    const capabilities::Module* module = capabilities::FindModule(descriptor, row.key);
    ASSERT_EQ(module != nullptr, row.capability != nullptr);
    if (module != nullptr) {
      EXPECT_EQ(module->aggregate_schema_since, "1." + std::to_string(row.readable) + ".0");
      // The planner's discovery evidence names formats or the caller's projects only of candidates it takes.
      const profile::PlannerEvidence& evidence = row.capability->evidence;
      if (evidence.candidate_kinds.empty()) {
        EXPECT_TRUE(evidence.candidate_formats.empty());
        EXPECT_FALSE(evidence.projects);
      }
    }
    // The comparison lists it under its key, or under modules named after it.
    const bool compared = std::any_of(modules.begin(), modules.end(), [&](std::string_view m) {
      return m == row.key || m.substr(0, row.key.size() + 1) == std::string(row.key) + "_";
    });
    EXPECT_TRUE(compared);
    // The text of `all` writes it with the catalog's writer, under a heading only where it writes it at all.
    if (row.all_text != profile::AllText::kNone) {
      EXPECT_NE(functions.text, nullptr);
    } else {
      EXPECT_TRUE(row.all_heading.empty());
    }
    // A profiler writes it: the one of its name, or the one that writes it with its own.
    // with the catalog's text writer, which only the sections written by another profiler lack.
    const Profiler* own = FindProfiler(row.key);
    // Its profiler is the row its folder states, added to the command tree under its name.
    if (functions.profiler != nullptr) {
      const Profiler* added = FindProfiler(functions.profiler->name);
      ASSERT_NE(added, nullptr);
      EXPECT_EQ(added->id, row.id);
      EXPECT_EQ(added->help.description, functions.profiler->help.description);
    } else {
      EXPECT_TRUE(WrittenByAnotherProfiler(row.key));
    }
    if (WrittenByAnotherProfiler(row.key)) {
      EXPECT_EQ(own, nullptr);
      EXPECT_EQ(functions.text, nullptr);
    } else if (row.key == "package_evidence") {
      ASSERT_NE(FindProfiler("packages"), nullptr);
      EXPECT_EQ(FindProfiler("packages")->id, row.id);
      EXPECT_NE(functions.text, nullptr);
    } else {
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->id, row.id);
      EXPECT_NE(functions.text, nullptr);
    }
    std::erase(profiler_sections, row.id);
  }
  // No profiler names a section outside the registry.
  EXPECT_TRUE(profiler_sections.empty());
  // The accepted versions end at the highest written one, and the schema texts name each of them where they
  // name a saved report's version; the comparison schema admits every module of its listing.
  int highest = 0;
  for (const profile::SectionRow& row : profile::SectionRows()) highest = std::max(highest, row.written);
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(versions.back(), version(highest));
  const std::vector<std::string> accepted(versions.begin(), versions.end());
  EXPECT_EQ(Strings(SchemaMember("profile", {"properties", "schema_version", "enum"})), accepted);
  EXPECT_EQ(Strings(SchemaMember("comparison", {"$defs", "identity", "properties", "schema_version", "enum"})),
            accepted);
  EXPECT_EQ(Strings(SchemaMember("planning", {"$defs", "identity", "properties", "profile_schema_version", "enum"})),
            accepted);
  EXPECT_EQ(SchemaMember("comparison", {"properties", "modules", "maxItems"}).AsInt64(),
            static_cast<int64_t>(listing.size()));
}

// A saved report's source identity is drawn only from sections that state a source, and a saved-report
// explanation consults them (and the line counter) in one order: no two share a place.
TEST(SectionRegistry, SourceUseNamesSourcedSectionsInOneOrder) {
  std::vector<int> orders = {sections::kExplainMetricsOrder};
  for (const sections::SectionFunctions& row : sections::Catalog()) {
    SCOPED_TRACE(std::string(profile::Row(row.id).key));
    if (row.source_use.plan || row.source_use.explain != 0) {
      EXPECT_NE(row.source, nullptr);
    }
    EXPECT_GE(row.source_use.explain, 0);
    if (row.source_use.explain != 0) orders.push_back(row.source_use.explain);
  }
  std::sort(orders.begin(), orders.end());
  EXPECT_EQ(std::adjacent_find(orders.begin(), orders.end()), orders.end());
}

}  // namespace
}  // namespace tovrik::cli

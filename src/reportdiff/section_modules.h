// The record builders of the comparison modules, one per module (or per section, where one section gives several
// modules), each taking only the typed records it compares. The registry-derived lists (reportdiff/modules.h)
// bind them to the base members and sections; what a builder compares reads the typed members, and every entity
// value is the record exactly as its own writer writes it into the report.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "profile/report.h"
#include "reportdiff/module_data.h"

namespace tovrik::assessment {
class Report;
class StructureReport;
}  // namespace tovrik::assessment
namespace tovrik::availability {
struct Report;
}
namespace tovrik::declarations {
class Report;
}
namespace tovrik::discovery {
struct Report;
}
namespace tovrik::environments {
class Report;
}
namespace tovrik::explain {
struct Report;
}
namespace tovrik::focus {
class Report;
class FocusedMetrics;
}  // namespace tovrik::focus
namespace tovrik::formats {
struct Report;
}
namespace tovrik::lockfiles {
class Report;
}
namespace tovrik::packageevidence {
class Report;
}
namespace tovrik::projects {
class Report;
class GraphReport;
}  // namespace tovrik::projects
namespace tovrik::registries {
struct Report;
}
namespace tovrik::rules {
struct Report;
}
namespace tovrik::structure {
struct StructureReport;
}

namespace tovrik::reportdiff {

// The base modules: from the report's own members.
ModuleData LanguagesModule(const profile::Report& r);
ModuleData SummaryModule(const profile::Report& r);
ModuleData FindingsModule(const std::vector<profile::Finding>& findings);
ModuleData MetricsModule(const profile::MetricsReport& m);
// A fresh record when the metrics carry no per-file rows.
ModuleData MetricsFilesModule(const profile::MetricsReport& m);

// The section modules.
ModuleData FormatsModule(const formats::Report& s);
ModuleData DeclarationsModule(const declarations::Report& s);
ModuleData ProjectsModule(const projects::Report& s);
ModuleData DiscoveryModule(const discovery::Report& s);
ModuleData RegistriesModule(const registries::Report& s);
ModuleData PackageEvidenceModule(const packageevidence::Report& s);
ModuleData RulesModule(const rules::Report& s);
ModuleData GraphModule(const projects::GraphReport& s);
ModuleData StructureModule(const structure::StructureReport& s);
// A fresh record when the structure section has no hotspots.
ModuleData HotspotsModule(const structure::StructureReport& s);
ModuleData ExplanationModule(const explain::Report& s);
ModuleData EnvironmentsModule(const environments::Report& s);
ModuleData LockfilesModule(const lockfiles::Report& s);
// "focus_primary", "focus_related", "focus_context", "focus_relations" and, when the section carries its query,
// "focus_affected_projects".
void FocusModules(const focus::Report& s, ModuleTable& t);
// "focused_metrics_primary" (when the section has primary metrics) and "focused_metrics_related".
void FocusedMetricsModules(const focus::Report& focus, const focus::FocusedMetrics& s, ModuleTable& t);
// The six "availability_*" records; the references record needs the report's declarations (nullptr: none).
void AvailabilityModules(const availability::Report& s, const declarations::Report* declarations, ModuleTable& t);
ModuleData AssessmentModule(const assessment::Report& s);

// The marks that keep a population the report never inspected from reading as empty, put on the population
// modules once every module is in the table.
void markTargetedPopulations(const profile::Report& r, ModuleTable& t);

// ---- what the builders share ----

// A policy or metadata table.
using Table = std::map<std::string, json::Value>;

// A present record with its status.
ModuleData presentRecord(std::string_view status);
// A present record whose entities are not compared: `unsupported`, with its one reason.
ModuleData unsupportedRecord(std::string_view status, std::string_view reason);

// Adds a metrics report's totals, language, directory and (when carried) file rows, every id behind `prefix`.
void addMetrics(ModuleData& record, const profile::MetricsReport& metrics, std::string_view prefix);
// Adds the structural summary's coverage rows, totals, reasons and samples to an assessment record.
void addStructureComparison(ModuleData& record, const assessment::StructureReport& structure);

}  // namespace tovrik::reportdiff

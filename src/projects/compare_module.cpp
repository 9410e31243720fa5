/*
 * Builds the comparison data for two profile sections. The projects section is flattened into
 * keyed entries with a policy and metadata block, while the graph section yields just an
 * unsupported record carrying its status. Each exported source pairs its row table with a
 * captureless function that stores the built module in the table under the row's name.
 */
#include "projects/compare_module.h"

#include "comparison/fields.h"
#include "comparison/records.h"
#include "profile/section.h"
#include "projects/graph.h"
#include "projects/records.h"

namespace tovrik::projects {
namespace {

using comparison::encoded;
using comparison::key;
using comparison::ModuleData;
using comparison::TextKey;
using comparison::textValue;

// Same prefix as the composition entries CompareModule adds, whose keys are built from two parts,
// Name and Basis.
constexpr TextKey kProjectsKeys[] = {{"composition:", 2}};
constexpr comparison::ModuleRow kRows[] = {
    {"projects", true,
     "Legacy project/configuration observations, composition and attribution counts; parser-version provenance is "
     "unavailable.",
     kProjectsKeys}};
constexpr comparison::ModuleRow kGraphRows[] = {{"graph", true, comparison::kUnsupportedScope}};

ModuleData graphModule(const GraphReport& s) {
  return comparison::unsupportedRecord(s.Status, comparison::kNotSupported);
}

}  // namespace

ModuleData CompareModule(const Report& s) {
  ModuleData d = comparison::presentRecord(s.Status);
  d.observed_only = true;
  d.AddReason("project_parser_and_selection_versions_unavailable");
  // One omitted file or one diagnostic is enough to make the module incomplete, even when the
  // section status is complete.
  d.complete = profile::Is(d.status, profile::Status::kComplete) && s.OmittedFiles == 0 && s.Diagnostics.empty();
  d.policy = {{"source", textValue(s.Source)},
              {"attribution", textValue(s.Attribution)},
              {"max_manifest_bytes", json::Value::Int(s.MaxManifestBytes)}};
  d.metadata = {{"tree", textValue(s.Tree)},
                {"omitted_files", json::Value::Int(s.OmittedFiles)},
                {"diagnostics", encoded(s.Diagnostics)}};
  // The prefixes keep entry kinds apart in one key space: a project with ID "a/b.csproj" becomes
  // "project:a/b.csproj", distinct from a configuration at the same path.
  for (const Project& p : s.Projects) d.Add("project:" + p.ID, encoded(p), p.Evidence);
  for (const Configuration& c : s.Configurations) {
    d.Add("configuration:" + c.Path, encoded(c), comparison::paths({c.Path}));
  }
  for (const Role& role : s.Composition) d.Add("composition:" + key({role.Name, role.Basis}), encoded(role), {});
  // Added without a check for content, so both entries are present even when nothing is unassigned
  // or ambiguous.
  d.Add("unassigned", encoded(s.Unassigned), {});
  d.Add("ambiguous", encoded(s.Ambiguous), {});
  return d;
}

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["projects"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kProjects);
                                                  },
                                                  comparison::Population::kInspected};

const comparison::ModuleSource kGraphCompareModules = {kGraphRows,
                                                       [](const profile::Report& r, comparison::ModuleTable& t) {
                                                         t["graph"] = comparison::built<GraphReport, graphModule>(
                                                             r, profile::SectionId::kGraph);
                                                       },
                                                       comparison::Population::kInspected};

}  // namespace tovrik::projects

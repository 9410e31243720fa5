// The structural summary of an assessment: its builder (populations, coverage rows, declared groups, the local
// dependency graph and its connected groups), the static Maven coordinate and .NET assembly-name matching the
// graph rests on, and the summary's evidence bound and validation.
//
// Everything is a pure function of its arguments and rebuilds its working state on every call; nothing fails.
// What cannot be confirmed from declarations alone is counted (a qualified-reference tally) or named (a reason
// code), never guessed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assessment/report.h"
#include "base/error.h"
#include "componentmap/componentmap.h"
#include "declarations/maven.h"
#include "declarations/records.h"

namespace tovrik::assessment::internal {

using Reasons = std::vector<std::string>;
using ReasonsByEcosystem = std::map<std::string, Reasons>;

// Retained-item limits of the summary's samples.
inline constexpr size_t kStructureRows = 2048;
inline constexpr size_t kStructureGroups = 256;
inline constexpr size_t kGroupMembers = 64;
inline constexpr size_t kStructureEdges = 512;
inline constexpr size_t kStructureComponents = 256;
inline constexpr size_t kComponentProjects = 64;
inline constexpr size_t kQualifiedTallies = 512;
inline constexpr size_t kEntryPoints = 512;
inline constexpr size_t kExcludedKinds = 64;

// ---- populations and coverage ----

struct StructureInputs {
  const std::vector<declarations::ProjectRecord>* records = nullptr;
  const std::vector<declarations::Project>* counted = nullptr;
  const declarations::Report* declarations = nullptr;           // never null
  const std::map<std::string, int64_t>* populations = nullptr;  // "filename_candidates" NUL ecosystem NUL role
  std::set<std::string> unparsed_ecosystems;
  Reasons inventory_reasons;
  std::set<std::string> unparsed_workspaces;
  Reasons structure_reasons;
};

std::shared_ptr<StructureReport> buildStructure(const StructureInputs& in);

// The manifest's ecosystem, or the project's own kind when the manifest classifies as "other".
std::string projectEcosystem(const declarations::Project& p);
bool hasUnappliedSharedMSBuildReferences(const declarations::Report* report);
StructureCoverage structureCoverageEntry(std::string_view scope, std::string_view ecosystem, Reasons reasons);
std::string qualifiedResolution(std::string_view reason, std::string_view target_status);
// "membership", "dependencies", "none" or "both" (also for a code outside the table).
std::string_view diagnosticImpact(std::string_view code);
size_t diagnosticImpactSize();

// Sorts byte-wise and drops duplicates.
void uniqueSort(Reasons& r);

// ---- declared groups and connected components ----

struct GroupsResult {
  std::vector<StructureGroup> workspace_groups;  // the first 256
  std::vector<StructureGroup> solution_groups;   // the first 256
  int64_t omitted_workspace = 0;
  int64_t omitted_solution = 0;
  int64_t workspace_count = 0;
  int64_t solution_count = 0;
  // Every group found, as (kind, ecosystem, role), including those beyond the lists.
  std::vector<std::tuple<std::string, std::string, std::string>> all;
};

GroupsResult buildStructureGroups(const declarations::Report& report,
                                  const std::vector<declarations::ProjectRecord>& records, const Reasons& summary,
                                  const ReasonsByEcosystem& membership, const componentmap::ComponentGraph& graph);
// The group kind a declared project stands for ("solution" or "workspace"), or empty.
std::string declaredGroupKind(const declarations::Project& p);

struct Components {
  std::vector<StructureConnectedComponent> listed;  // the first 256, by id
  int64_t total = 0;
};

// The weakly connected groups of an undirected graph over `vertices` (sorted, distinct); `links` are index pairs.
// Only `edges` whose two ends share a listed group count towards its edge count.
Components weakComponents(const std::vector<std::string>& vertices, const std::vector<std::pair<size_t, size_t>>& links,
                          const std::vector<StructureEdge>& edges);

// ---- the local dependency graph ----

ReasonsByEcosystem structuralDependencyQualifications(const std::vector<declarations::Project>& counted,
                                                      const componentmap::ComponentGraph& graph);
StructureDependencies buildStructureDependencies(const std::vector<declarations::Project>& counted,
                                                 std::string_view projects_completeness,
                                                 const Reasons& projects_reasons,
                                                 const componentmap::ComponentGraph& graph,
                                                 const Reasons& graph_reasons);

// ---- Maven coordinates and assembly names ----

using declarations::maven::declaredLiteralMavenRequirement;
using declarations::maven::mavenDeclaredVersion;
using declarations::maven::mavenDependencyGA;
using declarations::maven::mavenDependencyVersion;
using declarations::maven::mavenProjectCoordinate;
using declarations::maven::validLiteralMavenValue;
using declarations::maven::validMavenCoordinatePart;

class MavenCoordinateIndex {
 public:
  explicit MavenCoordinateIndex(const std::vector<declarations::Project>& projects);

  // The ids under an exact or a lower-cased coordinate; empty when none.
  const std::vector<std::string>& ByCoordinate(const std::string& ga) const;
  const std::vector<std::string>& ByFoldedCoordinate(const std::string& folded) const;
  const declarations::Project* Project(const std::string& id) const;
  // The coordinate of a Maven project, "" when it has none or is not one.
  const std::string& CoordinateOf(const std::string& id) const;
  // Whether `from` spells `to`'s coordinate in other letter case among its dependencies.
  bool CaseMismatch(const std::string& from, const std::string& to) const;
  // The declared version of an indexed project, computed once.
  const std::string& DeclaredVersion(const std::string& id) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> by_coordinate_;
  std::unordered_map<std::string, std::vector<std::string>> by_folded_;
  std::unordered_map<std::string, const declarations::Project*> by_id_;
  std::unordered_map<std::string, std::string> coordinate_;
  std::unordered_map<std::string, std::string> version_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::set<std::string>>> dependency_texts_;
};

// The unconditional reactors: whether some reactor's set (the reactor and every project reachable from it
// through complete module listings) holds two projects.
class MavenReactors {
 public:
  explicit MavenReactors(const componentmap::ComponentGraph& graph);
  bool Contains(const std::string& a, const std::string& b) const;

 private:
  std::unordered_map<std::string, size_t> index_;  // the projects of the listings
  std::vector<size_t> group_;                      // project -> its strongly connected group's first project
  std::vector<std::vector<size_t>> tops_;          // group -> the topmost groups above it (itself when none)
};

struct MavenQualification {
  std::string state;
  std::string resolution;
  std::string reason;
  bool qualified = false;
};
MavenQualification qualifyMavenRelationship(const MavenCoordinateIndex& index, const componentmap::Relationship& r);

class AssemblyNameIndex {
 public:
  explicit AssemblyNameIndex(const std::vector<declarations::Project>& projects);
  // The other projects whose assembly has the referenced name, in index order.
  std::vector<std::string> Matches(const std::string& from, std::string_view reference) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> by_name_;
};

// ---- bound and validation ----

bool safeStructureText(std::string_view s, size_t max);
bool validExcludedKindKey(std::string_view key);
void boundStructureEvidence(StructureReport* s, int64_t& remaining);
void boundStructureForReport(Report& r);
base::Error validateStructure(const StructureReport* s, int64_t projects, int64_t manifest_candidates);
base::Error validateStructureGroups(const std::vector<StructureGroup>& groups, std::string_view kind, int64_t declared,
                                    int64_t omitted);

// Compact JSON costs as the evidence budget charges them.
int64_t StructureCost(const StructureGroup& g);  // members and unresolved members written as null
int64_t StructureCost(const StructureUnresolvedMember& m);
int64_t StructureCost(const StructureEdge& e);
int64_t StructureCost(const StructureConnectedComponent& c);  // projects written as null
int64_t StructureCost(const StructureEntryPoint& e);

}  // namespace tovrik::assessment::internal

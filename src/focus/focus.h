// The focus planner: given the declarations of one scan and its inventory of selected files, it answers one of two
// questions about the scanned tree.
//
//   - project role: which files belong to one selected .NET or Python/uv project (and, separately, to explicitly
//     requested related projects), which configuration files and declarations form its context, and which static
//     relations it declares;
//   - affected-by role: which projects a given root-relative input path directly affects.
//
// Ownership is decided by the nearest project manifest directory, context by file names and declared references;
// build logic is never evaluated and nothing is opened or read.
//
//   focus::Request req{"app/app.csproj", {}, ""};
//   auto built = focus::Build(ctx, req, input);       // a Result, or the first failed check
//   report.focus = built->Report;                     // the profile section `focus`
//   std::vector<std::string> paths = built->PrimaryPathList();
//
// Every walk spends units of one shared work budget (at most 4,194,304); an exhausted budget, a full list and
// output trimming are recorded in `status`, `coverage` and `omissions`, never errors. Only a failed check, a
// cancelled context and an envelope that cannot fit its output bound are errors. Single-threaded: a `Result` is
// made by one `Build` call and only read afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "declarations/records.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::focus {

// The caller's selection: exactly one of `Project` and `AffectedBy` is non-empty (checked by Build).
struct Request {
  std::string Project;               // root-relative manifest path of the primary project
  std::vector<std::string> Related;  // further project ids, reported separately (project role only)
  std::string AffectedBy;            // root-relative input path to query
};

// One inventory entry. JSON: path, bytes.
struct File {
  std::string Path;
  int64_t Size = 0;
};

// A retained declaration record; `Parsed` only when its reader parsed and completed the manifest.
struct ProjectRecord {
  declarations::Project Project;
  bool Parsed = false;
};

// The limits; a zero field takes its default, any other value outside its range is refused.
inline constexpr int64_t kDefaultInventoryPaths = 200000;
inline constexpr int64_t kDefaultProjectRecords = 4096;
inline constexpr int64_t kDefaultRelations = 65536;
inline constexpr int64_t kDefaultWork = 4194304;
inline constexpr int64_t kDefaultOutputBytes = 16777216;
inline constexpr int64_t kMinOutputBytes = 4096;

struct Limits {
  int64_t InventoryPaths = 0;
  int64_t ProjectRecords = 0;
  int64_t Relations = 0;
  int64_t Work = 0;
  int64_t OutputBytes = 0;
};

// The planning input.
struct Input {
  std::string Source;  // "git" or "directory"
  std::string Tree;    // the Git tree id for a Git source
  std::vector<File> Inventory;
  bool InventoryComplete = true;
  std::vector<std::string> OwnershipBarriers;  // manifest-named paths that are not selected regular files
  bool DeclarationsComplete = true;
  int64_t OmittedProjects = 0;
  std::vector<ProjectRecord> Records;
  focus::Limits Limits;  // all zero: every default
};

struct Scope {
  std::string ID;  // 64 lower-case hexadecimal digits
  std::string Algorithm = "sha256";
  std::string Rule;
  std::string Role;
  std::string PrimaryProject;                // left out when empty
  std::vector<std::string> RelatedProjects;  // sorted, unique
  std::string AffectedBy;                    // left out when empty
};

// The scope's id: the SHA-256 (lower-case hexadecimal) of its compact identity text (version, source, tree, rule,
// role, primary project, affected path, related projects), written as the section's `scope.id`.
std::string scopeID(std::string_view source, std::string_view tree, const Scope& scope);

struct Coverage {
  int64_t InventoryFiles = 0;
  int64_t InventoryBytes = 0;
  int64_t ProjectRecords = 0;
  int64_t ParsedProjectRecords = 0;
  int64_t PrimaryFiles = 0;
  int64_t PrimaryBytes = 0;
  int64_t RelatedFiles = 0;
  int64_t RelatedBytes = 0;
  int64_t ContextInputs = 0;
  int64_t Relations = 0;
  int64_t AmbiguousFiles = 0;
  int64_t UnresolvedFiles = 0;
  int64_t OwnershipBarriers = 0;
  int64_t OmittedFiles = 0;
  int64_t OmittedProjects = 0;
  int64_t OmittedRecords = 0;
  int64_t OmittedRelations = 0;
  int64_t OmittedOutputRecords = 0;
  int64_t Work = 0;
};

// A view of a record. JSON: id, root, kind, parsed.
struct Project {
  std::string ID;
  std::string Root;
  std::string Kind;
  bool Parsed = false;
};

struct PopulationFile {
  std::string Path;
  int64_t Bytes = 0;
  std::string ProjectID;
  std::string Ownership = "qualified";
  std::string Basis = "nearest-project-manifest-directory-v1";
};

struct RelatedPopulation {
  focus::Project Project;
  std::vector<PopulationFile> Files;
};

// One configuration or declaration input of a project.
struct Context {
  std::string ProjectID;
  std::string Path;
  std::string Kind;
  std::string Basis;
  std::string Applicability;
  std::string Evidence;
  std::string State;
  std::string Condition;  // left out when empty
  bool Parsed = false;
};

struct Relation {
  std::string SourceProject;
  std::string Target;  // left out when empty
  std::string Kind;
  std::string Class;  // "configuration" or "declaration"
  std::string Value;
  std::string State;
  std::string TargetStatus;  // left out when empty
  std::string Evidence;
  std::string Condition;  // left out when empty
};

struct Boundary {
  std::string Path;
  std::string ProjectID;  // never filled by the planner
  std::string Reason;     // "ambiguous-project-ownership" or "ineligible-project-boundary"
  std::vector<std::string> Candidates;
  std::string Evidence;  // never filled by the planner
};

struct ProjectImpact {
  std::string ProjectID;
  std::string Basis;
  std::string Applicability;
  std::string Evidence;
  bool operator==(const ProjectImpact&) const = default;
};

struct ImpactQuery {
  std::string Status{profile::Spell(profile::Status::kComplete)};
  std::string Path;
  std::vector<ProjectImpact> Projects;
  int64_t Omitted = 0;
};

struct Omission {
  std::string Reason;
  int64_t Count = 0;
};

// The profile section `focus`.
class Report : public profile::Section {
 public:
  std::string Provider = "tovrik";
  std::string ProviderVersion = "1.0.0";
  std::string Status{profile::Spell(profile::Status::kComplete)};
  std::string Source;
  std::string Tree;  // left out when empty
  focus::Scope Scope;
  focus::Limits Limits;
  focus::Coverage Coverage;
  std::optional<focus::Project> PrimaryProject;
  std::vector<PopulationFile> Primary;
  std::vector<RelatedPopulation> Related;
  std::vector<focus::Context> Context;
  std::vector<Relation> Relations;
  std::vector<Boundary> Boundaries;
  std::vector<Omission> Omissions;
  std::optional<ImpactQuery> AffectedProjects;

  void WriteJson(json::Writer& w) const override;
};

// What Build hands back; owned by the caller.
class Result {
 public:
  std::shared_ptr<focus::Report> Report;
  std::set<std::string> PrimaryPaths;
  std::map<std::string, std::set<std::string>> RelatedPaths;  // one (possibly empty) set per requested related id
  bool SelectionComplete = true;

  // The query answer for `path` with at most `limit` impacts (0: 1024; above 65536 or negative: an error).
  base::Result<ImpactQuery> AffectedProjects(const base::Context& ctx, std::string_view path, int64_t limit) const;
  // The primary paths in ascending byte order.
  std::vector<std::string> PrimaryPathList() const;

  // The query index: context path to its sorted, de-duplicated impacts. Read only by AffectedProjects.
  std::map<std::string, std::vector<ProjectImpact>, std::less<>> projectsByContext;
};

// Plans one request over one input; on error nothing is returned.
base::Result<Result> Build(const base::Context& ctx, const Request& request, const Input& input);

// A valid root-relative path whose last element names a project manifest (a .NET project file, go.mod, pom.xml,
// Cargo.toml, build.gradle, build.gradle.kts, package.json or pyproject.toml). The scan uses it to collect the
// ownership barriers.
bool IsProjectManifestCandidate(std::string_view path);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Scope> auto& r) {
  using T = Scope;
  r.Req("id", &T::ID).Req("algorithm", &T::Algorithm).Req("rule", &T::Rule).Req("role", &T::Role);
  r.Opt("primary_project", &T::PrimaryProject).Req("related_projects", &T::RelatedProjects);
  r.Opt("affected_by", &T::AffectedBy);
}

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("inventory_paths", &T::InventoryPaths).Req("project_records", &T::ProjectRecords);
  r.Req("relations", &T::Relations).Req("work", &T::Work).Req("output_bytes", &T::OutputBytes);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("inventory_files", &T::InventoryFiles).Req("inventory_bytes", &T::InventoryBytes);
  r.Req("project_records", &T::ProjectRecords).Req("parsed_project_records", &T::ParsedProjectRecords);
  r.Req("primary_files", &T::PrimaryFiles).Req("primary_bytes", &T::PrimaryBytes);
  r.Req("related_files", &T::RelatedFiles).Req("related_bytes", &T::RelatedBytes);
  r.Req("context_inputs", &T::ContextInputs).Req("relations", &T::Relations);
  r.Req("ambiguous_files", &T::AmbiguousFiles).Req("unresolved_files", &T::UnresolvedFiles);
  r.Req("ownership_barriers", &T::OwnershipBarriers).Req("omitted_files", &T::OmittedFiles);
  r.Req("omitted_projects", &T::OmittedProjects).Req("omitted_records", &T::OmittedRecords);
  r.Req("omitted_relations", &T::OmittedRelations).Req("omitted_output_records", &T::OmittedOutputRecords);
  r.Req("work", &T::Work);
}

void Fields(json::RecordOf<Project> auto& r) {
  r.Req("id", &Project::ID).Req("root", &Project::Root).Req("kind", &Project::Kind).Req("parsed", &Project::Parsed);
}

void Fields(json::RecordOf<PopulationFile> auto& r) {
  using T = PopulationFile;
  r.Req("path", &T::Path).Req("bytes", &T::Bytes).Req("project_id", &T::ProjectID);
  r.Req("ownership", &T::Ownership).Req("basis", &T::Basis);
}

void Fields(json::RecordOf<RelatedPopulation> auto& r) {
  r.Req("project", &RelatedPopulation::Project).Req("files", &RelatedPopulation::Files);
}

void Fields(json::RecordOf<Context> auto& r) {
  using T = Context;
  r.Req("project_id", &T::ProjectID).Req("path", &T::Path).Req("kind", &T::Kind).Req("basis", &T::Basis);
  r.Req("applicability", &T::Applicability).Req("evidence", &T::Evidence).Req("state", &T::State);
  r.Opt("condition", &T::Condition).Req("parsed", &T::Parsed);
}

void Fields(json::RecordOf<Relation> auto& r) {
  using T = Relation;
  r.Req("source_project", &T::SourceProject).Opt("target", &T::Target).Req("kind", &T::Kind);
  r.Req("class", &T::Class).Req("value", &T::Value).Req("state", &T::State);
  r.Opt("target_status", &T::TargetStatus).Req("evidence", &T::Evidence).Opt("condition", &T::Condition);
}

void Fields(json::RecordOf<Boundary> auto& r) {
  using T = Boundary;
  r.Opt("path", &T::Path).Opt("project_id", &T::ProjectID).Req("reason", &T::Reason);
  r.Opt("candidates", &T::Candidates).Opt("evidence", &T::Evidence);
}

void Fields(json::RecordOf<ProjectImpact> auto& r) {
  using T = ProjectImpact;
  r.Req("project_id", &T::ProjectID).Req("basis", &T::Basis).Req("applicability", &T::Applicability);
  r.Req("evidence", &T::Evidence);
}

void Fields(json::RecordOf<ImpactQuery> auto& r) {
  using T = ImpactQuery;
  r.Req("status", &T::Status).Req("path", &T::Path).Req("projects", &T::Projects).Req("omitted", &T::Omitted);
}

void Fields(json::RecordOf<Omission> auto& r) { r.Req("reason", &Omission::Reason).Req("count", &Omission::Count); }

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("provider", &T::Provider).Req("provider_version", &T::ProviderVersion).Req("status", &T::Status);
  r.Req("source", &T::Source).Opt("tree", &T::Tree);
  r.Req("scope", &T::Scope).Req("limits", &T::Limits).Req("coverage", &T::Coverage);
  r.Opt("primary_project", &T::PrimaryProject);
  r.Req("primary", &T::Primary).Req("related", &T::Related).Req("context", &T::Context);
  r.Req("relations", &T::Relations).Req("boundaries", &T::Boundaries).Req("omissions", &T::Omissions);
  r.Opt("affected_projects", &T::AffectedProjects);
}

}  // namespace tovrik::focus

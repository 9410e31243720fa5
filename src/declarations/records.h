// The records of the ecosystem declarations: the "declarations" section of the profile (`Report`), one declared
// project per manifest (`Project`) with its entry points (`Interface`), and the unserialised per-project record
// later analyses receive (`ProjectRecord`).
//
// Requirements, references and diagnostics are the project inventory's records (projects/records.h) and are
// written the same way. JSON keys are written in the order of the fields; keys said to be left out when empty
// are left out for an empty text or a zero number; lists are always arrays, never null.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "availability/references.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"
#include "projects/records.h"

namespace tovrik::declarations {

using Requirement = projects::Requirement;
using Reference = projects::Reference;
using Diagnostic = projects::Diagnostic;

// An entry point a project declares. JSON: kind, name, target (left out when empty), state, evidence,
// condition (left out when empty), start_line and end_line (left out when 0).
struct Interface {
  std::string Kind;
  std::string Name;
  std::string Target;
  std::string State;
  std::string Evidence;
  std::string Condition;
  int64_t StartLine = 0;
  int64_t EndLine = 0;
  bool operator==(const Interface&) const = default;
};

// One declared project of one manifest. JSON: id, root, kind, name and version (left out when empty),
// requirements, references, interfaces.
struct Project {
  std::string ID;    // the manifest path, relative and slash-separated
  std::string Root;  // the manifest's directory, "." at the top
  std::string Kind;
  std::string Name;
  std::string Version;
  std::vector<Requirement> Requirements;
  std::vector<Reference> References;
  std::vector<Interface> Interfaces;
  bool operator==(const Project&) const = default;
  // Requirements, references and interfaces together.
  int64_t Observations() const {
    return static_cast<int64_t>(Requirements.size() + References.size() + Interfaces.size());
  }
};

struct Coverage {
  int64_t SelectedFiles = 0;
  int64_t ManifestCandidates = 0;
  int64_t ParsedManifests = 0;
  int64_t OmittedFiles = 0;
  int64_t RetainedObservations = 0;
  int64_t OmittedDiagnostics = 0;
};

// The bounds in force, echoed in every report.
inline constexpr int64_t kDefaultManifestBytes = 1048576;
inline constexpr int64_t kDocuments = 4096;
inline constexpr int64_t kObservationsPerManifest = 2048;
inline constexpr int64_t kTotalObservations = 65536;
inline constexpr int64_t kStringBytes = 8192;
inline constexpr int64_t kPatterns = 128;
inline constexpr int64_t kInventoryPaths = 200000;
inline constexpr int64_t kInputBytes = 67108864;
inline constexpr int64_t kOutputBytes = 16777216;
inline constexpr int64_t kResolutionWork = 1048576;

struct Limits {
  int64_t ManifestBytes = kDefaultManifestBytes;
  int64_t Documents = kDocuments;
  int64_t ObservationsPerManifest = kObservationsPerManifest;
  int64_t TotalObservations = kTotalObservations;
  int64_t StringBytes = kStringBytes;
  int64_t Patterns = kPatterns;
  int64_t InventoryPaths = kInventoryPaths;
  int64_t InputBytes = kInputBytes;
  int64_t OutputBytes = kOutputBytes;
  std::map<std::string, int64_t> ResolutionWork = {{"cargo", kResolutionWork},
                                                   {"npm", kResolutionWork},
                                                   {"python-uv", kResolutionWork}};
};

// The per-manifest read limit for a scan's file-size limit: that limit when it is 1..1,048,575, else 1 MiB.
int64_t ManifestByteLimit(int64_t max_file_bytes);

// The ecosystem kinds the section states it covers, in their fixed order.
const std::vector<std::string>& SupportedEcosystems();

// The profile section "declarations".
class Report : public profile::Section, public availability::MissingReferenceSource {
 public:
  std::string Provider = "tovrik";
  std::string ProviderVersion = "1.0.0";
  std::vector<std::string> SupportedEcosystems = declarations::SupportedEcosystems();
  std::string Selection = "selected-regular-files-excluding-node-modules";
  std::string Status{profile::Spell(profile::Status::kComplete)};  // "complete", "partial" or "skipped"
  std::string Source;                                              // "git" or "directory"
  std::string Tree;                                                // the Git tree id; empty for a directory
  declarations::Coverage Coverage;
  declarations::Limits Limits;
  std::vector<Project> Projects;
  std::vector<Diagnostic> Diagnostics;

  void WriteJson(json::Writer& w) const override;
  void AppendMissingReferences(std::vector<availability::MissingReference>& out) const override;
};

// A retained project with what the report does not write. Never serialised.
struct ProjectRecord {
  declarations::Project Project;   // exactly as retained in the report
  bool Parsed = false;             // the manifest's reader parsed it
  bool Complete = false;           // the document's observation budget refused nothing
  bool WorkspaceDeclared = false;  // a .NET or JVM reader saw a workspace declaration
  bool PythonBuildSystemSeen = false;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Interface> auto& r) {
  using T = Interface;
  r.Req("kind", &T::Kind).Req("name", &T::Name).Opt("target", &T::Target).Req("state", &T::State);
  r.Req("evidence", &T::Evidence).Opt("condition", &T::Condition);
  r.Opt("start_line", &T::StartLine).Opt("end_line", &T::EndLine);
}

void Fields(json::RecordOf<Project> auto& r) {
  using T = Project;
  r.Req("id", &T::ID).Req("root", &T::Root).Req("kind", &T::Kind).Opt("name", &T::Name).Opt("version", &T::Version);
  r.Req("requirements", &T::Requirements).Req("references", &T::References).Req("interfaces", &T::Interfaces);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("selected_files", &T::SelectedFiles).Req("manifest_candidates", &T::ManifestCandidates);
  r.Req("parsed_manifests", &T::ParsedManifests).Req("omitted_files", &T::OmittedFiles);
  r.Req("retained_observations", &T::RetainedObservations).Req("omitted_diagnostics", &T::OmittedDiagnostics);
}

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("manifest_bytes", &T::ManifestBytes).Req("documents", &T::Documents);
  r.Req("observations_per_manifest", &T::ObservationsPerManifest).Req("total_observations", &T::TotalObservations);
  r.Req("string_bytes", &T::StringBytes).Req("patterns", &T::Patterns).Req("inventory_paths", &T::InventoryPaths);
  r.Req("input_bytes", &T::InputBytes).Req("output_bytes", &T::OutputBytes);
  r.Req("resolution_work", &T::ResolutionWork);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("provider", &T::Provider).Req("provider_version", &T::ProviderVersion);
  r.Req("supported_ecosystems", &T::SupportedEcosystems).Req("selection", &T::Selection);
  r.Req("status", &T::Status).Req("source", &T::Source).Opt("tree", &T::Tree);
  r.Req("coverage", &T::Coverage).Req("limits", &T::Limits);
  r.Req("projects", &T::Projects).Req("diagnostics", &T::Diagnostics);
}

// The compact JSON encoding of a record (no white space, keys in field order, empty optional keys left out,
// "<", ">" and "&" escaped): the text the section is sorted and measured by.
std::string CompactJSON(const Requirement& r);
std::string CompactJSON(const Reference& r);
std::string CompactJSON(const Interface& i);
std::string CompactJSON(const Diagnostic& d);
std::string CompactJSON(const Project& p);
// Length of the compact encoding, without building it.
size_t CompactSize(const Project& p);
size_t CompactSize(const Diagnostic& d);
size_t CompactSize(const Report& r);

// Sorts a list ascending by the bytes of each element's compact JSON encoding (each encoding made once).
void sortJSON(std::vector<Requirement>& list);
void sortJSON(std::vector<Reference>& list);
void sortJSON(std::vector<Interface>& list);
void sortJSON(std::vector<Diagnostic>& list);

}  // namespace tovrik::declarations

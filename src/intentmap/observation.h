// The intent map's records: what it saw (`Observation`), the account of one scan (`Coverage`) and the in-memory
// `Report` the map builder reads. The report is never written as a document of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::intentmap {

inline constexpr const char* kProvider = "tovrik-intent-map";
inline constexpr const char* kProviderVersion = "1.1.0";

// Omission reasons.
inline constexpr const char* kOmitFileBytes = "file_bytes";
inline constexpr const char* kOmitObservationLimit = "observation_limit";
inline constexpr const char* kOmitConfigDepthLimit = "config_depth_limit";
inline constexpr const char* kOmitImportTokenLimit = "import_token_limit";

// The kinds of observation, in the order their identity keys rank them.
inline constexpr char kInterface[] = "interface";
inline constexpr char kCapability[] = "capability";
inline constexpr char kConfigEntryPoint[] = "config_entry_point";
inline constexpr char kImport[] = "import";
inline constexpr std::string_view kObservationKinds[] = {kInterface, kCapability, kConfigEntryPoint, kImport};

// One thing the intent map saw. JSON keys: kind, name, project_id, project_attribution, state, basis, path,
// start_line, end_line, properties (the ones that may be empty or 0 are left out then).
struct Observation {
  std::string Kind;  // one of kObservationKinds
  std::string Name;
  std::string ProjectID;
  std::string ProjectAttribution;  // "directory_containment" when the finishing step found the project
  std::string State;               // "declared", "observed", "conditional", "partial", ...
  std::string Basis;               // "declared_config", "declared_manifest", "declared_dependency", "code_syntax", ...
  std::string Path;                // slash-separated, relative to the scanned root
  int64_t StartLine = 0;
  int64_t EndLine = 0;
  std::map<std::string, std::string> Properties;
  bool operator==(const Observation&) const = default;
};

struct Coverage {
  std::string Status = "complete";  // "complete" or "partial"
  int64_t SelectedFiles = 0;
  int64_t InspectedFiles = 0;
  int64_t OmittedFiles = 0;  // the sum of every omission count
  int64_t RetainedObservations = 0;
  std::map<std::string, int64_t> Omissions;
  bool operator==(const Coverage&) const = default;
};

struct Report {
  std::string Provider = kProvider;
  std::string ProviderVersion = kProviderVersion;
  intentmap::Coverage Coverage;
  // The retained observations in sort order; `HasObservations` is false (JSON null) when none was ever added.
  std::vector<Observation> Observations;
  bool HasObservations = false;
  bool operator==(const Report&) const = default;
};

// The rank of a kind in the sort order: interface 1, capability 2, config_entry_point 3, import 4, other 9.
char KindRank(const std::string& kind);

// The observation's identity: rank, kind, name, project id, state, basis, path, start line (decimal) and the
// properties (key "=" value NUL each, by key), joined by NUL bytes. Equal keys are one observation.
std::string IdentityKey(const Observation& o);

// The identity key followed by the end line and the project attribution: the total order the detector keeps and
// sorts by, so that among observations of one identity the survivor is fixed (the first under this order).
std::string SortKey(const Observation& o);

}  // namespace tovrik::intentmap

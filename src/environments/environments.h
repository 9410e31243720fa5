// The environments profiler: which build and runtime environment a scanned snapshot declares, without running
// any tool. It reads the nearest `global.json` of every invocation context (the .NET SDK selection), normalises
// the environment requirements of the retained declaration projects, reads toolchain version files
// (`.python-version`, `.node-version`, `.nvmrc`, `rust-toolchain`, `rust-toolchain.toml`), and reports where
// the declarations conflict and where the answer stops being certain.
//
//   environments::EnvironmentInput in;             // inventory, declarations, records, read function
//   auto report = environments::Analyze(ctx, in);  // a validated "environments" section, or an error
//   auto skipped = environments::Skip("git", tree, "tree_size_limit");
//   base::Error err = environments::ValidateReport(report.get());   // also for saved sections
//
// Every text of a report is at most 8192 bytes and its compact JSON at most `output_bytes`: repository content
// that would pass a bound is cut, left out and counted, or turned into a boundary; it never fails the run. The
// errors of Analyze are the context's, a refused input, a read failure under the "fail" policy, and (only with
// limits set far below their defaults) a report that cannot be brought within its output bound.
//
// Pure functions apart from the read calls; a report belongs to its caller. Safe on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "declarations/records.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"
#include "scanner/job.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::environments {

inline constexpr std::string_view kProvider = "tovrik";
inline constexpr std::string_view kProviderVersion = "1.1.0";
inline constexpr std::string_view kLegacyProviderVersion = "1.0.0";
// The documentation the report's semantics follow; the legacy text is its first reference alone.
extern const std::string_view kSemanticsReference;
extern const std::string_view kLegacySemanticsReference;
inline constexpr std::string_view kSelectionApplicability =
    "candidate SDK selection for an invocation starting at the recorded directory; actual CLI/MSBuild start may "
    "differ";
inline constexpr std::string_view kToolchainApplicability =
    "The declaration is scoped to its source directory; manager-specific ancestor lookup, invocation overrides, "
    "project association, precedence, and installed versions were not evaluated.";

// The most bytes of any text in a report.
inline constexpr size_t kTextBytes = 8192;

inline constexpr int64_t kMaxInventoryPaths = 200000;
inline constexpr int64_t kMaxGlobalJSONBytes = 1048576;
inline constexpr int64_t kMaxToolchainFiles = 4096;
inline constexpr int64_t kMaxToolchainFileBytes = 65536;
inline constexpr int64_t kMaxToolchainInputBytes = 4194304;
inline constexpr int64_t kMaxInputBytes = 16777216;
inline constexpr int64_t kMaxRequirements = 65536;
inline constexpr int64_t kMaxContexts = 4096;
inline constexpr int64_t kMaxOutputBytes = 16777216;

// Each value is kept when it lies in 1..its maximum; anything else becomes the maximum (Defaults).
struct Limits {
  int64_t inventory_paths = 0;
  int64_t global_json_bytes = 0;
  int64_t toolchain_files = 0;
  int64_t toolchain_file_bytes = 0;
  int64_t toolchain_input_bytes = 0;
  int64_t input_bytes = 0;
  int64_t requirements = 0;
  int64_t contexts = 0;
  int64_t output_bytes = 0;
  bool operator==(const Limits&) const = default;
};
Limits Defaults(const Limits& requested);

struct Coverage {
  int64_t inventory_paths = 0;
  int64_t project_records = 0;
  int64_t parsed_project_records = 0;
  int64_t contexts = 0;
  int64_t global_json_candidates = 0;
  int64_t global_json_read = 0;
  int64_t toolchain_candidates = 0;
  int64_t toolchain_read = 0;
  int64_t toolchain_bytes = 0;
  int64_t toolchain_declarations = 0;
  int64_t omitted_toolchain_files = 0;
  int64_t input_bytes = 0;
  int64_t requirements = 0;
  int64_t omitted_files = 0;
  int64_t omitted_requirements = 0;
  bool operator==(const Coverage&) const = default;
};

struct Requirement {
  std::string project_id;
  std::string context_id;
  std::string dimension;
  std::string kind;
  std::string value;
  std::string state;
  std::string evidence;
  std::string condition;  // left out when empty
  std::string applicability;
  bool operator==(const Requirement&) const = default;
};

struct Selection {
  std::string context_id;
  std::string project_id;
  std::string start_directory;
  std::string start_basis;  // "modeled-project-root" or "explicit-invocation-start"
  std::string global_json;  // left out when empty, like the two below
  std::string sdk_version;
  std::string roll_forward;
  std::optional<bool> allow_prerelease;  // left out when not declared
  std::string state;                     // "declared", "unresolved" or "unconstrained"
  std::string applicability = std::string(kSelectionApplicability);
  bool operator==(const Selection&) const = default;
};

struct ToolchainDeclaration {
  std::string source_path;
  std::string tool;
  std::string kind;
  std::vector<std::string> values;  // left out when empty
  std::string state;                // "declared", "unresolved" or "unsupported"
  std::string scope_directory;
  std::string applicability = std::string(kToolchainApplicability);
  bool operator==(const ToolchainDeclaration&) const = default;
};

struct Conflict {
  std::string context_id;
  std::string dimension;
  std::vector<std::string> values;
  std::vector<std::string> evidence;
  std::string explanation;
  bool operator==(const Conflict&) const = default;
};

// A stated limit of a finding; path, ids and detail are left out when empty.
struct Boundary {
  std::string path;
  std::string project_id;
  std::string context_id;
  std::string reason;
  std::string detail;
  bool operator==(const Boundary&) const = default;
};

using Diagnostic = profile::Diagnostic;

// The profile section "environments".
class Report : public profile::Section {
 public:
  std::string provider = std::string(kProvider);
  std::string provider_version = std::string(kProviderVersion);
  std::string status{profile::Spell(profile::Status::kComplete)};  // "complete", "partial" or "skipped"
  std::string source;                                              // "git" or "directory"
  std::string tree;                                                // left out when empty
  std::string semantics_reference = std::string(kSemanticsReference);
  environments::Limits limits;
  environments::Coverage coverage;
  std::vector<Requirement> requirements;
  std::vector<Selection> selections;
  std::vector<ToolchainDeclaration> toolchain_declarations;  // left out when empty
  std::vector<Conflict> conflicts;
  std::vector<Boundary> boundaries;
  std::vector<Diagnostic> diagnostics;

  void WriteJson(json::Writer& w) const override;
};

// One inventory entry.
struct File {
  std::string Path;
  int64_t Size = 0;         // size in the snapshot (0 when not read)
  bool NonRegular = false;  // no selected regular file stands behind the path
};

// An explicit invocation start.
struct Invocation {
  std::string ProjectID;
  std::string Directory;
};

// The bounded read: at most n bytes of the file and its size in the snapshot.
using ReadFunction =
    std::function<base::Result<scanner::ReadResult>(const base::Context& ctx, const std::string& path, int64_t n)>;

struct EnvironmentInput {
  std::string Source;  // "git" or "directory"
  std::string Tree;    // empty for a directory
  std::vector<File> Files;
  bool InventoryComplete = true;
  int64_t OmittedFiles = 0;
  // The finished declarations section, shared with its collector: the analysis only reads it. None reads as an
  // empty section.
  std::shared_ptr<const declarations::Report> Declarations;
  std::vector<declarations::ProjectRecord> ProjectRecords;
  std::vector<Invocation> Invocations;
  ReadFunction Read;  // may be empty
  profile::ErrorPolicy ErrorPolicy = profile::ErrorPolicy::kFail;
  environments::Limits Limits;
};

extern const base::Error kErrOmissionCount;   // "environment input omission count is invalid"
extern const base::Error kErrSourceIdentity;  // "environment input source identity is invalid"
extern const base::Error
    kErrDeclarationSource;                    // "environment declaration source identity conflicts with selected input"
extern const base::Error kErrGlobalJSONRead;  // "could not read selected global.json"
extern const base::Error kErrOutputLimit;     // "environment report exceeds output byte limit"

base::Result<std::shared_ptr<Report>> Analyze(const base::Context& ctx, const EnvironmentInput& input);

// A "skipped" report with the maxima as limits and one boundary with `code`.
std::shared_ptr<Report> Skip(std::string_view source, std::string_view tree, std::string_view code);

// The first inconsistency of a produced or saved section (a fixed message), or no error.
base::Error ValidateReport(const Report* report);

// The compact JSON encoding the output bound measures.
base::Result<std::string> CompactJSON(const Report& report);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("inventory_paths", &T::inventory_paths).Req("global_json_bytes", &T::global_json_bytes);
  r.Opt("toolchain_files", &T::toolchain_files).Opt("toolchain_file_bytes", &T::toolchain_file_bytes);
  r.Opt("toolchain_input_bytes", &T::toolchain_input_bytes).Req("input_bytes", &T::input_bytes);
  r.Req("requirements", &T::requirements).Req("contexts", &T::contexts).Req("output_bytes", &T::output_bytes);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("inventory_paths", &T::inventory_paths).Req("project_records", &T::project_records);
  r.Req("parsed_project_records", &T::parsed_project_records).Req("contexts", &T::contexts);
  r.Req("global_json_candidates", &T::global_json_candidates).Req("global_json_read", &T::global_json_read);
  r.Opt("toolchain_candidates", &T::toolchain_candidates).Opt("toolchain_read", &T::toolchain_read);
  r.Opt("toolchain_bytes", &T::toolchain_bytes).Opt("toolchain_declarations", &T::toolchain_declarations);
  r.Opt("omitted_toolchain_files", &T::omitted_toolchain_files).Req("input_bytes", &T::input_bytes);
  r.Req("requirements", &T::requirements).Req("omitted_files", &T::omitted_files);
  r.Req("omitted_requirements", &T::omitted_requirements);
}

void Fields(json::RecordOf<Requirement> auto& r) {
  using T = Requirement;
  r.Req("project_id", &T::project_id).Req("context_id", &T::context_id).Req("dimension", &T::dimension);
  r.Req("kind", &T::kind).Req("value", &T::value).Req("state", &T::state).Req("evidence", &T::evidence);
  r.Opt("condition", &T::condition).Req("applicability", &T::applicability);
}

void Fields(json::RecordOf<Selection> auto& r) {
  using T = Selection;
  r.Req("context_id", &T::context_id).Req("project_id", &T::project_id);
  r.Req("start_directory", &T::start_directory).Req("start_basis", &T::start_basis);
  r.Opt("global_json", &T::global_json).Opt("sdk_version", &T::sdk_version).Opt("roll_forward", &T::roll_forward);
  r.Opt("allow_prerelease", &T::allow_prerelease).Req("state", &T::state).Req("applicability", &T::applicability);
}

void Fields(json::RecordOf<ToolchainDeclaration> auto& r) {
  using T = ToolchainDeclaration;
  r.Req("source_path", &T::source_path).Req("tool", &T::tool).Req("kind", &T::kind).Opt("values", &T::values);
  r.Req("state", &T::state).Req("scope_directory", &T::scope_directory).Req("applicability", &T::applicability);
}

void Fields(json::RecordOf<Conflict> auto& r) {
  using T = Conflict;
  r.Req("context_id", &T::context_id).Req("dimension", &T::dimension).Req("values", &T::values);
  r.Req("evidence", &T::evidence).Req("explanation", &T::explanation);
}

void Fields(json::RecordOf<Boundary> auto& r) {
  using T = Boundary;
  r.Opt("path", &T::path).Opt("project_id", &T::project_id).Opt("context_id", &T::context_id);
  r.Req("reason", &T::reason).Opt("detail", &T::detail);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("provider", &T::provider).Req("provider_version", &T::provider_version).Req("status", &T::status);
  r.Req("source", &T::source).Opt("tree", &T::tree).Req("semantics_reference", &T::semantics_reference);
  r.Req("limits", &T::limits).Req("coverage", &T::coverage).Req("requirements", &T::requirements);
  r.Req("selections", &T::selections).Opt("toolchain_declarations", &T::toolchain_declarations);
  r.Req("conflicts", &T::conflicts).Req("boundaries", &T::boundaries).Req("diagnostics", &T::diagnostics);
}

}  // namespace tovrik::environments

// The deployables report: a bounded, sorted catalogue of the build and deployment units a repository declares
// statically, with the file each was read from, its evidence lines and its references. The collector builds it
// once per scan (collector.h); readers return Definitions and never touch the report.
//
// A few fields are not written to JSON: they are for the map builder only (marked "not serialised").
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deployables/kinds.h"
#include "profile/section.h"
#include "profile/source.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::deployables {

inline constexpr std::string_view kProvider = "tovrik";
inline constexpr std::string_view kProviderVersion = "1.3.0";
inline constexpr std::string_view kSelection = "supported-static-declarations-in-selected-regular-files";
inline constexpr std::string_view kCoverageComplete = "complete";
inline constexpr std::string_view kCoverageQualified = "qualified";
// The longest name, reference value or evidence value a reader keeps (Bounded).
inline constexpr size_t kStringBound = 8192;

// The source identity the collector is created with, echoed unchanged: the shared section source block.
using Source = profile::SectionSource;

// A value of 0 or less takes the default (Normalized); there is no upper clamp.
struct Limits {
  int64_t FileBytes = 0;    // largest candidate file that is read; 256 KiB
  int64_t InputBytes = 0;   // total size of the files kept for reading; 16 MiB
  int64_t Files = 0;        // files kept for reading; 4,096
  int64_t Definitions = 0;  // definitions kept; 16,384
  int64_t References = 0;   // references kept across all definitions and build contexts; 32,768
  int64_t Diagnostics = 0;  // diagnostics kept; 1,024
  int64_t StringBytes = 0;  // longest candidate path accepted; 8,192

  Limits Normalized() const;
};

struct Coverage {
  int64_t SelectedFiles = 0;        // every file handed to the collector
  int64_t CandidateFiles = 0;       // files that passed the candidate test, refused or dropped ones included
  int64_t ReadFiles = 0;            // kept files handed to a reader
  int64_t ParsedFiles = 0;          // read files whose reader recognised its format without failing
  int64_t InspectedBytes = 0;       // content bytes of the read files
  int64_t RetainedDefinitions = 0;  // definitions in the final report
  int64_t RetainedReferences = 0;   // references kept, plus 2 per kept build context
  int64_t OmittedFiles = 0;         // the sum of every count recorded through Omit
};

struct Evidence {
  std::string Field;  // the declaration field, key or instruction
  std::string Value;  // omitted when empty
  int64_t Line = 0;   // 1-based; 0 when not known (omitted)
  std::string Basis;  // how the evidence was read
};

struct Reference {
  std::string Kind;
  std::string Value;
  std::string Qualification;  // local, external, unresolved, declared, withheld_arguments, withheld_value
  deployables::Evidence Evidence;
  // Not serialised.
  std::string Stage;
  std::string SourceStage;
  std::string Checkout;
  bool CheckoutNamed = false;
  bool CheckoutUnknown = false;
  std::string SourcePath;
  std::string TargetPath;
};

inline Reference NewReference(std::string kind, std::string value, std::string qualification, Evidence evidence) {
  Reference r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.Qualification = std::move(qualification);
  r.Evidence = std::move(evidence);
  return r;
}

struct Definition {
  std::string ID;  // StableID, set by the collector
  std::string Kind;
  std::string Provider;
  std::string Name;
  std::string Path;          // set by the collector
  std::string SourceSHA256;  // set by the collector
  std::string Coverage;      // complete or qualified
  std::vector<deployables::Evidence> Evidence;
  std::vector<Reference> References;
  // Not serialised.
  std::vector<Reference> DockerPathCopies;
  bool DockerContextUnknown = false;
  std::vector<Reference> DockerPathWrites;
  std::string DockerFinalStage;
  // Omitted when empty.
  std::string Format;
  std::string K8sKind;
  std::string Namespace;
  int64_t Count = 0;
};

using Diagnostic = profile::Diagnostic;

// A Dockerfile and the build context a root Makefile builds it from. Not serialised.
struct BuildContext {
  std::string SourcePath;
  std::string Context;
  std::string Dockerfile;
  Evidence ContextEvidence;
  Evidence FileEvidence;
};

struct Report {
  std::string Provider{kProvider};
  std::string ProviderVersion{kProviderVersion};
  std::string Status{profile::Spell(profile::Status::kComplete)};  // complete, or partial once anything is cut
  deployables::Source Source;
  std::string Selection{kSelection};
  deployables::Limits Limits;
  deployables::Coverage Coverage;
  std::vector<Definition> Definitions;
  std::vector<Diagnostic> Diagnostics;
  std::map<std::string, int64_t> Omissions;
  // Not serialised.
  std::set<std::string> Directories;
  std::vector<BuildContext> BuildContexts;

  // Records an omission: status partial, n added to the code's count and to OmittedFiles, and one diagnostic
  // while the list has room (else one more "diagnostic_limit").
  void Omit(std::string_view path, std::string_view code, std::string_view message, int64_t n);
};

// Omission codes.
namespace code {
inline constexpr std::string_view kInvalidPath = "invalid_path";
inline constexpr std::string_view kIncompleteRead = "incomplete_read";
inline constexpr std::string_view kSelectionBudget = "selection_budget";
inline constexpr std::string_view kParseError = "parse_error";
inline constexpr std::string_view kYamlDocumentLimit = "yaml_document_limit";
inline constexpr std::string_view kProcfileInventoryLimit = "procfile_inventory_limit";
inline constexpr std::string_view kProcfileLineLimit = "procfile_line_limit";
inline constexpr std::string_view kProcfileProcessLimit = "procfile_process_limit";
inline constexpr std::string_view kProcfileMalformedLine = "procfile_malformed_line";
inline constexpr std::string_view kProcfileDuplicateProcess = "procfile_duplicate_process";
inline constexpr std::string_view kProcfileUnrecognizedCommand = "procfile_unrecognized_command";
inline constexpr std::string_view kProcfileTargetUnresolved = "procfile_target_unresolved";
inline constexpr std::string_view kAspireGlobalAlias = "aspire_global_alias";
inline constexpr std::string_view kAspireAliasContextIncomplete = "aspire_alias_context_incomplete";
inline constexpr std::string_view kAspireAliasContextLimit = "aspire_alias_context_limit";
inline constexpr std::string_view kDefinitionLimit = "definition_limit";
inline constexpr std::string_view kReferenceLimit = "reference_limit";
inline constexpr std::string_view kDiagnosticLimit = "diagnostic_limit";
}  // namespace code

// The serialised fields, in declared order.
void WriteJson(json::Writer& w, const Evidence& e);
void WriteJson(json::Writer& w, const Reference& r);
void WriteJson(json::Writer& w, const Definition& d);
void WriteJson(json::Writer& w, const Report& r);

// Helpers shared by every reader.
// The first 8192 bytes (a byte cut); a shorter string unchanged.
std::string Bounded(std::string_view s);
// Templated or variable: holds "${", "{{" or "$[".
bool Dynamic(std::string_view s);
// A plain relative path that stays inside its base; never an external value (base::path::IsExternal).
bool SafeRelative(std::string_view s);
// The 1-based line of the needle's first occurrence; 0 when absent; 1 for an empty needle.
int64_t LineOf(std::string_view content, std::string_view needle);
// The directory's last element, lower-cased, is "apphost" or ends with ".apphost".
bool IsAppHostDir(std::string_view dir);
// "(root)" for a Dockerfile at the root, else its directory's last element.
std::string DockerfileDisplayName(std::string_view path);
// kind ":" provider ":" path "#" name, unescaped.
std::string StableID(const Definition& d);

// The sort orders of the report (byte order over NUL-joined keys).
bool EvidenceLess(const Evidence& a, const Evidence& b);
bool ReferenceLess(const Reference& a, const Reference& b);

}  // namespace tovrik::deployables

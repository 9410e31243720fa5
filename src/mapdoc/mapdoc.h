// The map document: the records that describe one snapshot of a source tree as nodes and typed edges, their
// content-derived ids, the canonical form every map is written and read in, and the rules a map must satisfy.
//
//   mapdoc::Document doc = mapdoc::New();
//   mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"src"}, "");
//   n.coverage.status = mapdoc::CoverageStatus::kComplete;
//   n.evidence.push_back({.basis = "declared_config", .path = "src", .source_kind = "directory",
//                         .rule = mapdoc::Producer{"tovrik/content", "1.0.0"}});
//   doc.nodes.push_back(std::move(n));
//   TOVRIK_ASSIGN_OR_RETURN(std::string text, mapdoc::Marshal(doc));   // canonical, validated, indented
//
// Records are plain values; fields carry their JSON member names. Strings are UTF-8 text (bytes that are not
// become U+FFFD on the way through Normalize); integers are signed 64-bit. A list that is empty is written as []
// where the member is always written, and left out where the member is omitted when empty.
//
// Ids. A node id is its kind, ":" and 32 lower-case hexadecimal digits; an edge id is "edge-", its type, ":" and
// 32 digits. The digits are the first 16 bytes of a SHA-256 over the prefix and then each part, every element
// fed as its byte length in decimal, ":" and its bytes. A node's parts are its normalised, sorted, unique paths
// followed by its discriminator; an edge's parts its source id, target id and discriminator. Every element is
// first made valid UTF-8 by the JSON writer's rule (each invalid byte becomes U+FFFD), so an id computed on raw
// producer text equals the one recomputed after the text has been through JSON.
//
// Errors. Every failure of Normalize, Marshal, UnmarshalStrict and Validate wraps kErrInvalidMapDocument and reads
// "invalid map document: <detail>".
//
// Everything here is a pure function of its arguments and may run on several threads at once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/vocabulary.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::json {
class Writer;
}

namespace tovrik::mapdoc {

inline const base::Error kErrInvalidMapDocument = base::NewSentinel("invalid map document");

inline constexpr std::string_view kSchemaVersion = "1.0.0";
inline constexpr std::string_view kDocumentKind = "map";

// Each closed vocabulary of the map is an enum whose words are spelled once, in the table beside it (indexed by
// the enumerator); only the JSON writer and the saved-map reader turn one into the other (base/vocabulary.h).
using base::ParseWord;
using base::Spell;
using base::WriteJson;

// How much of a statement, a question or a whole map is known.
enum class CoverageStatus : uint8_t { kComplete, kPartial, kUnknown };
inline constexpr std::string_view kCoverageStatuses[] = {"complete", "partial", "unknown"};
constexpr std::span<const std::string_view> WordsOf(CoverageStatus) { return kCoverageStatuses; }
// The status a word names (exactly, letter case included); none for any other word.
inline std::optional<CoverageStatus> ParseCoverageStatus(std::string_view word) {
  return ParseWord<CoverageStatus>(word);
}

// How an attached report is bound to the mapped snapshot.
enum class LedgerBinding : uint8_t { kVerified, kMismatch, kUnknown, kCallerAsserted };
inline constexpr std::string_view kLedgerBindings[] = {"verified", "mismatch", "unknown", "caller_asserted"};
constexpr std::span<const std::string_view> WordsOf(LedgerBinding) { return kLedgerBindings; }

// The kind of snapshot mapped: a Git tree or a live directory.
enum class SourceMode : uint8_t { kGit, kDirectory };
inline constexpr std::string_view kSourceModes[] = {"git", "directory"};
constexpr std::span<const std::string_view> WordsOf(SourceMode) { return kSourceModes; }

// Where the language of an analyzer account comes from.
enum class LanguageBasis : uint8_t { kComponentProperty, kRepositoryPopulation, kUnattributed };
inline constexpr std::string_view kLanguageBases[] = {"component_property", "repository_population", "unattributed"};
constexpr std::span<const std::string_view> WordsOf(LanguageBasis) { return kLanguageBases; }

// Why an analyzer account's files are not known to be covered.
enum class NotCovered : uint8_t {
  kNotRun,
  kUnsupportedLanguage,
  kUnsupportedFramework,
  kPrerequisiteUnmet,
  kToolError,
  kUnknown
};
inline constexpr std::string_view kNotCoveredValues[] = {
    "not_run", "unsupported_language", "unsupported_framework", "prerequisite_unmet", "tool_error", "unknown"};
constexpr std::span<const std::string_view> WordsOf(NotCovered) { return kNotCoveredValues; }

// The kind of entity a node stands for. A node id begins with its kind's word.
enum class NodeKind : uint8_t { kContent, kComponent, kDeployable, kInterface, kCapability, kPackage, kToolRun };
inline constexpr std::string_view kNodeKinds[] = {"content",    "component", "deployable", "interface",
                                                  "capability", "package",   "tool_run"};
constexpr std::span<const std::string_view> WordsOf(NodeKind) { return kNodeKinds; }
// The heading under which the human-readable summaries list a kind's nodes (empty for the kinds they list under
// no heading of their own), by NodeKind.
inline constexpr std::string_view kNodeKindHeadings[] = {
    "", "Components", "Deployables", "Interfaces", "Capabilities", "Packages", ""};
static_assert(std::size(kNodeKindHeadings) == std::size(kNodeKinds));
constexpr std::string_view Heading(NodeKind k) { return kNodeKindHeadings[static_cast<size_t>(k)]; }

// The relation an edge states between its two nodes. An edge id begins with "edge-" and its type's word.
enum class EdgeType : uint8_t {
  kContains,
  kMemberOf,
  kDependsOnLocal,
  kDependsOn,
  kBuilds,
  kRuns,
  kExposes,
  kDeclares,
  kUsesCapability,
  kPackagedIn,
  kAnalyzedBy,
  kReferencesArtifact
};
inline constexpr std::string_view kEdgeTypes[] = {"contains",    "member_of",   "depends_on_local",
                                                  "depends_on",  "builds",      "runs",
                                                  "exposes",     "declares",    "uses_capability",
                                                  "packaged_in", "analyzed_by", "references_artifact"};
constexpr std::span<const std::string_view> WordsOf(EdgeType) { return kEdgeTypes; }

// Vocabularies of evidence (enforced by Validate, not by the types).
inline constexpr std::string_view kEvidenceBases[] = {"declared_config",   "code_syntax",   "resolved_reference",
                                                      "provider_reported", "rule_inferred", "filename_hint"};
inline constexpr std::string_view kEvidenceSources[] = {"file",    "directory", "configuration", "code",
                                                        "comment", "docstring", "documentation"};

// A string-to-string map, written with its keys in ascending byte order.
using Properties = std::map<std::string, std::string>;

// A directory digest as the directory digest computation reports it.
struct Digest {
  std::string algorithm;
  std::string scope;
  std::string normalization;  // omitted when empty
  std::string value;
  bool operator==(const Digest&) const = default;
};

// The identity of the mapped snapshot: "git" (revision and tree, maybe a commit, never a digest) or "directory"
// (none of revision, commit and tree; maybe a digest).
struct Source {
  SourceMode mode = SourceMode::kDirectory;
  std::string revision;  // omitted when empty
  std::string commit;    // omitted when empty
  std::string tree;      // omitted when empty
  std::optional<Digest> digest;
  bool operator==(const Source&) const = default;
};

// The coverage of one statement or question with reason codes (at least one unless complete; sorted and unique
// after normalisation).
struct Coverage {
  CoverageStatus status = CoverageStatus::kUnknown;
  std::vector<std::string> reasons;
  bool operator==(const Coverage&) const = default;
};

// The coverage of one question at one scope; the coverage's members are written inline
// (question, scope, status, reasons).
struct QuestionCoverage {
  std::string question;
  std::string scope;
  Coverage coverage;
  bool operator==(const QuestionCoverage&) const = default;
};

// The questions this system records coverage for, each named once. The question of a saved map stays a free
// string, so a reader meets these beside any other; they are character arrays so a QuestionCoverage can be built
// from one directly.
namespace questions {
inline constexpr char kSourceBinding[] = "source_binding";
inline constexpr char kContent[] = "content";
inline constexpr char kComponents[] = "components";
inline constexpr char kDeployables[] = "deployables";
inline constexpr char kInterfaces[] = "interfaces";
inline constexpr char kCapabilities[] = "capabilities";
inline constexpr char kPackages[] = "packages";
inline constexpr char kRouting[] = "routing";
inline constexpr char kAnalyzerCoverage[] = "analyzer_coverage";
// All of them, in the order a fresh map records them.
inline constexpr std::string_view kRecorded[] = {kSourceBinding, kContent,  kComponents, kDeployables,     kInterfaces,
                                                 kCapabilities,  kPackages, kRouting,    kAnalyzerCoverage};
}  // namespace questions

// One attached analyzer run.
struct CoverageLedgerEntry {
  std::string tool;
  std::string report_kind;
  std::string scope;
  LedgerBinding binding = LedgerBinding::kUnknown;
  bool ran = false;
  std::vector<std::string> covered_files;
  std::string state;
  std::string reason;
  bool operator==(const CoverageLedgerEntry&) const = default;
};

// One account of one analyzer for one language of one component ("repository" for the whole tree).
struct AnalyzerCoverageEntry {
  std::string component_id;
  std::string language;
  LanguageBasis language_basis = LanguageBasis::kUnattributed;
  std::string tool;
  std::string descriptor_version;
  std::string descriptor_source;
  bool expected_applicable = false;
  bool ran = false;
  std::vector<std::string> covered_files;
  NotCovered not_covered = NotCovered::kUnknown;
  std::string reason;
  bool operator==(const AnalyzerCoverageEntry&) const = default;
};

// How many analyzer accounts carry one not_covered value.
struct AnalyzerBlindSpot {
  NotCovered reason = NotCovered::kUnknown;
  int64_t entries = 0;
  bool operator==(const AnalyzerBlindSpot&) const = default;
};

struct Span {
  int64_t start_line = 0;
  int64_t start_column = 0;  // omitted when 0
  int64_t end_line = 0;
  int64_t end_column = 0;  // omitted when 0
  bool operator==(const Span&) const = default;
};

// A rule of the system or an outside analyzer, with its version.
struct Producer {
  std::string id;
  std::string version;
  bool operator==(const Producer&) const = default;
};

// One piece of evidence; exactly one of rule and provider is present.
struct Evidence {
  std::string basis;
  std::string path;
  std::optional<Span> span;
  std::string source_kind;
  std::optional<Producer> rule;
  std::optional<Producer> provider;
  bool operator==(const Evidence&) const = default;
};

// A statement attached to a node.
struct Fact {
  std::string kind;
  std::string name;       // omitted when empty
  std::string value;      // omitted when empty
  std::string state;      // omitted when empty
  std::string condition;  // omitted when empty
  Properties properties;  // omitted when empty
  Coverage coverage;
  std::vector<Evidence> evidence;
  bool operator==(const Fact&) const = default;
};

struct Node {
  std::string id;
  NodeKind kind = NodeKind::kContent;
  std::string name;  // omitted when empty
  std::vector<std::string> paths;
  std::string discriminator;  // omitted when empty
  Coverage coverage;
  std::vector<Evidence> evidence;
  Properties properties;    // omitted when empty
  std::vector<Fact> facts;  // omitted when empty
  bool operator==(const Node&) const = default;

  // The value of the property `key`, or an empty string when the node has none.
  const std::string& Property(std::string_view key) const {
    static const std::string kNone;
    auto it = properties.find(std::string(key));
    return it == properties.end() ? kNone : it->second;
  }
};

struct Edge {
  std::string id;
  EdgeType type = EdgeType::kContains;
  std::string from;
  std::string to;
  std::string discriminator;  // omitted when empty
  Coverage coverage;
  std::vector<Evidence> evidence;
  Properties properties;  // omitted when empty
  bool operator==(const Edge&) const = default;
};

struct Document {
  std::string schema_version;
  std::string kind;
  CoverageStatus status = CoverageStatus::kUnknown;
  Source source;
  std::vector<QuestionCoverage> coverage;
  std::vector<CoverageLedgerEntry> coverage_ledger;
  std::vector<AnalyzerCoverageEntry> analyzer_coverage;
  std::vector<AnalyzerBlindSpot> analyzer_blind_spots;
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  bool operator==(const Document&) const = default;
};

// ---- constructors and ids ----

// An empty map: version "1.0.0", kind "map", status "unknown", a directory source without identity, no entries.
Document New();
// A node of that kind on those paths (kept exactly as passed) with its id; name empty, coverage "unknown" without
// reasons, no evidence, properties or facts. The caller adds evidence and coverage.
Node NewNode(NodeKind kind, const std::vector<std::string>& paths, std::string_view discriminator);
// An edge of that type between those ids with its id; coverage "unknown" without reasons, no evidence or
// properties.
Edge NewEdge(EdgeType type, std::string_view from, std::string_view to, std::string_view discriminator);

std::string NodeID(NodeKind kind, const std::vector<std::string>& paths, std::string_view discriminator);
std::string EdgeID(EdgeType type, std::string_view from, std::string_view to, std::string_view discriminator);
// The one hashing routine behind both ids: prefix ":" 32 hexadecimal digits.
std::string stableID(std::string_view prefix, const std::vector<std::string_view>& parts);
// Backslashes to "/", "" and "." to ".", then lexical cleaning (runs of slashes, "." and ".." elements).
std::string normalizePath(std::string_view path);

// ---- canonical form ----

// A canonical deep copy: text made valid UTF-8, node and evidence paths cleaned, every list sorted, ids verified or
// filled in; then validated. The input is never changed; on failure the result is an empty document.
base::Result<Document> Normalize(const Document& doc);
// The same, reusing the given document's storage.
base::Result<Document> Normalize(Document&& doc);
// The same, looking at `ctx` between its steps and every few records of the long lists: a cancelled context ends
// it with the context's error. `workers` (a run's worker setting; below 1, the processors the process may use)
// bounds the threads a very long list is worked through on, at most four; the result is the same for any value.
base::Result<Document> Normalize(const base::Context& ctx, Document&& doc, int workers = 0);
// Normalize (under `ctx`) for a document whose every node and edge id is empty or was computed by NodeID / NewNode
// or EdgeID / NewEdge from the record's own fields, none of which has changed since (a normalised map with the
// records of a join merged in): the same result, without hashing those ids again to verify them.
base::Result<Document> NormalizeWithFreshIDs(const base::Context& ctx, Document&& doc, int workers = 0);
// The canonical indented JSON text of the document (normalised first), ending with a line feed.
base::Result<std::string> Marshal(const Document& doc);
// The same text for a document that Normalize returned, written as it stands: it is already canonical and valid,
// so it is neither copied, normalised nor validated again. Equals Marshal(doc) for such a document.
base::Result<std::string> MarshalNormalized(const Document& doc);
// Reads exactly one saved map (an object, or null for an empty map): member names bound exactly or else without
// regard to letter case, undeclared members refused at any depth, a repeated member's last value kept, integers
// only as whole numbers within the signed 64-bit range, trailing data refused; then normalised.
base::Result<Document> UnmarshalStrict(std::string_view text);

// Every rule a map document must satisfy; the first broken rule is the error. Only reads the document.
base::Error Validate(const Document& doc);

// The path rules of Validate, for producers that sanitise before they build: a clean root-relative path ("."
// allowed, nothing absolute or above the root); a path named like documentation (valid as evidence only on a
// documentation content node); text that reads as an absolute path ("/x", "\\x", "C:/x").
bool ValidPath(std::string_view path);
bool DocumentationPath(std::string_view path);
bool LooksAbsolute(std::string_view text);
// Whether a property may hold the value: nothing that reads as an absolute path, except a "route" ("/x").
bool ValidPropertyValue(std::string_view key, std::string_view value);

// ---- JSON of the records (members, order and omission as mapdoc/fields.h describes them; compact or indented
// by the writer) ----

void WriteJson(json::Writer& w, const Digest& v);
void WriteJson(json::Writer& w, const Source& v);
void WriteJson(json::Writer& w, const Coverage& v);
void WriteJson(json::Writer& w, const QuestionCoverage& v);
void WriteJson(json::Writer& w, const CoverageLedgerEntry& v);
void WriteJson(json::Writer& w, const AnalyzerCoverageEntry& v);
void WriteJson(json::Writer& w, const AnalyzerBlindSpot& v);
void WriteJson(json::Writer& w, const Span& v);
void WriteJson(json::Writer& w, const Producer& v);
void WriteJson(json::Writer& w, const Evidence& v);
void WriteJson(json::Writer& w, const Fact& v);
void WriteJson(json::Writer& w, const Node& v);
void WriteJson(json::Writer& w, const Edge& v);
void WriteJson(json::Writer& w, const Document& v);

// The compact JSON text of a record: evidence, facts and records of equal keys are sorted in the order of these texts.
std::string CompactJSON(const Evidence& v);
std::string CompactJSON(const Fact& v);
std::string CompactJSON(const CoverageLedgerEntry& v);

// The sort and duplicate key of several fields: their texts joined by single zero bytes, compared byte by byte.
std::string JoinKey(std::initializer_list<std::string_view> fields);

}  // namespace tovrik::mapdoc

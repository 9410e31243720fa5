// Follow-up planning: from a saved profile report alone, which further analyses of the same source are worth
// running and what each would cost, without scanning, probing or executing anything.
//
//   planning::PlanInput in{&evidence.snapshot, evidence.digest, capabilities::Tovrik(kProviderVersion),
//                          questions, modules, projects, inputs};
//   TOVRIK_ASSIGN_OR_RETURN(planning::Report plan, planning::Build(ctx, in));
//   std::string text = planning::Marshal(plan);   // compact JSON, no newline
//
// The plan holds one decision per selected module (in id order): already present in the saved report, proposed,
// retained partially, blocked or without any retained signal, with its reasons; an inert step for each decision
// that is not "already_present", with the candidate scope and cost drawn from retained evidence and an argument
// vector that names the source only as "{source}" after a final "--" (and the structural worker as
// "{structural-worker}"); and the retained observations behind the decisions, each with an id derived from its
// content. The declared root of the saved report is evidence only and is never opened.
//
// Build fails only with kErrInvalidInput, kErrLimit (the bare texts, nothing added) or the context's error when
// it is cancelled (checked before any work and before each module). It keeps no state; several plans may be
// built at once from the same read-only report and descriptor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/vocabulary.h"
#include "capabilities/capabilities.h"
#include "profile/section.h"

namespace tovrik::json {
class Writer;
}
namespace tovrik::savedreport {
struct Snapshot;
}

namespace tovrik::planning {

inline const base::Error kErrInvalidInput = base::NewSentinel("invalid planning input");
inline const base::Error kErrLimit = base::NewSentinel("planning limit exceeded");

// The fixed limits, written into every plan.
inline constexpr int64_t kMaxRequests = 64;
inline constexpr int64_t kMaxProjects = 1;
inline constexpr int64_t kMaxEvidencePerStep = 16;
inline constexpr int64_t kMaxEvidence = 256;
inline constexpr int64_t kMaxKeyBytes = 256;
inline constexpr int64_t kMaxOutputBytes = 1048576;
inline constexpr size_t kMaxInputs = 64;
inline constexpr size_t kMaxRootBytes = 65536;
inline constexpr size_t kMaxCandidatePaths = 16;

inline constexpr std::string_view kSourcePlaceholder = "{source}";
inline constexpr std::string_view kWorkerPlaceholder = "{structural-worker}";

// The plan's own vocabularies, each spelled once in the table beside it (base/vocabulary.h). Words the plan copies
// from the saved report or the capability descriptor (a source mode, an inspection) belong to those documents and
// stay text.
using base::Spell;
using base::WriteJson;

// Whether the retained sections that state a source agree on one (mode, tree), disagree, or none states one.
enum class SourceStatus : uint8_t { kConsistent, kConflict, kUnavailable };
inline constexpr std::string_view kSourceStatuses[] = {"consistent", "conflict", "unavailable"};
constexpr std::span<const std::string_view> WordsOf(SourceStatus) { return kSourceStatuses; }

// What the plan concludes for a module: run it, nothing retained says whether it applies, the saved report already
// answers it, a retained section answers it only partly or for another scope, or a missing input or conflicting
// source stops it.
enum class Applicability : uint8_t { kProposed, kUnknown, kAlreadyPresent, kRetainedPartial, kBlocked };
inline constexpr std::string_view kApplicabilities[] = {"proposed", "unknown", "already_present", "retained_partial",
                                                        "blocked"};
constexpr std::span<const std::string_view> WordsOf(Applicability) { return kApplicabilities; }

// The retained record an observation was drawn from.
enum class EvidenceKind : uint8_t {
  kDiscoveryCandidate,
  kDiscoveryCategory,
  kProfileSummary,
  kDiscoveryInventory,
  kLanguage
};
inline constexpr std::string_view kEvidenceKinds[] = {"discovery-candidate", "discovery-category", "profile-summary",
                                                      "discovery-inventory", "language"};
constexpr std::span<const std::string_view> WordsOf(EvidenceKind) { return kEvidenceKinds; }

// What a step would analyse: the caller's project only, or the whole source.
enum class ScopeKind : uint8_t { kSelectedProject, kWholeSelectedSource };
inline constexpr std::string_view kScopeKinds[] = {"selected-project", "whole-selected-source"};
constexpr std::span<const std::string_view> WordsOf(ScopeKind) { return kScopeKinds; }

// How much of the inventory behind a step's candidate quantities the saved report holds.
enum class EvidenceStatus : uint8_t { kAvailable, kPartial, kUnavailable };
inline constexpr std::string_view kEvidenceStatuses[] = {"available", "partial", "unavailable"};
constexpr std::span<const std::string_view> WordsOf(EvidenceStatus) { return kEvidenceStatuses; }

// The kind of cost a step carries: an outside process, metadata only, every file's content, or a bounded part of
// the content whose candidate population is known or not.
enum class CostClass : uint8_t {
  kExternalWorker,
  kMetadata,
  kFullContent,
  kBoundedContent,
  kBoundedContentUnknownPopulation
};
inline constexpr std::string_view kCostClasses[] = {"external-worker", "metadata", "full-content", "bounded-content",
                                                    "bounded-content-unknown-population"};
constexpr std::span<const std::string_view> WordsOf(CostClass) { return kCostClasses; }

// Whether the plan cites all the evidence it gathered (partial once an evidence cap was applied).
using profile::DocumentStatus;
using profile::kDocumentStatuses;

struct PlanInput {
  const savedreport::Snapshot* Saved = nullptr;  // loaded and validated; only read
  std::string ReportSHA256;                      // 64 lower-case hexadecimal digits
  capabilities::Descriptor Descriptor;
  std::vector<std::string> Questions;  // in the caller's order
  std::vector<std::string> Modules;
  std::vector<std::string> Projects;  // root-relative project selectors, at most one
  std::vector<std::string> Inputs;    // outside inputs the caller can supply ("structural-worker")
};

struct SourceIdentity {
  std::string mode;  // "git", "directory" or ""
  std::string tree;  // left out when empty
  SourceStatus status = SourceStatus::kUnavailable;
};

struct Identity {
  std::string report_sha256;
  std::string profile_schema_version;
  std::string declared_root;  // as recorded; evidence only
  std::string capability_schema_version;
  std::string capability_provider;
  std::string capability_version;
  SourceIdentity source;
};

struct Limits {
  int64_t requests = kMaxRequests;
  int64_t projects = kMaxProjects;
  int64_t evidence_per_step = kMaxEvidencePerStep;
  int64_t evidence = kMaxEvidence;
  int64_t key_bytes = kMaxKeyBytes;
  int64_t output_bytes = kMaxOutputBytes;
};

struct Evidence {
  std::string id;  // "obs:" kind ":" 16 lower-case hexadecimal digits
  EvidenceKind kind = EvidenceKind::kLanguage;
  std::string path;   // left out when empty
  std::string value;  // left out when empty
};

struct Decision {
  std::string id;  // "decision:" + module
  std::string question;
  std::string module;
  Applicability applicability = Applicability::kProposed;
  std::vector<std::string> reasons;
  std::vector<std::string> supporting_observation_ids;
  std::vector<std::string> unresolved_inputs;
};

struct Scope {
  ScopeKind kind = ScopeKind::kWholeSelectedSource;
  std::vector<std::string> projects;
  std::vector<std::string> candidate_paths;  // at most kMaxCandidatePaths
  int64_t candidate_files = 0;
  int64_t candidate_bytes = 0;
  EvidenceStatus evidence_status = EvidenceStatus::kAvailable;
};

struct Cost {
  CostClass cost_class = CostClass::kBoundedContentUnknownPopulation;  // written as "class"
  std::string inspection;
  int64_t candidate_files = 0;
  int64_t candidate_bytes = 0;
  bool external_process = false;
  std::string qualification;
};

struct Command {
  std::vector<std::string> argv;
  bool executable = false;
  std::string source_placeholder;
  std::vector<std::string> revalidation_required;
};

struct Step {
  std::string id;  // "step:" + module
  std::string decision_id;
  std::string question;
  std::string module;
  planning::Scope scope;
  std::vector<std::string> prerequisites;
  std::vector<std::string> unresolved_inputs;
  std::vector<std::string> expected_evidence;
  std::vector<std::string> supporting_observation_ids;
  planning::Cost cost;
  planning::Command command;
};

struct Report {
  std::string schema_version = "1.0.0";
  std::string kind = "tovrik-follow-up-plan";
  DocumentStatus status = DocumentStatus::kComplete;
  planning::Identity identity;
  planning::Limits limits;
  std::vector<Evidence> evidence;  // unique by id, sorted by id
  std::vector<Decision> decisions;
  std::vector<Step> steps;
};

void WriteJson(json::Writer& w, const SourceIdentity& s);
void WriteJson(json::Writer& w, const Identity& i);
void WriteJson(json::Writer& w, const Limits& l);
void WriteJson(json::Writer& w, const Evidence& e);
void WriteJson(json::Writer& w, const Decision& d);
void WriteJson(json::Writer& w, const Scope& s);
void WriteJson(json::Writer& w, const Cost& c);
void WriteJson(json::Writer& w, const Command& c);
void WriteJson(json::Writer& w, const Step& s);
void WriteJson(json::Writer& w, const Report& r);

base::Result<Report> Build(const base::Context& ctx, const PlanInput& in);

// The plan's compact JSON without a final newline: the program's JSON encoding, with every control character
// (U+0000 to U+001F, U+007F to U+009F) and format character (Cf) that it leaves as is written as \uXXXX too, so
// that a selector holding a bidirectional or zero-width character cannot reorder or hide text when the plan is
// shown. Fails only when the plan cannot be encoded.
base::Result<std::string> Marshal(const Report& r);

// `json` (valid JSON text) with the characters named above that appear raw written as "\u" and four lower-case
// hexadecimal digits (a character above U+FFFF as its two UTF-16 surrogates).
std::string EscapeInvisible(std::string_view json);

// Whether `project` is a confined root-relative path: not absolute, equal to its lexical cleaning, not "." or
// "..", not beginning with "-" or "../", without "/../", and without backslash, NUL, CR or LF.
bool ConfinedProject(std::string_view project);

// "obs:" + kind + ":" + the first 8 bytes of SHA-256(kind, NUL, value) in lower-case hexadecimal.
std::string EvidenceID(std::string_view kind, std::string_view value);

}  // namespace tovrik::planning

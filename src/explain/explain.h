// Explanation documents: one question about one snapshot — why a file counts, or does not count, as a language
// ("language-path"), or which static facts support one declared project ("project") — answered with where the
// evidence came from, the decision, the ordered decision steps, the overrides and facts that bear on it, and an
// explicit account of everything left out.
//
//   explain::LanguageTrace t = ...;                       // filled by the scan (scan.h) or by a saved report
//   TOVRIK_ASSIGN_OR_RETURN(explain::Report doc, explain::LanguageReport(t));
//   report.explanation = std::make_shared<explain::Report>(doc);   // the profile's `explanation` section
//   if (base::Error err = explain::ValidateReport(&doc)) ...      // a saved document: canonical or refused
//   TOVRIK_ASSIGN_OR_RETURN(std::string text, explain::Text(&doc));
//
// Every document that leaves the program went through one of the two builders (LanguageReport, ProjectReport)
// (an answer reused from a saved report is such a document, checked again, under the report's identity): they check
// each member, keep the first 32 steps, 16 overrides and 256 facts, sort and de-duplicate facts and overrides, bound
// the omissions to 16 with their limit markers, set the status and last the observation id. The id is the SHA-256 of
// the question and its evidence base (source, query, scope), never of the answer. Every failure is an error value with
// a fixed message; nothing is returned with an error.
//
// All functions are pure and may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/vocabulary.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::availability {
struct Report;
}
namespace tovrik::declarations {
class Report;
}
namespace tovrik::focus {
class Report;
}
namespace tovrik::explain {

inline constexpr int64_t kMaxSteps = 32;
inline constexpr int64_t kMaxOverrides = 16;
inline constexpr int64_t kMaxFacts = 256;
inline constexpr int64_t kMaxOmissions = 16;
inline constexpr size_t kStringBytes = 8192;

// The document's closed vocabularies, each spelled once in the table beside it (base/vocabulary.h). The source
// mode and consistency stay text: the mode is the one every sourced section states, and a retained consistency is
// composed from the fresh one.
using base::Spell;
using base::WriteJson;

// The question asked: why a path counts as a language, or which facts support a declared project.
enum class QueryKind : uint8_t { kLanguagePath, kProject };
inline constexpr std::string_view kQueryKinds[] = {"language-path", "project"};
constexpr std::span<const std::string_view> WordsOf(QueryKind) { return kQueryKinds; }

// The module whose evidence answers it; each kind has its own.
enum class Module : uint8_t { kLanguages, kProjectEvidence };
inline constexpr std::string_view kModules[] = {"languages", "project-evidence"};
constexpr std::span<const std::string_view> WordsOf(Module) { return kModules; }

// Whether the evidence is a scan's own or what a saved report retained.
enum class Evidence : uint8_t { kFresh, kRetained };
inline constexpr std::string_view kEvidences[] = {"fresh", "retained"};
constexpr std::span<const std::string_view> WordsOf(Evidence) { return kEvidences; }

// Whether an override's attributes file and line are known.
enum class Provenance : uint8_t { kRetained, kUnavailable };
inline constexpr std::string_view kProvenances[] = {"retained", "unavailable"};
constexpr std::span<const std::string_view> WordsOf(Provenance) { return kProvenances; }

// The answer: included, excluded or unavailable for a language path; reported or unavailable for a project.
enum class DecisionStatus : uint8_t { kIncluded, kExcluded, kUnavailable, kReported };
inline constexpr std::string_view kDecisionStatuses[] = {"included", "excluded", "unavailable", "reported"};
constexpr std::span<const std::string_view> WordsOf(DecisionStatus) { return kDecisionStatuses; }

// Whether the document left nothing out (partial once an omission is recorded or the decision is unavailable).
using profile::DocumentStatus;
using profile::kDocumentStatuses;

// The snapshot the answer is about. `tree` only with mode "git"; `report_sha256` only for retained evidence.
struct Source {
  std::string mode;         // "git", "directory" or "unknown"
  std::string tree;         // left out when empty
  std::string consistency;  // "selected_git_tree", "live_directory", "retained_..." or "unknown_source_in_saved_report"
  std::string report_sha256;  // left out when empty
  bool operator==(const Source&) const = default;
};

struct Query {
  QueryKind kind = QueryKind::kLanguagePath;
  std::string path;
  bool operator==(const Query&) const = default;
};

struct Scope {
  explain::Module module = Module::kLanguages;
  std::string engine;
  explain::Evidence evidence = Evidence::kFresh;
  std::string inventory;
  std::string content;
  bool operator==(const Scope&) const = default;
};

struct Extent {
  int64_t file_bytes = 0;
  int64_t read_bytes = 0;
  int64_t classified_bytes = 0;
  bool content_complete = false;
  bool operator==(const Extent&) const = default;
};

struct Limits {
  int64_t classification_bytes = 0;
  int64_t steps = kMaxSteps;
  int64_t overrides = kMaxOverrides;
  int64_t facts = kMaxFacts;
  int64_t string_bytes = static_cast<int64_t>(kStringBytes);
  bool operator==(const Limits&) const = default;
};

struct Override {
  std::string attribute;
  std::string value;
  std::string source;                                // root-relative path of the attributes file; left out when empty
  int64_t line = 0;                                  // 1-based; left out when 0
  Provenance provenance = Provenance::kUnavailable;  // kRetained only with a source and a line
  bool operator==(const Override&) const = default;
};

// `project`, `target`, `evidence`, `condition` and `detail` are left out when empty.
struct Fact {
  std::string kind, state, project, target, evidence, condition, detail;
  bool operator==(const Fact&) const = default;
};

struct Step {
  std::string rule;
  std::string provider;
  std::string outcome;
  std::string evidence;  // left out when empty
  bool operator==(const Step&) const = default;
};

// `detected_language`, `reported_language` and `strategy` are left out when empty. A language path is included,
// excluded or unavailable; a project is reported or unavailable.
struct Decision {
  DecisionStatus status = DecisionStatus::kUnavailable;
  std::string reason;
  std::string detected_language;
  std::string reported_language;
  std::string strategy;
  bool operator==(const Decision&) const = default;
};

struct Omission {
  std::string reason;
  int64_t count = 0;
  bool operator==(const Omission&) const = default;
};

// The document; also the profile's `explanation` section. JSON members in declaration order.
struct Report : profile::Section {
  std::string schema_version = "1.0.0";
  std::string provider = "tovrik";
  std::string provider_version = "1.0.0";
  std::string observation_id;
  DocumentStatus status = DocumentStatus::kComplete;
  explain::Source source;
  explain::Query query;
  explain::Scope scope;
  explain::Extent extent;
  explain::Limits limits;
  std::vector<Override> overrides;
  std::vector<Fact> facts;
  std::vector<Step> steps;
  explain::Decision decision;
  std::vector<Omission> omissions;
  // Unserialised: false when a decoded document lacked one of its four lists or held null in its place. The
  // builders always write all four, so such a document is never canonical.
  bool lists_present = true;

  void WriteJson(json::Writer& w) const override;
};

// Member-by-member equality, list presence included.
bool operator==(const Report& a, const Report& b);

// How one path's language was decided, as the builder receives it.
struct LanguageTrace {
  explain::Source Source;
  std::string Path;
  explain::Scope Scope;
  explain::Extent Extent;
  int64_t ClassificationLimit = 0;
  std::vector<Override> Overrides;
  std::vector<Fact> Facts;
  std::vector<Step> Steps;
  explain::Decision Decision;
  std::vector<Omission> Omissions;
};

// The facts about one project, as the builder receives them.
struct ProjectTrace {
  explain::Source Source;
  std::string Path;
  explain::Scope Scope;
  std::vector<Fact> Facts;
  std::vector<Step> Steps;
  explain::Decision Decision;
  std::vector<Omission> Omissions;
};

// One language row of a profile report: its name and its file list.
struct LanguageEvidence {
  std::string Name;
  std::vector<std::string> Files;
};

// The sections of one profile report from which an explanation is answered; the caller owns the sections.
struct RetainedEvidence {
  explain::Source Source;  // already carries the report digest when there is one
  std::vector<LanguageEvidence> Languages;
  bool FilesRetained = false;
  const declarations::Report* Declarations = nullptr;
  const focus::Report* Focus = nullptr;
  const availability::Report* Availability = nullptr;
  const Report* Explanation = nullptr;
  std::string ReportSHA256;
  explain::Evidence Evidence = explain::Evidence::kRetained;
};

// Points the section members of `evidence` at the sections of `report` an explanation is answered from (each
// null when absent); `report` keeps owning them.
void SetRetainedSections(RetainedEvidence& evidence, const profile::Report& report);

// ---- field rules ----

// A root-relative path: non-empty, at most 8192 bytes, valid UTF-8, its own slash-separated clean form, not "."
// or "..", no leading "/" or "../", no backslash, NUL, CR or LF.
bool validPath(std::string_view p);
// At most 8192 bytes, valid UTF-8, no NUL and no CR (line feeds pass; empty passes).
bool validOptionalText(std::string_view s);
// Errors: "project explanation fact is invalid", "project explanation fact project is invalid",
// "project explanation fact evidence is invalid".
base::Error validateFact(const Fact& f);
// Byte-wise by kind, project, target, state, evidence, condition, detail: negative, zero or positive.
int compareFact(const Fact& a, const Fact& b);
// Errors: "language explanation override is incomplete", "retained override provenance requires a source and
// line", "unavailable override provenance must not invent a source or line", "language explanation override
// provenance is invalid".
base::Error validateOverride(const Override& o);
// Byte-wise by attribute, then source, then line (numeric).
int compareOverride(const Override& a, const Override& b);
// The 64-character id of the document's source, query and scope.
std::string observationID(const Report& r);

// ---- builders ----

base::Result<Report> LanguageReport(const LanguageTrace& trace);
base::Result<Report> ProjectReport(const ProjectTrace& trace);

// The project answer assembled from a report's declarations, focus and availability sections.
base::Result<Report> retainedProjectReport(std::string_view path, const RetainedEvidence& evidence);
// The three fact readers: each appends facts (at most 256 in all) and omissions to the trace.
base::Error addDeclarationFacts(ProjectTrace& trace, const declarations::Report& declarations, std::string_view path);
void addFocusFacts(ProjectTrace& trace, const focus::Report& focus, std::string_view path);
void addAvailabilityFacts(ProjectTrace& trace, const availability::Report& availability, std::string_view path);

// ---- answers from a report's retained sections ----

// The answer to one query (`kind` a word of kQueryKinds) about `path` from the sections of one report: an embedded
// explanation of exactly that query is checked and reused under the report's identity, otherwise the answer is
// rebuilt from the retained sections. Errors: "unsupported explanation query %q", "embedded explanation is invalid:
// %w", "embedded explanation source does not match retained report source", and whatever the builders report.
base::Result<Report> RetainedReport(std::string_view kind, std::string_view path, const RetainedEvidence& evidence);
// A copy of `embedded` under `source` (all four members), with retained scope evidence and its id computed again.
Report retainedExplanation(const Report& embedded, const Source& source);
// The language answer from the per-language file lists and the boundary records of focus and availability.
base::Result<Report> retainedLanguageReport(std::string_view path, const RetainedEvidence& evidence);
// Appends the facts of the focus boundaries and availability records naming `path` (at most 256 facts in all;
// the records left unexamined at the limit are counted under "fact_limit").
void addPathBoundaryFacts(LanguageTrace& trace, std::string_view path, const RetainedEvidence& evidence);

// ---- validation and text ----

// Nil when `r` is exactly what its builder makes of its own members; otherwise "explanation report is
// required", a builder's message, or "explanation report is not in canonical bounded form".
base::Error ValidateReport(const Report* r);
// The plain-text rendering; "unsupported explanation report" for a document that fails ValidateReport.
base::Result<std::string> Text(const Report* r);
// `s` unchanged when every character is graphic, else the whole text double-quoted with escapes.
std::string printable(std::string_view s);

// A document from its decoded JSON: every member typed as written, no undeclared member. A vocabulary member is
// typed by its words and, having no empty value to stand for its absence, must be present. Errors name the member:
// "invalid explanation document: %s". Whether it is canonical is ValidateReport's question. (Written by hand: the
// description of the records below gives only "read" or "refused", and this reader names the member it refuses,
// takes any integer and notes a list left out.)
base::Result<Report> Decode(const json::Value& v);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Source> auto& r) {
  r.Req("mode", &Source::mode).Opt("tree", &Source::tree).Req("consistency", &Source::consistency);
  r.Opt("report_sha256", &Source::report_sha256);
}

void Fields(json::RecordOf<Query> auto& r) { r.Req("kind", &Query::kind).Req("path", &Query::path); }

void Fields(json::RecordOf<Scope> auto& r) {
  using T = Scope;
  r.Req("module", &T::module).Req("engine", &T::engine).Req("evidence", &T::evidence);
  r.Req("inventory", &T::inventory).Req("content", &T::content);
}

void Fields(json::RecordOf<Extent> auto& r) {
  using T = Extent;
  r.Req("file_bytes", &T::file_bytes).Req("read_bytes", &T::read_bytes);
  r.Req("classified_bytes", &T::classified_bytes).Req("content_complete", &T::content_complete);
}

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("classification_bytes", &T::classification_bytes).Req("steps", &T::steps).Req("overrides", &T::overrides);
  r.Req("facts", &T::facts).Req("string_bytes", &T::string_bytes);
}

void Fields(json::RecordOf<Override> auto& r) {
  using T = Override;
  r.Req("attribute", &T::attribute).Req("value", &T::value).Opt("source", &T::source).Opt("line", &T::line);
  r.Req("provenance", &T::provenance);
}

void Fields(json::RecordOf<Fact> auto& r) {
  using T = Fact;
  r.Req("kind", &T::kind).Req("state", &T::state).Opt("project", &T::project).Opt("target", &T::target);
  r.Opt("evidence", &T::evidence).Opt("condition", &T::condition).Opt("detail", &T::detail);
}

void Fields(json::RecordOf<Step> auto& r) {
  using T = Step;
  r.Req("rule", &T::rule).Req("provider", &T::provider).Req("outcome", &T::outcome).Opt("evidence", &T::evidence);
}

void Fields(json::RecordOf<Decision> auto& r) {
  using T = Decision;
  r.Req("status", &T::status).Req("reason", &T::reason).Opt("detected_language", &T::detected_language);
  r.Opt("reported_language", &T::reported_language).Opt("strategy", &T::strategy);
}

void Fields(json::RecordOf<Omission> auto& r) { r.Req("reason", &Omission::reason).Req("count", &Omission::count); }

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("schema_version", &T::schema_version).Req("provider", &T::provider);
  r.Req("provider_version", &T::provider_version).Req("observation_id", &T::observation_id);
  r.Req("status", &T::status).Req("source", &T::source).Req("query", &T::query).Req("scope", &T::scope);
  r.Req("extent", &T::extent).Req("limits", &T::limits).Req("overrides", &T::overrides).Req("facts", &T::facts);
  r.Req("steps", &T::steps).Req("decision", &T::decision).Req("omissions", &T::omissions);
}

}  // namespace tovrik::explain

// The registry declarations of a source: which package registries its Cargo, Maven, npm and NuGet configuration
// files declare, as written, without resolving what a package manager would finally use.
//
//   TOVRIK_ASSIGN_OR_RETURN(auto c, registries::New({"directory", ""}, 0));
//   c->SetErrorPolicy(profile::ErrorPolicy::kContinue);
//   TOVRIK_RETURN_IF_ERROR(c->Add({path, size, read}));   // every selected file MatchPath accepts
//   TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<registries::Report> r, c->Finish(ctx));
//
// Nothing is expanded, fetched or looked up. Names are kept only when they have a plain, qualified form, and every
// location is reduced to an origin (scheme, host, port): user information, paths, queries and fragments never
// reach the report, and the keys where tools keep credentials (npm authentication keys, Maven servers, NuGet
// credentials, Cargo tokens) are passed over without being captured.
//
// Bounds: 64 files per ecosystem (the bytewise-smallest paths), a per-file byte cap of at most 262,144, 256
// declarations per file and 1,024 per ecosystem; XML and TOML walks stop at depth 32 and 32,768 tokens. Anything
// left out is counted under an omission reason and makes the report "partial".
//
// A Collector is used by one task at a time and holds no lock; the read functions run inside Finish.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"
#include "profile/source.h"
#include "scanner/job.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::registries {

inline const base::Error kErrInvalidOptions = base::NewSentinel("invalid registry inventory options");
inline const base::Error kErrInvalidCandidate = base::NewSentinel("invalid registry configuration candidate");
inline const base::Error kErrFinished = base::NewSentinel("registry collector already finished");

inline constexpr int64_t kMaxFileBytes = 262144;
inline constexpr int64_t kConfigurationsPerEcosystem = 64;
inline constexpr int64_t kDeclarationsPerConfiguration = 256;
inline constexpr int64_t kDeclarationsPerEcosystem = 1024;

using OmissionMap = std::map<std::string, int64_t, std::less<>>;

// Statuses and the fixed words of a declaration (section, operation, semantics, applicability) are views of
// static texts: a reader assigns only literals to them.

// A sanitised identifier: status kLabelQualified (value kept), kLabelUnresolved or kLabelOmitted.
inline constexpr std::string_view kLabelQualified = "qualified_identifier";
inline constexpr std::string_view kLabelUnresolved = "unresolved";
inline constexpr std::string_view kLabelOmitted = "omitted";
struct Label {
  std::string_view status;
  std::string value;
};

// A sanitised location: status kEndpointOrigin (origin kept), kEndpointLocalPath, kEndpointUnresolved,
// kEndpointUnsupported or kEndpointInvalid.
inline constexpr std::string_view kEndpointOrigin = "origin";
inline constexpr std::string_view kEndpointLocalPath = "local_path";
inline constexpr std::string_view kEndpointUnresolved = "unresolved";
inline constexpr std::string_view kEndpointUnsupported = "unsupported";
inline constexpr std::string_view kEndpointInvalid = "invalid";
struct Endpoint {
  std::string_view status;
  std::string origin;
};

struct Declaration {
  int64_t index = 0;
  std::string_view section;
  std::string_view operation;
  std::string_view semantics;  // "declared" or "unsupported"
  std::string_view applicability;
  std::optional<Label> name;
  std::optional<Label> scope;
  std::optional<Label> pattern;
  std::optional<Endpoint> endpoint;
  std::optional<bool> disabled;
};

struct Configuration {
  std::string path;
  std::string ecosystem;
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::string syntax_status = "complete";
  std::vector<std::string> ancestor_candidates;
  int64_t observed_declarations = 0;
  int64_t omitted_declarations = 0;
  bool declaration_count_complete = true;
  std::vector<Declaration> declarations;
  OmissionMap omissions;

  // Status "partial" and one more count of the reason.
  void omit(std::string_view reason);
  // Resets the file to one failure: no declarations, counts zeroed, the one reason.
  void fail(std::string_view syntax_status, std::string_view reason);
  // Numbers the declaration and keeps it unless 256 are already kept.
  void add(Declaration&& d);
  // Counts the labels and endpoint of `d` that do not qualify, then adds it.
  void record(Declaration&& d);
  // Whether the next declaration is only counted: 256 are kept already.
  bool full() const { return static_cast<int64_t>(declarations.size()) >= kDeclarationsPerConfiguration; }
  // label() and endpoint() for the declaration being made: once the file is full only the statuses count, so
  // no value or origin text is built.
  Label label(std::string_view value, std::string_view kind) const;
  Endpoint endpoint(std::string_view value) const;
};

// The shared source block (the tree in git mode only).
using Source = profile::SectionSource;

struct Scope {
  int64_t max_file_bytes = kMaxFileBytes;
};

struct Coverage {
  int64_t candidate_files = 0;
  int64_t admitted_files = 0;
  int64_t read_files = 0;
  int64_t bytes_read = 0;
  int64_t parsed_files = 0;
  int64_t observed_declarations = 0;
  int64_t retained_declarations = 0;
  bool enumeration_complete = true;
};

struct Report : profile::Section {
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::string engine = "tovrik-registry-declarations";
  std::string rule_version = "1.1.0";
  Source source;
  Scope scope;
  Coverage coverage;
  std::vector<Configuration> configurations;
  OmissionMap omissions;

  void WriteJson(json::Writer& w) const override;
};

// The fixed list of supported configuration kinds, in report order.
const std::vector<std::string>& supportedConfigurations();

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Label> auto& r) { r.Req("status", &Label::status).Opt("value", &Label::value); }

void Fields(json::RecordOf<Endpoint> auto& r) { r.Req("status", &Endpoint::status).Opt("origin", &Endpoint::origin); }

void Fields(json::RecordOf<Declaration> auto& r) {
  using T = Declaration;
  r.Req("index", &T::index).Req("section", &T::section).Req("operation", &T::operation);
  r.Req("semantics", &T::semantics).Opt("applicability", &T::applicability);
  r.Opt("name", &T::name).Opt("scope", &T::scope).Opt("pattern", &T::pattern).Opt("endpoint", &T::endpoint);
  r.Opt("disabled", &T::disabled);
}

void Fields(json::RecordOf<Configuration> auto& r) {
  using T = Configuration;
  r.Req("path", &T::path).Req("ecosystem", &T::ecosystem).Req("status", &T::status);
  r.Req("syntax_status", &T::syntax_status).Req("ancestor_candidates", &T::ancestor_candidates);
  r.Req("observed_declarations", &T::observed_declarations).Req("omitted_declarations", &T::omitted_declarations);
  r.Req("declaration_count_complete", &T::declaration_count_complete).Req("declarations", &T::declarations);
  r.Req("omissions", &T::omissions);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("status", &T::status).Req("engine", &T::engine).Req("rule_version", &T::rule_version);
  r.Req("source", &T::source);
  r.Object("scope", [](auto& s) {
    s.Const("supported_configurations", supportedConfigurations());
    s.Const("population", "selected_regular_files_including_vendor_and_data");
    s.Const("evaluation", "declarations_only_no_effective_source_set");
    s.Const("external_configuration", false).Const("environment_expansion", false).Const("network_access", false);
    s.Const("identifier_disclosure",
            "qualified_identifiers_and_origins_may_reveal_internal_names_not_secret_detection");
    s.Const("max_configurations_per_ecosystem", kConfigurationsPerEcosystem);
    s.Req("max_file_bytes", &T::scope, &Scope::max_file_bytes);
    s.Const("max_declarations_per_configuration", kDeclarationsPerConfiguration);
    s.Const("max_declarations_per_ecosystem", kDeclarationsPerEcosystem);
  });
  r.Object("coverage", [](auto& s) {
    using C = Coverage;
    s.Req("candidate_files", &T::coverage, &C::candidate_files).Req("admitted_files", &T::coverage, &C::admitted_files);
    s.Req("read_files", &T::coverage, &C::read_files).Req("bytes_read", &T::coverage, &C::bytes_read);
    s.Req("parsed_files", &T::coverage, &C::parsed_files);
    s.Req("observed_declarations", &T::coverage, &C::observed_declarations);
    s.Req("retained_declarations", &T::coverage, &C::retained_declarations);
    s.Req("enumeration_complete", &T::coverage, &C::enumeration_complete);
  });
  r.Req("configurations", &T::configurations).Req("omissions", &T::omissions);
}

// The ecosystem of a registry configuration path ("cargo", "maven", "npm", "nuget"), or empty.
std::string_view MatchPath(std::string_view path);
// Whether MatchPath accepts `path`: the path test per-file analysis asks.
inline bool IsConfiguration(std::string_view path) { return !MatchPath(path).empty(); }
// Whether a path may be read and reported: relative, clean, valid UTF-8, no backslash, control or format character.
bool safePath(std::string_view path);
// Whether the text holds an environment reference ("$" anywhere, or %NAME%).
bool hasEnvironmentReference(std::string_view value);
// kind: "name", "scope" or "pattern" (anything else reads as "name"). Without keep_text the status is the same and
// the value or origin is left empty.
Label label(std::string_view value, std::string_view kind, bool keep_text = true);
Endpoint endpoint(std::string_view value, bool keep_text = true);
// Whether `text`, from the first byte through the first "?>", is an XML declaration of the accepted form.
bool isXMLDeclaration(std::string_view text);

// Reads one file's bytes; refuses only a path MatchPath or safePath rejects.
base::Result<Configuration> Parse(std::string_view path, std::string_view data);

class Collector {
 public:
  // source.mode and source.tree set by the caller; cap 0 or >= 262,144 means 262,144.
  static base::Result<std::unique_ptr<Collector>> New(Source source, int64_t max_file_bytes);

  void SetErrorPolicy(profile::ErrorPolicy policy) { policy_ = policy; }
  // The scan's worker count (`--workers`, or the processors this process may use); parsing uses parseThreads of it.
  void SetWorkers(int workers) { workers_ = workers; }
  base::Error Add(scanner::Candidate candidate);
  base::Error Omit(std::string_view reason);
  base::Result<std::shared_ptr<Report>> Finish(const base::Context& ctx);
  const std::vector<std::string>& ReadErrors() const { return read_errors_; }

 private:
  Collector() = default;
  base::Result<std::shared_ptr<Report>> finishReads(const base::Context& ctx);

  std::shared_ptr<Report> report_;
  std::map<std::string, std::vector<scanner::Candidate>> pending_;
  bool finished_ = false;
  profile::ErrorPolicy policy_ = profile::ErrorPolicy::kFail;
  int workers_ = 0;
  std::vector<std::string> read_errors_;
};

// The threads that parse a batch of read files: `workers` (below 1: the processors this process may use), at most 8.
size_t parseThreads(int workers);

// Readers of one ecosystem; each fills a fresh configuration.
void parseNPM(Configuration& c, std::string_view data);
void parseMavenSettings(Configuration& c, std::string_view data);
void parseXML(Configuration& c, std::string_view data);
void parseCargoConfig(Configuration& c, std::string_view data);

// The Cargo pre-scan: "" or "toml_depth_limit" / "toml_token_limit".
std::string_view cargoTOMLLimit(std::string_view data);
// npm's value decoding; nullopt when the text cannot be decoded.
std::optional<std::string> npmValue(std::string_view text);

}  // namespace tovrik::registries

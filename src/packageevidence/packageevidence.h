// Package evidence: what a previously generated Syft JSON inventory (native schema 16.1.10) says about the
// scanned snapshot, reduced to what can be checked, and bound to the projects of the scan.
//
//   TOVRIK_ASSIGN_OR_RETURN(packageevidence::Report imported,
//                           packageevidence::Import(ctx, packageevidence::StringSource(bytes), {}));
//   TOVRIK_ASSIGN_OR_RETURN(packageevidence::Report section,
//                           packageevidence::Associate(&imported, "complete", projects, selected, &mapping, nullptr));
//
// Nothing of the document is trusted. Before any record is decoded the bytes are bounded (16 MiB by default, at
// most 128 MiB), checked as UTF-8 and walked once as a token stream (depth 64, 2,000,000 values, 100,000 members
// per object, no repeated member names, nothing after the document, and the artifact, relationship, file and
// location counts within their limits). Each record is then read from raw byte slices of the input under exactly
// its declared member names: a member spelled like a known one in another letter case refuses the document.
// Free texts (names, versions, languages, package URLs) are kept only when no form of them, up to four rounds of
// percent-decoding, looks like a URL, a credential (a colon with an at sign), a path or a control character; the
// rest is dropped and counted. Metadata, configuration and source details are kept by digest, with a few
// allowlisted values. Reported paths are kept only as a digest until `Associate` maps them, exactly or not at
// all, into the scanned inventory.
//
// Failures are the four error values below (possibly wrapped with a detail; test with base::Is). What is merely
// unusable in an otherwise valid document is dropped or marked, counted as a diagnostic, and makes the report
// "partial".
//
// Every function is safe to call from several threads at once; a Report is a plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::packageevidence {

inline const base::Error ErrInvalidReport = base::NewSentinel("invalid Syft report");
inline const base::Error ErrUnsupportedSchema = base::NewSentinel("unsupported Syft JSON schema");
inline const base::Error ErrLimitsExceeded = base::NewSentinel("Syft report exceeds import limits");
inline const base::Error ErrInvalidContext = base::NewSentinel("invalid package evidence context");

inline constexpr std::string_view kSchemaVersion = "16.1.10";
inline constexpr int64_t kMaxBytes = 134217728;

// Import limits. As input a 0 field takes its default; in a report every field holds the effective value.
struct Limits {
  int64_t bytes = 0;          // default 16777216, 1 to 134217728
  int64_t artifacts = 0;      // default 20000, 1 to 100000
  int64_t relationships = 0;  // default 50000, 1 to 250000
  int64_t files = 0;          // default 50000, 1 to 100000
  int64_t locations = 0;      // default 100000, 1 to 250000: package locations and file records together
  bool operator==(const Limits&) const = default;
};

Limits DefaultLimits();
// Zero fields replaced by their defaults; ErrLimitsExceeded when a field then lies outside its range.
base::Result<Limits> EffectiveLimits(const Limits& requested);

struct Configuration {
  std::string sha256;  // left out when empty
  std::vector<std::string> catalogers;
  std::vector<std::string> requested_catalogers;
  std::string scope;  // left out when empty
  std::map<std::string, bool> settings;
  std::string detail = "allowlisted-subset; other configuration retained by digest only";
  bool operator==(const Configuration&) const = default;
};

struct Provider {
  std::string name = "syft";
  std::string version;
  std::string schema_version = std::string(kSchemaVersion);
  Configuration configuration;
  bool operator==(const Provider&) const = default;
};

// A source snapshot identity; for a Git tree "git-tree", "git-sha1" and the 40-digit tree id.
struct Identity {
  std::string kind;
  std::string algorithm;
  std::string digest;
  bool operator==(const Identity&) const = default;
};

struct Source {
  std::string reported_id;
  std::string type;
  std::string id_sha256;
  std::string metadata_sha256;
  std::optional<Identity> identity;  // left out when absent
  std::string match = "unknown";
  std::string match_basis = "Syft source ID is not a verified inventory snapshot";
  bool operator==(const Source&) const = default;
};

struct Coverage {
  std::string import = "complete";
  std::string provider_scan = "unknown";
  std::string snapshot = "unknown";
  std::string metadata = "supported-subset";
  bool operator==(const Coverage&) const = default;
};

struct Location {
  std::string path;         // left out when empty
  std::string access_path;  // left out when empty
  std::string original_sha256;
  std::string state = "unmapped";
  std::string evidence = "unknown";
  std::vector<std::string> project_ids;
  std::string association = "unmapped";
  // Not serialised: the reported texts, as read.
  std::string rawPath;
  std::string rawAccess;
  bool operator==(const Location&) const = default;
};

struct Digest {
  std::string algorithm;
  std::string value;
  bool operator==(const Digest&) const = default;
};

struct Metadata {
  std::string type;             // left out when empty
  std::string sha256;           // left out when empty
  std::string dependency_type;  // left out when empty
  std::vector<Digest> digests;
  bool operator==(const Metadata&) const = default;
};

struct Package {
  std::string id;
  std::string name;
  std::string version;
  std::string type;
  std::string language;  // left out when empty
  std::string purl;      // left out when empty
  std::string found_by;
  std::string basis;
  std::vector<Location> locations;
  Metadata metadata;
  bool operator==(const Package&) const = default;
};

struct File {
  std::string id;
  Location location;
  bool operator==(const File&) const = default;
};

// The node kind of a relationship's endpoint that names no imported node.
inline constexpr std::string_view kUnknownEndpoint = "unknown";

struct Relationship {
  std::string parent;
  std::string child;
  std::string type;
  std::string state = "reported";
  std::string parent_kind;
  std::string child_kind;
  std::string metadata_sha256;  // left out when empty
  bool operator==(const Relationship&) const = default;
};

struct Diagnostic {
  std::string code;
  int64_t count = 1;
  bool operator==(const Diagnostic&) const = default;
};

// The profile section "package_evidence".
class Report : public profile::Section {
 public:
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::string report_sha256;
  int64_t report_bytes = 0;
  Provider provider;
  Source source;
  Coverage coverage;
  Limits limits;
  std::vector<Package> packages;            // by id
  std::vector<File> files;                  // by id
  std::vector<Relationship> relationships;  // by parent, child, type
  std::vector<Diagnostic> diagnostics;      // by code, each code once

  // Marks the report partial and counts one diagnostic under `code`.
  void warn(std::string_view code);

  void WriteJson(json::Writer& w) const override;
  bool operator==(const Report& other) const;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Configuration> auto& r) {
  using T = Configuration;
  r.Opt("sha256", &T::sha256).Req("catalogers", &T::catalogers).Req("requested_catalogers", &T::requested_catalogers);
  r.Opt("scope", &T::scope).Req("settings", &T::settings).Req("detail", &T::detail);
}

void Fields(json::RecordOf<Provider> auto& r) {
  using T = Provider;
  r.Req("name", &T::name).Req("version", &T::version).Req("schema_version", &T::schema_version);
  r.Req("configuration", &T::configuration);
}

void Fields(json::RecordOf<Identity> auto& r) {
  r.Req("kind", &Identity::kind).Req("algorithm", &Identity::algorithm).Req("digest", &Identity::digest);
}

void Fields(json::RecordOf<Source> auto& r) {
  using T = Source;
  r.Req("reported_id", &T::reported_id).Req("type", &T::type).Req("id_sha256", &T::id_sha256);
  r.Req("metadata_sha256", &T::metadata_sha256).Opt("identity", &T::identity).Req("match", &T::match);
  r.Req("match_basis", &T::match_basis);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("import", &T::import).Req("provider_scan", &T::provider_scan).Req("snapshot", &T::snapshot);
  r.Req("metadata", &T::metadata);
}

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("bytes", &T::bytes).Req("artifacts", &T::artifacts).Req("relationships", &T::relationships);
  r.Req("files", &T::files).Req("locations", &T::locations);
}

void Fields(json::RecordOf<Location> auto& r) {
  using T = Location;
  r.Opt("path", &T::path).Opt("access_path", &T::access_path).Req("original_sha256", &T::original_sha256);
  r.Req("state", &T::state).Req("evidence", &T::evidence).Req("project_ids", &T::project_ids);
  r.Req("association", &T::association);
}

void Fields(json::RecordOf<Digest> auto& r) { r.Req("algorithm", &Digest::algorithm).Req("value", &Digest::value); }

void Fields(json::RecordOf<Metadata> auto& r) {
  using T = Metadata;
  r.Opt("type", &T::type).Opt("sha256", &T::sha256).Opt("dependency_type", &T::dependency_type);
  r.Req("digests", &T::digests);
}

void Fields(json::RecordOf<Package> auto& r) {
  using T = Package;
  r.Req("id", &T::id).Req("name", &T::name).Req("version", &T::version).Req("type", &T::type);
  r.Opt("language", &T::language).Opt("purl", &T::purl).Req("found_by", &T::found_by).Req("basis", &T::basis);
  r.Req("locations", &T::locations).Req("metadata", &T::metadata);
}

void Fields(json::RecordOf<File> auto& r) { r.Req("id", &File::id).Req("location", &File::location); }

void Fields(json::RecordOf<Relationship> auto& r) {
  using T = Relationship;
  r.Req("parent", &T::parent).Req("child", &T::child).Req("type", &T::type).Req("state", &T::state);
  r.Req("parent_kind", &T::parent_kind).Req("child_kind", &T::child_kind);
  r.Opt("metadata_sha256", &T::metadata_sha256);
}

void Fields(json::RecordOf<Diagnostic> auto& r) { r.Req("code", &Diagnostic::code).Req("count", &Diagnostic::count); }

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("status", &T::status).Req("report_sha256", &T::report_sha256).Req("report_bytes", &T::report_bytes);
  r.Req("provider", &T::provider).Req("source", &T::source).Req("coverage", &T::coverage).Req("limits", &T::limits);
  r.Req("packages", &T::packages).Req("files", &T::files).Req("relationships", &T::relationships);
  r.Req("diagnostics", &T::diagnostics);
}

// Where the tool reported its paths (`ReportRoot`: "/" or a coordinate with at most one leading "/") and where that
// directory lies in the scanned inventory (`InventoryRoot`, a coordinate; "." from the command line).
struct Mapping {
  std::string ReportRoot;
  std::string InventoryRoot = ".";
  // ErrInvalidContext unless both roots are acceptable.
  base::Error Validate() const;
};

// A trusted caller's statement that the report with this digest describes this snapshot.
struct Binding {
  std::string ReportSHA256;
  Identity SourceIdentity;
};

// One project of the scan: its manifest path and its root directory, both clean relative paths.
struct Project {
  std::string ID;
  std::string Root;
};

inline constexpr size_t kMaxProjects = 100000;

// Binds an imported report to the scanned snapshot: the source match (through the binding only), every location
// mapped into inventory coordinates and assigned to the project whose root most closely encloses it. `status` is
// the project inventory's status ("", "complete", "partial", "skipped" or "unknown"); `selected` the identity of
// the scanned source (all empty when none). The given report is not changed; ErrInvalidContext for unacceptable
// arguments. Associating the result again with the same arguments gives the same report.
base::Result<Report> Associate(const Report* imported, std::string_view status, const std::vector<Project>& projects,
                               const Identity& selected, const Mapping* mapping, const Binding* binding);

// The arguments of Associate, for an import that associates at once.
struct AssociationRequest {
  std::string Status;
  std::vector<Project> Projects;
  Identity Selected;
  std::optional<Mapping> MappingValue;
  std::optional<Binding> BindingValue;
};

// The input of Import: `read` fills up to buf.size() bytes and gives the count, 0 only at the end of the input;
// `size`, when not negative, is the expected size (a hint for the buffer, never trusted as a bound).
struct ByteSource {
  std::function<base::Result<size_t>(std::span<uint8_t> buf)> read;
  int64_t size = -1;
};
// A source over bytes that outlive it.
ByteSource StringSource(std::string_view bytes);

// Reads one native Syft JSON document from `source` (at most limits.bytes + 1 bytes are requested) and builds the
// report; with a request it ends by associating it. The context is checked before every read, every 256 values of
// the structural walk, before every record and before the end.
base::Result<Report> Import(const base::Context& ctx, const ByteSource& source, const Limits& limits,
                            const AssociationRequest* request = nullptr);

}  // namespace tovrik::packageevidence

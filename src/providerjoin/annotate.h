// SARIF location annotation: every result location of a SARIF 2.1.0 log gets a property "tovrik.map" naming the
// map nodes that own it (components, deployables and interfaces whose paths contain it, and the content role of
// its file), with a summary of runs, owners and outcomes.
//
//   providerjoin::AnnotateOptions opts;
//   opts.Map = &doc;
//   opts.URIBases = {{"SRCROOT", "."}};
//   TOVRIK_ASSIGN_OR_RETURN(providerjoin::Annotated out, providerjoin::Annotate(logBytes, opts));
//
// The log is data. Only the objects on the way to a location are taken apart (the log, each run, result and
// location, and the location's properties); they are written back with their members in byte order of their
// names. Everything else passes through as it was read, in compact form: member order kept, numbers as written,
// the last of repeated members kept. Invalid UTF-8 and lone surrogate escapes in the log are replaced by U+FFFD, so
// the output is always valid JSON. The reader is iterative: no nesting depth of the input reaches the call stack.
//
// A location URI is split as a URI reference first and its path percent-decoded once, afterwards: "%23" and "%3F"
// stay part of the file name and "%25" decodes to a single "%".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/vocabulary.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::providerjoin {

inline const base::Error ErrInputLimitExceeded = base::NewSentinel("SARIF input limit exceeded");

struct AnnotateOptions {
  const mapdoc::Document* Map = nullptr;  // the map whose nodes own locations
  // When all four are 0: 64 MiB, 64 runs, 1,000,000 results, 4,000,000 locations. Otherwise each as given, and
  // a limit below 1 refuses the log when it is checked.
  int64_t MaxBytes = 0;
  int64_t MaxRuns = 0;
  int64_t MaxResults = 0;
  int64_t MaxLocations = 0;
  std::string SourceURI;                        // the source root (a path or a file: URI), for absolute URIs
  std::map<std::string, std::string> URIBases;  // uriBaseId values the log uses without declaring them
  std::optional<mapdoc::Digest> SourceDigest;   // the directory snapshot the log was produced from
  std::optional<bool> CaseSensitive;            // default: case-sensitive unless SourceURI is a Windows path
  bool SummaryOnly = false;                     // the summary alone: the annotated log is not made (log empty)
  // The run's context, looked at before every result read and every result annotated: once it is cancelled the
  // outcome is its error.
  base::Context Ctx;
};

using base::Spell;
using base::WriteJson;

// Whether a run's own record of the revision (or the directory digest) it analysed matches the map's snapshot.
enum class RunBinding : uint8_t { kMatched, kMismatch, kUnknown };
inline constexpr std::string_view kRunBindings[] = {"matched", "mismatch", "unknown"};
constexpr std::span<const std::string_view> WordsOf(RunBinding) { return kRunBindings; }

struct RunSummary {
  int64_t index = 0;
  std::string tool;     // omitted when empty
  std::string version;  // omitted when empty
  RunBinding binding = RunBinding::kUnknown;
  bool operator==(const RunSummary&) const = default;
};

struct NodeCount {
  std::string node_id;
  std::string kind;
  std::string tool;     // omitted when empty
  std::string version;  // omitted when empty
  int64_t count = 0;
  bool operator==(const NodeCount&) const = default;
};

struct Summary {
  std::optional<std::vector<RunSummary>> runs;        // null when the log has no runs
  std::optional<std::vector<NodeCount>> node_counts;  // null when no location is owned
  std::map<std::string, int64_t> resolutions;
  bool operator==(const Summary&) const = default;
};

struct Annotated {
  std::string log;  // compact JSON ending with a newline (empty with SummaryOnly)
  Summary summary;
};

// The annotated log and its summary, or the first failure (nothing partial).
base::Result<Annotated> Annotate(std::string_view log, const AnnotateOptions& options);

void WriteJson(json::Writer& w, const RunSummary& v);
void WriteJson(json::Writer& w, const NodeCount& v);
void WriteJson(json::Writer& w, const Summary& v);

namespace internal {
// The outcome and map-relative path of one location URI (exposed for tests).
struct Resolved {
  std::string outcome;  // empty when resolved to `path`; else "outside_root" or "unresolvable_uri"
  std::string path;
};
Resolved resolveURI(std::string uri, std::string baseId,
                    const std::map<std::string, std::pair<std::string, std::string>>& bases,
                    const std::string& sourceURI, bool caseSensitive);
}  // namespace internal

}  // namespace tovrik::providerjoin

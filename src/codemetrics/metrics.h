// The code-metrics section of a profile: per-file counting decisions and the accumulator that sums them.
//
// The scan engine uses these in this order:
//   1. `normalizeMetricsOptions` while it checks its options (an error aborts the scan);
//   2. `newMetricsReport` for the empty section;
//   3. in a worker, for each file: a fresh row (`NewFileMetricsRow`), then either a reason set by the engine
//      itself or `countFileMetrics`, which counts the file with the line counter or records why not;
//   4. on the merging task, `metricsAccumulator::add` for every result in arrival order, then `finish` once.
// The accumulator never reads files and takes no lock: it belongs to the merging task.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "json/record.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::codemetrics {

inline constexpr std::int64_t kDefaultMetricsMaxFileBytes = 16777216;  // 16 MiB
inline constexpr std::int64_t kMaxMetricsMaxFileBytes = 268435456;     // 256 MiB

// The metrics scopes: the files that count toward the language statistics, or every detected text file.
inline constexpr std::string_view kScopeSource = "source";
inline constexpr std::string_view kScopeText = "text";

struct MetricsOptions {
  std::string Scope;              // kScopeSource or kScopeText; empty means kScopeSource
  std::int64_t MaxFileBytes = 0;  // 0 means kDefaultMetricsMaxFileBytes
  bool IncludeFiles = false;      // list one row per file
};

// The empty scope becomes "source" and a zero limit 16 MiB. Errors: "metrics scope must be source or text",
// "metrics max file bytes must be between 1 and 268435456".
base::Result<MetricsOptions> normalizeMetricsOptions(const MetricsOptions& options);

struct Counts {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t lines = 0;
  std::int64_t code = 0;
  std::int64_t comment = 0;
  std::int64_t blank = 0;
  std::int64_t complexity = 0;

  Counts& operator+=(const Counts& o);
  bool operator==(const Counts&) const = default;
};

struct LanguageMetrics {
  std::string language;
  std::string grammar;
  Counts counts;
};

struct DirectoryMetrics {
  std::string path;  // "." for the top level
  Counts counts;
};

struct MetricSkip {
  std::string reason;
  std::optional<std::int64_t> files;  // absent on marker rows ("tree_size_limit", "focus_scope_partial")
};

// The words of a file row's `status`.
inline constexpr std::string_view kFileCounted = "counted";
inline constexpr std::string_view kFileSkipped = "skipped";

struct FileMetrics {
  std::string path;
  std::string language;
  std::string grammar;
  std::string status;            // kFileCounted or kFileSkipped
  std::string reason;            // a counted row has none
  std::optional<Counts> counts;  // counted rows only
};

// The `metrics` section.
struct MetricsReport {
  std::string engine;          // "ucx"
  std::string engine_version;  // "4.1.0"
  std::string status;          // "complete", "partial" or "skipped"
  std::string scope;
  std::int64_t max_file_bytes = 0;
  std::string source;  // "git" or "directory"
  std::string tree;    // Git tree id (Git source only)
  Counts totals;
  std::vector<LanguageMetrics> languages;
  std::vector<DirectoryMetrics> directories;
  std::vector<MetricSkip> skipped;
  std::optional<std::vector<FileMetrics>> files;  // present only when files are listed
};

// Reason codes of skipped rows.
inline constexpr std::string_view kReasonOutsideScope = "outside_scope";
inline constexpr std::string_view kReasonFileTooLarge = "file_too_large";
inline constexpr std::string_view kReasonBinary = "binary";
inline constexpr std::string_view kReasonLFSPointer = "lfs_pointer";
inline constexpr std::string_view kReasonUnsupportedLanguage = "unsupported_language";
inline constexpr std::string_view kReasonUnsupportedEncoding = "unsupported_encoding";
inline constexpr std::string_view kReasonInputChanged = "input_changed";
inline constexpr std::string_view kReasonNonRegularFile = "non_regular_file";
inline constexpr std::string_view kReasonTreeSizeLimit = "tree_size_limit";
inline constexpr std::string_view kReasonFocusScopePartial = "focus_scope_partial";

// An empty section for normalised options. `git_tree` is the scanned tree id (40 lower-case hex digits) for a
// Git source, std::nullopt for a directory.
MetricsReport newMetricsReport(const MetricsOptions& options, std::optional<std::string_view> git_tree);

// The row a file starts with: the path, status "skipped", reason "outside_scope".
FileMetrics NewFileMetricsRow(std::string_view path);

// A second, longer read of the file: at most `limit` bytes from its start and its current size.
struct ReadResult {
  std::string data;
  std::int64_t size = 0;
};
using ReadFunction = std::function<base::Result<ReadResult>(std::int64_t limit)>;
// The same second read into memory the reader keeps: the view stays valid until the reader's next read.
struct ReadView {
  std::string_view data;
  std::int64_t size = 0;
};
using ReadViewFunction = std::function<base::Result<ReadView>(std::int64_t limit)>;

// What the worker knows of one file when it asks for metrics.
struct FileInput {
  std::string_view path;
  std::string_view language;  // after attribute overrides; may be empty
  std::string_view content;   // the bounded content the engine read (a prefix when the file is longer)
  std::int64_t size = 0;      // the file's size as that read reported it
  bool counts_toward_language_stats = false;
  bool lfs_pointer = false;          // the attributes mark the file as large-file storage and the content is a pointer
  ReadFunction read_again;           // reads the file again (Git blob or bounded read below the scan root)
  ReadViewFunction read_again_view;  // the same read into the reader's own memory; used instead when set
};

// Decides whether and how the file is counted and fills `row` (which arrives as NewFileMetricsRow made it).
// Returns an error only for a failed re-read (unchanged) or a counting failure other than a known skip reason,
// such as a cancellation ("count <path>: <cause>", the cause kept for base::Is).
base::Error countFileMetrics(const base::Context& ctx, const MetricsOptions& options, const FileInput& file,
                             FileMetrics& row);

// One file result as the merging task hands it over.
struct MetricsResult {
  std::string_view path;  // empty: the result carries warnings only
  std::span<const std::string_view> warning_codes;
  const FileMetrics* row = nullptr;  // nullptr: the result has no metrics row
  std::string_view omission;         // the result's omission code, when it has no row
};

class metricsAccumulator {
 public:
  // `report` comes from newMetricsReport and must outlive the accumulator.
  explicit metricsAccumulator(MetricsReport* report) : report_(report) {}

  void add(const MetricsResult& result);
  // Fills the report's lists, sorted: languages by language then grammar, directories, skips and files by
  // path or reason (byte order). Call once, after the last add.
  void finish();

 private:
  void skip(std::string_view reason);

  MetricsReport* report_;
  // Keyed by language, then grammar; looked up by views, so that a file adds no key it does not make.
  struct PairLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      const std::string_view a1 = a.first, b1 = b.first;
      if (a1 != b1) return a1 < b1;
      return std::string_view(a.second) < std::string_view(b.second);
    }
  };
  std::map<std::pair<std::string, std::string>, LanguageMetrics, PairLess> languages_;
  std::map<std::string, DirectoryMetrics, std::less<>> directories_;
  std::map<std::string, std::int64_t, std::less<>> skips_;
};

// ---- the members of each record, in the order they are written (the JSON form of the section) ----

void Fields(json::RecordOf<Counts> auto& r) {
  using C = Counts;
  r.Req("files", &C::files).Req("bytes", &C::bytes).Req("lines", &C::lines).Req("code", &C::code);
  r.Req("comment", &C::comment).Req("blank", &C::blank).Req("complexity", &C::complexity);
}

// The counts are written flat into the row.
void Fields(json::RecordOf<LanguageMetrics> auto& r) {
  r.Req("language", &LanguageMetrics::language).Req("grammar", &LanguageMetrics::grammar);
  r.Embed(&LanguageMetrics::counts);
}

void Fields(json::RecordOf<DirectoryMetrics> auto& r) {
  r.Req("path", &DirectoryMetrics::path).Embed(&DirectoryMetrics::counts);
}

void Fields(json::RecordOf<MetricSkip> auto& r) {
  r.Req("reason", &MetricSkip::reason).Opt("files", &MetricSkip::files);
}

void Fields(json::RecordOf<FileMetrics> auto& r) {
  using F = FileMetrics;
  r.Req("path", &F::path).Opt("language", &F::language).Opt("grammar", &F::grammar).Req("status", &F::status);
  r.Opt("reason", &F::reason).Opt("counts", &F::counts);
}

void Fields(json::RecordOf<MetricsReport> auto& r) {
  using M = MetricsReport;
  r.Req("engine", &M::engine).Req("engine_version", &M::engine_version).Req("status", &M::status);
  r.Req("scope", &M::scope).Req("max_file_bytes", &M::max_file_bytes).Req("source", &M::source);
  r.Opt("tree", &M::tree).Req("totals", &M::totals).Req("languages", &M::languages);
  r.Req("directories", &M::directories).Req("skipped", &M::skipped).Opt("files", &M::files);
}

}  // namespace tovrik::codemetrics

// The format census: what data format each selected file holds, from its extension, its leading bytes and a
// bounded syntax check of text, XML and JSON. Archives are never opened and nothing is decompressed or run.
//
//   auto census = formats::New("directory", "", 0);
//   census->SetErrorPolicy(profile::ErrorPolicy::kContinue);
//   census->Add(candidate);                              // once per selected regular file, from the merging task
//   TOVRIK_ASSIGN_OR_RETURN(profile::SectionPtr section, census->Finish(ctx));
//
// Only the 4,096 lexically first admissible paths are inspected, each through a window of at most 64 KiB, within
// 32 MiB read in all and 16 MiB of observations (each costs its compact JSON length plus one byte), so the
// section is the same whatever the order in which files arrive. Everything left out is counted under
// `omissions` by reason, with status "partial".
//
// The collector is used by one task and has no locks; the candidates' read functions are called from that task.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_heap.h"
#include "base/error.h"
#include "formats/inspect.h"
#include "json/record.h"
#include "profile/report.h"
#include "profile/section.h"
#include "profile/source.h"
#include "scanner/collectors.h"
#include "scanner/job.h"

namespace tovrik::formats {

inline constexpr int64_t kFileBytes = 65536;       // the inspected window
inline constexpr int64_t kInputBytes = 33554432;   // bytes read in all
inline constexpr int64_t kFiles = 4096;            // candidates inspected
inline constexpr int64_t kPathBytes = 2048;        // longest accepted path
inline constexpr int64_t kOutputBytes = 16777216;  // budget of the observations
inline constexpr int64_t kOutputReserve = 4096;    // of the budget, kept for the rest of the section

// The shared source block; consistency "selected_git_tree" or "live_directory_reads".
using Source = profile::SectionSource;

struct Scope {
  std::string population = "selected_regular_files_including_vendor_and_data";
  std::string selection = "lexically_first_paths_within_limits";
  bool archive_expansion = false;
};

struct Limits {
  int64_t file_bytes = kFileBytes;
  int64_t max_source_file_bytes = 0;
  int64_t input_bytes = kInputBytes;
  int64_t files = kFiles;
  int64_t path_bytes = kPathBytes;
  int64_t output_bytes = kOutputBytes;
  int64_t parser_depth = kParserDepth;
  int64_t parser_tokens = kParserTokens;
};

struct Coverage {
  int64_t selected_files = 0;
  int64_t selected_bytes = 0;
  int64_t inspected_files = 0;
  int64_t inspected_bytes = 0;
  int64_t complete_reads = 0;
  int64_t prefix_reads = 0;
  int64_t omitted_files = 0;
  int64_t retained_observations = 0;
};

struct Observation {
  std::string path;
  int64_t bytes = 0;  // the size given to Add
  int64_t bytes_read = 0;
  std::string read_scope;  // "complete" or "prefix"
  std::vector<Evidence> evidence;
  std::vector<std::string> diagnostics;
};

// The `formats` section of the profile report.
struct Report : profile::Section {
  std::string provider = "tovrik-formats";
  std::string provider_version = "1.0.0";
  std::string status{profile::Spell(profile::Status::kComplete)};  // "complete", "partial" or "skipped"
  Source source;
  Scope scope;
  Limits limits;
  Coverage coverage;
  std::vector<Observation> observations;
  std::map<std::string, int64_t> omissions;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Scope> auto& r) {
  r.Req("population", &Scope::population).Req("selection", &Scope::selection);
  r.Req("archive_expansion", &Scope::archive_expansion);
}

void Fields(json::RecordOf<Limits> auto& r) {
  using T = Limits;
  r.Req("file_bytes", &T::file_bytes).Req("max_source_file_bytes", &T::max_source_file_bytes);
  r.Req("input_bytes", &T::input_bytes).Req("files", &T::files).Req("path_bytes", &T::path_bytes);
  r.Req("output_bytes", &T::output_bytes).Req("parser_depth", &T::parser_depth);
  r.Req("parser_tokens", &T::parser_tokens);
}

void Fields(json::RecordOf<Coverage> auto& r) {
  using T = Coverage;
  r.Req("selected_files", &T::selected_files).Req("selected_bytes", &T::selected_bytes);
  r.Req("inspected_files", &T::inspected_files).Req("inspected_bytes", &T::inspected_bytes);
  r.Req("complete_reads", &T::complete_reads).Req("prefix_reads", &T::prefix_reads);
  r.Req("omitted_files", &T::omitted_files).Req("retained_observations", &T::retained_observations);
}

void Fields(json::RecordOf<Evidence> auto& r) {
  r.Req("format", &Evidence::format).Req("basis", &Evidence::basis).Opt("validation", &Evidence::validation);
}

void Fields(json::RecordOf<Observation> auto& r) {
  using T = Observation;
  r.Req("path", &T::path).Req("bytes", &T::bytes).Req("bytes_read", &T::bytes_read);
  r.Req("read_scope", &T::read_scope).Req("evidence", &T::evidence).Req("diagnostics", &T::diagnostics);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("provider", &T::provider).Req("provider_version", &T::provider_version).Req("status", &T::status);
  r.Req("source", &T::source).Req("scope", &T::scope).Req("limits", &T::limits).Req("coverage", &T::coverage);
  r.Req("observations", &T::observations).Req("omissions", &T::omissions);
}

using Candidate = scanner::Candidate;

// Errors that end Finish.
// The read error's text is followed by the candidate's path.
inline const base::Error kErrReadFailed = base::NewSentinel("could not read a selected format candidate");
inline const base::Error kErrNoReader = base::NewSentinel("format candidate has no selected-source reader");
inline const base::Error kErrReaderOverrun =
    base::NewSentinel("format source reader exceeded its requested byte count");

class Collector {
 public:
  // One candidate read and inspected, before the section's budgets are applied to it.
  struct Prepared {
    bool read = false;  // the read was asked for (not when the context was done or there is no reader)
    base::Error read_error;
    int64_t n = 0;  // bytes read
    bool overrun = false;
    Observation observation;
    bool complete_scope = false;  // the observation's read scope is "complete"
    bool changed = false;         // the read disagrees with the size given to Add
    base::Error cost_error;
    int64_t cost = 0;  // the observation's compact JSON length plus one
  };
  // The request each candidate is read with while the input budget left covers it.
  static constexpr int64_t kRequest = kFileBytes + 1;

  Collector(std::string_view mode, std::string_view tree, int64_t max_source_bytes);

  void SetErrorPolicy(profile::ErrorPolicy policy);
  // Threads that read and inspect the candidates in Finish; 0 or less: the processors the process may use (at
  // most 16). The section does not depend on it.
  void SetWorkers(int workers) { workers_ = workers; }
  // With `prepared`, the candidate as a read of kRequest bytes made while the scan held the file found it
  // (Prepare): Finish takes it instead of reading the file again whenever it would ask that many bytes, moving
  // what it holds (the collector is its one user from here on). `representable`, when given, is what
  // Representable answers for its path, found by the caller.
  void Add(const Candidate& candidate, std::shared_ptr<Prepared> prepared = nullptr,
           std::optional<bool> representable = std::nullopt);
  // Add in two steps, for a caller that makes `prepared` only for a candidate that is kept: Admit counts the
  // candidate and answers whether it is kept; Keep (only after an Admit that said so) keeps it.
  bool Admit(const Candidate& candidate, std::optional<bool> representable = std::nullopt);
  void Keep(const Candidate& candidate, std::shared_ptr<Prepared> prepared);
  // Whether Add keeps a candidate of this size at all, whatever its path (before the file-count limit). It reads
  // only what the constructor set, so any thread may ask it.
  bool AdmitsSize(int64_t size) const;
  // Whether the section can carry the path: at most kPathBytes of UTF-8, not the root.
  static bool Representable(std::string_view path);
  // The candidate at `path` of `size` bytes (as given to Add) from a read that asked `requested` bytes and gave
  // `data` and the file's `size_read`.
  static Prepared Prepare(std::string_view path, int64_t size, int64_t requested, std::string_view data,
                          int64_t size_read);
  void Omit(std::string_view reason);  // counts the reason, status "partial"
  void Skip(std::string_view reason);  // counts the reason, status "skipped"
  // With `readers`, Finish runs aside and reads on the threads it can take from them.
  base::Result<profile::SectionPtr> Finish(const base::Context& ctx, scanner::FinishReaders* readers = nullptr);
  profile::SectionPtr Current() const { return report_; }  // the section as it stands, unfinished
  std::vector<std::string> ReadErrors() const { return read_errors_; }

 private:
  struct Held {
    Candidate candidate;
    std::shared_ptr<Prepared> prepared;
  };
  struct PathKey {
    const std::string& operator()(const Held& h) const { return h.candidate.Path; }
  };
  void SkipFile(std::string_view reason);
  Prepared Read(const base::Context& ctx, const Candidate& c, int64_t requested) const;
  base::Error Take(const base::Context& ctx, const Candidate& c, Prepared& p, int64_t* output_used);

  std::shared_ptr<Report> report_;
  base::BoundedHeap<Held, PathKey> candidates_;
  // The count of the file-count omissions, found once: most files of a large tree add to it.
  int64_t* fileCountOmissions_ = nullptr;
  int64_t max_source_bytes_;
  int workers_ = 1;
  bool continue_on_error_ = false;
  bool finished_ = false;
  base::Error result_;
  std::vector<std::string> read_errors_;
};

// A census with status "complete", the fixed limits, no observations and no omissions.
std::unique_ptr<Collector> New(std::string_view mode, std::string_view tree, int64_t max_source_bytes);
// The census for a scan: its source identity and file-size limit.
base::Result<std::unique_ptr<scanner::Accumulator>> NewCensus(const scanner::CollectorSetup& setup);

}  // namespace tovrik::formats

// The declarations collector of one scan: it keeps the selected inventory and the manifest candidates as the
// scan engine merges its results, then, in Finish, reads and parses the manifests in path order, runs the
// workspace resolvers in their fixed order, bounds the report and hands it back.
//
//   declarations::Collector c("git", tree, max_file_bytes);
//   c.SetErrorPolicy(profile::ErrorPolicy::kContinue);
//   c.EnableProjectRecords();                        // for the sections built on it
//   c.Add(path, &candidate); c.RecordSelectedFileSize(path, size); c.OmitPath(p); c.OmitTree(dir);
//   auto section = c.Finish(ctx);                    // the "declarations" section, or a scan-ending error
//   std::vector<ProjectRecord> records = c.ProjectRecords();
//
// Bounds (each recorded, never fatal): 200,000 inventory paths of at most 8192 bytes and 4096 manifest
// candidates, both the lexically first; per manifest the read limit (the scan's file-size limit when it is
// 1..1,048,575 bytes, else 1 MiB); 64 MiB of manifest bytes per scan; 65,536 retained observations; 16 MiB of
// report JSON; 1024 report diagnostics; 4096 remembered omissions. Apart from which omissions are remembered
// once 4096 are held, the result does not depend on the order paths arrive in.
//
// Documents shared with the project inventory: a candidate's `Legacy` document is the one the scan's worker
// parsed for the projects collector. That collector resolves and sorts its lists in place in its own Finish,
// which the scan runs first; this collector only reads the document, inside its Finish, and converts it into a
// declarations document of its own. Without the projects collector, the dispatch parses the file itself.
//
// A Collector belongs to the scan's merging task; nothing locks. In a scan it stands behind the scanner's
// collector seam (NewScanCollector), so later steps reach it through `FromScan`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "declarations/document.h"
#include "declarations/records.h"
#include "scanner/collectors.h"
#include "scanner/job.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::declarations {

using Candidate = scanner::DeclarationCandidate;

inline constexpr size_t kMaxReportDiagnostics = 1024;
inline constexpr size_t kMaxRememberedOmissions = 4096;
inline constexpr int64_t kOutputTrimBytes = kOutputBytes - 256;

extern const base::Error kErrManifestRead;  // "could not read a selected declaration manifest"
extern const base::Error kErrNoReader;      // "declaration candidate has no selected-source reader"

struct OmittedPathList {
  std::vector<std::string> Paths;  // omitted manifest paths, byte order
  std::vector<std::string> Trees;  // omitted directory trees, byte order
  bool Complete = true;            // every omission is one of the above
};

class Collector {
 public:
  Collector(std::string source, std::string tree, int64_t max_file_bytes);

  void SetErrorPolicy(profile::ErrorPolicy policy);
  // The run's workers: with more than one, the finish reads and parses its manifests on a few threads.
  void SetWorkers(int workers) { workers_ = workers; }
  void EnableProjectRecords();
  void Add(const std::string& path, const Candidate* candidate);
  void RecordSelectedFileSize(const std::string& path, int64_t size);
  void OmitPath(const std::string& path);
  void OmitTree(const std::string& path);
  // Runs once; later calls return the kept result. `readers`: the places of the finish steps run aside, when
  // this one is.
  base::Result<profile::SectionPtr> Finish(const base::Context& ctx, scanner::FinishReaders* readers = nullptr);
  // Status "skipped" and one more diagnostic at "." with `code` and "The selected inventory was not analyzed.".
  void Skip(std::string_view code);
  void Skip(std::string_view code, std::string_view message);
  profile::SectionPtr Current() const { return report_; }
  std::vector<std::string> ReadErrors() const { return read_errors_; }

  const std::shared_ptr<Report>& report() const { return report_; }
  OmittedPathList OmittedPaths() const;
  std::vector<std::string> InterpretedPaths() const;
  // Deep copies of the retained records; empty unless Finish succeeded with records enabled.
  std::vector<ProjectRecord> ProjectRecords() const;

  // The declarations collector behind the scanner's seam (what NewScanCollector made), or nullptr.
  static const Collector* FromScan(const scanner::Accumulator* c);

 private:
  void addReportDiagnosticOnce(std::string_view code, std::string_view message);
  void remember(std::vector<std::string>& list, const std::string& path);
  struct Ahead;
  Ahead readOne(const base::Context& ctx, const std::string& path, const Candidate& candidate) const;
  base::Error finish(const base::Context& ctx, scanner::FinishReaders* readers);
  void readAhead(const base::Context& ctx, scanner::FinishReaders* readers,
                 const std::vector<std::pair<const std::string*, Candidate*>>& order, size_t from, int64_t total,
                 std::vector<Ahead>& ahead);
  void readCandidates(const base::Context& ctx, scanner::FinishReaders* readers, std::vector<Document>& documents,
                      base::Error& err);
  void mergeDocuments(std::vector<Document>& documents);
  void boundOutput();
  void buildRecords(const std::vector<Document>& documents);

  std::shared_ptr<Report> report_;
  int64_t read_limit_;
  profile::ErrorPolicy error_policy_ = profile::ErrorPolicy::kFail;
  int workers_ = 1;
  bool retain_records_ = false;
  bool finished_ = false;
  base::Error finish_err_;
  Inventory files_;
  std::map<std::string, int64_t, std::less<>> file_sizes_;
  std::map<std::string, Candidate, std::less<>> candidates_;
  std::vector<ProjectRecord> records_;
  std::vector<std::string> read_errors_;
  std::vector<std::string> omitted_paths_;
  std::vector<std::string> omitted_trees_;
  int64_t unattributed_omitted_ = 0;
  std::vector<std::string> interpreted_;
};

// The collector of a scan: its source identity, file-size limit and error policy, with project records when a
// section built on the declarations will read them.
base::Result<std::unique_ptr<scanner::Accumulator>> NewScanCollector(const scanner::CollectorSetup& setup);

}  // namespace tovrik::declarations

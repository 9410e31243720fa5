// The assessment collector of one scan: while the scan merges its results it counts what file names and sizes
// alone tell (files, bytes, the vendored share, manifest candidate groups, filename-classification groups with a
// bounded sample of 256 candidates per kind, Python lockfile directories, unparsed workspace files and what was
// left out), reading no content. `Finish` then turns the counts and the finished declarations and lockfiles
// sections into the `assessment` section, trims its evidence to the byte budget and validates it.
//
//   assessment::Collector c("git", tree);
//   c.Add(file);                      // each selected regular file, in arrival order
//   c.Record("file_too_large");       // a skip with a warning code, a summarized tree, the tree-size limit
//   auto report = c.Finish(inputs);   // the section, or an error that ends the scan
//
// A collector belongs to the scan's merging task; nothing locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/report.h"
#include "base/bounded_heap.h"
#include "base/error.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "scanner/collectors.h"

namespace tovrik::lockfiles {
class Report;
}

namespace tovrik::assessment {

// What `Finish` reads besides the collector's own counts.
struct FinishInputs {
  const declarations::Report* declarations = nullptr;  // required
  const lockfiles::Report* lockfiles = nullptr;        // optional
  std::vector<declarations::ProjectRecord> records;
  std::vector<std::string> interpreted_paths;
  std::vector<std::string> omitted_manifest_paths;
  std::vector<std::string> omitted_trees;
  bool omission_attribution_complete = false;
};

extern const base::Error kErrSectionInvalid;

class Collector {
 public:
  Collector(std::string mode, std::string tree);

  void Add(const discovery::File& file);
  // Records a reason: one more omission of that code, and the status partial unless skipped.
  void Record(const std::string& reason);
  // The tree-size limit before the walk: status skipped with one "tree_size_limit" omission.
  void SkipTree();

  // The finished section, or an error: a failed snapshot or declaration check, or a section that fails its
  // validation (that error wraps kErrSectionInvalid and carries the validation's message).
  base::Result<std::shared_ptr<Report>> Finish(const FinishInputs& in) const;
  // The section withheld: the inventory counts with `reason` added, every other count a zero lower bound with
  // `reason`, and no evidence. It always validates; the scan falls back to it, with a warning, when its own
  // section fails validation.
  std::shared_ptr<Report> Degraded(std::string_view reason) const;

  const std::string& status() const { return status_; }
  const std::map<std::string, int64_t, std::less<>>& omissions() const { return omissions_; }

 private:
  struct PathKey {
    const std::string& operator()(const discovery::Candidate& c) const { return c.path; }
  };
  using CandidateHeap = base::BoundedHeap<discovery::Candidate, PathKey>;

  std::string mode_;
  std::string tree_;
  int64_t files_ = 0;
  int64_t bytes_ = 0;
  int64_t vendored_files_ = 0;
  int64_t vendored_bytes_ = 0;
  std::map<std::string, CandidateCount> manifest_groups_;  // kind NUL ecosystem NUL pattern
  std::map<std::string, int64_t> populations_;             // "filename_candidates" NUL ecosystem NUL role
  std::map<std::string, CandidateKindCount> kind_groups_;
  std::map<std::string, CandidateHeap> evidence_;
  std::set<std::string, std::less<>> manifest_paths_;
  std::set<std::string, std::less<>> python_lock_dirs_;
  std::set<std::string> unparsed_workspaces_;
  std::string status_;
  std::map<std::string, int64_t, std::less<>> omissions_;
};

// The collector of a scan behind the scanner's seam: it reads the declarations collector's records and the
// finished declarations and lockfiles sections, and writes the `assessment` section.
base::Result<std::unique_ptr<scanner::Accumulator>> NewScanCollector(const scanner::CollectorSetup& setup);

}  // namespace tovrik::assessment

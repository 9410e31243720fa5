// The deployables collector: a scan detector that sees every file of a scan, keeps a bounded, lexically first set
// of the files that may declare builds or deployments, and, when the scan is over, hands each kept file to its
// reader and assembles the deployables report.
//
// Detect is called from several scan workers at once; one lock guards all state. Which files are kept does not
// depend on the order of delivery: the kept set is always the longest run of valid, complete candidates, in byte
// order of path, that fits the file and input-byte budgets. Each candidate is read by the worker that shows it,
// outside the lock; Finish assembles the outcomes of the kept files in path order under the lock.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deployables/readers.h"
#include "deployables/report.h"
#include "profile/detector.h"

namespace tovrik::deployables {

namespace internal {
class ProcfileTargetInventory;
class AspireAliasWatch;
}  // namespace internal

class Collector : public profile::Detector {
 public:
  Collector(Source source, Limits limits);
  ~Collector() override;

  // Records the file; never returns findings; an error only when the context is done (nothing is recorded then).
  base::Error Detect(const base::Context& ctx, const profile::File& file,
                     std::vector<profile::Finding>& findings) override;
  std::string Name() const override { return "deployables"; }

  // The finished report, a copy the caller owns. Reads but does not change the collector's state.
  Report Finish() const;
  // The same, looking at `ctx` before each kept file and while a file's declarations are read again (one whose
  // read stopped short): a cancelled context ends it with the context's error.
  base::Result<Report> Finish(const base::Context& ctx) const;

 private:
  // Watches one C# source or project file for the app host directory `root` (aspire_alias.h): the budget and the
  // issue are kept under the lock, the inspection runs without it.
  void ObserveAspireAliasSource(std::string_view path, const std::string& root, int64_t size, std::string_view content);

  // A kept file's outcome, as its reader gave it when the file was shown.
  struct Parsed {
    internal::ReadResult read;
    std::string digest;         // of a recognised file's content
    std::exception_ptr thrown;  // what the reader let out, raised again when the finish comes to the file
    bool complete = false;      // the read ran to its end (it did not stop short for a done context)
  };
  struct PendingFile {
    std::string path;
    std::string content;
    Parsed parsed;
  };
  static Parsed ParseShown(std::string_view path, std::string_view content, const base::Context& ctx);

  mutable std::mutex mu_;
  Report report_;
  std::vector<PendingFile> pending_;  // sorted by path
  int64_t pending_bytes_ = 0;
  int64_t budget_drops_ = 0;
  std::string cutoff_;  // the smallest path ever evicted; empty until the first eviction
  bool evicted_ = false;
  std::set<std::string> dirs_;
  std::unique_ptr<internal::ProcfileTargetInventory> targets_;
  bool procfile_seen_ = false;
  std::unique_ptr<internal::AspireAliasWatch> aspire_;
};

std::shared_ptr<Collector> NewCollector(Source source = {}, Limits limits = {});

// Whether a path is a declaration candidate.
bool IsCandidate(std::string_view path);

}  // namespace tovrik::deployables

// Report assembly: the merging task's state for one run. Results are merged in arrival order; `finish` then
// completes every section in a fixed order and sorts every list, so that the report does not depend on worker
// count or timing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "profile/report.h"
#include "scanner/collectors.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::scanner {

// The accumulators `Scan` makes before the walk (absent ones stay null).
struct Accumulators {
  std::unique_ptr<Accumulator> environments;
  std::unique_ptr<Accumulator> lockfiles;
  std::unique_ptr<Accumulator> availability;
  std::unique_ptr<Accumulator> focus;
  std::unique_ptr<Accumulator> rules;
  std::unique_ptr<Accumulator> registries;
};

// Checks one finding; the error names the first broken rule.
base::Error validateFinding(const profile::Finding& f);
// A valid relative path of a finding: valid UTF-8, not empty, no leading or trailing "/", no empty, "." or ".."
// element ("." alone is the root).
bool validRelativePath(std::string_view p);

class reportBuilder {
 public:
  // Makes the report (with the fallback warning first, when there is one) and the section collectors.
  reportBuilder(std::string root, const Options& options, const SectionReaders& readers, CollectorSetup setup,
                Accumulators accumulators, std::optional<profile::Warning> fallback);
  reportBuilder(const reportBuilder&) = delete;
  reportBuilder& operator=(const reportBuilder&) = delete;

  // Merges one result; an error ends the run (the caller keeps draining).
  base::Error merge(result r);
  // Finishes every section and sorts; the report or the first finishing error.
  base::Result<profile::Report> finish(const base::Context& ctx, platform::FileSystem* root);

 private:
  using FindingKey = std::tuple<std::string, std::string, std::string, std::string>;

  void count(const result& r);
  void warnOnce(const std::string& path, const std::string& message);
  size_t treeSizeWarnings() const;

  const Options& options_;
  const SectionReaders& readers_;
  CollectorSetup setup_;
  Accumulators acc_;
  profile::Report report_;

  std::unique_ptr<FormatCensus> formats_;
  std::unique_ptr<DeclarationsCollector> declarations_;
  std::unique_ptr<AssessmentCollector> assessment_;
  std::unique_ptr<DiscoveryCensus> discovery_;
  std::unique_ptr<ProjectsCollector> projects_;
  std::unique_ptr<StructureCollector> structure_;
  std::unique_ptr<codemetrics::metricsAccumulator> metrics_;

  std::map<std::string, profile::Language, std::less<>> languages_;
  std::map<FindingKey, profile::Finding> findings_;
  std::shared_ptr<LanguageTrace> explained_;
  bool explainedUnmatched_ = false;
  std::map<std::string, bool, std::less<>> warned_;
};

}  // namespace tovrik::scanner

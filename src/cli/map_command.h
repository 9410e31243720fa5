// The `map` command: one directory, or one Git revision or tree of the repository there, turned into a map
// document in one pass, written as indented JSON or as the terminal summary.
//
// The road of one run: flag checks, settings, CPU profile, run statistics, runtime limits (restored on every way
// out), the digest beside the scan for a plain directory, the scan with the deployment reader and the intent
// detector, the build, the attachments, normalisation, statistics and heap profile, and last the output in one
// write. `MapSnapshot` is the part from the scan to the build, which forest mode runs for each of its roots
// with options of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "cli/options.h"
#include "command/command.h"
#include "mapdoc/mapdoc.h"
#include "maprun/digest.h"
#include "maprun/settings.h"
#include "profile/report.h"
#include "scanner/options.h"

namespace tovrik::cli {

// What one map of one snapshot is made from.
struct SnapshotRequest {
  // The scan's options; the detectors are the map's four (built-in manifests and layout, the deployment reader,
  // the intent detector), whatever is given here.
  scanner::Options scan;
  int64_t intentObservations = 0;  // observations the intent detector keeps; below 1: its default (4096)
  std::string revision;            // the builder's revision label; empty: "HEAD"
  // The digest and binding of a directory source, asked for only when the scan read a directory; none: the
  // map has no digest and the builder's own "unknown" binding.
  std::function<maprun::DigestOutcome()> digest;
  std::function<void()> scanEnded;   // called as soon as the scan returns, before its outcome is looked at
  std::ostream* warnings = nullptr;  // where each profile warning goes as a "warning: " line; none: nowhere
};

// The step at which a snapshot map failed.
enum class SnapshotStage { kScan, kIntent, kWarnings, kDigest, kBuild };

struct SnapshotMap {
  profile::Report report;
  mapdoc::Document doc;
};

// Scans `path`, finishes the intent detector (after giving it the declared projects) and the deployment reader,
// and builds the map. On failure `failed` (when given) names the step.
base::Result<SnapshotMap> MapSnapshot(const base::Context& ctx, const std::string& path, const SnapshotRequest& request,
                                      SnapshotStage* failed = nullptr);

// The scan options of a map run: environments, availability, discovery, formats, registries and declarations
// on; source, revision, tree and error policy from the command line; the limits, worker count, Git cache and tree
// summaries from the settings. Revision is passed on only when `--rev` was given.
scanner::Options MapScanOptions(const Options& options, bool rev_given, const maprun::ResolvedMapSettings& settings);

// Forest mode, handed the run once the settings are resolved and the runtime limits applied.
base::Error RunForest(command::Command& cmd, const std::string& path, bool summary, const Options& options,
                      const maprun::ResolvedMapSettings& settings);

}  // namespace tovrik::cli

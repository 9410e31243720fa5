// One map of one snapshot: the scan with the map's detectors (the built-in manifests and layout, the deployment
// reader, the intent detector), the intent detector finished with the declared projects, the deployment reader
// finished, the source digest of a plain directory, and the build. The single map run and each root of a forest
// are made this way, with scan options of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"
#include "maprun/digest.h"
#include "maprun/settings.h"
#include "profile/report.h"
#include "scanner/collectors.h"
#include "scanner/options.h"

namespace tovrik::maprun {

// The command-line options of a map run that reach the scan, already checked.
struct MapOptions {
  std::string source = std::string(scanner::kSourceAuto);  // a --source choice: auto, git or directory
  std::string revision;                                    // the revision asked for; empty when none was given
  std::string tree;                                        // the full Git tree object ID asked for; empty when none
  profile::ErrorPolicy errorPolicy = profile::ErrorPolicy::kFail;
};

// The scan options of a map run: the sections a map is built from (the registry's rows that say so); source, revision,
// tree and error policy from the options; the limits, worker count, Git cache and tree summaries from the settings.
scanner::Options MapScanOptions(const MapOptions& options, const ResolvedMapSettings& settings);

// What one map of one snapshot is made from.
struct SnapshotRequest {
  // The scan's options; the detectors are the map's own, whatever is given here.
  scanner::Options scan;
  const scanner::SectionReaders* readers = nullptr;  // the scan's section readers; required
  int64_t intentObservations = 0;  // observations the intent detector keeps; below 1: the detector's default
  std::string revision;            // the builder's revision label; empty: "HEAD"
  // The digest and binding of a directory source, asked for only when the scan read a directory; none: the
  // map has no digest and the builder's own "unknown" binding.
  std::function<DigestOutcome()> digest;
  // Called as soon as the scan has read a source that is not a plain directory, whose digest is never asked for.
  std::function<void()> digestUnwanted;
  std::function<void()> scanEnded;  // called as soon as the scan returns, before its outcome is looked at
};

// The step at which a snapshot map failed.
enum class SnapshotStage { kScan, kIntent, kDigest, kBuild };

// Why a snapshot map failed: the step, and the scan's warnings when the scan got that far (they are the
// caller's to show, before the error).
struct SnapshotFailure {
  SnapshotStage stage = SnapshotStage::kScan;
  std::vector<profile::Warning> warnings;
};

struct SnapshotMap {
  profile::Report report;  // its warnings are the caller's to show
  mapdoc::Document doc;
};

// Scans `path`, finishes the intent detector (after giving it the declared projects) and the deployment reader,
// and builds the map. On failure `failed` (when given) names the step. Every step after the scan looks at `ctx` too:
// a cancelled run ends at the next look with the context's error, whatever step it was in.
base::Result<SnapshotMap> MapSnapshot(const base::Context& ctx, const std::string& path, const SnapshotRequest& request,
                                      SnapshotFailure* failed = nullptr);

}  // namespace tovrik::maprun

// One run of the map command over one directory, or one Git revision or tree of the repository there: the
// source digest of a plain directory on a task of its own beside the scan, the snapshot map, the saved reports
// of `--attach` joined into it, then the run statistics and the heap profile. Nothing here prints: the scan's
// warnings, the join's diagnostics and the errors of the side files come back for the caller to show.
//
//   maprun::MapRunOutcome run = maprun::RunMap(ctx, request);
//   ... show run.scanWarnings, run.joinDiagnostics, run.sideFileErrors, in that order ...
//   if (run.err) ...;   // else write run.doc
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/task_group.h"
#include "mapdoc/mapdoc.h"
#include "maprun/settings.h"
#include "maprun/snapshot.h"
#include "profile/report.h"
#include "providerjoin/providerjoin.h"
#include "scanner/collectors.h"

namespace tovrik::maprun {

struct MapRunRequest {
  std::string path = ".";
  MapOptions options;
  ResolvedMapSettings settings;
  const scanner::SectionReaders* readers = nullptr;  // the scan's section readers; required
  std::string statsPath;                             // where the run-statistics document goes; empty: none is recorded
  std::string heapProfile;                           // where the heap profile goes; empty: none is sampled
  std::vector<std::string> attach;                   // the `--attach` values, joined into the built map
  // The `--attach-binding` value as the command checked it: whether the saved reports are asserted to belong to
  // the mapped directory, or its refusal, which the run returns only once the map is built.
  bool attachBindingAsserted = false;
  base::Error attachBindingError;
};

// What a run gives back: the map, or the error that ended the run; either way the warnings to show before
// anything else, in the order of these lists (a failed run has no side-file errors: it never got that far).
struct MapRunOutcome {
  // The run's task group: the run's threads keep to its processors until the outcome goes, and what it frees
  // beside the caller (the scan's report, while the caller writes the map) is freed by then.
  std::unique_ptr<base::RunTasks> tasks;
  base::Error err;
  bool scanFailed = false;  // the error is the scan's, so that the caller may say more about the path
  std::vector<profile::Warning> scanWarnings;
  std::vector<providerjoin::Diagnostic> joinDiagnostics;
  std::vector<base::Error> sideFileErrors;  // the writes of the run statistics and of the heap profile
  mapdoc::Document doc;                     // normalised (and so validated), to be written as it stands
};

// The run of `request`: the digest task started when the source is a plain directory and the settings digest
// it, the heap sampling when a heap profile is asked for, the snapshot map, the refusal of the `--attach-binding`
// value returned when there is one, else the attachments joined, then the side files written.
// Whatever is still running for the run is cancelled and joined before it returns.
MapRunOutcome RunMap(const base::Context& ctx, MapRunRequest request);

}  // namespace tovrik::maprun

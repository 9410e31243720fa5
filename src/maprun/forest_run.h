// Forest mode of the map: the roots below a directory discovered, each root's map built from its committed
// content, the environment trees counted, the residual directory mapped, and the forest's coverage and status
// derived. A root whose map cannot be built is recorded and makes the forest partial.
#pragma once

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "maprun/forest_document.h"
#include "maprun/settings.h"
#include "maprun/snapshot.h"
#include "scanner/collectors.h"

namespace tovrik::maprun {

struct ForestRequest {
  std::string path;
  MapOptions options;  // the run's error policy applies to the residual; roots read past unreadable files
  ResolvedMapSettings settings;
  const scanner::SectionReaders* readers = nullptr;  // the scans' section readers; required
  // Whether each root's map is kept in the document (for its JSON); a summary needs only what SummarizeRootMap
  // takes from it, so the run holds no map.
  bool keepMaps = true;
};

// The reason a root's failed scan gets, from the words of its error's text, first match wins: "no git repository"
// gives "no_git_repository", "HEAD" "head_unresolvable", "tree size" "tree_size_limit", "timeout" or "context"
// "timeout", anything else "scan_error".
std::string classifyMapError(const base::Error& err);

// The forest of the directory at `request.path`. Fails when the path is not a directory ("--forest requires a
// directory"), when the residual scan or map fails, and when the digest computation is stopped; a cancelled `ctx`
// ends it before the next root or step with the context's error. The forest is one run: its threads keep to
// `request.settings.CPULimit` processors (base::RunTasks) until it returns.
base::Result<ForestDocument> RunForest(const base::Context& ctx, const ForestRequest& request);

}  // namespace tovrik::maprun

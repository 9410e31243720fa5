// `GitObjects` over the Git reader's repository storage (one per read lane), and the storage opener the scan's
// snapshots use.
#pragma once

#include <memory>

#include "scanner/git_snapshot_source.h"

namespace tovrik::scanner {

// Opens one lane's storage over the Git file view: shared cache, no exclusive access, descriptors not kept, the
// lane's descriptor ring and large-object threshold, no alternates view.
base::Result<std::shared_ptr<GitObjects>> openGitStorageObjects(
    const std::shared_ptr<platform::FileSystem>& git_view, const std::shared_ptr<gitvault::cache::ObjectLRU>& cache,
    const gitLaneSettings& settings);

}  // namespace tovrik::scanner

// The Git snapshot source of a scan: `openGitSnapshotWithAttributeRoot` (declared in source.h) opens the snapshot
// over the repository's real storage and hands it to the pipeline as a content source whose walk is the tree walk.
#pragma once

#include <memory>

#include "scanner/git_snapshot_source.h"
#include "scanner/source.h"

namespace tovrik::scanner {

// A content source over an opened snapshot (which it owns).
std::unique_ptr<ContentSource> newGitSnapshotSource(std::unique_ptr<gitSnapshot> snapshot);

}  // namespace tovrik::scanner

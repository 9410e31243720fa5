// Test helpers: a Git snapshot over the test store, opened the way a scan opens one. Tests only.
#pragma once

#include <memory>
#include <string>

#include "base/context.h"
#include "scanner/git_fake_objects.h"
#include "scanner/git_snapshot_source.h"

namespace tovrik::scanner::gittest {

// Every lane shares one test store loaded from the repository's Git directory.
inline GitStorageOpener FakeOpener(std::shared_ptr<FakeObjects> store) {
  return [store](const std::shared_ptr<platform::FileSystem>&, const std::shared_ptr<gitvault::cache::ObjectLRU>&,
                 const gitLaneSettings&) -> base::Result<std::shared_ptr<GitObjects>> {
    return std::shared_ptr<GitObjects>(store);
  };
}

inline base::Result<openedGitSnapshot> OpenFake(const std::string& root, const Options& o,
                                                std::shared_ptr<FakeObjects> store, int lanes = 1) {
  return openGitSnapshotWith(base::Context::Background(), root, false, lanes, attributeRoot, o, FakeOpener(store));
}

}  // namespace tovrik::scanner::gittest

// The tree and committer time of one commit, read from a repository's object store below the forest's root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fs.h"

namespace tovrik::forest {

struct CommitDetails {
  std::string Tree;           // 40 lower-case hexadecimal digits
  int64_t CommitterTime = 0;  // seconds since 1970-01-01 UTC
};

// `gitDir` is the repository's (common) Git directory, root-relative; the store is opened on a view of the
// forest's root confined to it, so no link resolves outside the forest.
base::Result<CommitDetails> readCommitDetails(const std::shared_ptr<platform::FileSystem>& root,
                                              std::string_view gitDir, std::string_view commit);

}  // namespace tovrik::forest

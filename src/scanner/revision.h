// Revision resolution: a revision text ("HEAD", "main^2~1", "v1.0", an abbreviated id) to one commit id of the
// local repository, without running Git; and the unborn-repository test.
//
// A revision is a base (no "^" or "~") followed by steps: "^N" is the N-th parent (N = 0: the commit itself),
// "~N" N first-parent steps; a missing number means 1. The base is a full 40-digit id (taken as is), an
// abbreviated id of 4 to 39 hexadecimal digits (looked up among every stored object first), or a reference name
// tried as given, then under refs/heads/, refs/tags/ and refs/remotes/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "scanner/git_objects.h"

namespace tovrik::scanner {

// Annotated tags followed in front of a commit: at most this many objects in the chain, the commit included.
inline constexpr int kTagPeelLimit = 1024;

struct revisionOperation {
  char kind = '^';  // '^' or '~'
  uint32_t depth = 1;
};

struct parsedRevision {
  std::string base;
  std::vector<revisionOperation> operations;
};

// Errors: ErrReferenceMissing for "", "invalid Git revision %q" and "invalid Git revision %q: %w".
base::Result<parsedRevision> parseRevisionOperations(std::string_view revision);
// The object id a base names. Errors: "ambiguous abbreviated object ID %q", ErrReferenceMissing, or a reference
// lookup's own failure.
base::Result<plumbing::Hash> resolveRevisionBase(GitObjects& store, std::string_view base);
// The commit an id is, or that its chain of annotated tags leads to. Errors: ErrObjectMissing (a tree, blob or
// unreadable tag), "Git tag chain exceeds 1024 objects".
base::Result<GitCommit> peelCommit(GitObjects& store, const plumbing::Hash& id);
// The commit a revision names; errors as above and gitvault::object::ErrParentMissing.
base::Result<plumbing::Hash> resolveLocalRevision(GitObjects& store, std::string_view revision);
// HEAD is a symbolic reference to a branch and no branch exists at all. Never fails.
bool isUnbornRepository(GitObjects& store);

}  // namespace tovrik::scanner

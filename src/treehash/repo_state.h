// The few repository files the digest reads itself, without the object store: where a directory's Git
// directory is (a `.git` directory or a `gitdir:` pointer file), the common directory of a linked working tree,
// the commit a HEAD names, and what the index records. Every path is root-relative and every read goes through
// the confined root, so no pointer can lead outside it; every read is bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/error.h"
#include "platform/fs.h"

namespace tovrik::treehash {

inline constexpr int64_t kSmallFileLimit = int64_t{64} << 10;   // pointer files, HEAD, refs, config
inline constexpr int64_t kLargeFileLimit = int64_t{256} << 20;  // index, packed-refs, ignore/attribute files

inline const base::Error ErrHEADUnresolvable = base::NewSentinel("repository HEAD is not resolvable");
inline const base::Error ErrNotSHA1 = base::NewSentinel("repository object format is not SHA-1");

// What the digest takes from an index.
struct repositoryIndex {
  std::unordered_set<std::string> tracked;                // every entry's path, any stage
  std::unordered_map<std::string, std::string> blobs;     // stage-0 non-gitlink entries: lower-case hex id
  std::unordered_set<std::string> trackedDirs;            // every directory above an entry ("." excluded)
  std::unordered_map<std::string, std::string> gitlinks;  // mode 0160000 entries, any stage: lower-case hex id
  int64_t skipWorktree = 0;
};

// The whole content of a regular file of at most `limit` bytes ("%s is not a regular file", "%s exceeds %d
// bytes"; a file that grows past the limit while read fails the same way).
base::Result<std::string> readSmall(platform::FileSystem& root, std::string_view path, int64_t limit);
base::Result<platform::FileHandle> openRegular(platform::FileSystem& root, std::string_view path);

// Reads a small file: readSmall for the digest, a variant for forest discovery.
using smallReader = std::function<base::Result<std::string>(std::string_view path, int64_t limit)>;

// The Git directory of `dir` ("." for the root), or nullopt.
std::optional<std::string> gitDirFor(platform::FileSystem& root, std::string_view dir);
std::optional<std::string> gitDirFor(const smallReader& read, platform::FileSystem& root, std::string_view dir);
// The common directory named by `commondir`, or the Git directory itself.
std::string commonDirFor(platform::FileSystem& root, std::string_view gitDir);
std::string commonDirFor(const smallReader& read, std::string_view gitDir);
// The commit HEAD names, in lower-case hex (40 digits, or 64 for format "sha256"); at most eight steps.
base::Result<std::string> resolveHEAD(platform::FileSystem& root, std::string_view gitDir, std::string_view format);
base::Result<std::string> resolveHEAD(const smallReader& read, std::string_view gitDir, std::string_view format);
base::Result<repositoryIndex> readRepositoryIndex(platform::FileSystem& root, std::string_view gitDir);

// A root-relative join of `dir` and a relative `target`, cleaned; nullopt when it climbs out of the root.
std::optional<std::string> joinBelow(std::string_view dir, std::string_view target);

}  // namespace tovrik::treehash

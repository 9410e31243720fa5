// Forest discovery: every Git repository below a directory — working trees, submodules and bare repositories —
// with what identifies it (HEAD, commit, tree, committer time) and its remotes with credentials removed.
// Nothing is run, fetched or written; all walking and reading goes through the confined root of the forest's
// top directory, commit details included, so no link or pointer leads outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "json/writer.h"
#include "platform/fs.h"
#include "scanner/env_tree.h"

namespace tovrik::forest {

inline constexpr std::string_view kKindWorktree = "git_worktree";
inline constexpr std::string_view kKindSubmodule = "git_submodule";
inline constexpr std::string_view kKindBare = "git_bare";
inline constexpr std::string_view kIdentityResolved = "resolved";
inline constexpr std::string_view kIdentityUnknown = "unknown";
inline constexpr std::string_view kReasonHeadUnreadable = "head_unreadable";
inline constexpr std::string_view kReasonHeadEmpty = "head_empty";
inline constexpr std::string_view kReasonHeadUnresolvable = "head_unresolvable";
inline constexpr std::string_view kReasonRootCap = "root_cap_reached";
// A directory whose path is too long for the system to open below the top directory: it is neither examined nor
// entered.
inline constexpr std::string_view kReasonPathLength = "path_length_limit_reached";
inline constexpr std::string_view kRemoteLocalPath = "local_path";
inline constexpr int kDefaultMaxRoots = 1000;

struct Remote {
  std::string Name;
  std::string Kind;                // "" as read; "local_path" once ClassifyRemote recognised a local path
  std::optional<std::string> URL;  // credentials removed, or a forest-relative path; absent when withheld
  bool Redacted = false;

  friend bool operator==(const Remote&, const Remote&) = default;
};

// {"name", "kind" (left out when empty), "url" (null when absent), "redacted" (left out when false)}.
void WriteJson(json::Writer& w, const Remote& r);

struct RootIdentity {
  std::string Path;  // root-relative; for a bare repository the repository directory itself
  std::string Kind;
  std::string HEAD;  // the reference HEAD names, "detached", or "" when unreadable or empty
  std::string Commit;
  std::string Tree;
  int64_t CommitterTime = 0;
  std::vector<Remote> Remotes;  // sorted by name
  std::string SubmoduleOf;
  std::string IdentityStatus;
  std::string IdentityReason;
};

struct Discovery {
  std::vector<RootIdentity> Roots;                // sorted by Path in byte order
  std::vector<scanner::EnvTreeSummary> EnvTrees;  // in walk order
  bool Capped = false;
  std::string Reason;  // "root_cap_reached" when capped
  // Why a part of the tree went unexamined ("root_cap_reached", "path_length_limit_reached"), each once, in
  // the order first met; empty when the walk saw every directory.
  std::vector<std::string> Limits;
};

// Walks below the top directory of `root` (never a root itself), at any depth. `maxRoots` <= 0 means 1,000; an
// environment-tree entry cap <= 0 means 1,000,000. Fails only with the context's error, once `ctx` is cancelled
// (looked at before every directory, and before every look-up of the walk, the summaries of environment trees
// included): unreadable parts are passed over, and a part the walk cannot reach is named in `Limits`.
base::Result<Discovery> DiscoverRoots(const base::Context& ctx, const std::shared_ptr<platform::FileSystem>& root,
                                      int maxRoots, bool readRemotes, bool summarizeEnvTrees, int64_t envTreeEntryCap);

struct WorkingTreeCounts {
  int64_t Files = 0;
  int64_t Symlinks = 0;
  int64_t SpecialFiles = 0;
};
// Counts below `rootPath` without entering `.git` directories or any directory whose path is in `skip`. Fails only
// with the context's error, looked at before every directory listed.
base::Result<WorkingTreeCounts> CountWorkingTreeFiles(const base::Context& ctx, platform::FileSystem& root,
                                                      std::string_view rootPath, const std::set<std::string>& skip);

// A remote whose address is a local path becomes kind "local_path" with a forest-relative address when it lies
// inside `forestDir`, else with the address withheld. Both directories are absolute native paths.
Remote ClassifyRemote(const Remote& remote, std::string_view forestDir, std::string_view repositoryDir);
bool IsLocalRemoteURL(std::string_view address);
// The remotes of a configuration file's text, sorted by name, each with its first `url` (credentials removed).
std::vector<Remote> parseGitConfigRemotes(std::string_view content);

}  // namespace tovrik::forest

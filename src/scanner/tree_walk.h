// The walk of a Git snapshot's tree into the scan's work: the tree-size check, the pre-order iteration in stored
// order with unsafe names refused, the collection of every `.gitattributes` file's rules, then the emission of
// one skipped-entry result per non-regular entry and one file job per regular file, each job carrying the scan's
// attribute rules (resolved by the worker that takes it) and a bounded reader of its blob; every file is shown to
// the sink's head marks before the first job (JobSink::foresee). The jobs come in read order (gitReadOrder) but for
// the files of 64 KiB and more, which come first, largest first, each in a batch of its own. Also the lookup of one
// path in the tree.
//
// The walk runs in the producer task. It reads the tree once, and the files' sizes, only while collecting, before
// any job exists: with several lanes its directories (and their files' sizes) on a few lanes at once, else through
// the primary storage (the sizes on all lanes at once for a large tree); attribute files and file contents are
// read through the lanes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "scanner/git_objects.h"
#include "scanner/git_snapshot_source.h"
#include "scanner/source.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::scanner {

extern const base::Error ErrEntryMissing;       // "entry not found"
extern const base::Error ErrDirectoryMissing;   // "directory not found"
extern const base::Error ErrTreeDepthExceeded;  // "maximum tree depth exceeded"

// Directories below the root tree that are entered at most.
inline constexpr size_t kMaxGitTreeDepth = 1024;

// "unsafe Git tree component %q" for an empty name, one holding "/" or NUL or invalid UTF-8, or one whose
// backslash-separated pieces are none or include ".", "..", ".git" or "git~1" (ignoring case).
base::Error validateGitTreeComponent(std::string_view name);

struct gitTreeFrame {
  GitTree tree;
  std::string base;
  size_t next = 0;
};

// Omission codes of entries the "continue" policy leaves out of a Git tree walk.
inline constexpr const char* kOmissionUnsafeGitPath = "unsafe_git_path";
inline constexpr const char* kOmissionTreeDepthLimit = "tree_depth_limit";
inline constexpr const char* kOmissionGitObjectType = "git_object_type_mismatch";

class gitTreeIterator {
 public:
  // With `omit` (the "continue" error policy), an entry with an unsafe name, a directory past the depth limit, or
  // a directory entry whose object is no tree, is handed out as an omission (not descended into) instead of ending
  // the iteration. A directory entry naming another type of object fails as "Git tree entry %q: object is a
  // <type>, not a tree".
  gitTreeIterator(GitObjects& store, GitTree root, bool omit = false);
  struct Item {
    GitTreeEntry entry;
    std::string path;
    std::string omission;  // empty, kOmissionUnsafeGitPath, kOmissionTreeDepthLimit or kOmissionGitObjectType
    std::string warning;   // the omission's warning text
  };
  // The next entry in pre-order; the end is gitvault's end-of-input error.
  base::Result<Item> Next();

 private:
  GitObjects& store_;
  bool omit_;
  std::vector<gitTreeFrame> stack_;
};

// Walks the snapshot into `jobs` and `send` (see the file comment). The jobs' attributes are left to
// resolveJobAttributes.
base::Error walk(const base::Context& ctx, gitSnapshot& snapshot, JobSink& jobs, const SendFunction& send);

// Resolves a job's attributes against the rules it carries, when it carries any (the walk leaves that to the
// worker that takes the job). The only error is the context's.
base::Error resolveJobAttributes(const base::Context& ctx, job& j);

// The entry at a slash-separated path. Errors: "unsafe Git path %q", the name check's, ErrEntryMissing,
// ErrDirectoryMissing, ErrTreeDepthExceeded, or a subtree read's.
base::Result<GitTreeEntry> findEntry(gitSnapshot& snapshot, std::string_view path);

}  // namespace tovrik::scanner

// The read-only layout of one Git directory: loose objects (with the quarantine fallback), packs and their
// indexes, the alternates list, the configuration file and the references (HEAD, loose files, packed-refs).
//
// `DotGit` opens files and lists directories through a platform view rooted at the Git directory; it decodes
// nothing but reference files. Paths never leave the view: reference names are checked before they become paths
// and alternates that lead outside the view are refused by it. Every listing and every reference is read afresh
// on each call; nothing is kept open. A `DotGit` may be used from several tasks at once (its one piece of state,
// the quarantine search, is guarded).
//
// `RepositoryFilesystem` is the view of a linked worktree's Git directory: the names Git shares between
// worktrees go to the common directory. `EncodedObject` stands for a large loose object and inflates its content
// only when its `Reader` is asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/plumbing/reference.h"
#include "platform/fs.h"

namespace tovrik::gitvault::dotgit {

inline const base::Error ErrPackfileNotFound = base::NewSentinel("packfile not found");
inline const base::Error ErrNotSupported = base::NewSentinel("not supported");
inline const base::Error ErrRefPathIsDirectory = base::NewSentinel("reference path is a directory");
inline const base::Error ErrEmptyRefFile = base::NewSentinel("ref file is empty");
inline const base::Error ErrPackedRefsBadFormat = base::NewSentinel("malformed packed-ref");
inline const base::Error ErrReferenceNameEscapes = base::NewSentinel("reference name escapes the reference storage");
inline const base::Error ErrLineTooLong = base::NewSentinel("line too long");

// The longest line of `objects/info/alternates` and `packed-refs`.
inline constexpr size_t kMaxLineBytes = 65535;
// The largest loose reference file read (one holds an id or "ref: " and a name).
inline constexpr int64_t kMaxRefFileBytes = int64_t{1} << 20;

struct Options {
  bool ExclusiveAccess = false;
  bool KeepDescriptors = false;
  std::shared_ptr<platform::FileSystem> AlternatesFS;
};

class DotGit {
 public:
  DotGit(std::shared_ptr<platform::FileSystem> fs, Options options);

  // The view of the Git directory.
  const std::shared_ptr<platform::FileSystem>& Fs() const { return fs_; }

  // Ids of the pack files in objects/pack, in listing order; none when the directory is absent.
  base::Result<std::vector<plumbing::Hash>> ObjectPacks();
  // The pack file or index of an id; ErrPackfileNotFound when absent.
  base::Result<platform::FileHandle> ObjectPack(const plumbing::Hash& id);
  base::Result<platform::FileHandle> ObjectPackIdx(const plumbing::Hash& id);
  // The pack's reverse index (`.rev`), written by current git; ErrPackfileNotFound when absent.
  base::Result<platform::FileHandle> ObjectPackRev(const plumbing::Hash& id);
  // Calls `fn` with the id of every loose object (not those of quarantine directories or alternates); stops at
  // and returns the first error it gives.
  base::Error ForEachObjectHash(const std::function<base::Error(const plumbing::Hash&)>& fn);
  base::Result<std::vector<plumbing::Hash>> Objects();
  // The loose object file; a file absent from objects/ is looked for in the quarantine directory, and when
  // absent there too the first open's absent-path error is returned.
  base::Result<platform::FileHandle> Object(const plumbing::Hash& id);
  // One DotGit per line of objects/info/alternates (one level only; the caller guards against cycles).
  base::Result<std::vector<std::shared_ptr<DotGit>>> Alternates();
  // The `config` file.
  base::Result<platform::FileHandle> Config();
  base::Error Close() { return base::Error(); }

  // References. `Ref` checks the name first; `Refs` gives HEAD, the loose references in listing order, then the
  // packed ones not met before.
  base::Result<plumbing::ReferencePtr> Ref(const plumbing::ReferenceName& name);
  base::Result<std::vector<plumbing::ReferencePtr>> Refs();

 private:
  std::string IncomingDir();
  base::Result<plumbing::ReferencePtr> ReadReferenceFile(const std::string& name);
  // Calls `receive` for every reference line of packed-refs until it answers true (stop).
  base::Error ForEachPackedRef(const std::function<bool(const plumbing::ReferencePtr&)>& receive);

  std::shared_ptr<platform::FileSystem> fs_;
  Options options_;
  std::mutex incoming_mu_;
  bool incoming_checked_ = false;
  std::string incoming_dir_name_;
};

std::shared_ptr<DotGit> New(std::shared_ptr<platform::FileSystem> fs);
std::shared_ptr<DotGit> NewWithOptions(std::shared_ptr<platform::FileSystem> fs, Options options);

// The checks a reference name passes before it becomes a path (errors wrap ErrReferenceNameEscapes).
base::Error ValidReferenceName(const plumbing::ReferenceName& name);

// The view of a linked worktree's Git directory over its own directory and the common one (may be null: then
// every path goes to the worktree's own).
class RepositoryFilesystem final : public platform::FileSystem {
 public:
  RepositoryFilesystem(std::shared_ptr<platform::FileSystem> dot_git_fs,
                       std::shared_ptr<platform::FileSystem> common_dot_git_fs)
      : dot_git_fs_(std::move(dot_git_fs)), common_dot_git_fs_(std::move(common_dot_git_fs)) {}

  base::Result<platform::FileHandle> Open(std::string_view path) override;
  base::Result<platform::FileInfo> Lstat(std::string_view path) override;
  base::Result<platform::FileInfo> Stat(std::string_view path) override;
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view path) override;
  std::string RootPath() const override { return dot_git_fs_->RootPath(); }

  // The view that serves `path`.
  platform::FileSystem& MapToRepositoryFsByPath(std::string_view path) const;

 private:
  std::shared_ptr<platform::FileSystem> dot_git_fs_;
  std::shared_ptr<platform::FileSystem> common_dot_git_fs_;
};

std::shared_ptr<RepositoryFilesystem> NewRepositoryFilesystem(std::shared_ptr<platform::FileSystem> dot_git_fs,
                                                              std::shared_ptr<platform::FileSystem> common_dot_git_fs);

// A loose object known by its header only; `Reader` opens and inflates the file afresh on every call.
class EncodedObject final : public plumbing::EncodedObject {
 public:
  EncodedObject(std::shared_ptr<DotGit> dir, const plumbing::Hash& h, plumbing::ObjectType t, int64_t sz)
      : dir_(std::move(dir)), h_(h), t_(t), sz_(sz) {}
  plumbing::Hash GetHash() override { return h_; }
  // The content, at most Size() bytes (more fail with the pack reader's ErrInflatedSizeExceeded);
  // ErrObjectMissing when the file is gone (and the object is not found elsewhere, see ReadElsewhere),
  // "objfile: invalid header" when its header no longer agrees.
  base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() override;
  // The content read from the loose file only.
  base::Result<std::unique_ptr<ioutil::ReadCloser>> FileReader();
  // Where Reader reads when the loose file is gone: git may have packed the object and pruned the file since it
  // was found. None: the object is missing then.
  using Elsewhere = std::function<base::Result<std::unique_ptr<ioutil::ReadCloser>>()>;
  void ReadElsewhere(Elsewhere elsewhere) { elsewhere_ = std::move(elsewhere); }
  void SetSize(int64_t) override {}
  void SetType(plumbing::ObjectType) override {}
  int64_t Size() const override { return sz_; }
  plumbing::ObjectType Type() const override { return t_; }
  base::Result<ioutil::WriteCloser*> Writer() override { return ErrNotSupported; }

 private:
  std::shared_ptr<DotGit> dir_;
  plumbing::Hash h_;
  plumbing::ObjectType t_;
  int64_t sz_;
  Elsewhere elsewhere_;
};

std::shared_ptr<EncodedObject> NewEncodedObject(std::shared_ptr<DotGit> dir, const plumbing::Hash& h,
                                                plumbing::ObjectType t, int64_t sz);

namespace internal {
// Lines of a file: LF ends a line, one CR before it (or at the end) is dropped, a last line without LF counts;
// a line longer than kMaxLineBytes stops the read with ErrLineTooLong. `fn` answers true to stop.
base::Error ForEachLine(platform::File& file, const std::function<bool(std::string_view)>& fn);
// Makes `target` relative to `base` (both absolute); fails when one is a drive path and the other is not.
base::Result<std::string> RelativePath(std::string_view base, std::string_view target);
}  // namespace internal

}  // namespace tovrik::gitvault::dotgit

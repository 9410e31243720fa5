// The walk that finds the repositories of a forest and reads what identifies each one.
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <vector>

#include "base/hash.h"
#include "base/path.h"
#include "base/strings.h"
#include "forest/commit_details.h"
#include "forest/forest.h"
#include "treehash/repo_state.h"

namespace tovrik::forest {
namespace {

using treehash::kSmallFileLimit;

constexpr int64_t kGitmodulesLimit = int64_t{1} << 20;
// The longest path the system opens below the top directory, its terminating NUL included, and the room kept
// for the longest fixed name the walk looks for inside a directory (".git", "objects", environment markers).
constexpr size_t kPathBytes = PATH_MAX;
constexpr size_t kProbeBytes = 64;

base::Error InvalidArgument(std::string_view path, std::string_view why) {
  return base::NewError("read " + std::string(path) + ": invalid argument: " + std::string(why));
}

// Opens and checks the open file (the seam follows no link, so a link inside the tree is refused as well).
base::Result<std::string> readSmallFile(platform::FileSystem& fs, std::string_view path, int64_t limit) {
  TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle f, fs.Open(path));
  if (!f->Info().IsRegular()) return InvalidArgument(path, "not a regular file");
  if (f->Info().size > limit) return InvalidArgument(path, "too large");
  auto data = platform::ReadAllBounded(*f, limit);
  if (!data.ok()) return InvalidArgument(path, "too large");
  return std::move(*data);
}

std::string Join(std::string_view dir, std::string_view name) {
  return dir == "." || dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
}

// The forest's file system as the walk sees it: once the run is cancelled every look-up fails with the context's
// error, so that the walks the discovery hands a directory to (an environment tree's summary, the lookups of a
// repository's identity) end at their next step as the discovery's own walk does.
class CancellableFileSystem final : public platform::FileSystem {
 public:
  CancellableFileSystem(base::Context ctx, std::shared_ptr<platform::FileSystem> inner)
      : ctx_(std::move(ctx)), inner_(std::move(inner)) {}

  base::Result<platform::FileHandle> Open(std::string_view path) override {
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    return inner_->Open(path);
  }
  base::Result<platform::FileInfo> Lstat(std::string_view path) override {
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    return inner_->Lstat(path);
  }
  base::Result<platform::FileInfo> Stat(std::string_view path) override {
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    return inner_->Stat(path);
  }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view path) override {
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    return inner_->ReadDir(path);
  }
  base::Result<std::vector<platform::DirEntry>> ReadDirTypes(std::string_view path) override {
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    return inner_->ReadDirTypes(path);
  }
  base::Result<std::string> ReadLink(std::string_view path, size_t limit) override {
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    return inner_->ReadLink(path, limit);
  }
  std::string RootPath() const override { return inner_->RootPath(); }

 private:
  base::Context ctx_;
  std::shared_ptr<platform::FileSystem> inner_;
};

class Discoverer {
 public:
  Discoverer(const base::Context& ctx, const std::shared_ptr<platform::FileSystem>& root, int maxRoots,
             bool readRemotes, bool summarize, int64_t cap)
      : ctx_(ctx),
        root_(std::make_shared<CancellableFileSystem>(ctx, root)),
        fs_(*root_),
        max_(maxRoots <= 0 ? kDefaultMaxRoots : maxRoots),
        readRemotes_(readRemotes),
        summarize_(summarize),
        cap_(cap <= 0 ? scanner::kDefaultEnvTreeEntryCap : cap),
        read_([this](std::string_view p, int64_t limit) { return readSmallFile(fs_, p, limit); }) {}

  base::Result<Discovery> Run() {
    submodules_ = readSubmodulePaths(".");
    walk();
    // A walk cut short by the cancellation saw only part of the forest: it is no discovery.
    TOVRIK_RETURN_IF_ERROR(ctx_.Err());
    std::sort(out_.Roots.begin(), out_.Roots.end(),
              [](const RootIdentity& a, const RootIdentity& b) { return a.Path < b.Path; });
    return std::move(out_);
  }

 private:
  std::set<std::string> readSubmodulePaths(std::string_view dir) {
    std::set<std::string> paths;
    std::string file = Join(dir, ".gitmodules");
    auto info = fs_.Lstat(file);
    if (!info.ok() || !info->IsRegular() || info->size > kGitmodulesLimit) return paths;
    auto text = treehash::readSmall(fs_, file, kGitmodulesLimit);
    if (!text.ok()) return paths;
    for (std::string_view line : base::SplitLines(*text)) {
      line = base::TrimSpaceASCII(line);
      auto kv = base::Cut(line, "=");
      if (!kv.found || base::TrimSpaceASCII(kv.before) != "path") continue;
      std::string_view value = base::TrimSpaceASCII(kv.after);
      if (value.empty()) continue;
      paths.insert(dir == "." ? std::string(value) : base::path::Join({dir, value}));
    }
    return paths;
  }

  // The walk, depth first in byte order of the names, each directory examined right before its subtree: a stack
  // of the directories still to examine, the children of one pushed in reverse so the first is examined next.
  void walk() {
    std::vector<std::string> pending;
    pushChildren(".", pending);
    while (!pending.empty() && !ctx_.Done()) {
      std::string path = std::move(pending.back());
      pending.pop_back();
      switch (visit(path)) {
        case Step::kEnter: pushChildren(path, pending); break;
        case Step::kSkip: break;
        case Step::kStop: return;
      }
    }
  }

  // A directory whose listing fails has no children here; the failure itself is passed over.
  void pushChildren(const std::string& dir, std::vector<std::string>& pending) {
    auto list = fs_.ReadDir(dir);
    if (!list.ok()) return;
    std::vector<std::string_view> names;
    for (const auto& e : *list) {
      if (e.type == platform::FileType::kDirectory) names.emplace_back(e.name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    for (std::string_view name : names) pending.push_back(Join(dir, name));
  }

  enum class Step { kEnter, kSkip, kStop };

  Step visit(const std::string& path) {
    if (base::path::Base(path) == ".git") return Step::kSkip;
    // The system opens no path this long: what lies there cannot be looked at, and the roots answer says so.
    if (path.size() + kProbeBytes >= kPathBytes) {
      limited(kReasonPathLength);
      return Step::kSkip;
    }
    if (summarize_) {
      if (auto match = scanner::CheckEnvTree(fs_, path)) {
        out_.EnvTrees.push_back(scanner::SummarizeEnvTree(fs_, cap_, *match));
        return Step::kSkip;
      }
    }
    auto gitDir = gitDirForDiscover(path);
    if (!gitDir) {
      if (!isBareGitDir(path)) return Step::kEnter;
      if (out_.Roots.size() >= static_cast<size_t>(max_)) return capped();
      out_.Roots.push_back(resolveRootIdentity(path, path, kKindBare, ""));
      roots_.insert(path);
      return Step::kSkip;
    }
    if (out_.Roots.size() >= static_cast<size_t>(max_)) return capped();
    bool submodule = submodules_.count(path) > 0;
    out_.Roots.push_back(resolveRootIdentity(path, *gitDir, submodule ? kKindSubmodule : kKindWorktree,
                                             submodule ? parentRootPath(path) : ""));
    roots_.insert(path);
    return Step::kEnter;
  }

  void limited(std::string_view reason) {
    if (std::find(out_.Limits.begin(), out_.Limits.end(), reason) == out_.Limits.end())
      out_.Limits.emplace_back(reason);
  }

  Step capped() {
    out_.Capped = true;
    out_.Reason = std::string(kReasonRootCap);
    limited(kReasonRootCap);
    return Step::kStop;
  }

  std::optional<std::string> gitDirForDiscover(const std::string& path) {
    auto gd = treehash::gitDirFor(read_, fs_, path);
    if (!gd || !fs_.Lstat(*gd).ok()) return std::nullopt;
    return gd;
  }

  bool isBareGitDir(const std::string& path) {
    auto head = fs_.Lstat(Join(path, "HEAD"));
    auto objects = fs_.Lstat(Join(path, "objects"));
    auto refs = fs_.Lstat(Join(path, "refs"));
    return head.ok() && head->IsRegular() && objects.ok() && objects->IsDirectory() && refs.ok() && refs->IsDirectory();
  }

  std::string parentRootPath(const std::string& path) const {
    for (std::string dir = base::path::Dir(path); dir != "." && !dir.empty() && dir != "/";
         dir = base::path::Dir(dir)) {
      if (roots_.count(dir)) return dir;
    }
    return "";
  }

  RootIdentity resolveRootIdentity(const std::string& path, const std::string& gitDir, std::string_view kind,
                                   const std::string& enclosing) {
    RootIdentity id;
    id.Path = path;
    id.Kind = std::string(kind);
    id.SubmoduleOf = enclosing;
    std::string common = treehash::commonDirFor(read_, gitDir);
    if (readRemotes_) {
      if (auto config = read_(Join(common, "config"), kSmallFileLimit); config.ok()) {
        id.Remotes = parseGitConfigRemotes(*config);
      }
    }
    auto unknown = [&](std::string_view reason) {
      id.IdentityStatus = std::string(kIdentityUnknown);
      id.IdentityReason = std::string(reason);
      return id;
    };
    auto head = read_(Join(gitDir, "HEAD"), kSmallFileLimit);
    if (!head.ok()) return unknown(kReasonHeadUnreadable);
    std::string_view text = base::TrimSpaceASCII(*head);
    if (base::HasPrefix(text, "ref:")) {
      id.HEAD = std::string(base::TrimSpaceASCII(text.substr(4)));
    } else if (text.empty()) {
      return unknown(kReasonHeadEmpty);
    } else {
      id.HEAD = "detached";
    }
    auto commit = treehash::resolveHEAD(read_, gitDir, "sha1");
    if (!commit.ok()) return unknown(kReasonHeadUnresolvable);
    id.Commit = *commit;
    id.IdentityStatus = std::string(kIdentityResolved);
    if (auto details = readCommitDetails(root_, common, id.Commit); details.ok()) {
      id.Tree = details->Tree;
      id.CommitterTime = details->CommitterTime;
    }
    return id;
  }

  base::Context ctx_;
  std::shared_ptr<platform::FileSystem> root_;
  platform::FileSystem& fs_;
  int max_;
  bool readRemotes_;
  bool summarize_;
  int64_t cap_;
  treehash::smallReader read_;
  std::set<std::string> submodules_;
  std::set<std::string> roots_;
  Discovery out_;
};

}  // namespace

base::Result<Discovery> DiscoverRoots(const base::Context& ctx, const std::shared_ptr<platform::FileSystem>& root,
                                      int maxRoots, bool readRemotes, bool summarizeEnvTrees, int64_t envTreeEntryCap) {
  return Discoverer(ctx, root, maxRoots, readRemotes, summarizeEnvTrees, envTreeEntryCap).Run();
}

base::Result<WorkingTreeCounts> CountWorkingTreeFiles(const base::Context& ctx, platform::FileSystem& root,
                                                      std::string_view rootPath, const std::set<std::string>& skip) {
  WorkingTreeCounts counts;
  // A stack of directories still to list: the depth of a tree costs memory, never call frames.
  std::vector<std::string> pending{rootPath.empty() ? "." : std::string(rootPath)};
  while (!pending.empty()) {
    TOVRIK_RETURN_IF_ERROR(ctx.Err());
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    auto list = root.ReadDir(dir);
    if (!list.ok()) continue;
    for (const auto& e : *list) {
      std::string path = Join(dir, e.name);
      switch (e.type) {
        case platform::FileType::kDirectory:
          if (e.name != ".git" && skip.count(path) == 0) pending.push_back(std::move(path));
          break;
        case platform::FileType::kRegular: ++counts.Files; break;
        case platform::FileType::kSymlink: ++counts.Symlinks; break;
        case platform::FileType::kFifo:
        case platform::FileType::kSocket:
        case platform::FileType::kDevice: ++counts.SpecialFiles; break;
        default: break;
      }
    }
  }
  return counts;
}

}  // namespace tovrik::forest

// The walk that finds the repositories of a forest and reads what identifies each one.
#include <algorithm>
#include <functional>
#include <map>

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
// Directories below the root that the walks enter at most (they recurse: this bounds their stack).
constexpr size_t kMaxWalkDepth = 256;

size_t DepthOf(std::string_view dir) {
  return dir == "." || dir.empty() ? 0 : static_cast<size_t>(std::count(dir.begin(), dir.end(), '/')) + 1;
}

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

class Discoverer {
 public:
  Discoverer(const std::shared_ptr<platform::FileSystem>& root, int maxRoots, bool readRemotes, bool summarize,
             int64_t cap)
      : root_(root),
        fs_(*root),
        max_(maxRoots <= 0 ? kDefaultMaxRoots : maxRoots),
        readRemotes_(readRemotes),
        summarize_(summarize),
        cap_(cap <= 0 ? scanner::kDefaultEnvTreeEntryCap : cap),
        read_([this](std::string_view p, int64_t limit) { return readSmallFile(fs_, p, limit); }) {}

  Discovery Run() {
    submodules_ = readSubmodulePaths(".");
    walkChildren(".");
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

  // Returns false once the walk has ended (the root cap was reached).
  bool walkChildren(const std::string& dir) {
    // Repositories nested deeper than the limit are not looked for.
    if (DepthOf(dir) >= kMaxWalkDepth) return true;
    auto list = fs_.ReadDir(dir);
    if (!list.ok()) return true;
    std::sort(list->begin(), list->end(),
              [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    for (const auto& e : *list) {
      if (e.type != platform::FileType::kDirectory) continue;
      if (!visit(Join(dir, e.name), e.name)) return false;
    }
    return true;
  }

  bool visit(const std::string& path, std::string_view name) {
    if (name == ".git") return true;
    if (summarize_) {
      if (auto match = scanner::CheckEnvTree(fs_, path)) {
        out_.EnvTrees.push_back(scanner::SummarizeEnvTree(fs_, cap_, *match));
        return true;
      }
    }
    auto gitDir = gitDirForDiscover(path);
    if (!gitDir) {
      if (!isBareGitDir(path)) return walkChildren(path);
      if (out_.Roots.size() >= static_cast<size_t>(max_)) return capped();
      out_.Roots.push_back(resolveRootIdentity(path, path, kKindBare, ""));
      roots_.insert(path);
      return true;
    }
    if (out_.Roots.size() >= static_cast<size_t>(max_)) return capped();
    bool submodule = submodules_.count(path) > 0;
    out_.Roots.push_back(resolveRootIdentity(path, *gitDir, submodule ? kKindSubmodule : kKindWorktree,
                                             submodule ? parentRootPath(path) : ""));
    roots_.insert(path);
    return walkChildren(path);
  }

  bool capped() {
    out_.Capped = true;
    out_.Reason = std::string(kReasonRootCap);
    return false;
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

Discovery DiscoverRoots(const std::shared_ptr<platform::FileSystem>& root, int maxRoots, bool readRemotes,
                        bool summarizeEnvTrees, int64_t envTreeEntryCap) {
  return Discoverer(root, maxRoots, readRemotes, summarizeEnvTrees, envTreeEntryCap).Run();
}

WorkingTreeCounts CountWorkingTreeFiles(platform::FileSystem& root, std::string_view rootPath,
                                        const std::set<std::string>& skip) {
  WorkingTreeCounts counts;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    if (DepthOf(dir) > kMaxWalkDepth) return;
    auto list = root.ReadDir(dir);
    if (!list.ok()) return;
    for (const auto& e : *list) {
      std::string path = Join(dir, e.name);
      switch (e.type) {
        case platform::FileType::kDirectory:
          if (e.name != ".git" && skip.count(path) == 0) walk(path);
          break;
        case platform::FileType::kRegular: ++counts.Files; break;
        case platform::FileType::kSymlink: ++counts.Symlinks; break;
        case platform::FileType::kFifo:
        case platform::FileType::kSocket:
        case platform::FileType::kDevice: ++counts.SpecialFiles; break;
        default: break;
      }
    }
  };
  walk(rootPath.empty() ? "." : std::string(rootPath));
  return counts;
}

}  // namespace tovrik::forest

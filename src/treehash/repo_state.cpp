/*
 * Finds and reads the repository files that describe a working tree's state, starting from a
 * directory and ending at a commit id or a summary of the index. gitDirFor yields the Git
 * directory, and commonDirFor maps that to the directory holding the shared files. resolveHEAD and
 * readRepositoryIndex take the Git directory and work out the common one themselves. Overloads
 * that take a file system wrap readSmall as the reader, so both variants run the same logic.
 */
#include "treehash/repo_state.h"

#include <exception>

#include "base/path.h"
#include "base/strings.h"
#include "gitvault/format/index/index.h"
#include "gitvault/ioutil/io.h"

namespace tovrik::treehash {

base::Result<platform::FileHandle> openRegular(platform::FileSystem& root, std::string_view path) {
  return root.Open(path);
}

base::Result<std::string> readSmall(platform::FileSystem& root, std::string_view path, int64_t limit) {
  // Lstat describes a symbolic link itself, so a link is refused here even when it points at a
  // regular file.
  TOVRIK_ASSIGN_OR_RETURN(platform::FileInfo info, root.Lstat(path));
  if (!info.IsRegular()) return base::NewError(std::string(path) + " is not a regular file");
  auto too_big = [&] { return base::NewError(std::string(path) + " exceeds " + std::to_string(limit) + " bytes"); };
  if (info.size > limit) return too_big();
  TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle f, openRegular(root, path));
  // The size seen above may be out of date by now, so the read carries the limit as well.
  auto data = platform::ReadAllBounded(*f, limit);
  if (!data.ok()) {
    if (base::Is(data.error(), platform::ErrFileTooLarge)) return too_big();
    return data.error();
  }
  return std::move(*data);
}

// The check runs on the joined path, not on the target, so ".." parts are fine while they stay
// inside: "lib" with "../.git/modules/lib" gives ".git/modules/lib", but "../../outside" is
// refused.
std::optional<std::string> joinBelow(std::string_view dir, std::string_view target) {
  std::string joined = base::path::Join({dir, target});
  if (base::path::ClimbsOut(joined) || base::path::IsAbs(joined)) return std::nullopt;
  return joined;
}

namespace {

smallReader ReaderOf(platform::FileSystem& root) {
  // The reader holds a reference to root and must not outlive it.
  return [&root](std::string_view path, int64_t limit) { return readSmall(root, path, limit); };
}

std::string Under(std::string_view dir, std::string_view name) { return base::path::Join({dir, name}); }

}  // namespace

std::optional<std::string> gitDirFor(const smallReader& read, platform::FileSystem& root, std::string_view dir) {
  std::string candidate = Under(dir, ".git");
  auto info = root.Lstat(candidate);
  if (!info.ok()) return std::nullopt;
  if (info->IsDirectory()) return candidate;
  if (!info->IsRegular()) return std::nullopt;
  auto content = read(candidate, kSmallFileLimit);
  if (!content.ok()) return std::nullopt;
  std::string_view line = *content;
  // Just the first line counts. Without a newline find returns npos, and substr then keeps the
  // whole content.
  line = line.substr(0, line.find('\n'));
  line = base::TrimSpaceASCII(line);
  if (!base::HasPrefix(line, "gitdir:")) return std::nullopt;
  std::string_view target = base::TrimSpaceASCII(line.substr(7));
  // Tests the target before the join, since joining could hide that it was absolute. The directory
  // it names is not checked for existence.
  if (target.empty() || target.front() == '/' || base::ContainsByte(target, '\\')) return std::nullopt;
  return joinBelow(dir, target);
}

std::optional<std::string> gitDirFor(platform::FileSystem& root, std::string_view dir) {
  return gitDirFor(ReaderOf(root), root, dir);
}

// Each failure falls back to the Git directory: no readable file, blank text, an absolute path or
// one that climbs out. For ".git/worktrees/w", the text "../.." gives ".git".
std::string commonDirFor(const smallReader& read, std::string_view gitDir) {
  auto content = read(Under(gitDir, "commondir"), kSmallFileLimit);
  if (!content.ok()) return std::string(gitDir);
  std::string_view text = base::TrimSpaceASCII(*content);
  if (text.empty() || text.front() == '/') return std::string(gitDir);
  auto joined = joinBelow(gitDir, text);
  return joined ? *joined : std::string(gitDir);
}

std::string commonDirFor(platform::FileSystem& root, std::string_view gitDir) {
  return commonDirFor(ReaderOf(root), gitDir);
}

namespace {

bool IsHexId(std::string_view s, size_t len) {
  if (s.size() != len) return false;
  for (char c : s) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

base::Result<std::string> resolveHEAD(const smallReader& read, std::string_view gitDir, std::string_view format) {
  auto head = read(Under(gitDir, "HEAD"), kSmallFileLimit);
  if (!head.ok()) return ErrHEADUnresolvable;
  std::string common = commonDirFor(read, gitDir);
  size_t id_len = format == "sha256" ? 64 : 40;
  std::string text(base::TrimSpaceASCII(*head));
  // Each pass either follows one reference or checks the final id, so a chain of seven references
  // resolves on the eighth pass and a longer one fails. The bound also ends reference cycles.
  for (int step = 0; step < 8; ++step) {
    if (base::HasPrefix(text, "ref:")) {
      std::string name(base::TrimSpaceASCII(std::string_view(text).substr(4)));
      // Refusing ".." keeps the name below refs/ after the join cleans it.
      if (!base::HasPrefix(name, "refs/") || base::Contains(name, "..")) return ErrHEADUnresolvable;
      auto ref = read(Under(gitDir, name), kSmallFileLimit);
      // The worktree's own reference wins over the shared one, and packed-refs is consulted when
      // neither can be read.
      if (!ref.ok()) ref = read(Under(common, name), kSmallFileLimit);
      if (ref.ok()) {
        text = std::string(base::TrimSpaceASCII(*ref));
        continue;
      }
      auto packed = read(Under(common, "packed-refs"), kLargeFileLimit);
      if (!packed.ok()) return ErrHEADUnresolvable;
      bool found = false;
      std::string_view all = *packed;
      size_t pos = 0;
      while (pos < all.size() && !found) {
        size_t nl = all.find('\n', pos);
        if (nl == std::string_view::npos) nl = all.size();
        std::string_view line = base::TrimSpaceASCII(all.substr(pos, nl - pos));
        pos = nl + 1;
        auto cut = base::Cut(line, " ");
        // A header line has other text after its first space and a "^" line has no space, so
        // neither equals the name. The id found is validated by the next pass.
        if (cut.found && cut.after == name) {
          text = std::string(cut.before);
          found = true;
        }
      }
      if (!found) return ErrHEADUnresolvable;
      continue;
    }
    if (!IsHexId(text, id_len)) return ErrHEADUnresolvable;
    return base::ToLowerASCII(text);
  }
  return ErrHEADUnresolvable;
}

base::Result<std::string> resolveHEAD(platform::FileSystem& root, std::string_view gitDir, std::string_view format) {
  return resolveHEAD(ReaderOf(root), gitDir, format);
}

base::Result<repositoryIndex> readRepositoryIndex(platform::FileSystem& root, std::string_view gitDir) {
  std::string common = commonDirFor(root, gitDir);
  auto config = readSmall(root, Under(common, "config"), kSmallFileLimit);
  if (config.ok()) {
    std::string lower = base::ToLowerASCII(*config);
    // Looks for two words anywhere in the lower-cased text instead of parsing the settings. A
    // config that cannot be read does not stop the index from being tried.
    if (base::Contains(lower, "objectformat") && base::Contains(lower, "sha256")) return ErrNotSHA1;
  }
  TOVRIK_ASSIGN_OR_RETURN(std::string bytes, readSmall(root, Under(gitDir, "index"), kLargeFileLimit));
  gitvault::format::index::Index idx;
  // Exceptions thrown while decoding become error results, so callers handle one kind of failure.
  try {
    gitvault::ioutil::BytesReader src(bytes);
    auto dec = gitvault::format::index::NewDecoder(&src);
    TOVRIK_RETURN_IF_ERROR(dec->Decode(&idx));
  } catch (const std::exception& e) {
    return base::NewError(std::string("index decode failed: ") + e.what());
  } catch (...) {
    return base::NewError("index decode failed: unknown fault");
  }
  repositoryIndex out;
  for (const auto& e : idx.Entries) {
    out.tracked.insert(e.Name);
    bool gitlink = e.Mode == gitvault::filemode::ModeGitlink;
    if (e.Stage == 0 && !gitlink) out.blobs[e.Name] = e.Hash.String();
    for (std::string dir = base::path::Dir(e.Name); dir != "." && dir != "/" && !dir.empty();
         dir = base::path::Dir(dir)) {
      // A directory already in the set had its parents added with it, so the climb can stop. After
      // "a/b/c.txt" adds "a/b" and "a", "a/d.txt" stops at "a".
      if (!out.trackedDirs.insert(dir).second) break;
    }
    if (gitlink) out.gitlinks[e.Name] = e.Hash.String();
    if (e.SkipWorktree) ++out.skipWorktree;
  }
  return out;
}

}  // namespace tovrik::treehash

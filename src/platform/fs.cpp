/*
 * Provides the path check, the sub-view and the bounded read loops that sit on top of any
 * `FileSystem`. A sub-view turns each path into one below its prefix and hands it to the parent; a
 * file it opens keeps the parent's handle and shows the shorter path. Whole-file reads go from
 * `ReadFileBounded` through `ReadAllBounded` and `ReadPrefix` to `ReadUpTo`, which owns buffer
 * growth and the byte bound. Read positions are passed along or held in local variables, so these
 * helpers keep no state between calls.
 */
#include "platform/fs.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/path.h"

namespace tovrik::platform {

// The parts are views into `path`, so the caller's text must outlive them. "./sub//b.txt" gives
// "sub" and "b.txt".
base::Result<std::vector<std::string_view>> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty() || path == ".") return parts;
  if (path.front() == '/') return base::Wrap(ErrInvalidPath, "absolute path");
  if (path.find('\0') != std::string_view::npos) return base::Wrap(ErrInvalidPath, "path holds NUL");
  size_t start = 0;
  // With `<=`, a trailing slash costs one more round on an empty part, which is dropped; the last
  // round sets `start` to size + 1 and ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    // Refused wherever it stands: "sub/../a.txt" fails although it would stay inside the root.
    if (part == "..") return base::Wrap(ErrInvalidPath, "path climbs above the root");
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

namespace {

// A file of a sub-view: reads go to the parent's file; the path is the one the sub-view was asked for.
class SubFile final : public File {
 public:
  SubFile(FileHandle inner, std::string path) : inner_(std::move(inner)), path_(std::move(path)) {}
  base::Result<size_t> ReadAt(std::span<uint8_t> buf, int64_t offset) override { return inner_->ReadAt(buf, offset); }
  const FileInfo& Info() const override { return inner_->Info(); }
  const std::string& Path() const override { return path_; }
  std::shared_ptr<const MappedFile> Map(bool populate) override { return inner_->Map(populate); }

 private:
  FileHandle inner_;
  std::string path_;
};

// `prefix_` is never empty and has no slash at either end, because `NewSubFileSystem` builds it
// from checked parts.
class SubFileSystem final : public FileSystem {
 public:
  SubFileSystem(std::shared_ptr<FileSystem> parent, std::string prefix)
      : parent_(std::move(parent)), prefix_(std::move(prefix)) {}

  base::Result<FileHandle> Open(std::string_view path) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string full, Full(path, "open"));
    TOVRIK_ASSIGN_OR_RETURN(FileHandle f, parent_->Open(full));
    return FileHandle(std::make_shared<SubFile>(std::move(f), std::string(path)));
  }
  base::Result<FileInfo> Lstat(std::string_view path) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string full, Full(path, "lstat"));
    return parent_->Lstat(full);
  }
  base::Result<FileInfo> Stat(std::string_view path) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string full, Full(path, "stat"));
    return parent_->Stat(full);
  }
  base::Result<std::vector<DirEntry>> ReadDir(std::string_view path) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string full, Full(path, "readdir"));
    return parent_->ReadDir(full);
  }
  base::Result<std::vector<DirEntry>> ReadDirTypes(std::string_view path) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string full, Full(path, "readdir"));
    return parent_->ReadDirTypes(full);
  }
  base::Result<std::string> ReadLink(std::string_view path, size_t limit) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string full, Full(path, "readlink"));
    return parent_->ReadLink(full, limit);
  }
  // Asks the parent each time, so nested views add one prefix per level: "/" with "sub" gives
  // "/sub".
  std::string RootPath() const override { return base::path::Join({parent_->RootPath(), prefix_}); }

 private:
  // The path below the parent's root; the checks are made here so that nothing climbs out of the prefix.
  base::Result<std::string> Full(std::string_view path, std::string_view op) const {
    auto parts = SplitPath(path);
    if (!parts.ok()) return base::Wrap(parts.error(), std::string(op) + " " + std::string(path));
    // With prefix "sub", "./deeper//c" becomes "sub/deeper/c" and "" becomes "sub", the view's own
    // root.
    std::string full = prefix_;
    for (auto p : *parts) full.append("/").append(p);
    return full;
  }

  std::shared_ptr<FileSystem> parent_;
  std::string prefix_;
};

}  // namespace

std::shared_ptr<const MappedFile> File::Map(bool) { return nullptr; }

base::Result<std::string> FileSystem::ReadLink(std::string_view path, size_t) {
  return base::NewError("readlink " + std::string(path) + ": symbolic links cannot be read in this view");
}

base::Result<FileInfo> Directories::Lstat(std::string_view path) {
  return base::NewError("lstat " + std::string(path) + ": paths cannot be looked up in this view");
}

base::Result<std::shared_ptr<FileSystem>> NewSubFileSystem(std::shared_ptr<FileSystem> fs, std::string_view dir) {
  auto parts = SplitPath(dir);
  if (!parts.ok()) return base::Wrap(parts.error(), "chroot " + std::string(dir));
  // Returns the same object, not a wrapper, so a `SubFileSystem` is never made with an empty
  // prefix.
  if (parts->empty()) return fs;
  TOVRIK_ASSIGN_OR_RETURN(FileInfo info, fs->Stat(dir));
  if (!info.IsDirectory()) return base::Wrap(ErrNotDirectory, "chroot " + std::string(dir));
  // Rebuilt from the parts rather than copied from `dir`: "./sub//deeper/" is stored as
  // "sub/deeper".
  std::string prefix;
  for (auto p : *parts) {
    if (!prefix.empty()) prefix.push_back('/');
    prefix.append(p);
  }
  return std::shared_ptr<FileSystem>(std::make_shared<SubFileSystem>(std::move(fs), std::move(prefix)));
}

base::Result<size_t> ReadFullAt(File& file, std::span<uint8_t> buf, int64_t offset) {
  size_t done = 0;
  while (done < buf.size()) {
    auto n = file.ReadAt(buf.subspan(done), offset + static_cast<int64_t>(done));
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

// Between rounds `used` equals the filled part of `buf`, and `buf` never grows past `max`. With
// max 10000, hint 10 and a 5000-byte source, the sizes run 10, 522, 1044, 2088, 4176, 8352, then
// shrink to 5000.
base::Result<std::string> ReadUpTo(const ChunkSource& next, int64_t max, int64_t hint, bool hint_checked) {
  std::string buf;
  if (max <= 0) return buf;
  constexpr int64_t kMaxFirst = 1048577;
  int64_t cap = hint_checked ? std::min(max, hint) : std::min({max, hint, kMaxFirst});
  // A zero or negative hint counts as no hint.
  if (cap <= 0) cap = std::min<int64_t>(max, 512);
  buf.resize(static_cast<size_t>(cap));
  size_t used = 0;
  for (;;) {
    while (used < buf.size()) {
      auto n = next(std::span<uint8_t>(reinterpret_cast<uint8_t*>(buf.data()) + used, buf.size() - used));
      if (!n.ok()) return n.error();
      if (*n == 0) {
        buf.resize(used);
        return buf;
      }
      used += *n;
    }
    const int64_t have = static_cast<int64_t>(buf.size());
    // Returning before the probe keeps the total asked for within `max`.
    if (have >= max) return buf;
    // Full but below the bound: probe one byte before growing, so an exact-size source costs no second buffer.
    uint8_t probe = 0;
    auto n = next(std::span<uint8_t>(&probe, 1));
    if (!n.ok()) return n.error();
    if (*n == 0) return buf;
    // Doubles, by at least 512 bytes; capping at `max - have` also keeps the sum below from
    // overflowing.
    int64_t grow = std::min(std::max<int64_t>(have, 512), max - have);
    // Stops at the hint on the way up: for hint 3145733 the buffer goes 1048577, 2097154, 3145733
    // instead of overshooting.
    if (hint > have) grow = std::min(grow, std::max<int64_t>(hint - have, 1));
    grow = std::max<int64_t>(grow, 1);
    buf.resize(static_cast<size_t>(have + grow));
    // The probe took this byte from the source, so it must go in ahead of the next read.
    buf[used++] = static_cast<char>(probe);
  }
}

base::Result<std::string> ReadPrefix(File& file, int64_t max) {
  int64_t offset = 0;
  return ReadUpTo(
      [&](std::span<uint8_t> buf) -> base::Result<size_t> {
        TOVRIK_ASSIGN_OR_RETURN(size_t n, file.ReadAt(buf, offset));
        // Advances by the count returned, not the size asked for, so a short read leaves no gap.
        offset += static_cast<int64_t>(n);
        return n;
      },
      max, file.Info().size);
}

base::Result<std::string> ReadAllBounded(File& file, int64_t limit) {
  if (limit < 0) limit = 0;
  // The extra byte tells a file of exactly `limit` bytes from a longer one: with limit 9, a
  // 10-byte file yields 10 bytes and is refused. At the largest int64_t the addition would
  // overflow, so it is skipped.
  const int64_t max = limit == std::numeric_limits<int64_t>::max() ? limit : limit + 1;
  auto data = ReadPrefix(file, max);
  if (!data.ok()) return base::Wrap(data.error(), "read " + file.Path());
  if (static_cast<int64_t>(data->size()) > limit) {
    return base::Wrap(ErrFileTooLarge, "read " + file.Path() + ": more than " + std::to_string(limit) + " bytes");
  }
  return std::move(data).value();
}

base::Result<std::string> ReadFileBounded(FileSystem& fs, std::string_view path, int64_t limit) {
  auto file = fs.Open(path);
  if (!file.ok()) return file.error();
  return ReadAllBounded(**file, limit);
}

}  // namespace tovrik::platform

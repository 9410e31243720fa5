// The file-system seam: every read of the scan, Git and digest code goes through a `FileSystem`.
//
// A `FileSystem` is confined to one root directory. Paths given to it are relative to that root, slash-separated,
// without "..", NUL or a leading "/"; "" and "." name the root itself. No symbolic link is followed anywhere on a
// path: a link met on the way fails the call with `ErrSymlink` (links stand for reparse points of the target
// platform). `Open` accepts regular files only and never blocks on a named pipe or a device.
//
// Files are read through reference-counted handles (`FileHandle`): positional reads never move a shared position,
// so one handle can serve several readers at once; the file is closed when the last holder drops it.
//
// Two implementations: `NewOSFileSystem` (POSIX: openat2 with RESOLVE_BENEATH|RESOLVE_NO_SYMLINKS, or a walk with
// O_NOFOLLOW per component where openat2 is missing) and `MemFileSystem` (mem_fs.h), an in-memory fake that
// records every open and read. All methods are safe to call from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::platform {

// Fixed errors; the returned errors wrap them with the path ("open config: file does not exist").
inline const base::Error ErrNotExist = base::NewSentinel("file does not exist");
inline const base::Error ErrNotRegular = base::NewSentinel("not a regular file");
inline const base::Error ErrNotDirectory = base::NewSentinel("not a directory");
inline const base::Error ErrSymlink = base::NewSentinel("symbolic link not followed");
inline const base::Error ErrInvalidPath = base::NewSentinel("invalid path");
inline const base::Error ErrFileTooLarge = base::NewSentinel("file too large");
inline const base::Error ErrPermission = base::NewSentinel("permission denied");
// A path longer than the system takes; the error's text keeps the system's own message.
inline const base::Error ErrNameTooLong = base::NewSentinel("file name too long");
inline const base::Error ErrLinkTargetTooLong = base::NewSentinel("symbolic link target too long");

enum class FileType : uint8_t { kRegular, kDirectory, kSymlink, kFifo, kSocket, kDevice, kOther };

struct FileInfo {
  FileType type = FileType::kOther;
  int64_t size = 0;      // bytes; 0 for anything but regular files and links
  uint32_t mode = 0;     // permission bits (07777)
  int64_t mtime_ns = 0;  // modification time, nanoseconds since the Unix epoch

  bool IsRegular() const { return type == FileType::kRegular; }
  bool IsDirectory() const { return type == FileType::kDirectory; }
};

struct DirEntry {
  std::string name;
  FileType type = FileType::kOther;  // the entry itself (a link is kSymlink)
  // The entry's own metadata (not following a link) when the listing took it, as `Lstat` would give it at that
  // moment; absent when the implementation does not take it or it could not be read (callers then ask `Lstat`).
  std::optional<FileInfo> info;
};

// The bytes of a whole file mapped read-only into memory; they stay valid while this lives.
class MappedFile {
 public:
  virtual ~MappedFile() = default;
  virtual std::string_view Bytes() const = 0;
};

// An open regular file. Thread-safe: positional reads share no state.
class File {
 public:
  virtual ~File() = default;
  // The whole file (as large as Info() says) mapped read-only, its pages read in at once when `populate`; none
  // when it cannot be mapped (empty, or not a mappable file), and callers read it instead. A mapping is for files
  // that are never rewritten in place, such as Git's pack files: touching bytes cut off by a later truncation
  // would end the process.
  virtual std::shared_ptr<const MappedFile> Map(bool populate);
  // Reads up to buf.size() bytes at `offset`; returns the count, 0 only at or past the end of the file.
  // A short count is not an error: callers loop (see ReadFullAt).
  virtual base::Result<size_t> ReadAt(std::span<uint8_t> buf, int64_t offset) = 0;
  // The metadata taken right after opening (fstat).
  virtual const FileInfo& Info() const = 0;
  // The root-relative path it was opened with.
  virtual const std::string& Path() const = 0;
};

using FileHandle = std::shared_ptr<File>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file read-only. Fails with ErrNotExist, ErrNotRegular (directory, FIFO, device, socket),
  // ErrSymlink (a link anywhere on the path), ErrInvalidPath, ErrPermission or the system's error.
  virtual base::Result<FileHandle> Open(std::string_view path) = 0;
  // Metadata of the entry itself; a final link is reported as kSymlink, links before it fail with ErrSymlink.
  virtual base::Result<FileInfo> Lstat(std::string_view path) = 0;
  // Metadata of the entry; a final link is followed when its target stays under the root and has no further link.
  virtual base::Result<FileInfo> Stat(std::string_view path) = 0;
  // The entries of a directory ("." and ".." left out), sorted by name in byte order.
  virtual base::Result<std::vector<DirEntry>> ReadDir(std::string_view path) = 0;
  // The same listing for callers that need only to tell directories from the rest: an entry the listing itself
  // names as something other than a directory keeps that type and may come without `info` (no look-up is made for
  // it); directories, and entries the listing cannot type, are looked up as ReadDir does, so an entry whose
  // look-up fails reads as kOther exactly as there. The default is ReadDir.
  virtual base::Result<std::vector<DirEntry>> ReadDirTypes(std::string_view path) { return ReadDir(path); }
  // The target of the symbolic link at `path`, as stored (the link is read, never followed; a link before it fails
  // with ErrSymlink). A target longer than `limit` bytes fails with ErrLinkTargetTooLong; an entry that is no link
  // fails with the system's "invalid argument". A view that cannot read links fails every call.
  virtual base::Result<std::string> ReadLink(std::string_view path, size_t limit);
  // The absolute, slash-separated, lexically cleaned path of the root directory ("/" for an in-memory view).
  // Used to make absolute paths relative to the view and to tell views apart; never opened by name again.
  virtual std::string RootPath() const { return "/"; }
};

// A FileSystem over the directory `root` (absolute or relative to the working directory). The root is looked up
// following links, its last component's included (a root named through a link is the directory the link leads
// to); confinement starts below it. `RootPath` stays the path as named. `force_walk` selects the per-component
// O_NOFOLLOW walk even where openat2 works (tests cover both ways).
base::Result<std::shared_ptr<FileSystem>> NewOSFileSystem(const std::string& root, bool force_walk = false);

// The file system as the paths a user types name it: the working directory, links resolved on request, and
// confined views over directories named by absolute path. Code that starts from such a path (finding the
// repository of a directory, climbing to its parents) asks here; below a directory it found, it reads through the
// view it was given. Two implementations: `OSDirectories` and `NewMemDirectories` (mem_fs.h). Thread-safe.
class Directories {
 public:
  virtual ~Directories() = default;
  // `path` made absolute against the working directory, otherwise as written (not cleaned, links kept): "" names
  // the working directory. Fails only when the working directory cannot be named.
  virtual base::Result<std::string> Absolute(std::string_view path) = 0;
  // The absolute, clean path of the existing entry `path` with every symbolic link on it resolved. Failure wraps
  // ErrNotExist, ErrNotDirectory, ErrSymlink (too many links), ErrPermission or the system's error, with the text
  // "<path>: <system message>".
  virtual base::Result<std::string> Canonical(std::string_view path) = 0;
  // Metadata of the entry `path` names (absolute, or relative to the working directory), a final link not
  // followed (reported as kSymlink); links before it are followed as the system follows them, and a name ending in
  // "/" names what the entry leads to. Failure wraps ErrNotExist, ErrNotDirectory, ErrSymlink (too many links),
  // ErrPermission or the system's error, with the text "lstat <path>: <system message>", the message's first letter
  // in lower case. A view that cannot look paths up fails every call.
  virtual base::Result<FileInfo> Lstat(std::string_view path);
  // A confined view over the directory `dir` (absolute, or relative to the working directory), as NewOSFileSystem
  // gives one: every link on the way is followed, the last component's included; the target must be a directory
  // (else ErrNotDirectory).
  virtual base::Result<std::shared_ptr<FileSystem>> OpenDir(const std::string& dir) = 0;
};

// The operating system's directories (one shared instance).
std::shared_ptr<Directories> OSDirectories();

// A view rooted at the directory `dir` of `fs` (a path under its root, checked like every other): every call is
// passed on to `fs` with `dir` in front, so the sub-view is confined by the parent's rules and reaches nothing
// outside `dir`. Files it opens report paths relative to the sub-view. Fails when `dir` is no directory
// (ErrNotExist, ErrNotDirectory, ErrSymlink, ...). "" and "." give a view equal to `fs`.
base::Result<std::shared_ptr<FileSystem>> NewSubFileSystem(std::shared_ptr<FileSystem> fs, std::string_view dir);

// Reads `n` bytes at `offset` unless the file ends first; returns the bytes read (fewer only at the end).
base::Result<size_t> ReadFullAt(File& file, std::span<uint8_t> buf, int64_t offset);

// A source of bytes read from its start: fills (part of) `buf` and returns the count, 0 only at its end.
using ChunkSource = std::function<base::Result<size_t>(std::span<uint8_t> buf)>;

// The one bounded-read loop every reader of files and streams goes through: at most `max` bytes from `next`, fewer
// when it ends first; its failure is returned as it is. The first buffer holds min(max, hint, 1 MiB + 1) bytes (see
// below) (512 with no hint); a full buffer below `max` is probed with a one-byte read before it grows, so a source
// whose size matches its hint costs one allocation. All reads together never ask for more than `max` bytes. A hint is a
// claim (a stored object's header, a size read before the bytes), so the first buffer trusts only its first MiB; a
// caller that has already held the hint to `max` passes `hint_checked`, and the first buffer is the whole hint, which
// spares a large file its chain of doubling buffers.
base::Result<std::string> ReadUpTo(const ChunkSource& next, int64_t max, int64_t hint, bool hint_checked = false);
// At most `max` bytes of `file` from its start (the hint: its size when it was opened). Failures as ReadAt's.
base::Result<std::string> ReadPrefix(File& file, int64_t max);

// Reads a whole regular file of at most `limit` bytes. A file that holds more fails with ErrFileTooLarge
// (wrapped with the path); at most limit + 1 bytes are read, whatever size the metadata claims.
base::Result<std::string> ReadFileBounded(FileSystem& fs, std::string_view path, int64_t limit);
// The same over an open file.
base::Result<std::string> ReadAllBounded(File& file, int64_t limit);

// Checks a root-relative path and splits it into its components ("" and "." give none).
base::Result<std::vector<std::string_view>> SplitPath(std::string_view path);

}  // namespace tovrik::platform

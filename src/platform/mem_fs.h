// An in-memory FileSystem for tests. It keeps a tree of directories, regular files, links and "special" entries
// (FIFOs and the like) and records every call, so a test can prove which files were opened and how many bytes
// each read asked for. It applies the same confinement and regular-file rules as the real one.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace tovrik::platform {

struct FsEvent {
  enum Kind : uint8_t { kOpen, kRead, kLstat, kStat, kReadDir, kReadLink };
  Kind kind;
  std::string path;
  int64_t offset = 0;  // kRead: where the read started
  size_t length = 0;   // kRead: bytes asked for
  bool ok = true;      // whether the call succeeded
};

class MemFileSystem final : public FileSystem {
 public:
  MemFileSystem();

  // Builders; parent directories are created as needed.
  void AddFile(std::string_view path, std::string content, uint32_t mode = 0644);
  void AddDir(std::string_view path);
  void AddSymlink(std::string_view path, std::string target);
  void AddSpecial(std::string_view path, FileType type);  // a FIFO, socket or device node
  void Remove(std::string_view path);

  base::Result<FileHandle> Open(std::string_view path) override;
  base::Result<FileInfo> Lstat(std::string_view path) override;
  base::Result<FileInfo> Stat(std::string_view path) override;
  base::Result<std::vector<DirEntry>> ReadDir(std::string_view path) override;
  base::Result<std::string> ReadLink(std::string_view path, size_t limit) override;

  std::vector<FsEvent> Events() const;
  void ClearEvents();
  // Paths opened successfully, in call order.
  std::vector<std::string> Opened() const;
  // Total bytes asked for by reads of `path`.
  size_t BytesRequested(std::string_view path) const;

  // Records a read of an open file (used by the file handles).
  void RecordRead(const std::string& path, int64_t offset, size_t length);

 private:
  struct Node {
    FileType type = FileType::kDirectory;
    std::shared_ptr<const std::string> content;  // regular files
    std::string target;                          // links
    uint32_t mode = 0755;
  };
  // Looks a path up; links are refused everywhere but, with `lstat`, at the end.
  base::Result<const Node*> Find(std::string_view path, bool lstat, std::string_view op) const;
  void Record(FsEvent e) const;
  static std::string Key(const std::vector<std::string_view>& parts);
  void MakeParents(const std::vector<std::string_view>& parts);

  mutable std::mutex mu_;
  std::map<std::string, Node> nodes_;  // key: cleaned path, "" for the root
  mutable std::vector<FsEvent> events_;
};

// Directories over an in-memory file system: absolute path "/a/b" names the entry "a/b" of `fs`, and relative
// paths are read against `cwd` (an absolute path). Links are resolved the way the system resolves them, a target
// that climbs above "/" staying at "/". Views are sub-views of `fs`, so its event log sees every call.
std::shared_ptr<Directories> NewMemDirectories(std::shared_ptr<MemFileSystem> fs, std::string cwd = "/");

}  // namespace tovrik::platform

// Files a command writes at a path the caller names (run statistics, profiles): written whole or not at all.
//
// The bytes go to a new file beside the target (created exclusively, never through a link, close-on-exec, no
// controlling terminal), which replaces the target by rename only once every byte is written. So a link at the
// path is never followed (the rename replaces the link itself, not what it names), a short write (a full disk, a
// file-size limit) leaves no partial file behind, and a reader never sees half a document. A path that is a
// symbolic link, a directory, a named pipe or any other non-regular entry is refused before anything is written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tovrik::platform {

class OutputFile {
 public:
  // Checks the path and creates the new file beside it. Fails with "refusing to write through a symbolic link",
  // "is a directory", "not a regular file" or the system's error (a missing directory among them).
  static base::Result<std::unique_ptr<OutputFile>> Create(const std::string& path);
  ~OutputFile();  // removes the new file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends all of `bytes`; a failed or short write is the system's error, after which only the destructor
  // remains (the new file is removed).
  base::Error Write(std::string_view bytes);
  // Checks the path again, closes the new file and renames it over the path.
  base::Error Commit();

 private:
  OutputFile(std::string path, std::string temp, int fd) : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
  void Discard();

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

// Create, Write and Commit in one.
base::Error WriteOutputFile(const std::string& path, std::string_view bytes);

}  // namespace tovrik::platform

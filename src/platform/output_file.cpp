/*
 * Writes a file so that its path changes only at the very end. Create opens a temporary file
 * beside the target, Write appends to it, and Commit renames it over the target. fd_ and temp_
 * record what is left to clean up: Discard closes and unlinks what they still name, so an object
 * destroyed without a successful Commit leaves the target as it was. After a failure or a Commit,
 * further calls get EBADF.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/system.h"

namespace tovrik::platform {
namespace {

base::Error SystemError(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return base::NewError(std::move(text));
}

// Nothing, when the path is absent or a regular file; else why it cannot be written.
base::Error CheckTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? base::Error() : SystemError(errno);
  }
  if (S_ISLNK(st.st_mode)) return base::NewError("refusing to write through a symbolic link");
  if (S_ISDIR(st.st_mode)) return base::NewError("is a directory");
  if (!S_ISREG(st.st_mode)) return base::NewError("not a regular file");
  return base::Error();
}

}  // namespace

base::Result<std::unique_ptr<OutputFile>> OutputFile::Create(const std::string& path) {
  if (path.empty()) return SystemError(ENOENT);
  TOVRIK_RETURN_IF_ERROR(CheckTarget(path));
  const size_t slash = path.rfind('/');
  // "out/a.txt" splits into "out/" and "a.txt", giving a name like "out/.a.txt.tmp-0012ab34".
  // Sharing the directory keeps the rename within one directory.
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rd()));
    std::string temp = dir + "." + base + ".tmp-" + suffix;
    // The kernel applies the umask, so a new file gets the permissions of any file the user creates.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return std::unique_ptr<OutputFile>(new OutputFile(path, std::move(temp), fd));
    // O_EXCL refuses a name already taken, and only then is another suffix worth trying.
    if (errno != EEXIST) return SystemError(errno);
  }
  return SystemError(EEXIST);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

base::Error OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return SystemError(EBADF);
  if (const int err = WriteAllFd(fd_, bytes.data(), bytes.size()); err != 0) {
    failed_ = true;
    Discard();
    return SystemError(err);
  }
  return base::Error();
}

base::Error OutputFile::Commit() {
  if (fd_ < 0 || failed_) return SystemError(EBADF);
  // Checked again because the target may have become a link or a directory since Create.
  if (base::Error err = CheckTarget(path_)) {
    Discard();
    return err;
  }
  // Closed before the rename, as close can still report a failed write. fd_ is cleared either way,
  // so Discard does not close it twice.
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) {
    const int err = errno;
    Discard();
    return SystemError(err);
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    // Saved before Discard, whose calls may change errno.
    const int err = errno;
    Discard();
    return SystemError(err);
  }
  // The temporary name is gone, so the destructor has nothing to unlink.
  temp_.clear();
  return base::Error();
}

base::Error WriteOutputFile(const std::string& path, std::string_view bytes) {
  TOVRIK_ASSIGN_OR_RETURN(std::unique_ptr<OutputFile> file, OutputFile::Create(path));
  // An early return destroys the file object, which removes the temporary file.
  TOVRIK_RETURN_IF_ERROR(file->Write(bytes));
  return file->Commit();
}

}  // namespace tovrik::platform

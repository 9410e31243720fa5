#include "treehash/root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tovrik::treehash {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

base::Error Errno(int err, std::string_view path) {
  std::string ctx = "readlink " + std::string(path);
  if (err == ENOENT) return base::Wrap(platform::ErrNotExist, ctx);
  if (err == ELOOP || err == EXDEV) return base::Wrap(platform::ErrSymlink, ctx);
  if (err == EACCES || err == EPERM) return base::Wrap(platform::ErrPermission, ctx);
  return base::NewError(ctx + ": " + std::strerror(err));
}

// Opens the directory `rel` below `root` with no link followed on the way: openat2 where the kernel has it,
// else one O_NOFOLLOW step per component.
base::Result<Fd> OpenDirBeneath(int root, const std::vector<std::string_view>& parts, std::string_view path) {
  std::string rel;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) rel.push_back('/');
    rel.append(parts[i]);
  }
  if (rel.empty()) rel = ".";
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  if (fd >= 0) return Fd(static_cast<int>(fd));
  if (errno != ENOSYS && errno != EPERM) return Errno(errno == ENOTDIR ? ELOOP : errno, path);
  Fd cur(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (cur.get() < 0) return Errno(errno, path);
  for (auto part : parts) {
    std::string name(part);
    Fd next(::openat(cur.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (next.get() < 0) return Errno(errno == ENOTDIR ? ELOOP : errno, path);
    cur = std::move(next);
  }
  return cur;
}

}  // namespace

base::Result<Root> OpenRoot(const std::string& dir) {
  std::error_code ec;
  std::string abs = std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (ec) abs = dir;
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  TOVRIK_ASSIGN_OR_RETURN(auto fs, platform::NewOSFileSystem(abs));
  int raw = ::open(abs.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (raw < 0) return base::NewError("open root " + abs + ": " + std::strerror(errno));
  auto root_fd = std::make_shared<Fd>(raw);
  Root root;
  root.fs = std::move(fs);
  root.readLink = [root_fd](std::string_view path, size_t limit) -> base::Result<std::string> {
    TOVRIK_ASSIGN_OR_RETURN(auto parts, platform::SplitPath(path));
    if (parts.empty()) return Errno(EINVAL, path);
    std::vector<std::string_view> dir_parts(parts.begin(), parts.end() - 1);
    TOVRIK_ASSIGN_OR_RETURN(Fd d, OpenDirBeneath(root_fd->get(), dir_parts, path));
    std::string name(parts.back());
    std::string buf(limit + 1, '\0');
    ssize_t n = ::readlinkat(d.get(), name.c_str(), buf.data(), buf.size());
    if (n < 0) return Errno(errno, path);
    if (static_cast<size_t>(n) > limit) return base::Wrap(ErrLinkTargetTooLong, "readlink " + std::string(path));
    buf.resize(static_cast<size_t>(n));
    return buf;
  };
  return root;
}

}  // namespace tovrik::treehash

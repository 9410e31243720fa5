#include "treehash/root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

base::Error Errno(int err, std::string_view path, std::string_view op = "readlink") {
  std::string ctx = std::string(op) + " " + (path.empty() ? std::string(".") : std::string(path));
  if (err == ENOENT) return base::Wrap(platform::ErrNotExist, ctx);
  if (err == ELOOP || err == EXDEV) return base::Wrap(platform::ErrSymlink, ctx);
  if (err == EACCES || err == EPERM) return base::Wrap(platform::ErrPermission, ctx);
  return base::NewError(ctx + ": " + std::strerror(err));
}

// Opens the directory `rel` below `root` with no link followed on the way: openat2 where the kernel has it,
// else one O_NOFOLLOW step per component. `readable` opens it for listing, else as a path handle.
base::Result<Fd> OpenDirBeneath(int root, const std::vector<std::string_view>& parts, std::string_view path,
                                bool readable = false) {
  std::string rel;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) rel.push_back('/');
    rel.append(parts[i]);
  }
  if (rel.empty()) rel = ".";
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  int last_flags = (readable ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  how.flags = static_cast<uint64_t>(last_flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  if (fd >= 0) return Fd(static_cast<int>(fd));
  if (errno != ENOSYS && errno != EPERM) return Errno(errno == ENOTDIR ? ELOOP : errno, path);
  Fd cur(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (cur.get() < 0) return Errno(errno, path);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name(parts[i]);
    int flags = i + 1 == parts.size() ? last_flags : (O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    Fd next(::openat(cur.get(), name.c_str(), flags));
    if (next.get() < 0) return Errno(errno == ENOTDIR ? ELOOP : errno, path);
    cur = std::move(next);
  }
  if (parts.empty() && readable) {
    Fd d(::openat(root, ".", last_flags));
    if (d.get() < 0) return Errno(errno, path);
    return d;
  }
  return cur;
}

platform::FileType TypeOf(mode_t m) {
  if (S_ISREG(m)) return platform::FileType::kRegular;
  if (S_ISDIR(m)) return platform::FileType::kDirectory;
  if (S_ISLNK(m)) return platform::FileType::kSymlink;
  if (S_ISFIFO(m)) return platform::FileType::kFifo;
  if (S_ISSOCK(m)) return platform::FileType::kSocket;
  if (S_ISCHR(m) || S_ISBLK(m)) return platform::FileType::kDevice;
  return platform::FileType::kOther;
}

base::Result<std::vector<ListedInfo>> ListBeneath(int root, std::string_view path) {
  TOVRIK_ASSIGN_OR_RETURN(auto parts, platform::SplitPath(path));
  TOVRIK_ASSIGN_OR_RETURN(Fd d, OpenDirBeneath(root, parts, path, true));
  DIR* dir = ::fdopendir(d.get());
  if (dir == nullptr) return Errno(errno, path, "readdir");
  (void)d.release();
  std::vector<ListedInfo> out;
  base::Error err;
  errno = 0;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      err = Errno(errno, std::string(path) + "/" + std::string(name), "lstat");
      break;
    }
    ListedInfo li;
    li.name = std::string(name);
    li.info.type = TypeOf(st.st_mode);
    bool sized = li.info.type == platform::FileType::kRegular || li.info.type == platform::FileType::kSymlink;
    li.info.size = sized ? st.st_size : 0;
    li.info.mode = st.st_mode & 07777;
    li.info.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.push_back(std::move(li));
    errno = 0;
  }
  if (!err && errno != 0) err = Errno(errno, path, "readdir");
  ::closedir(dir);
  if (err) return err;
  std::sort(out.begin(), out.end(), [](const ListedInfo& a, const ListedInfo& b) { return a.name < b.name; });
  return out;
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
  root.listDir = [root_fd](std::string_view path) { return ListBeneath(root_fd->get(), path); };
  return root;
}

}  // namespace tovrik::treehash

// POSIX implementation of the file-system seam.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/path.h"
#include "base/strings.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace tovrik::platform {
namespace {

// Sole owner of a descriptor, with -1 meaning none. Declaring the moves removes the copies, so two
// objects never close the same number.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    // Without this test, a self-move would close the descriptor and then take back -1.
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

FileType TypeOf(mode_t m) {
  if (S_ISREG(m)) return FileType::kRegular;
  if (S_ISDIR(m)) return FileType::kDirectory;
  if (S_ISLNK(m)) return FileType::kSymlink;
  if (S_ISFIFO(m)) return FileType::kFifo;
  if (S_ISSOCK(m)) return FileType::kSocket;
  if (S_ISCHR(m) || S_ISBLK(m)) return FileType::kDevice;
  return FileType::kOther;
}

// Turns a stat result into the record the callers see. Only regular files and links keep their
// size; for a directory or a device it is 0, since st_size there is no count of readable bytes.
FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.type = TypeOf(st.st_mode);
  info.size = (info.type == FileType::kRegular || info.type == FileType::kSymlink) ? st.st_size : 0;
  // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type, which
  // info.type already carries.
  info.mode = st.st_mode & 07777;
  // The seconds are widened to 64 bits before the multiplication, so it cannot overflow a narrower
  // time_t. 2 s and 5 ns give 2000000005.
  info.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return info;
}

// Sorts an errno into the error kinds of the file-system seam, wrapped with the operation and the
// path. An empty path stands for the root and prints as a dot, so ENOENT on it reads "open .". An
// errno without a kind of its own becomes a new error carrying the system's text.
base::Error ErrnoError(int err, std::string_view op, std::string_view path) {
  std::string ctx = std::string(op) + " " + (path.empty() ? std::string(".") : std::string(path));
  switch (err) {
    case ENOENT: return base::Wrap(ErrNotExist, ctx);
    case ENOTDIR: return base::Wrap(ErrNotDirectory, ctx);
    case ELOOP: return base::Wrap(ErrSymlink, ctx);
    // openat2 answers EXDEV when RESOLVE_BENEATH stops a path that leads out of the root.
    case EXDEV: return base::Wrap(ErrInvalidPath, ctx + ": escapes the root");
    case EACCES:
    case EPERM: return base::Wrap(ErrPermission, ctx);
    case ENAMETOOLONG: return base::WrapWithText(ErrNameTooLong, ctx + ": " + std::strerror(err));
    default: return base::NewError(ctx + ": " + std::strerror(err));
  }
}

// Shared by all file systems of the process, so one failed probe spares the others theirs. Relaxed
// order is enough because no other data hangs on the value; a thread that reads a stale 0 merely
// probes again.
std::atomic<int> g_openat2_state{0};  // 0 unknown, 1 works, -1 missing

class OSFile final : public File {
 public:
  OSFile(Fd fd, FileInfo info, std::string path) : fd_(std::move(fd)), info_(info), path_(std::move(path)) {}
  // Reads at most once with success, so the result may be shorter than the buffer. Because an
  // empty buffer is answered first, a 0 from pread means the end of the file. pread leaves the
  // descriptor's own position alone, so concurrent reads do not disturb each other.
  base::Result<size_t> ReadAt(std::span<uint8_t> buf, int64_t offset) override {
    if (offset < 0) return base::NewError("read " + path_ + ": negative offset");
    if (buf.empty()) return size_t{0};
    for (;;) {
      ssize_t n = ::pread(fd_.get(), buf.data(), buf.size(), offset);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN) continue;  // a regular file never really blocks
      return ErrnoError(errno, "read", path_);
    }
  }
  const FileInfo& Info() const override { return info_; }
  const std::string& Path() const override { return path_; }
  // Maps the length recorded when the file was opened, not its length now. An empty file gives
  // nullptr without a system call, as mmap refuses a length of 0; a failed mapping gives nullptr
  // too, not an error.
  std::shared_ptr<const MappedFile> Map(bool populate) override {
    if (info_.size <= 0 || static_cast<uint64_t>(info_.size) > SIZE_MAX) return nullptr;
    const auto size = static_cast<size_t>(info_.size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd_.get(), 0);
    if (p == MAP_FAILED) return nullptr;
    return std::make_shared<Mapping>(static_cast<const char*>(p), size);
  }

 private:
  // Owns the mapped pages and unmaps them when the last shared pointer goes. It needs no
  // descriptor, since a mapping outlasts the close of its file, so it may outlive the OSFile;
  // views from Bytes may not outlive it.
  class Mapping final : public MappedFile {
   public:
    Mapping(const char* p, size_t n) : p_(p), n_(n) {}
    ~Mapping() override { ::munmap(const_cast<char*>(p_), n_); }
    std::string_view Bytes() const override { return {p_, n_}; }

   private:
    const char* p_;
    size_t n_;
  };

  Fd fd_;
  FileInfo info_;
  std::string path_;
};

// Serves paths relative to one root directory. A path is split into components and opened through
// OpenConfined, which starts from the root's descriptor, not its name, so renaming the root
// directory does not change what is reached. Calls about a name itself open its parent this way
// and then look at the last component without following it.
class OSFileSystem final : public FileSystem {
 public:
  OSFileSystem(Fd root, bool force_walk, std::string root_path)
      : root_(std::move(root)), force_walk_(force_walk), root_path_(std::move(root_path)) {}

  std::string RootPath() const override { return root_path_; }

  base::Result<FileHandle> Open(std::string_view path) override {
    auto parts = SplitPath(path);
    if (!parts.ok()) return base::Wrap(parts.error(), "open " + std::string(path));
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. Both matter because the type is checked only after the
    // open, on the descriptor itself, so the file checked is the file handed out.
    auto fd = OpenConfined(*parts, O_RDONLY | O_NONBLOCK | O_NOCTTY, path);
    if (!fd.ok()) return fd.error();
    struct stat st;
    if (::fstat(fd->get(), &st) != 0) return ErrnoError(errno, "stat", path);
    if (!S_ISREG(st.st_mode)) return base::Wrap(ErrNotRegular, "open " + std::string(path));
    return FileHandle(std::make_shared<OSFile>(std::move(*fd), InfoOf(st), std::string(path)));
  }

  base::Result<FileInfo> Lstat(std::string_view path) override {
    auto parts = SplitPath(path);
    if (!parts.ok()) return base::Wrap(parts.error(), "lstat " + std::string(path));
    // The root has no last component to look up in a parent, so its own descriptor is examined.
    if (parts->empty()) return StatFd(root_.get(), path);
    // For "a/b/c" this holds a and b, and c is looked up beneath them. A path of one component
    // leaves it empty, which makes OpenConfined open the root.
    std::vector<std::string_view> dir(parts->begin(), parts->end() - 1);
    auto dfd = OpenConfined(dir, O_PATH | O_DIRECTORY, path);
    if (!dfd.ok()) return dfd.error();
    // A string_view has no NUL at its end, so the name is copied for the system call.
    std::string last(parts->back());
    struct stat st;
    if (::fstatat(dfd->get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrnoError(errno, "lstat", path);
    return InfoOf(st);
  }

  base::Result<FileInfo> Stat(std::string_view path) override {
    // Anything but a link is finished here, failures included. What follows can therefore rely on
    // a path that splits well and has at least one component, as the root is a directory and never
    // a link.
    auto info = Lstat(path);
    if (!info.ok() || info->type != FileType::kSymlink) return info;
    // Follow the final link, confined and with no link in its target.
    auto parts = SplitPath(path);
    std::vector<std::string_view> dir(parts->begin(), parts->end() - 1);
    auto dfd = OpenConfined(dir, O_PATH | O_DIRECTORY, path);
    if (!dfd.ok()) return dfd.error();
    char target[4096];
    std::string last(parts->back());
    ssize_t n = ::readlinkat(dfd->get(), last.c_str(), target, sizeof target - 1);
    if (n < 0) return ErrnoError(errno, "readlink", path);
    // readlinkat writes no NUL, so the length comes from its result.
    std::string_view t(target, static_cast<size_t>(n));
    if (t.empty() || t.front() == '/')
      return base::Wrap(ErrInvalidPath, "stat " + std::string(path) + ": link leaves the root");
    std::string joined;
    for (auto d : dir) joined.append(d).append("/");
    // Resolve ".." lexically against the link's directory.
    std::vector<std::string> stack;
    for (auto d : dir) stack.emplace_back(d);
    size_t s = 0;
    // For the link a/b/l with target "../c/./d" the stack goes from a, b to a, then a, c, then a,
    // c, d. Empty pieces and "." are passed over, so doubled or trailing slashes do no harm. The
    // bound includes t.size() so that the last piece, which no slash ends, is handled as well.
    while (s <= t.size()) {
      size_t e = t.find('/', s);
      if (e == std::string_view::npos) e = t.size();
      std::string_view piece = t.substr(s, e - s);
      // Stepping back over the link's directory by name matches the real parent, because that
      // directory was just opened with no link on the way. With an empty stack, ".." would climb
      // above the root.
      if (piece == "..") {
        if (stack.empty()) return base::Wrap(ErrInvalidPath, "stat " + std::string(path) + ": link leaves the root");
        stack.pop_back();
      } else if (!piece.empty() && piece != ".") {
        stack.emplace_back(piece);
      }
      s = e + 1;
    }
    std::vector<std::string_view> resolved(stack.begin(), stack.end());
    // O_PATH suffices for fstat and needs no read permission on the target. OpenConfined refuses a
    // link anywhere in the resolved path, so a link to another link is an error and no loop can
    // arise.
    auto fd = OpenConfined(resolved, O_PATH, path);
    if (!fd.ok()) return fd.error();
    return StatFd(fd->get(), path);
  }

  base::Result<std::string> ReadLink(std::string_view path, size_t limit) override {
    auto parts = SplitPath(path);
    if (!parts.ok()) return base::Wrap(parts.error(), "readlink " + std::string(path));
    // EINVAL is what the system itself answers for something that is no link, so the root fails
    // like any other directory.
    if (parts->empty()) return ErrnoError(EINVAL, "readlink", path);
    std::vector<std::string_view> dir(parts->begin(), parts->end() - 1);
    auto dfd = OpenConfined(dir, O_PATH | O_DIRECTORY, path);
    if (!dfd.ok()) return dfd.error();
    std::string last(parts->back());
    // One byte more than the limit tells a target that is too long from one that fits exactly.
    std::string target(limit + 1, '\0');
    ssize_t n = ::readlinkat(dfd->get(), last.c_str(), target.data(), target.size());
    if (n < 0) return ErrnoError(errno, "readlink", path);
    // With a limit of 10 the buffer holds 11 bytes: a target of 10 returns 10 and passes, while
    // one of 11 or more returns 11 and is refused.
    if (static_cast<size_t>(n) > limit) return base::Wrap(ErrLinkTargetTooLong, "readlink " + std::string(path));
    target.resize(static_cast<size_t>(n));
    return target;
  }

  base::Result<std::vector<DirEntry>> ReadDir(std::string_view path) override { return List(path, true); }
  base::Result<std::vector<DirEntry>> ReadDirTypes(std::string_view path) override { return List(path, false); }

 private:
  // The listing; `every` looks up each entry, otherwise only directories and entries without a listed type.
  base::Result<std::vector<DirEntry>> List(std::string_view path, bool every) {
    auto parts = SplitPath(path);
    if (!parts.ok()) return base::Wrap(parts.error(), "readdir " + std::string(path));
    // The directory must be open for reading, as records cannot be read through an O_PATH
    // descriptor.
    auto fd = OpenConfined(*parts, O_RDONLY | O_DIRECTORY, path);
    if (!fd.ok()) return fd.error();
    // The kernel's records read straight into one buffer: the directory stream of the C library would check the
    // descriptor again (fcntl and fstat) on every listing, and listings are most of a walk's calls.
    alignas(8) char buf[32768];
    std::vector<DirEntry> out;
    for (;;) {
      // Each call goes on where the last one stopped and fills the buffer with whole records; n is
      // their total in bytes and 0 marks the end.
      const long n = ::syscall(SYS_getdents64, fd->get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoError(errno, "readdir", path);
      }
      if (n == 0) break;
      for (long at = 0; at < n;) {
        // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name (NUL-ended).
        const char* rec = buf + at;
        uint16_t reclen;
        // Copied out rather than read through a cast pointer, which would break the aliasing
        // rules.
        std::memcpy(&reclen, rec + 16, sizeof reclen);
        const unsigned char type = static_cast<unsigned char>(rec[18]);
        const char* cname = rec + 19;
        // Moved on before any of the continues below, which would otherwise read the same record
        // for ever. cname stays valid until the next call refills the buffer.
        at += reclen;
        std::string_view name = cname;
        if (name == "." || name == "..") continue;
        DirEntry entry{std::string(name), FileType::kOther, std::nullopt};
        if (!every) {
          const FileType listed = ListedType(type);
          // The raw type is tested as well because ListedType turns DT_UNKNOWN into kOther, and a
          // file system that lists no types needs the lookup. A regular file leaves here with its
          // type and no metadata.
          if (listed != FileType::kDirectory && type != DT_UNKNOWN) {
            entry.type = listed;
            out.push_back(std::move(entry));
            continue;
          }
        }
        // An entry that cannot be inspected stays in the listing as kOther without metadata.
        struct stat st;
        if (::fstatat(fd->get(), cname, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          entry.type = TypeOf(st.st_mode);
          entry.info = InfoOf(st);
        }
        out.push_back(std::move(entry));
      }
    }
    // Directory order is up to the file system; sorting by bytes makes the result repeatable, with
    // "B" before "a".
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
  }

  // Groups the listed types as TypeOf groups modes, so both ways of listing name the same type for
  // an entry.
  static FileType ListedType(unsigned char t) {
    switch (t) {
      case DT_REG: return FileType::kRegular;
      case DT_DIR: return FileType::kDirectory;
      case DT_LNK: return FileType::kSymlink;
      case DT_FIFO: return FileType::kFifo;
      case DT_SOCK: return FileType::kSocket;
      case DT_CHR:
      case DT_BLK: return FileType::kDevice;
      default: return FileType::kOther;
    }
  }

  base::Result<FileInfo> StatFd(int fd, std::string_view path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return ErrnoError(errno, "stat", path);
    return InfoOf(st);
  }

  // Opens root/parts... with `flags`, refusing links and escapes.
  base::Result<Fd> OpenConfined(const std::vector<std::string_view>& parts, int flags, std::string_view path) {
    // Added for both ways of opening below. O_NOFOLLOW covers the last component, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    flags |= O_CLOEXEC | O_NOFOLLOW;
    std::string rel;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i) rel.push_back('/');
      rel.append(parts[i]);
    }
    // An empty path would fail with ENOENT; "." names the root itself.
    if (rel.empty()) rel = ".";
    if (!force_walk_ && g_openat2_state.load(std::memory_order_relaxed) >= 0) {
      struct open_how how;
      // The kernel refuses a nonzero mode when nothing is created, so the fields not set here must
      // be zero.
      std::memset(&how, 0, sizeof how);
      how.flags = static_cast<uint64_t>(flags);
      how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
      for (;;) {
        long fd = ::syscall(SYS_openat2, root_.get(), rel.c_str(), &how, sizeof how);
        if (fd >= 0) {
          g_openat2_state.store(1, std::memory_order_relaxed);
          return Fd(static_cast<int>(fd));
        }
        // The kernel answers EAGAIN when a concurrent rename or mount keeps it from proving that
        // the path stayed beneath the root; trying again settles it.
        if (errno == EINTR || errno == EAGAIN) continue;
        // A sandbox filter may answer EPERM for a call it does not know. That reading holds only
        // until openat2 has worked once; afterwards EPERM is a real refusal and is reported.
        if (errno == ENOSYS || (errno == EPERM && g_openat2_state.load() == 0)) {
          g_openat2_state.store(-1, std::memory_order_relaxed);
          break;
        }
        // A link where a directory is wanted reads as ENOTDIR; the walk below tells the two apart.
        if (errno == ENOTDIR) break;
        return ErrnoError(errno, "open", path);
      }
    }
    // Walk one component at a time, each opened with O_NOFOLLOW beneath the one before.
    Fd cur(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
    if (cur.get() < 0) return ErrnoError(errno, "open", path);
    if (parts.empty()) {
      Fd fd(::openat(root_.get(), ".", flags));
      if (fd.get() < 0) return ErrnoError(errno, "open", path);
      return fd;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      std::string name(parts[i]);
      bool last = i + 1 == parts.size();
      // For a/b/c, a and b are opened as mere places in the tree, which takes no read permission
      // on them; only c gets the caller's flags.
      int f = last ? flags : (O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      Fd next(::openat(cur.get(), name.c_str(), f));
      if (next.get() < 0) {
        // Saved first, since the lookup in IsLink may overwrite errno.
        int err = errno;
        // A link opened with O_DIRECTORY and O_NOFOLLOW can fail with ENOTDIR, just as a plain
        // file does. Looking at the name again lets a link be reported as ErrSymlink.
        if (err == ELOOP || (err == ENOTDIR && IsLink(cur.get(), name))) return ErrnoError(ELOOP, "open", path);
        return ErrnoError(err, "open", path);
      }
      // With O_DIRECTORY the open has already refused a link, so only the plain O_PATH case needs
      // the look.
      if (last && (flags & O_PATH) && !(flags & O_DIRECTORY)) {
        // O_PATH|O_NOFOLLOW opens a link itself: refuse it like the other way does.
        struct stat st;
        if (::fstat(next.get(), &st) == 0 && S_ISLNK(st.st_mode)) return ErrnoError(ELOOP, "open", path);
      }
      // Closes the parent, so the depth of the path does not add open descriptors. After the last
      // round cur is the file asked for.
      cur = std::move(next);
    }
    return cur;
  }

  // A failed lookup counts as no link, which leaves the caller with the errno of its open.
  static bool IsLink(int dirfd, const std::string& name) {
    struct stat st;
    return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  }

  Fd root_;
  bool force_walk_;
  // Text for RootPath alone; nothing is opened through it.
  std::string root_path_;
};

}  // namespace

namespace {

// Works on paths as the system resolves them, links and all, with no root to confine them. OpenDir
// is the step from here to a confined file system.
class OSDirectoriesImpl final : public Directories {
 public:
  base::Result<std::string> Absolute(std::string_view path) override {
    if (base::path::IsAbs(path)) return std::string(path);
    TOVRIK_ASSIGN_OR_RETURN(std::string cwd, WorkingDirectory());
    if (path.empty()) return cwd;
    // In "/home" the path "a" becomes "/home/a"; in "/" the length test leaves out the second
    // slash and gives "/a". Dots in the path are kept.
    return cwd + (cwd.size() > 1 ? "/" : "") + std::string(path);
  }
  base::Result<std::string> Canonical(std::string_view path) override {
    const std::string p(path);
    // Given no buffer, realpath allocates the result, hence the free below. It fails if the path
    // does not exist.
    char* resolved = ::realpath(p.c_str(), nullptr);
    if (resolved == nullptr) {
      const int err = errno;
      base::Error kind = ErrnoError(err, "resolve", p);
      return base::WrapWithText(kind, p + ": " + std::strerror(err));
    }
    std::string out(resolved);
    std::free(resolved);
    return out;
  }
  base::Result<FileInfo> Lstat(std::string_view path) override {
    const std::string p(path);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      const int err = errno;
      std::string text = std::strerror(err);
      // Turns "No such file" into "no such file", to read on after the colon.
      if (!text.empty()) text[0] = base::ToLowerASCII(text[0]);
      return base::WrapWithText(ErrnoError(err, "lstat", p), "lstat " + p + ": " + text);
    }
    return InfoOf(st);
  }
  base::Result<std::shared_ptr<FileSystem>> OpenDir(const std::string& dir) override { return NewOSFileSystem(dir); }
};

}  // namespace

std::shared_ptr<Directories> OSDirectories() {
  // Built on the first call, which the language makes thread-safe, and shared from then on; the
  // object has no state of its own.
  static const std::shared_ptr<Directories> dirs = std::make_shared<OSDirectoriesImpl>();
  return dirs;
}

base::Result<std::shared_ptr<FileSystem>> NewOSFileSystem(const std::string& root, bool force_walk) {
  // The root is the directory the path names, links (the last component's too) followed as the system follows
  // them; only what lies below it is confined. ENOTDIR therefore means that the target is no directory.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrnoError(errno, "open root", root);
  // Owned before the next possible return, so a failure to find the working directory still closes
  // it.
  Fd owned(fd);
  std::string abs = root;
  if (!base::path::IsAbs(abs)) {
    // A root named relative to a working directory that cannot be named has no absolute path to report.
    auto cwd = WorkingDirectory();
    if (!cwd.ok()) return base::Wrap(cwd.error(), "open root " + root);
    abs = *cwd + "/" + abs;
  }
  return std::shared_ptr<FileSystem>(
      std::make_shared<OSFileSystem>(std::move(owned), force_walk, base::path::Clean(abs)));
}

}  // namespace tovrik::platform

/*
 * Keeps a file tree in one sorted map from cleaned path to node and answers opens, lookups,
 * listings and link reads from it under a single mutex, logging them as events. An opened handle
 * shares the file's immutable content and comes back to the file system only to log its reads. On
 * top of that, the directories layer turns absolute or relative paths into root-relative ones,
 * following links itself through repeated Lstat and ReadLink calls. Each of those calls takes the
 * lock separately, so a whole resolution is not one atomic step and must not run with the lock
 * held.
 */
#include "platform/mem_fs.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::platform {
namespace {

// An open handle. Content and info are fixed when it is opened, so replacing or removing the entry
// later does not change what it reads. The file system is held by a plain pointer and must outlive
// the handle, because ReadAt logs through it.
class MemFile final : public File {
 public:
  MemFile(MemFileSystem* fs, std::shared_ptr<const std::string> content, FileInfo info, std::string path)
      : fs_(fs), content_(std::move(content)), info_(info), path_(std::move(path)) {}
  base::Result<size_t> ReadAt(std::span<uint8_t> buf, int64_t offset) override {
    // Logged before any check, with the size of the buffer and not the bytes delivered. This call
    // takes the file system's lock, so a read must not be made while holding it.
    fs_->RecordRead(path_, offset, buf.size());
    if (offset < 0) return base::NewError("read " + path_ + ": negative offset");
    // At or past the end a read yields 0 bytes. Returning here also keeps the subtraction below
    // from wrapping: with 100 bytes of content, offset 90 and a 32-byte buffer, n is 10.
    if (static_cast<uint64_t>(offset) >= content_->size()) return size_t{0};
    size_t n = std::min(buf.size(), content_->size() - static_cast<size_t>(offset));
    std::memcpy(buf.data(), content_->data() + offset, n);
    return n;
  }
  const FileInfo& Info() const override { return info_; }
  const std::string& Path() const override { return path_; }

 private:
  MemFileSystem* fs_;
  std::shared_ptr<const std::string> content_;
  FileInfo info_;
  std::string path_;
};

}  // namespace

// Find starts from the root with at(""), which throws if the node is absent, so the root must
// exist from the start.
MemFileSystem::MemFileSystem() { nodes_[""] = Node{}; }

// Joins components into a map key: "a" and "b" give "a/b", and no components give "", the root's
// key.
std::string MemFileSystem::Key(const std::vector<std::string_view>& parts) {
  std::string key;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) key.push_back('/');
    key.append(parts[i]);
  }
  return key;
}

// Adds the directories above the last component: for a/b/c it adds "a" and "a/b". An existing node
// is left as it is, even a file or link, and Find then refuses to pass through it. The caller
// holds mu_.
void MemFileSystem::MakeParents(const std::vector<std::string_view>& parts) {
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string key = Key({parts.begin(), parts.begin() + static_cast<long>(i)});
    nodes_.try_emplace(key, Node{});
  }
}

void MemFileSystem::AddFile(std::string_view path, std::string content, uint32_t mode) {
  auto parts = SplitPath(path);
  assert(parts.ok() && !parts->empty());
  std::lock_guard lock(mu_);
  MakeParents(*parts);
  Node n;
  n.type = FileType::kRegular;
  // Each call makes a new string, so handles opened on an earlier version of the file keep the old
  // one alive and unchanged.
  n.content = std::make_shared<const std::string>(std::move(content));
  n.mode = mode;
  nodes_[Key(*parts)] = std::move(n);
}

void MemFileSystem::AddDir(std::string_view path) {
  auto parts = SplitPath(path);
  assert(parts.ok());
  std::lock_guard lock(mu_);
  MakeParents(*parts);
  // Replaces whatever node had this path. Entries below it are separate keys and stay.
  nodes_[Key(*parts)] = Node{};
}

void MemFileSystem::AddSymlink(std::string_view path, std::string target) {
  auto parts = SplitPath(path);
  assert(parts.ok() && !parts->empty());
  std::lock_guard lock(mu_);
  MakeParents(*parts);
  Node n;
  n.type = FileType::kSymlink;
  n.target = std::move(target);
  // The mode Linux reports for symbolic links.
  n.mode = 0777;
  nodes_[Key(*parts)] = std::move(n);
}

void MemFileSystem::AddSpecial(std::string_view path, FileType type) {
  auto parts = SplitPath(path);
  assert(parts.ok() && !parts->empty());
  std::lock_guard lock(mu_);
  MakeParents(*parts);
  Node n;
  n.type = type;
  n.mode = 0644;
  nodes_[Key(*parts)] = std::move(n);
}

void MemFileSystem::Remove(std::string_view path) {
  auto parts = SplitPath(path);
  assert(parts.ok());
  std::lock_guard lock(mu_);
  std::string key = Key(*parts);
  // The whole map is scanned because an entry and its descendants need not be neighbours: "a-b"
  // sorts between "a" and "a/b", as '-' comes before '/'.
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    // The test for '/' spares siblings that only share the prefix: removing "a" drops "a/b" but
    // not "ab".
    if (it->first == key ||
        (it->first.size() > key.size() && it->first.compare(0, key.size(), key) == 0 && it->first[key.size()] == '/')) {
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  nodes_[""];  // the root stays
}

// Walks down from the root one component at a time, so the error tells what stopped it: a link, a
// non-directory or a missing entry on the way. An empty path gives the root. The caller holds mu_,
// and the returned pointer into nodes_ is to be used only under that same lock. Nothing is logged
// here; callers record the outcome.
base::Result<const MemFileSystem::Node*> MemFileSystem::Find(std::string_view path, bool lstat,
                                                             std::string_view op) const {
  auto parts = SplitPath(path);
  std::string ctx = std::string(op) + " " + (path.empty() ? std::string(".") : std::string(path));
  if (!parts.ok()) return base::Wrap(parts.error(), ctx);
  const Node* node = &nodes_.at("");
  for (size_t i = 0; i < parts->size(); ++i) {
    // The node tested is the parent of component i. A file or link in the last place therefore
    // passes the loop, and the link is judged after it.
    if (node->type == FileType::kSymlink) return base::Wrap(ErrSymlink, ctx);
    if (node->type != FileType::kDirectory) return base::Wrap(ErrNotDirectory, ctx);
    auto it = nodes_.find(Key({parts->begin(), parts->begin() + static_cast<long>(i) + 1}));
    if (it == nodes_.end()) return base::Wrap(ErrNotExist, ctx);
    node = &it->second;
  }
  if (node->type == FileType::kSymlink && !lstat) return base::Wrap(ErrSymlink, ctx);
  return node;
}

// The caller holds mu_. RecordRead takes the lock itself because file handles call it from
// outside.
void MemFileSystem::Record(FsEvent e) const { events_.push_back(std::move(e)); }

void MemFileSystem::RecordRead(const std::string& path, int64_t offset, size_t length) {
  std::lock_guard lock(mu_);
  Record(FsEvent{FsEvent::kRead, path, offset, length, true});
}

base::Result<FileHandle> MemFileSystem::Open(std::string_view path) {
  std::lock_guard lock(mu_);
  auto node = Find(path, false, "open");
  // The wrong type is turned into an error before the event is recorded, so opening a directory is
  // logged as a failed open and Opened() leaves it out.
  if (node.ok() && (*node)->type != FileType::kRegular) node = base::Wrap(ErrNotRegular, "open " + std::string(path));
  Record(FsEvent{FsEvent::kOpen, std::string(path), 0, 0, node.ok()});
  if (!node.ok()) return node.error();
  FileInfo info{FileType::kRegular, static_cast<int64_t>((*node)->content->size()), (*node)->mode, 0};
  return FileHandle(std::make_shared<MemFile>(this, (*node)->content, info, std::string(path)));
}

base::Result<FileInfo> MemFileSystem::Lstat(std::string_view path) {
  std::lock_guard lock(mu_);
  auto node = Find(path, true, "lstat");
  Record(FsEvent{FsEvent::kLstat, std::string(path), 0, 0, node.ok()});
  if (!node.ok()) return node.error();
  const Node& n = **node;
  // A link's size is the length of its target, as lstat reports it.
  int64_t size = n.type == FileType::kRegular   ? static_cast<int64_t>(n.content->size())
                 : n.type == FileType::kSymlink ? static_cast<int64_t>(n.target.size())
                                                : 0;
  return FileInfo{n.type, size, n.mode, 0};
}

base::Result<FileInfo> MemFileSystem::Stat(std::string_view path) {
  std::lock_guard lock(mu_);
  // Looked up with lstat so that a final link comes back as a node to resolve here; links earlier
  // in the path are still refused.
  auto node = Find(path, true, "stat");
  if (node.ok() && (*node)->type == FileType::kSymlink) {
    // Resolve the link's target against its directory, confined, with no further link.
    auto parts = *SplitPath(path);
    std::vector<std::string> stack(parts.begin(), parts.end() - 1);
    std::string_view t = (*node)->target;
    bool bad = t.empty() || t.front() == '/';
    size_t s = 0;
    // The target is applied as text: link a/b/l with target "../c" starts from [a, b], drops b and
    // adds c, giving "a/c". The bound includes t.size() so that the piece after a final slash is
    // visited too; it is empty and ignored.
    while (!bad && s <= t.size()) {
      size_t e = t.find('/', s);
      if (e == std::string_view::npos) e = t.size();
      std::string_view piece = t.substr(s, e - s);
      if (piece == "..") {
        // Climbing above the root is an error here, whereas Canonical below stays at "/".
        if (stack.empty())
          bad = true;
        else
          stack.pop_back();
      } else if (!piece.empty() && piece != ".") {
        stack.emplace_back(piece);
      }
      s = e + 1;
    }
    if (bad) {
      node = base::Wrap(ErrInvalidPath, "stat " + std::string(path) + ": link leaves the root");
    } else {
      std::vector<std::string_view> views(stack.begin(), stack.end());
      // The second lookup refuses links everywhere, so a link to a link fails with ErrSymlink. The
      // views point into stack, which must stay alive until the key is built.
      node = Find(Key(views), false, "stat");
    }
  }
  Record(FsEvent{FsEvent::kStat, std::string(path), 0, 0, node.ok()});
  if (!node.ok()) return node.error();
  const Node& n = **node;
  return FileInfo{n.type, n.type == FileType::kRegular ? static_cast<int64_t>(n.content->size()) : 0, n.mode, 0};
}

base::Result<std::string> MemFileSystem::ReadLink(std::string_view path, size_t limit) {
  std::lock_guard lock(mu_);
  auto node = Find(path, true, "readlink");
  if (node.ok() && (*node)->type != FileType::kSymlink) {
    node = base::NewError("readlink " + std::string(path) + ": Invalid argument");
  }
  // A target of exactly limit bytes is still returned.
  if (node.ok() && (*node)->target.size() > limit) {
    node = base::Wrap(ErrLinkTargetTooLong, "readlink " + std::string(path));
  }
  Record(FsEvent{FsEvent::kReadLink, std::string(path), 0, 0, node.ok()});
  if (!node.ok()) return node.error();
  return (*node)->target;
}

base::Result<std::vector<DirEntry>> MemFileSystem::ReadDir(std::string_view path) {
  std::lock_guard lock(mu_);
  auto node = Find(path, false, "readdir");
  if (node.ok() && (*node)->type != FileType::kDirectory)
    node = base::Wrap(ErrNotDirectory, "readdir " + std::string(path));
  Record(FsEvent{FsEvent::kReadDir, std::string(path), 0, 0, node.ok()});
  if (!node.ok()) return node.error();
  std::string prefix = Key(*SplitPath(path));
  // With the slash, the keys below the directory form one unbroken run in the map, so the loop can
  // start at lower_bound and stop at the first mismatch. For the root the prefix stays empty and
  // every key matches.
  if (!prefix.empty()) prefix.push_back('/');
  std::vector<DirEntry> out;
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    std::string_view rest = std::string_view(it->first).substr(prefix.size());
    // An empty rest is the root's own key, and a rest with a slash lies deeper: listing the root
    // of "", "a", "a/b" yields just "a".
    if (rest.empty() || rest.find('/') != std::string_view::npos) continue;
    // No metadata with the listing: callers ask Lstat, which the recorded events and the tests' faults see.
    out.push_back(DirEntry{std::string(rest), it->second.type, std::nullopt});
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::vector<FsEvent> MemFileSystem::Events() const {
  std::lock_guard lock(mu_);
  return events_;
}

void MemFileSystem::ClearEvents() {
  std::lock_guard lock(mu_);
  events_.clear();
}

std::vector<std::string> MemFileSystem::Opened() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.kind == FsEvent::kOpen && e.ok) out.push_back(e.path);
  return out;
}

// Paths are compared as text with the path the handle was opened by. Requested lengths are summed,
// so a 1000-byte read of a 100-byte file adds 1000.
size_t MemFileSystem::BytesRequested(std::string_view path) const {
  std::lock_guard lock(mu_);
  size_t total = 0;
  for (const auto& e : events_)
    if (e.kind == FsEvent::kRead && e.path == path) total += e.length;
  return total;
}

namespace {

// The system's message for a failed lookup, so that both implementations word their errors alike.
std::string SystemText(const base::Error& err) {
  if (base::Is(err, ErrNotExist)) return "No such file or directory";
  if (base::Is(err, ErrNotDirectory)) return "Not a directory";
  if (base::Is(err, ErrSymlink)) return "Too many levels of symbolic links";
  if (base::Is(err, ErrPermission)) return "Permission denied";
  return err.message();
}

// `err` under `context`, worded as the system's implementation words it: the fixed error and the context only.
base::Error Rewrap(const base::Error& err, const std::string& context) {
  for (const base::Error* kind : {&ErrNotExist, &ErrNotDirectory, &ErrSymlink, &ErrPermission}) {
    if (base::Is(err, *kind)) return base::Wrap(*kind, context);
  }
  // An error of any other kind is wrapped as it is.
  return base::Wrap(err, context);
}

constexpr int kMaxLinkHops = 40;  // what the system allows before ELOOP

// Holds no lock of its own: both members stay as constructed, and the tree is reached through the
// file system's locking calls.
class MemDirectories final : public Directories {
 public:
  MemDirectories(std::shared_ptr<MemFileSystem> fs, std::string cwd) : fs_(std::move(fs)), cwd_(std::move(cwd)) {}

  base::Result<std::string> Absolute(std::string_view path) override {
    if (base::path::IsAbs(path)) return std::string(path);
    if (path.empty()) return cwd_;
    // Only joins text, leaving "." and ".." for Canonical. A working directory of "/" already ends
    // in the separator, so "a" becomes "/a", while under "/work" it becomes "/work/a".
    return cwd_ + (cwd_.size() > 1 ? "/" : "") + std::string(path);
  }

  // Moves components one by one from pending to done, looking each up; a link is replaced by its
  // target's components at the front of pending. With sub-link pointing to "sub",
  // "/work/sub-link/f" becomes done [work] and pending [sub, f], and ends as "/work/sub/f".
  base::Result<std::string> Canonical(std::string_view path) override {
    const std::string p(path);
    auto fail = [&](const base::Error& err) { return base::WrapWithText(err, p + ": " + SystemText(err)); };
    if (path.empty()) return fail(base::Wrap(ErrNotExist, "resolve"));
    TOVRIK_ASSIGN_OR_RETURN(std::string abs, Absolute(path));
    std::deque<std::string> pending;
    Push(pending, abs);
    std::vector<std::string> done;  // resolved components, no link among them
    int hops = 0;
    while (!pending.empty()) {
      std::string c = std::move(pending.front());
      pending.pop_front();
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        // Since done holds no links, ".." after a link leaves the directory the link led to, not
        // the one the link is in. At the root it does nothing.
        if (!done.empty()) done.pop_back();
        continue;
      }
      done.push_back(std::move(c));
      const std::string rel = Rel(done);
      auto info = fs_->Lstat(rel);
      if (!info.ok()) return fail(info.error());
      if (info->type == FileType::kSymlink) {
        // Forty links are followed and the next one fails, which is also what ends a cycle of
        // links.
        if (++hops > kMaxLinkHops) return fail(base::Wrap(ErrSymlink, "resolve"));
        TOVRIK_ASSIGN_OR_RETURN(std::string target, fs_->ReadLink(rel, 4096));
        // The link's own name goes, so that a relative target is read against the directory
        // holding the link; an absolute one starts again from the root.
        done.pop_back();
        if (base::path::IsAbs(target)) done.clear();
        Push(pending, target);
        continue;
      }
      // Anything after a file, even a final slash, names something inside it.
      if (!info->IsDirectory() && !pending.empty()) return fail(base::Wrap(ErrNotDirectory, "resolve"));
    }
    return "/" + Rel(done);
  }

  base::Result<FileInfo> Lstat(std::string_view path) override {
    const std::string p(path);
    auto fail = [&](const base::Error& err) {
      std::string text = SystemText(err);
      if (!text.empty()) text[0] = base::ToLowerASCII(text[0]);
      return base::WrapWithText(err, "lstat " + p + ": " + text);
    };
    if (path.empty()) return fail(base::Wrap(ErrNotExist, "lstat"));
    TOVRIK_ASSIGN_OR_RETURN(std::string abs, Absolute(path));
    // The directory resolved as the system resolves it, then the last name looked at itself; a name that ends in
    // "/", ".." or "." is resolved whole, as the system does.
    const std::string_view name = base::path::Base(abs);
    const bool whole = abs.back() == '/' || name == "." || name == "..";
    // For "/work/sub-link/f" only "/work/sub-link" is resolved, and f is then looked up without
    // following it. If the resolved directory turns out to be a file, the lookup below reports
    // ErrNotDirectory.
    auto dir = Canonical(whole ? abs : base::path::Dir(abs));
    if (!dir.ok()) return fail(dir.error());
    std::string rel = dir->substr(1);
    // Under the root the name stands alone, because keys have no leading slash.
    if (!whole) rel = rel.empty() ? std::string(name) : rel + "/" + std::string(name);
    auto info = fs_->Lstat(rel);
    if (!info.ok()) return fail(info.error());
    return info;
  }

  base::Result<std::shared_ptr<FileSystem>> OpenDir(const std::string& dir) override {
    // An empty dir means the working directory, as Absolute replaces it before Canonical could
    // refuse an empty path.
    TOVRIK_ASSIGN_OR_RETURN(std::string abs, Absolute(dir));
    // Every link on the way is followed, the last one's too, as the system opens a directory.
    auto whole = Canonical(abs);
    if (!whole.ok()) return Rewrap(whole.error(), "open root " + dir);
    const std::string rel = whole->substr(1);
    // The root needs no check. Anything else does, since Canonical also succeeds on a path whose
    // last component is a regular file.
    if (!rel.empty()) {
      auto info = fs_->Lstat(rel);
      if (!info.ok()) return Rewrap(info.error(), "open root " + dir);
      if (!info->IsDirectory()) return base::Wrap(ErrNotDirectory, "open root " + dir);
    }
    return NewSubFileSystem(fs_, rel);
  }

 private:
  // The components of `path`, empty ones included, put before those still pending.
  static void Push(std::deque<std::string>& pending, std::string_view path) {
    // The empty component after a final slash matters: "/work/f/" leaves it pending when f proves
    // to be a file, and that makes Canonical fail.
    const std::vector<std::string_view> parts = base::Split(path, "/");
    pending.insert(pending.begin(), parts.begin(), parts.end());
  }
  // The resolved components (none empty, ".", or "..") as a path relative to the root.
  static std::string Rel(const std::vector<std::string>& parts) { return base::path::Join(parts); }

  std::shared_ptr<MemFileSystem> fs_;
  std::string cwd_;
};

}  // namespace

std::shared_ptr<Directories> NewMemDirectories(std::shared_ptr<MemFileSystem> fs, std::string cwd) {
  return std::make_shared<MemDirectories>(std::move(fs), std::move(cwd));
}

}  // namespace tovrik::platform

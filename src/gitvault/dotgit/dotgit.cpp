/*
 * Gives access to a git directory through a platform::FileSystem: packs, loose objects, the config
 * file and alternate object directories, all by paths relative to its root. DotGit turns hashes
 * into paths and opens or lists them; each alternate becomes a further DotGit over a view of the
 * same filesystem. RepositoryFilesystem can stand in as that filesystem and sends each path to one
 * of two directories. EncodedObject goes through DotGit::Object whenever its content is asked for,
 * and hands back a stream that owns the open file.
 */
#include "gitvault/dotgit/dotgit.h"

#include <set>

#include "base/path.h"
#include "base/quote.h"
#include "base/strings.h"
#include "gitvault/format/objfile/reader.h"
#include "gitvault/format/packfile/scanner.h"
#include "gitvault/ioutil/file.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::dotgit {

using plumbing::Hash;

namespace {

constexpr std::string_view kObjectsPath = "objects";
constexpr std::string_view kPackPath = "objects/pack";
constexpr std::string_view kAlternatesPath = "objects/info/alternates";
constexpr std::string_view kConfigPath = "config";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Git keeps the objects of a push it is still receiving in a directory with such a name, below
// objects.
bool IsIncomingName(std::string_view name) {
  return name.starts_with("tmp_objdir-incoming-") || name.starts_with("incoming-");
}

std::string ObjectPackPath(const Hash& id, std::string_view ext) {
  return std::string(kPackPath) + "/pack-" + id.String() + "." + std::string(ext);
}

// The first two hex digits name the directory and the rest the file: an id starting "ab12" is in
// objects/ab/, in a file starting "12".
std::string ObjectPath(const Hash& id) {
  std::string hex = id.String();
  return std::string(kObjectsPath) + "/" + hex.substr(0, 2) + "/" + hex.substr(2);
}

base::Result<platform::FileHandle> OpenPackFile(platform::FileSystem& fs, const std::string& path) {
  auto f = fs.Open(path);
  // Only absence becomes ErrPackfileNotFound. Other failures keep their own error, so an
  // unreadable pack is not taken for a missing one.
  if (!f.ok() && base::Is(f.error(), platform::ErrNotExist)) return ErrPackfileNotFound;
  return f;
}

// The volume of a path as Windows sees it: a drive ("c:"), a network share ("//host/share") or none.
std::string_view Volume(std::string_view p) {
  if (p.size() >= 2 && base::IsAlphaASCII(p[0]) && p[1] == ':') return p.substr(0, 2);
  // Expects forward slashes only; RelativePath converts backslashes beforehand. For
  // "//host/share/dir" the host ends at index 6 and the share at 12, which gives "//host/share".
  if (p.size() >= 2 && p[0] == '/' && p[1] == '/') {
    size_t host_end = p.find('/', 2);
    if (host_end == std::string_view::npos) return p;
    size_t share_end = p.find('/', host_end + 1);
    return share_end == std::string_view::npos ? p : p.substr(0, share_end);
  }
  return {};
}

// An absolute path: a drive letter, a colon and a separator; two separators (a network path); or, on this
// system, a leading separator.
bool IsAbsoluteLine(std::string_view line) {
  // A drive with no separator after it, such as "c:objects", does not count as absolute.
  if (line.size() >= 3 && base::IsAlphaASCII(line[0]) && line[1] == ':' && (line[2] == '/' || line[2] == '\\')) {
    return true;
  }
  return !line.empty() && (line[0] == '/' || line[0] == '\\');
}

}  // namespace

namespace internal {

// Calls fn for each line, without its LF or CR LF, until fn returns true, which ends the walk
// without an error. The view given to fn points into a buffer reused for the next line, so fn must
// copy what it keeps. An error may come after earlier lines have already been handled.
base::Error ForEachLine(platform::File& file, const std::function<bool(std::string_view)>& fn) {
  // Holds the part of a line seen so far, since a line may run over several reads.
  std::string line;
  std::vector<uint8_t> buf(32768);
  int64_t offset = 0;
  for (;;) {
    auto n = file.ReadAt(buf, offset);
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    offset += static_cast<int64_t>(*n);
    std::string_view chunk(reinterpret_cast<const char*>(buf.data()), *n);
    while (!chunk.empty()) {
      size_t nl = chunk.find('\n');
      std::string_view piece = chunk.substr(0, nl);
      // A CR kept at the end of `line` may still be followed by the LF; the length check allows for it.
      if (line.size() + piece.size() > kMaxLineBytes + 1) return ErrLineTooLong;
      line.append(piece);
      // No newline left in this chunk: the line goes on in the next read.
      if (nl == std::string_view::npos) break;
      chunk.remove_prefix(nl + 1);
      // Done on the joined line rather than on the chunk, so a CR that ended one read and an LF
      // that starts the next are still treated as a pair.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The test above lets through one byte too many for the sake of the CR; a line that used
      // that byte for something else is refused here.
      if (line.size() > kMaxLineBytes) return ErrLineTooLong;
      if (fn(line)) return base::Error();
      line.clear();
    }
  }
  // A last line without a newline is still delivered, while a file that ends in a newline yields
  // no extra empty line.
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineBytes) return ErrLineTooLong;
    (void)fn(line);
  }
  return base::Error();
}

// Drops the components both paths share, then climbs out of what is left of the base. From
// "C:\repo\.git" to "c:/repo/alt/objects" one component is shared, "repo", so one ".." is followed
// by "alt/objects", giving "../alt/objects".
base::Result<std::string> RelativePath(std::string_view base_path, std::string_view target) {
  std::string b = base::ReplaceAll(base_path, "\\", "/");
  std::string t = base::ReplaceAll(target, "\\", "/");
  std::string_view bv = Volume(b), tv = Volume(t);
  // No relative path leads from one volume to another. Drive letters and share names are compared
  // without case, the components further down with it.
  if (!base::EqualFoldASCII(bv, tv)) {
    return base::NewError("cannot make " + std::string(target) + " relative to " + std::string(base_path));
  }
  std::string bc = base::path::Clean(std::string_view(b).substr(bv.size()));
  std::string tc = base::path::Clean(std::string_view(t).substr(tv.size()));
  if (base::path::IsAbs(bc) != base::path::IsAbs(tc)) {
    return base::NewError("cannot make " + std::string(target) + " relative to " + std::string(base_path));
  }
  auto split = [](const std::string& p) {
    std::vector<std::string> out;
    for (auto piece : base::Split(p, "/")) {
      // Dropping empty pieces removes the leading slash, so a root directory has no components at
      // all.
      if (!piece.empty() && piece != ".") out.emplace_back(piece);
    }
    return out;
  };
  std::vector<std::string> bp = split(bc), tp = split(tc);
  size_t common = 0;
  while (common < bp.size() && common < tp.size() && bp[common] == tp[common]) ++common;
  std::vector<std::string> rel;
  for (size_t i = common; i < bp.size(); ++i) rel.emplace_back("..");
  for (size_t i = common; i < tp.size(); ++i) rel.push_back(tp[i]);
  return rel.empty() ? std::string(".") : base::Join(rel, "/");
}

}  // namespace internal

DotGit::DotGit(std::shared_ptr<platform::FileSystem> fs, Options options)
    : fs_(std::move(fs)), options_(std::move(options)) {}

std::shared_ptr<DotGit> New(std::shared_ptr<platform::FileSystem> fs) { return NewWithOptions(std::move(fs), {}); }

std::shared_ptr<DotGit> NewWithOptions(std::shared_ptr<platform::FileSystem> fs, Options options) {
  return std::make_shared<DotGit>(std::move(fs), std::move(options));
}

base::Result<std::vector<Hash>> DotGit::ObjectPacks() {
  std::vector<Hash> out;
  auto entries = fs_->ReadDir(kPackPath);
  if (!entries.ok()) {
    // A repository without a pack directory simply has no packs.
    if (base::Is(entries.error(), platform::ErrNotExist)) return out;
    return entries.error();
  }
  for (const auto& e : *entries) {
    std::string_view name = e.name;
    if (!name.starts_with("pack-") || !name.ends_with(".pack")) continue;
    if (name.size() < 10) continue;  // "pack-" and ".pack" overlapping
    // Takes what lies between "pack-" and ".pack", five characters each: of a name 50 long, the 40
    // from index 5.
    Hash id = plumbing::NewHash(name.substr(5, name.size() - 10));
    if (id.IsZero()) continue;
    out.push_back(id);
  }
  return out;
}

base::Result<platform::FileHandle> DotGit::ObjectPack(const Hash& id) {
  return OpenPackFile(*fs_, ObjectPackPath(id, "pack"));
}

base::Result<platform::FileHandle> DotGit::ObjectPackIdx(const Hash& id) {
  return OpenPackFile(*fs_, ObjectPackPath(id, "idx"));
}

base::Result<platform::FileHandle> DotGit::ObjectPackRev(const Hash& id) {
  return OpenPackFile(*fs_, ObjectPackPath(id, "rev"));
}

// Visits loose objects only, and stops at the first error from fn, which it returns. Objects in an
// incoming directory are not visited, although Object can open them.
base::Error DotGit::ForEachObjectHash(const std::function<base::Error(const Hash&)>& fn) {
  auto dirs = fs_->ReadDir(kObjectsPath);
  if (!dirs.ok()) {
    if (base::Is(dirs.error(), platform::ErrNotExist)) return base::Error();
    return dirs.error();
  }
  for (const auto& d : *dirs) {
    // Leaves out "pack", "info" and other entries of objects that are not two hex digits long.
    if (d.type != platform::FileType::kDirectory || d.name.size() != 2 || !IsHexDigit(d.name[0]) ||
        !IsHexDigit(d.name[1])) {
      continue;
    }
    auto files = fs_->ReadDir(std::string(kObjectsPath) + "/" + d.name);
    if (!files.ok()) return files.error();
    for (const auto& f : *files) {
      // Directory and file name joined give back the full hex id that ObjectPath had split.
      Hash id = plumbing::NewHash(d.name + f.name);
      if (id.IsZero()) continue;
      TOVRIK_RETURN_IF_ERROR(fn(id));
    }
  }
  return base::Error();
}

base::Result<std::vector<Hash>> DotGit::Objects() {
  std::vector<Hash> out;
  TOVRIK_RETURN_IF_ERROR(ForEachObjectHash([&](const Hash& id) {
    out.push_back(id);
    return base::Error();
  }));
  return out;
}

std::string DotGit::IncomingDir() {
  std::lock_guard lock(incoming_mu_);
  if (!incoming_checked_) {
    // Set before the directory is read, so a failed read is not retried and the name stays empty
    // for the life of this object. A directory that appears after the first call is not noticed
    // either.
    incoming_checked_ = true;
    auto entries = fs_->ReadDir(kObjectsPath);
    if (entries.ok()) {
      for (const auto& e : *entries) {
        // With several matches the one listed last is kept.
        if (e.type == platform::FileType::kDirectory && IsIncomingName(e.name)) incoming_dir_name_ = e.name;
      }
    }
  }
  return incoming_dir_name_;
}

base::Result<platform::FileHandle> DotGit::Object(const Hash& id) {
  auto f = fs_->Open(ObjectPath(id));
  // Only a missing file leads on to the incoming directory; any other failure is returned at once.
  if (f.ok() || !base::Is(f.error(), platform::ErrNotExist)) return f;
  std::string incoming = IncomingDir();
  if (incoming.empty()) return f;
  std::string hex = id.String();
  auto q = fs_->Open(std::string(kObjectsPath) + "/" + incoming + "/" + hex.substr(0, 2) + "/" + hex.substr(2));
  if (q.ok()) return q;
  // The error of the first attempt is returned, not that of the second. It is ErrNotExist, which
  // EncodedObject::FileReader turns into ErrObjectMissing.
  return f;
}

// A missing alternates file is returned as the error from Open, not as an empty list, so callers
// must tell the two apart. One bad line fails the whole call, and alternates of the alternates are
// not followed.
base::Result<std::vector<std::shared_ptr<DotGit>>> DotGit::Alternates() {
  TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, fs_->Open(kAlternatesPath));
  const bool repository_view = dynamic_cast<RepositoryFilesystem*>(fs_.get()) != nullptr;
  std::vector<std::shared_ptr<DotGit>> out;
  std::set<std::string, std::less<>> seen;
  // The callback can only say stop, so it leaves its error here.
  base::Error line_err;
  base::Error read_err = internal::ForEachLine(*file, [&](std::string_view line) {
    // Compares the text of the lines, so two spellings of one directory yield two entries.
    if (!seen.insert(std::string(line)).second) return false;
    std::string path;
    if (IsAbsoluteLine(line)) {
      // A RepositoryFilesystem is given the absolute path as it stands; its first component
      // matches no common name, so it goes to dot_git_fs_. Other filesystems take paths relative
      // to their root.
      if (repository_view) {
        path = std::string(line);
      } else {
        auto rel = internal::RelativePath(fs_->RootPath(), line);
        if (!rel.ok()) {
          line_err = base::WrapWithText(rel.error(), "cannot make path " + base::Quote(line) +
                                                         " relative: " + rel.error().message());
          return true;
        }
        path = *rel;
      }
    } else {
      // The leading slash makes Clean drop any ".." that would climb above the root:
      // "../alt/objects" becomes "/alt/objects" and then "alt/objects".
      std::string cleaned = base::path::Clean("/" + base::ReplaceAll(line, "\\", "/"));
      path = cleaned == "/" ? std::string(".") : cleaned.substr(1);
    }
    auto info = fs_->Stat(path);
    if (!info.ok()) {
      line_err = base::WrapWithText(info.error(),
                                    "invalid object directory " + base::Quote(path) + ": " + info.error().message());
      return true;
    }
    if (!info->IsDirectory()) {
      line_err = base::WrapWithText(platform::ErrNotDirectory, "invalid object directory " + base::Quote(path) + ": " +
                                                                   platform::ErrNotDirectory.message());
      return true;
    }
    // The line names an objects directory, but DotGit adds "objects" to its paths itself, so the
    // view is rooted one level higher: at "alt" for "alt/objects".
    auto view = platform::NewSubFileSystem(fs_, base::path::Dir(path));
    if (!view.ok()) {
      line_err = base::WrapWithText(view.error(), "cannot chroot " + base::Quote(path) + ": " + view.error().message());
      return true;
    }
    out.push_back(New(*view));
    return false;
  });
  // Looked at first, because a walk stopped by the callback reports success in read_err.
  if (line_err) return line_err;
  if (read_err) return read_err;
  return out;
}

base::Result<platform::FileHandle> DotGit::Config() { return fs_->Open(kConfigPath); }

// Repository filesystem of a linked worktree.

std::shared_ptr<RepositoryFilesystem> NewRepositoryFilesystem(std::shared_ptr<platform::FileSystem> dot_git_fs,
                                                              std::shared_ptr<platform::FileSystem> common_dot_git_fs) {
  return std::make_shared<RepositoryFilesystem>(std::move(dot_git_fs), std::move(common_dot_git_fs));
}

// Picks the filesystem for a path; without a common one everything goes to dot_git_fs_.
// "refs/heads/main" and "config" go to the common directory, "HEAD" and "index" to the worktree's
// own.
platform::FileSystem& RepositoryFilesystem::MapToRepositoryFsByPath(std::string_view path) const {
  if (!common_dot_git_fs_) return *dot_git_fs_;
  // Cleaned for the choice alone; callers pass the path on as they got it.
  std::string cleaned = base::path::Clean(base::ReplaceAll(path, "\\", "/"));
  // These must come before the table, whose "logs" and "refs" would send them to the common
  // directory.
  if (cleaned == "logs/HEAD" || cleaned == "refs/bisect" || cleaned == "refs/rewritten" || cleaned == "refs/worktree") {
    return *dot_git_fs_;
  }
  std::string_view first = cleaned;
  first = first.substr(0, first.find('/'));
  static constexpr std::string_view kCommon[] = {"objects", "refs",    "packed-refs", "config",  "branches", "hooks",
                                                 "info",    "remotes", "logs",        "shallow", "worktrees"};
  for (std::string_view c : kCommon) {
    // Compares the whole first component, so "config.worktree" does not match "config".
    if (first == c) return *common_dot_git_fs_;
  }
  return *dot_git_fs_;
}

base::Result<platform::FileHandle> RepositoryFilesystem::Open(std::string_view path) {
  return MapToRepositoryFsByPath(path).Open(path);
}

base::Result<platform::FileInfo> RepositoryFilesystem::Lstat(std::string_view path) {
  return MapToRepositoryFsByPath(path).Lstat(path);
}

base::Result<platform::FileInfo> RepositoryFilesystem::Stat(std::string_view path) {
  return MapToRepositoryFsByPath(path).Stat(path);
}

base::Result<std::vector<platform::DirEntry>> RepositoryFilesystem::ReadDir(std::string_view path) {
  return MapToRepositoryFsByPath(path).ReadDir(path);
}

// The lazily read loose object.

namespace {

// The content of a loose object: owns the file, its reader and the inflating reader over it.
class LooseStream final : public ioutil::ReadCloser {
 public:
  LooseStream(std::unique_ptr<ioutil::FileReader> file, std::unique_ptr<format::objfile::Reader> reader)
      : file_(std::move(file)), reader_(std::move(reader)) {}
  // An error from closing is lost here; a caller that wants it calls Close itself.
  ~LooseStream() override { (void)Close(); }
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    // Close drops the reader, so a read after it fails instead of touching a closed file.
    if (!reader_) return {0, ioutil::ErrClosedPipe};
    return reader_->Read(p, len);
  }
  base::Error Close() override {
    base::Error err;
    // The reader goes first because it reads from the file. Its failure does not keep the file
    // from being closed, and a second Close finds both gone and does nothing.
    if (reader_) ioutil::CheckClose(*reader_, &err);
    reader_.reset();
    if (file_) ioutil::CheckClose(*file_, &err);
    file_.reset();
    return err;
  }

 private:
  std::unique_ptr<ioutil::FileReader> file_;
  std::unique_ptr<format::objfile::Reader> reader_;
};

}  // namespace

// Opens nothing: type and size are taken as given and compared with the file's header on each call
// of Reader.
std::shared_ptr<EncodedObject> NewEncodedObject(std::shared_ptr<DotGit> dir, const Hash& h, plumbing::ObjectType t,
                                                int64_t sz) {
  return std::make_shared<EncodedObject>(std::move(dir), h, t, sz);
}

base::Result<std::unique_ptr<ioutil::ReadCloser>> EncodedObject::Reader() {
  auto r = FileReader();
  // Only a missing object is looked for elsewhere, and only if a fallback is set. A damaged header
  // or a failed read is returned, not hidden by another copy.
  if (r.ok() || !elsewhere_ || !r.error().SameAs(plumbing::ErrObjectMissing)) return r;
  return elsewhere_();
}

base::Result<std::unique_ptr<ioutil::ReadCloser>> EncodedObject::FileReader() {
  auto f = dir_->Object(h_);
  if (!f.ok()) {
    if (base::Is(f.error(), platform::ErrNotExist)) return plumbing::ErrObjectMissing;
    return f.error();
  }
  // On the heap because the inflating reader keeps a pointer to it: moving the owner into
  // LooseStream leaves the address unchanged. Being declared before the reader, it also outlives
  // it on an early return.
  auto file = std::make_unique<ioutil::FileReader>(std::move(*f));
  TOVRIK_ASSIGN_OR_RETURN(auto reader, format::objfile::NewReader(file.get()));
  // The header precedes the content in the inflated data, so it is read before the stream is
  // handed out.
  auto header = reader->Header();
  if (!header.ok()) return header.error();
  if (header->first != t_ || header->second != sz_) return format::objfile::ErrHeader;
  auto stream = std::make_unique<LooseStream>(std::move(file), std::move(reader));
  return format::packfile::NewBoundedReadCloser(std::move(stream), sz_);
}

}  // namespace tovrik::gitvault::dotgit

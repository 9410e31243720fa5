#include "scanner/git_storage_objects.h"

#include <utility>

#include "base/strings.h"
#include "gitvault/dotgit/dotgit.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/ioutil/file.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::scanner {

namespace {

namespace ioutil = gitvault::ioutil;
namespace filemode = gitvault::filemode;

const base::Error kErrTreeMalformed = base::NewSentinel("malformed tree");
const base::Error kErrCommitMalformed = base::NewSentinel("malformed commit");
const base::Error kErrTagMalformed = base::NewSentinel("malformed tag");

base::Error Malformed(const base::Error& kind, const std::string& what) {
  return base::WrapWithText(kind, kind.message() + ": " + what);
}

filemode::FileMode Normalise(uint32_t mode) {
  switch (mode & 0170000) {
    case 0040000: return filemode::ModeDirectory;
    case 0100000: return (mode & 0111) ? filemode::ModeExecutable : filemode::ModeRegular;
    case 0120000: return filemode::ModeSymlink;
    default: return filemode::ModeGitlink;
  }
}

bool IsHex40(std::string_view s) {
  if (s.size() != 40) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The object's content up to and including the blank line that ends its headers (or all of it), read in chunks
// so that a large message is never held.
base::Result<std::string> ReadHeaders(ioutil::Reader& r) {
  std::string out;
  uint8_t buf[4096];
  for (;;) {
    ioutil::IoResult res = r.Read(buf, sizeof buf);
    const size_t before = out.size();
    out.append(reinterpret_cast<const char*>(buf), res.n);
    const size_t from = before > 0 ? before - 1 : 0;
    const size_t blank = out.find("\n\n", from);
    if (blank != std::string::npos || (!out.empty() && out[0] == '\n')) {
      if (blank != std::string::npos) out.resize(blank + 1);
      return out;
    }
    if (res.err) {
      if (base::Is(res.err, ioutil::ErrEndOfStream)) return out;
      return res.err;
    }
    if (res.n == 0) return out;
  }
}

class StorageObjects final : public GitObjects {
 public:
  explicit StorageObjects(std::unique_ptr<gitvault::filesystem::Storage> s) : s_(std::move(s)) {}

  base::Result<GitTree> GetTree(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(auto obj, s_->GetEncodedObject(plumbing::ObjectType::ObjectTree, id));
    if (obj->Size() == 0) return GitTree{id, {}};
    TOVRIK_ASSIGN_OR_RETURN(std::string content, ReadAll(*obj));
    return internal::DecodeTree(id, content);
  }
  base::Result<GitCommit> GetCommit(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(auto obj, s_->GetEncodedObject(plumbing::ObjectType::ObjectCommit, id));
    TOVRIK_ASSIGN_OR_RETURN(std::string headers, Headers(*obj));
    return internal::DecodeCommitHeaders(id, headers);
  }
  base::Result<GitTag> GetTag(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(auto obj, s_->GetEncodedObject(plumbing::ObjectType::ObjectTag, id));
    TOVRIK_ASSIGN_OR_RETURN(std::string headers, Headers(*obj));
    return internal::DecodeTagHeaders(id, headers);
  }
  base::Result<GitBlob> GetBlob(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(gitvault::storer::ObjectPtr obj,
                            s_->GetEncodedObject(plumbing::ObjectType::ObjectBlob, id));
    GitBlob b;
    b.Hash = id;
    b.Size = obj->Size();
    b.Reader = [obj]() { return obj->Reader(); };
    return b;
  }
  base::Result<plumbing::ObjectType> TypeOf(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(auto obj, s_->GetEncodedObject(plumbing::ObjectType::ObjectAny, id));
    return obj->Type();
  }
  base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) override { return s_->EncodedObjectSize(id); }

  // The ids come from the loose-object directories and the pack indexes: no object is read.
  base::Error ForEachObjectId(const std::function<base::Error(const plumbing::Hash&)>& fn) override {
    auto& dir = *s_->Dir();
    TOVRIK_RETURN_IF_ERROR(dir.ForEachObjectHash(fn));
    TOVRIK_ASSIGN_OR_RETURN(std::vector<plumbing::Hash> packs, dir.ObjectPacks());
    for (const plumbing::Hash& pack : packs) {
      TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, dir.ObjectPackIdx(pack));
      ioutil::FileReader reader(file);
      gitvault::format::idxfile::MemoryIndex idx;
      gitvault::format::idxfile::Decoder decoder(&reader);
      TOVRIK_RETURN_IF_ERROR(decoder.Decode(&idx));
      for (const std::string& bucket : idx.Names) {
        for (size_t off = 0; off + plumbing::kHashSize <= bucket.size(); off += plumbing::kHashSize) {
          plumbing::Hash h;
          std::copy_n(reinterpret_cast<const uint8_t*>(bucket.data()) + off, plumbing::kHashSize, h.bytes.begin());
          TOVRIK_RETURN_IF_ERROR(fn(h));
        }
      }
    }
    return base::Error();
  }

  base::Result<plumbing::ReferencePtr> Ref(const plumbing::ReferenceName& name) override {
    return s_->Dir()->Ref(name);
  }
  base::Result<plumbing::ReferencePtr> ResolveReference(const plumbing::ReferenceName& name) override {
    return gitvault::storer::ResolveReference(*s_, name);
  }
  base::Error ForEachReference(const std::function<bool(const plumbing::ReferencePtr&)>& fn) override {
    TOVRIK_ASSIGN_OR_RETURN(auto iter, s_->IterReferences());
    base::Error err;
    for (;;) {
      auto ref = iter->Next();
      if (!ref.ok()) {
        if (!base::Is(ref.error(), ioutil::ErrEndOfStream)) err = ref.error();
        break;
      }
      if (fn(*ref)) break;
    }
    iter->Close();
    return err;
  }

  std::optional<std::string> ObjectFormat() override {
    auto cfg = s_->Config();
    if (!cfg.ok()) return std::nullopt;
    return cfg->Raw.Section("extensions").Options.Get("objectformat");
  }

  base::Error Close() override { return s_->Close(); }

 private:
  static base::Result<std::string> ReadAll(plumbing::EncodedObject& obj) {
    TOVRIK_ASSIGN_OR_RETURN(std::unique_ptr<ioutil::ReadCloser> r, obj.Reader());
    std::string out;
    base::Error err = ioutil::ReadAll(*r, &out);
    base::Error close_err = r->Close();
    if (err) return err;
    if (close_err) return close_err;
    return out;
  }
  static base::Result<std::string> Headers(plumbing::EncodedObject& obj) {
    TOVRIK_ASSIGN_OR_RETURN(std::unique_ptr<ioutil::ReadCloser> r, obj.Reader());
    auto out = ReadHeaders(*r);
    base::Error close_err = r->Close();
    if (out.ok() && close_err) return close_err;
    return out;
  }

  std::unique_ptr<gitvault::filesystem::Storage> s_;
};

}  // namespace

namespace internal {

base::Result<GitTree> DecodeTree(const plumbing::Hash& id, std::string_view c) {
  GitTree t;
  t.Hash = id;
  size_t pos = 0;
  while (pos < c.size()) {
    const size_t sp = c.find(' ', pos);
    if (sp == std::string_view::npos) return Malformed(kErrTreeMalformed, "missing mode terminator");
    const std::string_view mode_text = c.substr(pos, sp - pos);
    uint64_t mode = 0;
    bool ok = !mode_text.empty();
    for (char ch : mode_text) {
      if (ch < '0' || ch > '7') ok = false;
      mode = mode * 8 + static_cast<uint64_t>(ch - '0');
      if (mode > 0xffffffffu) ok = false;
      if (!ok) break;
    }
    if (!ok) return Malformed(kErrTreeMalformed, "malformed mode");
    const size_t nul = c.find('\0', sp + 1);
    if (nul == std::string_view::npos) return Malformed(kErrTreeMalformed, "missing filename terminator");
    if (nul == sp + 1) return Malformed(kErrTreeMalformed, "empty filename");
    if (c.size() - nul - 1 < plumbing::kHashSize) return Malformed(kErrTreeMalformed, "truncated object id");
    GitTreeEntry e;
    e.Mode = Normalise(static_cast<uint32_t>(mode));
    e.Name = std::string(c.substr(sp + 1, nul - sp - 1));
    std::copy_n(reinterpret_cast<const uint8_t*>(c.data()) + nul + 1, plumbing::kHashSize, e.Hash.bytes.begin());
    t.Entries.push_back(std::move(e));
    pos = nul + 1 + plumbing::kHashSize;
  }
  return t;
}

base::Result<GitCommit> DecodeCommitHeaders(const plumbing::Hash& id, std::string_view headers) {
  GitCommit c;
  c.Hash = id;
  bool first = true;
  for (std::string_view line : base::SplitLines(headers)) {
    if (line.empty()) break;
    const base::CutResult kv = base::Cut(line, " ");
    if (first) {
      if (kv.before != "tree") return Malformed(kErrCommitMalformed, "tree header must be first");
      if (!IsHex40(kv.after)) return Malformed(kErrCommitMalformed, "bad tree hash");
      c.TreeHash = plumbing::NewHash(kv.after);
      first = false;
      continue;
    }
    if (kv.before != "parent") break;
    if (!IsHex40(kv.after)) return Malformed(kErrCommitMalformed, "bad parent hash");
    c.ParentHashes.push_back(plumbing::NewHash(kv.after));
  }
  if (first) return Malformed(kErrCommitMalformed, "missing tree header");
  return c;
}

base::Result<GitTag> DecodeTagHeaders(const plumbing::Hash& id, std::string_view headers) {
  const std::vector<std::string_view> lines = base::SplitLines(headers);
  if (lines.empty() || lines[0].empty()) return Malformed(kErrTagMalformed, "missing object header");
  const base::CutResult kv = base::Cut(lines[0], " ");
  if (kv.before != "object") return Malformed(kErrTagMalformed, "object header must be first");
  if (!IsHex40(kv.after)) return Malformed(kErrTagMalformed, "bad object hash");
  GitTag t;
  t.Hash = id;
  t.Target = plumbing::NewHash(kv.after);
  return t;
}

}  // namespace internal

base::Result<std::shared_ptr<GitObjects>> openGitStorageObjects(
    const std::shared_ptr<platform::FileSystem>& git_view, const std::shared_ptr<gitvault::cache::ObjectLRU>& cache,
    const gitLaneSettings& settings) {
  gitvault::filesystem::Options o;
  o.ExclusiveAccess = false;
  o.KeepDescriptors = false;
  o.MaxOpenDescriptors = settings.MaxOpenDescriptors;
  o.LargeObjectThreshold = settings.LargeObjectThreshold;
  auto storage = gitvault::filesystem::NewStorageWithOptions(git_view, cache, o);
  if (!storage) return base::NewError("open Git storage");
  return std::shared_ptr<GitObjects>(std::make_shared<StorageObjects>(std::move(storage)));
}

}  // namespace tovrik::scanner

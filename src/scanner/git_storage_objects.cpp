/*
 * Adapts a repository storage to the GitObjects interface, so that callers work with ids and names
 * and do not touch the storage. Lookups and listings are forwarded to the storage or its Git
 * directory, and a blob comes back as its size plus closures that get at the content when called.
 * The adapter owns its storage, which openGitStorageObjects builds and moves in.
 * NameMistypedObject works over any GitObjects and uses TypeOf to turn a missing-object error into
 * a clearer one.
 */
#include "scanner/git_storage_objects.h"

#include <utility>

#include "gitvault/dotgit/dotgit.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/format/packfile/packfile.h"
#include "gitvault/ioutil/file.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::scanner {

namespace {

namespace ioutil = gitvault::ioutil;
namespace object = gitvault::object;

class StorageObjects final : public GitObjects {
 public:
  explicit StorageObjects(std::unique_ptr<gitvault::filesystem::Storage> s) : s_(std::move(s)) {}

  base::Result<GitTree> GetTree(const plumbing::Hash& id) override { return object::GetTree(*s_, id); }
  base::Result<GitCommit> GetCommit(const plumbing::Hash& id) override { return object::GetCommit(*s_, id); }
  base::Result<GitTag> GetTag(const plumbing::Hash& id) override { return object::GetTag(*s_, id); }
  base::Result<GitBlob> GetBlob(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(gitvault::storer::ObjectPtr obj,
                            s_->GetEncodedObject(plumbing::ObjectType::ObjectBlob, id));
    GitBlob b;
    b.Hash = id;
    b.Size = obj->Size();
    // Whole is set just for the two kinds of object that can hand over their content in one piece;
    // for another kind it stays unset and the content comes through Reader.
    if (auto mem = std::dynamic_pointer_cast<plumbing::MemoryObject>(obj)) {
      b.Whole = [mem]() -> base::Result<std::shared_ptr<const plumbing::MemoryObject>> {
        return std::shared_ptr<const plumbing::MemoryObject>(mem);
      };
    } else if (auto packed = std::dynamic_pointer_cast<gitvault::format::packfile::FSObject>(obj)) {
      // The content is read when Whole is called, so a read error surfaces there and not from
      // GetBlob.
      b.Whole = [packed]() { return packed->ReadWholeObject(); };
    }
    // Capturing the shared pointer keeps the object alive for as long as the blob's closures are,
    // even after this call has returned.
    b.Reader = [obj]() { return obj->Reader(); };
    return b;
  }
  base::Result<plumbing::ObjectType> TypeOf(const plumbing::Hash& id) override {
    // ObjectAny accepts whatever type the id has, where GetBlob insists on a blob;
    // NameMistypedObject depends on this difference.
    TOVRIK_ASSIGN_OR_RETURN(auto obj, s_->GetEncodedObject(plumbing::ObjectType::ObjectAny, id));
    return obj->Type();
  }
  base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) override { return s_->EncodedObjectSize(id); }
  std::optional<GitReadPlace> ReadPlace(const plumbing::Hash& id) override {
    auto place = s_->Objects().DeltaChainPlace(id);
    if (!place.ok()) return std::nullopt;
    return GitReadPlace{place->pack, place->root, place->depth};
  }
  SizedPlace SizeAndReadPlace(const plumbing::Hash& id) override {
    auto got = s_->Objects().SizeAndDeltaChainPlace(id);
    SizedPlace out{std::move(got.size), std::nullopt};
    // A failed place is dropped while the size is passed on as it came, so a known size survives a
    // missing place.
    if (got.place.ok()) out.place = GitReadPlace{got.place->pack, got.place->root, got.place->depth};
    return out;
  }

  // The ids come from the loose-object directories and the pack indexes: no object is read.
  base::Error ForEachObjectId(const std::function<base::Error(const plumbing::Hash&)>& fn) override {
    auto& dir = *s_->Dir();
    // Loose ids come first, then those of each pack. Duplicates are not removed: an object that is
    // both loose and packed reaches `fn` twice.
    TOVRIK_RETURN_IF_ERROR(dir.ForEachObjectHash(fn));
    TOVRIK_ASSIGN_OR_RETURN(std::vector<plumbing::Hash> packs, dir.ObjectPacks());
    for (const plumbing::Hash& pack : packs) {
      TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, dir.ObjectPackIdx(pack));
      ioutil::FileReader reader(file);
      gitvault::format::idxfile::MemoryIndex idx;
      gitvault::format::idxfile::Decoder decoder(&reader);
      TOVRIK_RETURN_IF_ERROR(decoder.Decode(&idx));
      for (std::string_view bucket : idx.Names) {
        // A bucket is ids laid end to end. With 20-byte ids, a 60-byte bucket gives offsets 0, 20
        // and 40; a tail shorter than an id would be skipped.
        for (size_t off = 0; off + plumbing::kHashSize <= bucket.size(); off += plumbing::kHashSize) {
          plumbing::Hash h;
          std::copy_n(reinterpret_cast<const uint8_t*>(bucket.data()) + off, plumbing::kHashSize, h.bytes.begin());
          // An error from `fn` ends the whole walk, leaving the remaining ids and packs unvisited.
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
        // End of stream is the normal finish and leaves `err` empty; another error is kept and
        // returned. Both exits break instead of returning, so the iterator is closed either way.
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
    // An unreadable config gives the same nullopt as a config without the key.
    if (!cfg.ok()) return std::nullopt;
    return cfg->Raw.Section("extensions").Options.Get("objectformat");
  }

  base::Error Close() override { return s_->Close(); }

 private:
  // Dereferenced without a check throughout, so it must not be null; openGitStorageObjects refuses
  // a null storage before it builds the adapter.
  std::unique_ptr<gitvault::filesystem::Storage> s_;
};

}  // namespace

const base::Error ErrObjectTypeMismatch = base::NewSentinel("object type mismatch");

base::Error NameMistypedObject(GitObjects& store, const plumbing::Hash& id, plumbing::ObjectType want,
                               const base::Error& err) {
  // A lookup by type can report an object as missing when the id exists under another type, so
  // this is the one error worth a second lookup.
  if (!base::Is(err, plumbing::ErrObjectMissing)) return err;
  auto type = store.TypeOf(id);
  // When the type can't be found, or is the wanted one, a mismatch does not explain the failure
  // and the first error stands.
  if (!type.ok() || *type == want) return err;
  return base::WrapWithText(ErrObjectTypeMismatch, "object is a " + std::string(plumbing::String(*type)) + ", not a " +
                                                       std::string(plumbing::String(want)));
}

base::Result<std::shared_ptr<GitObjects>> openGitStorageObjects(
    const std::shared_ptr<platform::FileSystem>& git_view, const std::shared_ptr<gitvault::cache::ObjectLRU>& cache,
    const gitLaneSettings& settings) {
  gitvault::filesystem::Options o;
  o.ExclusiveAccess = false;
  o.KeepDescriptors = false;
  o.MaxOpenDescriptors = settings.MaxOpenDescriptors;
  o.LargeObjectThreshold = settings.LargeObjectThreshold;
  o.Shared = settings.packs;
  auto storage = gitvault::filesystem::NewStorageWithOptions(git_view, cache, o);
  if (!storage) return base::NewError("open Git storage");
  return std::shared_ptr<GitObjects>(std::make_shared<StorageObjects>(std::move(storage)));
}

}  // namespace tovrik::scanner

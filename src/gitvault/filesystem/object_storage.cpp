#include <algorithm>
#include <array>
#include <span>

#include "base/quote.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/format/objfile/reader.h"
#include "gitvault/ioutil/file.h"
#include "gitvault/plumbing/errors.h"
#include "platform/mapped_pages.h"

namespace tovrik::gitvault::filesystem {

using format::packfile::Packfile;
using plumbing::Hash;
using plumbing::ObjectType;
using storer::ObjectPtr;

namespace {

bool IsMissing(const base::Error& err) { return err.SameAs(plumbing::ErrObjectMissing); }

std::string PackName(const Hash& id, std::string_view ext) {
  return "objects/pack/pack-" + id.String() + "." + std::string(ext);
}

// Once the trailer's digest has read a mapped index whole, its pages are given back: else all of them stay in the
// process's resident memory to the end (16 MiB for a pack of 600,000 objects), though lookups read only the
// tables of ids and offsets and map again just the pages of them they touch; the CRC table, a seventh of the
// file, is read by no lookup. The mapping is one the system made (File::Map), whose pages may be dropped while
// other tasks read them.
void CheckedIndexPages(const format::idxfile::MemoryIndex& idx) { platform::ReleaseMappedPages(idx.MappedBytes()); }

// A pack ends with the checksum its index records: a pack cut short, or another pack filed under this name,
// does not match its index and no offset of the index can be trusted in it.
base::Error CheckPackMatchesIndex(platform::File& pack, const Hash& id, const Hash& indexed) {
  constexpr int64_t kHeaderAndTrailer = 12 + 20;
  const int64_t size = pack.Info().size;
  Hash trailer;
  bool ok = size >= kHeaderAndTrailer;
  if (ok) {
    std::array<uint8_t, 20> bytes{};
    auto got = pack.ReadAt(std::span<uint8_t>(bytes), size - 20);
    if (!got.ok()) return base::Wrap(got.error(), "read Git pack " + PackName(id, "pack"));
    ok = *got == bytes.size() && bytes == indexed.bytes;
  }
  if (ok) return base::Error();
  return base::NewError("Git pack " + PackName(id, "pack") + " does not match its index");
}

}  // namespace

ObjectStorage::ObjectStorage(std::shared_ptr<dotgit::DotGit> dir, std::shared_ptr<cache::Object> cache, Options options)
    : options_(std::move(options)),
      shared_(options_.Shared ? options_.Shared : std::make_shared<SharedPacks>()),
      object_cache_(std::move(cache)),
      dir_(std::move(dir)) {}

bool SharedPacks::ListedLoose(dotgit::DotGit& dir, const Hash& id) {
  std::call_once(loose_listed_, [&] {
    auto ids = dir.Objects();
    if (ids.ok()) loose_.emplace(ids->begin(), ids->end());
  });
  return !loose_ || loose_->count(id) > 0;
}

base::Result<std::shared_ptr<format::idxfile::MemoryIndex>> SharedPacks::Index(const Hash& pack, const Loader& load) {
  std::lock_guard lock(mu_);
  auto it = indexes_.find(pack);
  if (it != indexes_.end()) return it->second;
  TOVRIK_ASSIGN_OR_RETURN(auto idx, load());
  indexes_.emplace(pack, idx);
  return idx;
}

std::shared_ptr<format::packfile::PackMapping> SharedPacks::Mapping(const Hash& pack, platform::File& file) {
  const int64_t size = file.Info().size;
  std::lock_guard lock(mu_);
  auto it = mappings_.find(pack);
  if (it == mappings_.end()) {
    std::shared_ptr<const platform::MappedFile> mapped = file.Map(false);
    if (!mapped) return nullptr;
    it = mappings_.emplace(pack, std::make_shared<format::packfile::PackMapping>(std::move(mapped), true)).first;
  }
  if (static_cast<int64_t>(it->second->File()->Bytes().size()) != size) return nullptr;
  return it->second;
}

void SharedPacks::CheckLater(std::string name, std::shared_ptr<format::idxfile::MemoryIndex> idx) {
  size_t at = 0;
  {
    std::lock_guard lock(checks_mu_);
    at = check_errs_.size();
    check_errs_.emplace_back();
  }
  // Its outcome is kept in the index's place in load order (what it lets out too), so its task ends without one.
  auto check = [this, at, name = std::move(name), idx = std::move(idx)] {
    base::Error err = base::CatchAll([&] { return format::idxfile::CheckTrailer(*idx); });
    if (!err) {
      CheckedIndexPages(*idx);
      return base::Error();
    }
    std::lock_guard lock(checks_mu_);
    check_errs_[at] = base::Wrap(err, "load Git pack index " + name);
    check_failed_.store(true, std::memory_order_release);
    return base::Error();
  };
  // A few checks run aside at once, on the run's spare threads (a repository of many packs would otherwise start
  // a task per index); the indexes past them, or all of them when no thread is spare, are checked here, as they
  // load.
  constexpr size_t kChecksAside = 4;
  std::lock_guard joining(join_mu_);
  if (checks_.size() >= kChecksAside) {
    (void)check();
    return;
  }
  base::Task task = base::TaskGroup::Current().Aside(check);
  if (!task.joinable()) return;
  unjoined_.store(true, std::memory_order_release);
  checks_.push_back(std::move(task));
}

size_t SharedPacks::IndexChecksLeft() {
  std::lock_guard lock(checks_mu_);
  return check_errs_.size();
}

base::Error SharedPacks::JoinIndexChecks(size_t* at) {
  // Once the checks are joined and passed, no lock is taken.
  if (!unjoined_.load(std::memory_order_acquire) && !check_failed_.load(std::memory_order_acquire)) {
    return base::Error();
  }
  {
    std::lock_guard joining(join_mu_);
    for (base::Task& t : checks_) (void)t.join();  // each keeps its outcome in check_errs_
    checks_.clear();
    unjoined_.store(false, std::memory_order_release);
  }
  return FailedIndexCheck(at);
}

base::Error SharedPacks::FailedIndexCheck(size_t* at) {
  std::lock_guard lock(checks_mu_);
  for (size_t i = 0; i < check_errs_.size(); ++i) {
    if (!check_errs_[i]) continue;
    if (at != nullptr) *at = i;
    return check_errs_[i];
  }
  return base::Error();
}

SharedPacks::~SharedPacks() { (void)JoinIndexChecks(); }

ObjectStorage::~ObjectStorage() { (void)Close(); }

std::unique_ptr<ObjectStorage> NewObjectStorageWithOptions(std::shared_ptr<dotgit::DotGit> dir,
                                                           std::shared_ptr<cache::Object> cache, Options options) {
  return std::make_unique<ObjectStorage>(std::move(dir), std::move(cache), std::move(options));
}

// Pack indexes.

base::Error ObjectStorage::RequireIndex() {
  // The loading runs once; its error is kept and is every later caller's error too: a damaged index must not
  // read as an object missing from the packs loaded before it. An index whose trailer was found wrong after it
  // was loaded ends every lookup the same way.
  if (index_) {
    if (shared_->IndexCheckFailed()) return shared_->FailedIndexCheck();
    return index_err_;
  }
  index_.emplace();
  index_err_ = LoadFirstListing();
  return index_err_;
}

base::Error ObjectStorage::LoadListedPack(const Hash& id, bool appeared) {
  base::Error err = LoadIdxFile(id);
  if (!err) return base::Error();
  // git renames a new pack's index into place after the pack itself: a pack that appeared since the first listing
  // without one is still being written, and the next look at the directory takes it once its index is there. A
  // pack of the first listing without its index is damage, and the error names it.
  if (appeared && base::Is(err, dotgit::ErrPackfileNotFound)) return base::Error();
  return base::Wrap(err, "load Git pack index " + PackName(id, "idx"));
}

base::Error ObjectStorage::LoadIdxFile(const Hash& id) {
  auto load = [&]() -> base::Result<std::shared_ptr<format::idxfile::MemoryIndex>> {
    TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, dir_->ObjectPackIdx(id));
    auto idx = std::make_shared<format::idxfile::MemoryIndex>();
    // Mapped where the file allows it: the tables are then read where the page cache holds them. The mapping is
    // not filled in advance: lookups touch a few of its pages, and the trailer's check all of them in turn, after
    // which they are given back (see CheckedIndexPages).
    const bool deferred = shared_->DefersIndexChecks();
    bool unchecked = false;
    if (std::shared_ptr<const platform::MappedFile> mapped = file->Map(false)) {
      format::idxfile::Decoder decoder(std::move(mapped));
      TOVRIK_RETURN_IF_ERROR(decoder.Decode(idx.get(), !deferred));
      unchecked = deferred;
      if (!deferred) CheckedIndexPages(*idx);
    } else {
      ioutil::FileReader reader(std::move(file));
      format::idxfile::Decoder decoder(&reader);
      TOVRIK_RETURN_IF_ERROR(decoder.Decode(idx.get()));
    }
    if (idx->PackfileChecksum != id) {
      // The trailer is checked first, as it is when it is checked while decoding.
      if (unchecked) TOVRIK_RETURN_IF_ERROR(format::idxfile::CheckTrailer(*idx));
      return base::WrapWithText(format::idxfile::ErrIdxMalformed,
                                format::idxfile::ErrIdxMalformed.message() + ": packfile mismatch: target is " +
                                    base::Quote(idx->PackfileChecksum.String()) + " not " + base::Quote(id.String()));
    }
    // The reverse index git writes next to the pack, read only if an offset's id is ever asked for.
    const uint64_t rev_size = 12 + 4 * uint64_t{idx->Count()} + 40;
    idx->SetReverseIndexSource([dir = dir_, id, rev_size]() -> std::optional<std::string> {
      auto file = dir->ObjectPackRev(id);
      if (!file.ok() || static_cast<uint64_t>((*file)->Info().size) != rev_size) return std::nullopt;
      std::string bytes(static_cast<size_t>(rev_size), '\0');
      ioutil::FileReader reader(std::move(*file));
      ioutil::IoResult got = ioutil::ReadFull(reader, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
      if (got.err) return std::nullopt;
      return bytes;
    });
    if (unchecked) shared_->CheckLater(PackName(id, "idx"), idx);
    return idx;
  };
  TOVRIK_ASSIGN_OR_RETURN(auto idx, shared_->Index(id, load));
  index_->emplace_back(id, std::move(idx));
  return base::Error();
}

std::optional<std::pair<size_t, int64_t>> ObjectStorage::FindObjectInPackfile(const Hash& id) {
  if (last_found_ && last_found_->id == id) return std::make_pair(last_found_->pack, last_found_->offset);
  for (size_t i = 0; i < index_->size(); ++i) {
    if (i < gone_.size() && gone_[i]) continue;
    auto offset = (*index_)[i].second->FindOffset(id);
    if (offset.ok()) {
      last_found_ = Found{id, i, *offset};
      return std::make_pair(i, *offset);
    }
  }
  return std::nullopt;
}

base::Result<std::optional<ObjectStorage::InPack>> ObjectStorage::OpenPackHolding(const Hash& id) {
  TOVRIK_RETURN_IF_ERROR(RequireIndex());
  for (;;) {
    auto found = FindObjectInPackfile(id);
    if (!found) return std::optional<InPack>();
    auto h = Packfile(found->first);
    if (h.ok()) return std::optional<InPack>(InPack{found->first, found->second, std::move(*h)});
    if (!base::Is(h.error(), dotgit::ErrPackfileNotFound)) return h.error();
    // `git repack -a -d` deleted the pack after writing the one that replaces it: the pack is passed over from
    // now on, and the object is looked for in the packs after it (the new one among them once listed).
    if (gone_.size() < index_->size()) gone_.resize(index_->size());
    gone_[found->first] = true;
    ++packs_found_gone_;
    last_found_.reset();
  }
}

// Open packs.

base::Result<ObjectStorage::PackHandle> ObjectStorage::Packfile(size_t pack) {
  const auto& [id, idx] = (*index_)[pack];
  if (!packfiles_) {
    if (options_.KeepDescriptors) {
      packfiles_.emplace();
    } else if (options_.MaxOpenDescriptors > 0) {
      pack_list_.assign(static_cast<size_t>(options_.MaxOpenDescriptors), Hash());
      pack_list_idx_ = 0;
      packfiles_.emplace();
    }
  }
  PackHandle out;
  if (packfiles_) {
    auto it = packfiles_->find(id);
    if (it != packfiles_->end()) {
      out.p = it->second.get();
      return out;
    }
  }
  TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, dir_->ObjectPack(id));
  TOVRIK_RETURN_IF_ERROR(CheckPackMatchesIndex(*file, id, idx->PackfileChecksum));
  std::shared_ptr<format::packfile::PackMapping> mapped = shared_->Mapping(id, *file);
  auto p = format::packfile::NewPackfileWithCacheAndMetrics(idx, dir_->Fs(), std::move(file), object_cache_,
                                                            options_.LargeObjectThreshold, std::move(mapped));
  p->ShareDeltaBases(shared_->Bases(), id);
  if (!packfiles_) {
    out.p = p.get();
    out.owned = std::move(p);
    return out;
  }
  TOVRIK_RETURN_IF_ERROR(StorePackfile(id, std::move(p), &out.p));
  return out;
}

base::Error ObjectStorage::StorePackfile(const Hash& id, std::unique_ptr<format::packfile::Packfile> p,
                                         format::packfile::Packfile** out) {
  if (!options_.KeepDescriptors) {
    if (pack_list_idx_ >= pack_list_.size()) pack_list_idx_ = 0;
    Hash& slot = pack_list_[pack_list_idx_];
    if (!slot.IsZero()) {
      auto old = packfiles_->find(slot);
      if (old != packfiles_->end()) {
        std::unique_ptr<format::packfile::Packfile> closing = std::move(old->second);
        packfiles_->erase(old);
        base::Error err = closing->Close();
        if (err) {
          (void)p->Close();
          return err;
        }
      }
    }
    slot = id;
    ++pack_list_idx_;
  }
  *out = p.get();
  (*packfiles_)[id] = std::move(p);
  return base::Error();
}

base::Error ObjectStorage::Close() {
  base::Error first;
  if (packfiles_) {
    for (auto& [id, p] : *packfiles_) {
      base::Error err = p->Close();
      if (err && !first) first = err;
    }
  }
  packfiles_.reset();
  pack_list_.clear();
  pack_list_idx_ = 0;
  (void)dir_->Close();
  return first;
}

// Lookups.

base::Result<ObjectPtr> ObjectStorage::GetFromUnpacked(const Hash& id) {
  auto file = dir_->Object(id);
  if (!file.ok()) return base::Is(file.error(), platform::ErrNotExist) ? plumbing::ErrObjectMissing : file.error();
  if (ObjectPtr cached = object_cache_->Get(id)) return cached;
  ioutil::FileReader src(std::move(*file));
  TOVRIK_ASSIGN_OR_RETURN(auto reader, format::objfile::NewReader(&src));
  TOVRIK_ASSIGN_OR_RETURN(auto header, reader->Header());
  auto [type, size] = header;
  if (options_.LargeObjectThreshold > 0 && size > options_.LargeObjectThreshold) {
    return LargeLooseObject(id, type, size);
  }
  if (size > plumbing::kMaxWholeObjectBytes) return plumbing::ObjectTooLarge("read Git object " + id.String(), size);
  auto obj = std::make_shared<plumbing::MemoryObject>();
  obj->SetType(type);
  obj->SetSize(size);
  obj->Reserve(static_cast<size_t>(std::min<int64_t>(size, int64_t{1} << 20)));
  TOVRIK_RETURN_IF_ERROR(format::objfile::CopyContent(*reader, *obj, size));
  TOVRIK_RETURN_IF_ERROR(reader->Close());
  object_cache_->Put(obj);
  return ObjectPtr(std::move(obj));
}

base::Result<ObjectPtr> ObjectStorage::GetFromPackfile(const Hash& id, ObjectType want) {
  TOVRIK_ASSIGN_OR_RETURN(std::optional<InPack> in, OpenPackHolding(id));
  if (!in) return plumbing::ErrObjectMissing;
  const size_t pack = in->pack;
  const int64_t offset = in->offset;
  PackHandle& h = in->h;
  // The index gave `offset` for `id`, so the entry there is named by `id`: no offset-to-id lookup is needed.
  auto result = [&]() -> base::Result<ObjectPtr> {
    // The pack reader asks the shared cache first.
    auto obj = h.p->GetAt(offset, id, want);
    // A pack that fails to give an object its index lists is damaged: the error names the object and the pack.
    if (!obj.ok() && !IsMissing(obj.error())) {
      return base::Wrap(obj.error(),
                        "read Git object " + id.String() + " in " + PackName((*index_)[pack].first, "pack"));
    }
    return obj;
  }();
  if (h.owned) {
    base::Error err = h.owned->Close();
    if (err && result.ok()) return err;
  }
  return result;
}

void ObjectStorage::ForEachAlternate(Visited& visited, int depth, const std::function<bool(ObjectStorage&)>& fn) {
  // Alternates nested deeper than the cap are not searched, nor is a directory met before (this one, an earlier
  // alternate, a cycle); like the errors of an alternate, these end only that branch of the search, and a lookup
  // that finds the object nowhere stays "object not found".
  if (depth >= kMaxAlternateDepth) return;
  auto alternates = dir_->Alternates();
  if (!alternates.ok()) return;  // no alternates file, or one that cannot be read: no alternates
  // Only the first store of a search comes here with no set yet: its own directory is the first one met.
  if (!visited) visited.emplace().insert(dir_->Fs()->RootPath());
  for (const auto& alt : *alternates) {
    if (!visited->insert(alt->Fs()->RootPath()).second) continue;
    ObjectStorage store(alt, object_cache_, Options{});
    bool done = fn(store);
    (void)store.Close();
    if (done) return;
  }
}

base::Result<ObjectPtr> ObjectStorage::Lookup(ObjectType type, const Hash& id, Visited& visited, int depth) {
  // Made by the first try, not set to "missing" first: every read would take and drop the shared count of that
  // one error from every task.
  const bool indexed = index_.has_value();
  const uint64_t gone_before = packs_found_gone_;
  base::Result<ObjectPtr> obj = indexed ? GetFromPackfile(id, type) : GetFromUnpacked(id);
  if (!indexed) {
    if (!obj.ok() && IsMissing(obj.error())) obj = GetFromPackfile(id, type);
  } else {
    // A loose object is still found beside packs whose index could not be loaded; when it is not there either,
    // the index's error stands.
    if (!obj.ok() && (IsMissing(obj.error()) || obj.error().SameAs(index_err_))) {
      auto loose = GetFromUnpacked(id);
      if (loose.ok() || !IsMissing(loose.error())) obj = std::move(loose);
    }
  }
  if (!obj.ok() && IsMissing(obj.error())) {
    ForEachAlternate(visited, depth, [&](ObjectStorage& alt) {
      auto r = alt.Lookup(type, id, visited, depth + 1);
      if (!r.ok()) return false;
      obj = std::move(r);
      return true;
    });
  }
  // Packs listed before this lookup began may be behind the directory: the loose file may have been packed and
  // pruned since (a lookup that listed the packs itself did so after its loose try, and sees such a pack, unless
  // the pack holding the object was deleted by a repack since).
  if ((indexed || packs_found_gone_ != gone_before) && !obj.ok() && IsMissing(obj.error())) {
    auto again =
        RetryAfterRescan<ObjectPtr>([&] { return GetFromUnpacked(id); }, [&] { return GetFromPackfile(id, type); });
    if (again) obj = std::move(*again);
  }
  if (!obj.ok()) return obj.error();
  if (type != ObjectType::ObjectAny && (*obj)->Type() != type) return plumbing::ErrObjectMissing;
  return obj;
}

base::Result<ObjectPtr> ObjectStorage::GetEncodedObject(ObjectType type, const Hash& id) {
  Visited visited;
  return Lookup(type, id, visited, 0);
}

base::Result<int64_t> ObjectStorage::SizeLookup(const Hash& id, Visited& visited, int depth) {
  // A store over shared packs lives for a whole read: it takes the ids that were not loose when first listed to
  // be packed, and tries their loose files only when no pack has them.
  const bool packed_first = options_.Shared && !shared_->ListedLoose(*dir_, id);
  // The packs were listed before the last loose try could miss: when the packs are asked first, or were listed
  // by an earlier lookup.
  const bool listed_before = packed_first || index_.has_value();
  const uint64_t gone_before = packs_found_gone_;
  auto loose = [&]() -> base::Result<int64_t> {
    auto file = dir_->Object(id);
    if (!file.ok()) return base::Is(file.error(), platform::ErrNotExist) ? plumbing::ErrObjectMissing : file.error();
    ioutil::FileReader src(std::move(*file));
    TOVRIK_ASSIGN_OR_RETURN(auto reader, format::objfile::NewReader(&src));
    TOVRIK_ASSIGN_OR_RETURN(auto header, reader->Header());
    TOVRIK_RETURN_IF_ERROR(reader->Close());
    return header.second;
  };
  auto packed = [&]() -> base::Result<int64_t> {
    TOVRIK_ASSIGN_OR_RETURN(std::optional<InPack> in, OpenPackHolding(id));
    if (!in) return plumbing::ErrObjectMissing;
    // The pack entry's header holds the size: the object cache is not asked (the walk sizes objects before
    // any of them is read, so it would miss), and the header read costs less than the cache's lock.
    auto r = in->h.p->GetSizeByOffset(in->offset);
    if (in->h.owned) {
      base::Error err = in->h.owned->Close();
      if (err && r.ok()) return err;
    }
    return r;
  };
  // The packs are asked without first making a "missing" result for the loose try that was skipped: the
  // error's shared count would be taken and dropped by every task for every object.
  std::optional<base::Result<int64_t>> tried;
  if (!packed_first) tried = loose();
  if (!tried || (!tried->ok() && IsMissing(tried->error()))) tried = packed();
  base::Result<int64_t> size = std::move(*tried);
  if (packed_first && !size.ok() && IsMissing(size.error())) size = loose();
  if (!size.ok() && IsMissing(size.error())) {
    ForEachAlternate(visited, depth, [&](ObjectStorage& alt) {
      auto r = alt.SizeLookup(id, visited, depth + 1);
      if (!r.ok()) return false;
      size = *r;
      return true;
    });
  }
  if ((listed_before || packs_found_gone_ != gone_before) && !size.ok() && IsMissing(size.error())) {
    auto again = RetryAfterRescan<int64_t>(loose, packed);
    if (again) size = std::move(*again);
  }
  return size;
}

template <typename T, typename Loose, typename Packed>
std::optional<base::Result<T>> ObjectStorage::RetryAfterRescan(const Loose& loose, const Packed& packed) {
  // A pack found by one listing may itself be repacked away before it is opened: the directory is listed again
  // while each listing brings a pack not searched yet, up to a bound.
  std::optional<base::Result<T>> got;
  for (int listing = 0; listing < kMaxRelistings; ++listing) {
    auto rescanned = RescanPacks();
    if (!rescanned.ok()) return base::Result<T>(rescanned.error());
    if (!*rescanned) break;  // no pack is new: the miss stands
    got = loose();
    if (!got->ok() && IsMissing(got->error())) got = packed();
    if (got->ok() || !IsMissing(got->error())) break;
  }
  return got;
}

base::Result<int64_t> ObjectStorage::EncodedObjectSize(const Hash& id) {
  Visited visited;
  return SizeLookup(id, visited, 0);
}

base::Result<ObjectStorage::ChainPlace> ObjectStorage::DeltaChainPlace(const Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(std::optional<InPack> in, OpenPackHolding(id));
  if (!in) return plumbing::ErrObjectMissing;
  auto place = in->h.p->ChainPlace(in->offset);
  if (in->h.owned) (void)in->h.owned->Close();
  if (!place.ok()) return place.error();
  return ChainPlace{in->pack, place->first, place->second};
}

ObjectStorage::SizedChainPlace ObjectStorage::SizeAndDeltaChainPlace(const Hash& id) {
  // The size lookup of an id not listed loose asks the packs first and stops at the first pack that has it, when
  // the size is read there: that is also the pack DeltaChainPlace finds. Any other case takes the two lookups.
  if (options_.Shared && !shared_->ListedLoose(*dir_, id)) {
    auto in = OpenPackHolding(id);
    if (in.ok() && *in && !(*in)->h.owned) {
      format::packfile::Packfile::SizedPlace got = (*in)->h.p->SizeAndChainPlace((*in)->offset);
      if (got.size.ok()) {
        // Made from what was found, with no error made first: every task would take and drop the shared count
        // of that one error for every object.
        auto place = [&]() -> base::Result<ChainPlace> {
          if (!got.place->ok()) return got.place->error();
          return ChainPlace{(*in)->pack, (*got.place)->first, (*got.place)->second};
        };
        return SizedChainPlace{*got.size, place()};
      }
    } else if (in.ok() && *in) {
      (void)(*in)->h.owned->Close();
    }
  }
  base::Result<int64_t> size = EncodedObjectSize(id);
  return SizedChainPlace{std::move(size), DeltaChainPlace(id)};
}

base::Error ObjectStorage::HasEncodedObject(const Hash& id) {
  auto obj = GetEncodedObject(ObjectType::ObjectAny, id);
  return obj.ok() ? base::Error() : obj.error();
}

base::Error ObjectStorage::AddAlternate(const std::string&) { return dotgit::ErrNotSupported; }

ObjectPtr ObjectStorage::NewEncodedObject() { return std::make_shared<plumbing::MemoryObject>(); }

base::Result<Hash> ObjectStorage::SetEncodedObject(const ObjectPtr&) { return dotgit::ErrNotSupported; }

// Iteration.

class ObjectsIter final : public storer::EncodedObjectIter {
 public:
  ObjectsIter(ObjectStorage* s, ObjectType t, std::vector<Hash> ids) : s_(s), t_(t), h_(std::move(ids)) {}
  base::Result<ObjectPtr> Next() override {
    for (;;) {
      if (next_ >= h_.size()) return storer::ErrEndOfStream;
      TOVRIK_ASSIGN_OR_RETURN(ObjectPtr obj, s_->GetFromUnpacked(h_[next_++]));
      if (t_ == ObjectType::ObjectAny || obj->Type() == t_) return obj;
    }
  }
  void Close() override { next_ = h_.size(); }

 private:
  ObjectStorage* s_;
  ObjectType t_;
  std::vector<Hash> h_;
  size_t next_ = 0;
};

namespace {

class PackfileIter final : public storer::EncodedObjectIter {
 public:
  PackfileIter(std::unique_ptr<Packfile> pack, std::unique_ptr<storer::EncodedObjectIter> iter,
               std::shared_ptr<const std::set<Hash>> seen)
      : pack_(std::move(pack)), iter_(std::move(iter)), seen_(std::move(seen)) {}
  ~PackfileIter() override { Close(); }
  base::Result<ObjectPtr> Next() override {
    for (;;) {
      TOVRIK_ASSIGN_OR_RETURN(ObjectPtr obj, iter_->Next());
      if (!seen_->count(obj->GetHash())) return obj;
    }
  }
  void Close() override {
    if (iter_) iter_->Close();
    iter_.reset();
    if (pack_) (void)pack_->Close();
    pack_.reset();
  }

 private:
  std::unique_ptr<Packfile> pack_;
  std::unique_ptr<storer::EncodedObjectIter> iter_;
  std::shared_ptr<const std::set<Hash>> seen_;
};

}  // namespace

class LazyPackfilesIter final : public storer::EncodedObjectIter {
 public:
  LazyPackfilesIter(ObjectStorage* s, ObjectType t, std::vector<Hash> hashes,
                    std::shared_ptr<const std::set<Hash>> seen)
      : s_(s), t_(t), hashes_(std::move(hashes)), seen_(std::move(seen)) {}
  ~LazyPackfilesIter() override { Close(); }

  base::Result<ObjectPtr> Next() override {
    for (;;) {
      if (!cur_) {
        if (next_ >= hashes_.size()) return storer::ErrEndOfStream;
        auto opened = Open(hashes_[next_++]);
        if (!opened.ok()) {
          if (opened.error().SameAs(storer::ErrEndOfStream)) continue;
          return opened.error();
        }
        cur_ = std::move(*opened);
      }
      auto obj = cur_->Next();
      if (obj.ok() || !obj.error().SameAs(storer::ErrEndOfStream)) return obj;
      cur_->Close();
      cur_.reset();
    }
  }

  void Close() override {
    if (cur_) cur_->Close();
    cur_.reset();
    next_ = hashes_.size();
  }

 private:
  // A pack whose index was not loaded (its loading failed, or it appeared later) is passed over.
  base::Result<std::unique_ptr<storer::EncodedObjectIter>> Open(const Hash& id) {
    std::shared_ptr<format::idxfile::MemoryIndex> idx;
    for (const auto& [pack_id, i] : *s_->index_) {
      if (pack_id == id) idx = i;
    }
    if (!idx) return storer::ErrEndOfStream;
    TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, s_->dir_->ObjectPack(id));
    auto pack = format::packfile::NewPackfileWithCacheAndMetrics(idx, s_->dir_->Fs(), std::move(file),
                                                                 s_->object_cache_, s_->options_.LargeObjectThreshold);
    pack->ShareDeltaBases(s_->shared_->Bases(), id);
    TOVRIK_ASSIGN_OR_RETURN(auto iter, pack->GetByType(t_));
    return std::unique_ptr<storer::EncodedObjectIter>(
        std::make_unique<PackfileIter>(std::move(pack), std::move(iter), seen_));
  }

  ObjectStorage* s_;
  ObjectType t_;
  std::vector<Hash> hashes_;
  size_t next_ = 0;
  std::shared_ptr<const std::set<Hash>> seen_;
  std::unique_ptr<storer::EncodedObjectIter> cur_;
};

base::Result<std::unique_ptr<storer::EncodedObjectIter>> ObjectStorage::IterEncodedObjects(ObjectType type) {
  TOVRIK_ASSIGN_OR_RETURN(std::vector<Hash> loose, dir_->Objects());
  std::vector<std::unique_ptr<storer::EncodedObjectIter>> iters;
  auto seen = std::make_shared<std::set<Hash>>(loose.begin(), loose.end());
  if (!loose.empty()) iters.push_back(std::make_unique<ObjectsIter>(this, type, std::move(loose)));
  TOVRIK_RETURN_IF_ERROR(RequireIndex());
  TOVRIK_ASSIGN_OR_RETURN(std::vector<Hash> packs, dir_->ObjectPacks());
  iters.push_back(std::make_unique<LazyPackfilesIter>(this, type, std::move(packs), std::move(seen)));
  return storer::NewMultiEncodedObjectIter(std::move(iters));
}

}  // namespace tovrik::gitvault::filesystem

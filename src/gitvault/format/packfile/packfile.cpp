#include "gitvault/format/packfile/packfile.h"

#include <algorithm>
#include <vector>

#include "base/quote.h"
#include "gitvault/format/packfile/delta.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/sync/pools.h"
#include "platform/mapped_pages.h"

namespace tovrik::gitvault::format::packfile {

using plumbing::Hash;
using plumbing::ObjectType;
using storer::ObjectPtr;

namespace {

bool IsRegular(ObjectType t) { return t >= ObjectType::ObjectCommit && t <= ObjectType::ObjectTag; }

// An entry missing from the pack: the header read ended at once, or the position was refused.
bool IsInvalid(const base::Error& err) {
  return err.SameAs(ioutil::ErrEndOfStream) || base::Is(err, ioutil::ErrNegativeRead);
}

base::Error InvalidObject(ObjectType t) {
  return AddDetails(ErrGitObjectInvalid, "type " + base::Quote(plumbing::String(t)));
}

base::Error ChainTooDeep() {
  return base::WrapWithText(ErrPackMalformed, ErrPackMalformed.message() + ": delta chain depth exceeds " +
                                                  std::to_string(kMaxDeltaChainDepth));
}

// The target size written at the start of a delta's instructions: the source size is skipped. A number cut off
// by the end of the bytes ends there; no bytes give 0.
base::Result<int64_t> DeltaTargetSize(std::string_view data) {
  size_t used = 0;
  auto src = DecodeLEB128(data, &used);
  if (!src.ok()) return src.error();
  data.remove_prefix(used);
  auto target = DecodeLEB128(data, &used);
  if (!target.ok()) return target.error();
  return static_cast<int64_t>(*target);
}

// Whether an object of type `t` goes into the object cache (by id). With a delta-base cache, blobs do not: the
// entries they are made from are held there by offset, and a blob read for itself is read once, so keeping it by
// id would only push out the trees and commits the cache is for.
bool KeptById(ObjectType t) { return t != ObjectType::ObjectBlob; }

// Whether an object of type `t` (ObjectAny: unknown) may be in the object cache of a reader with or without a
// delta-base cache: a lookup that can only miss is not made (it takes a shard's lock for nothing).
bool MayBeCached(ObjectType t, bool delta_bases) { return !delta_bases || KeptById(t); }

// A held entry handed to a caller that asked for it by `id` (zero: by offset only).
ObjectPtr Named(const std::shared_ptr<plumbing::MemoryObject>& held, const Hash& id, cache::Object& cache) {
  if (id.IsZero()) return held;
  std::shared_ptr<plumbing::MemoryObject> named = held->Named(id);
  if (KeptById(named->Type())) cache.Put(named);
  return named;
}

// A pack file read from `offset` on at absolute positions, holding the file open.
class FileFrom final : public ioutil::Reader {
 public:
  FileFrom(platform::FileHandle file, int64_t offset) : at_(std::move(file)), src_(&at_, offset) {}
  ioutil::IoResult Read(uint8_t* p, size_t len) override { return src_.Read(p, len); }

 private:
  ioutil::FileReaderAt at_;
  ioutil::ReaderAtAsReader src_;
};

// The inflated data of one entry, read from `src` (the pack file from the entry's data on). It owns its source
// (and so the file handle or mapping under it) and its inflater, so it outlives the Packfile that made it.
class EntryStream final : public ioutil::ReadCloser {
 public:
  explicit EntryStream(std::unique_ptr<ioutil::Reader> src) : src_(std::move(src)) {}
  ~EntryStream() override { (void)Close(); }
  base::Error Start() {
    auto [z, err] = sync::GetZlibReader(src_.get());
    zlib_ = std::move(z);
    started_ = true;
    if (err) return base::NewError("zlib reset error: " + err.message());
    return base::Error();
  }
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    if (closed_) return {0, ioutil::ErrClosedPipe};
    return zlib_.reader->Read(p, len);
  }
  base::Error Close() override {
    if (!closed_ && started_) sync::PutZlibReader(std::move(zlib_));
    closed_ = true;
    return base::Error();
  }

 private:
  std::unique_ptr<ioutil::Reader> src_;
  sync::ZLibReader zlib_;
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace

namespace {

std::unique_ptr<ioutil::ReadSeeker> PackReader(const platform::FileHandle& file,
                                               const std::shared_ptr<PackMapping>& mapped) {
  if (mapped) return std::make_unique<ioutil::MappedFileReader>(mapped->File());
  return std::make_unique<ioutil::FileReader>(file);
}

}  // namespace

PackMapping::PackMapping(std::shared_ptr<const platform::MappedFile> file, bool release_pages, int64_t between_releases)
    : file_(std::move(file)), release_pages_(release_pages), between_releases_(between_releases) {
  if (!release_pages_) return;
  const size_t size = file_->Bytes().size();
  windows_ = (size + kMappedWindow - 1) / kMappedWindow;
  touched_ = std::make_unique<std::atomic<uint64_t>[]>((windows_ + 63) / 64);
}

void PackMapping::CountEntry(int64_t offset, int64_t length) {
  if (!release_pages_ || windows_ == 0 || offset < 0) return;
  const auto first = static_cast<size_t>(offset / kMappedWindow);
  if (first >= windows_) return;
  // The header and the data after it: the compressed data of an entry is seldom longer than its declared length.
  const auto size = static_cast<int64_t>(file_->Bytes().size());
  const int64_t end = offset + std::min(std::max<int64_t>(length, 0), size);
  const size_t last = std::min(windows_ - 1, static_cast<size_t>(end / kMappedWindow));
  int64_t fresh = 0;
  for (size_t w = first; w <= last; ++w) {
    const uint64_t bit = uint64_t{1} << (w % 64);
    // Most entries lie in windows already counted: a plain load keeps the word's cache line shared between the
    // readers, where a read-modify-write on every entry would move it from processor to processor.
    if (touched_[w / 64].load(std::memory_order_relaxed) & bit) continue;
    if (!(touched_[w / 64].fetch_or(bit, std::memory_order_relaxed) & bit)) fresh += kMappedWindow;
  }
  if (fresh == 0) return;
  if (since_release_.fetch_add(fresh, std::memory_order_relaxed) + fresh < between_releases_) return;
  // One task releases; the others go on reading (their bytes stay valid).
  if (since_release_.exchange(0, std::memory_order_relaxed) >= between_releases_) {
    for (size_t i = 0; i < (windows_ + 63) / 64; ++i) touched_[i].store(0, std::memory_order_relaxed);
    releases_.fetch_add(1, std::memory_order_relaxed);
    platform::ReleaseMappedPages(file_->Bytes());
  }
}

Packfile::Packfile(std::shared_ptr<idxfile::Index> index, std::shared_ptr<platform::FileSystem> fs,
                   platform::FileHandle file, std::shared_ptr<cache::Object> cache, int64_t large_object_threshold,
                   std::shared_ptr<PackMapping> mapped)
    : index_(std::move(index)),
      fs_(std::move(fs)),
      file_(std::move(file)),
      mapped_(std::move(mapped)),
      reader_(PackReader(file_, mapped_)),
      s_(std::make_unique<Scanner>(reader_.get())),
      cache_(std::move(cache)),
      large_object_threshold_(large_object_threshold),
      path_(file_ ? file_->Path() : std::string()) {}

std::unique_ptr<Packfile> NewPackfileWithCacheAndMetrics(
    std::shared_ptr<idxfile::Index> index, std::shared_ptr<platform::FileSystem> fs, platform::FileHandle file,
    std::shared_ptr<cache::Object> cache, int64_t large_object_threshold, std::shared_ptr<PackMapping> mapped) {
  return std::make_unique<Packfile>(std::move(index), std::move(fs), std::move(file), std::move(cache),
                                    large_object_threshold, std::move(mapped));
}

std::unique_ptr<Packfile> NewPackfile(std::shared_ptr<idxfile::Index> index, std::shared_ptr<platform::FileSystem> fs,
                                      platform::FileHandle file, int64_t large_object_threshold) {
  return NewPackfileWithCacheAndMetrics(std::move(index), std::move(fs), std::move(file),
                                        std::shared_ptr<cache::Object>(cache::NewObjectLRUDefault()),
                                        large_object_threshold);
}

base::Error Packfile::Close() {
  s_.reset();
  reader_.reset();
  file_.reset();
  mapped_.reset();
  return base::Error();
}

ObjectPtr Packfile::CacheGet(const Hash& id) { return cache_->Get(id); }

base::Result<ObjectHeader> Packfile::HeaderAt(int64_t offset) {
  if (!s_) return ErrPackfileClosed;
  auto h = s_->SeekObjectHeader(offset);
  if (mapped_ && h.ok()) mapped_->CountEntry(offset, h->Length);
  return h;
}

base::Result<ObjectPtr> Packfile::Get(const Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(int64_t offset, index_->FindOffset(id));
  return ObjectAtOffset(offset, id);
}

base::Result<ObjectPtr> Packfile::GetByOffset(int64_t offset) {
  TOVRIK_ASSIGN_OR_RETURN(Hash id, index_->FindHash(offset));
  return ObjectAtOffset(offset, id);
}

base::Result<ObjectPtr> Packfile::ObjectAtOffset(int64_t offset, const Hash& id, ObjectType want) {
  if (MayBeCached(want, bases_ != nullptr)) {
    if (ObjectPtr cached = CacheGet(id)) return cached;
  }
  auto h = HeaderAt(offset);
  if (!h.ok()) return IsInvalid(h.error()) ? plumbing::ErrObjectMissing : h.error();
  return NextObject(*h, id);
}

base::Error Packfile::InflateEntry(const ObjectHeader& h, std::string* out) {
  if (h.Length > plumbing::kMaxWholeObjectBytes) {
    return plumbing::ObjectTooLarge("delta at offset " + std::to_string(h.Offset), h.Length);
  }
  out->clear();
  WriteCount wc = s_->NextObjectInto(out);
  return wc.err;
}

base::Result<ObjectPtr> Packfile::NextObject(const ObjectHeader& h, const Hash& id) {
  if (auto held = BaseGet(h.Offset)) return Named(held, id, *cache_);
  if (!fs_) return ReadWhole(h, id, 0, nullptr);
  const bool delta = plumbing::IsDelta(h.Type);
  if (!delta && h.Length <= kSmallObjectThreshold) return ReadWhole(h, id, 0, nullptr);
  int64_t size = 0;
  std::shared_ptr<const std::string> instructions;
  if (delta && h.Length <= kSmallObjectThreshold) {
    sync::BytesBufferLease buf;
    TOVRIK_RETURN_IF_ERROR(InflateEntry(h, &*buf));
    TOVRIK_ASSIGN_OR_RETURN(size, DeltaTargetSize(*buf));
    if (size <= kSmallObjectThreshold) return ReadWhole(h, id, 0, &*buf);
    instructions = std::make_shared<const std::string>(*buf);
  } else {
    TOVRIK_ASSIGN_OR_RETURN(size, ObjectSize(h));
  }
  TOVRIK_ASSIGN_OR_RETURN(ObjectType t, ResolveType(h));
  offset_to_type_.Set(h.Offset, t);
  auto obj = std::make_shared<FSObject>(id, h.Offset, size, t, index_, fs_, path_, cache_, large_object_threshold_);
  obj->ShareDeltaBases(bases_, pack_);
  obj->ReadFrom(mapped_);
  obj->KeepInstructions(std::move(instructions));
  return ObjectPtr(std::move(obj));
}

base::Result<std::shared_ptr<plumbing::MemoryObject>> Packfile::ReadRegular(const ObjectHeader& h) {
  auto obj = std::make_shared<plumbing::MemoryObject>();
  obj->SetType(h.Type);
  obj->SetSize(h.Length);
  WriteCount wc = s_->NextObjectInto(&obj->FillInPlace());
  obj->SyncSize();
  if (wc.err) return wc.err;
  if (wc.n != h.Length) {
    return base::WrapWithText(ErrPackMalformed, ErrPackMalformed.message() + ": entry at offset " +
                                                    std::to_string(h.Offset) + " inflates to " + std::to_string(wc.n) +
                                                    " of its " + std::to_string(h.Length) + " bytes");
  }
  return obj;
}

std::shared_ptr<plumbing::MemoryObject> Packfile::BaseGet(int64_t offset) {
  return bases_ ? bases_->Get(pack_, offset) : nullptr;
}

// The claims a chain walk holds on delta-base entries it is making; every one not put by the end of the walk (an
// error ended it) is released, so that readers waiting for one make it themselves.
class Packfile::Claims {
 public:
  Claims(cache::DeltaBaseCache* bases, const Hash& pack) : bases_(bases), pack_(pack) {}
  Claims(const Claims&) = delete;
  Claims& operator=(const Claims&) = delete;
  ~Claims() {
    for (int64_t offset : held_) bases_->Release(pack_, offset);
  }
  // The entry's object when held; none otherwise, the entry then claimed when no other walk makes it.
  std::shared_ptr<plumbing::MemoryObject> GetOrClaim(int64_t offset) {
    if (!bases_) return nullptr;
    cache::DeltaBaseCache::Found found = bases_->GetOrClaim(pack_, offset);
    if (found.claimed) held_.push_back(offset);
    return std::move(found.obj);
  }
  // Keeps the entry's object, which ends the claim on it.
  void Put(int64_t offset, const std::shared_ptr<plumbing::MemoryObject>& obj) {
    if (!bases_) return;
    bases_->Put(pack_, offset, obj);
    // Entries are put from the bottom of the chain up, the reverse of the order they were claimed in.
    for (size_t i = held_.size(); i-- > 0;) {
      if (held_[i] == offset) {
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }

 private:
  cache::DeltaBaseCache* bases_;
  const Hash& pack_;
  std::vector<int64_t> held_;
};

// The chain from the entry down to a whole object or a cached base is walked first (headers only), then the
// deltas are applied from the bottom up. Each step's object is kept: in the delta-base cache by its offset, and
// in the object cache when its id is known (without a delta-base cache, always, each base's id taken from the
// index). With a delta-base cache every entry missing there is claimed on the way down, so that another reader
// needing the same entries meanwhile waits for them rather than making them again.
base::Result<ObjectPtr> Packfile::ReadWhole(const ObjectHeader& first, const Hash& id, int depth,
                                            const std::string* first_data) {
  if (!s_) return ErrPackfileClosed;
  Claims claims(bases_.get(), pack_);
  // The object asked for is kept by offset unless it is a blob nothing was seen to be made from (a base, asked
  // for by a reader making an entry above it, always is). Such a blob is read once: it is not claimed either.
  const bool keep_any_top = depth > 0 || !bases_ || bases_->KeepsTop(pack_, first.Offset);
  const auto keeps_top = [&](ObjectType t) { return keep_any_top || t != ObjectType::ObjectBlob; };
  if (auto held = first.Type == ObjectType::ObjectBlob && !keep_any_top ? BaseGet(first.Offset)
                                                                        : claims.GetOrClaim(first.Offset)) {
    return Named(held, id, *cache_);
  }
  struct Step {
    int64_t offset;
    Hash id;  // zero when unknown
  };
  std::vector<Step> chain;
  ObjectPtr base;
  ObjectHeader h = first;
  Hash h_id = id;
  const bool by_id = !bases_;
  for (;;) {
    if (IsRegular(h.Type)) {
      TOVRIK_ASSIGN_OR_RETURN(auto obj, ReadRegular(h));
      if (!h_id.IsZero()) obj->SetHash(h_id);
      if (by_id || (!h_id.IsZero() && KeptById(h.Type))) cache_->Put(obj);
      if (!chain.empty() || keeps_top(h.Type)) claims.Put(h.Offset, obj);
      base = std::move(obj);
      break;
    }
    if (!plumbing::IsDelta(h.Type)) return InvalidObject(h.Type);
    chain.push_back(Step{h.Offset, h_id});
    if (depth + static_cast<int>(chain.size()) > kMaxDeltaChainDepth) return ChainTooDeep();
    int64_t base_offset = 0;
    Hash base_id;
    if (h.Type == ObjectType::ObjectOffsetDelta) {
      base_offset = h.OffsetReference;
      if (by_id) {
        TOVRIK_ASSIGN_OR_RETURN(base_id, index_->FindHash(base_offset));
        if (ObjectPtr cached = CacheGet(base_id)) {
          base = std::move(cached);
          break;
        }
      }
    } else {
      base_id = h.Reference;
      if (ObjectPtr cached = CacheGet(base_id)) {
        base = std::move(cached);
        break;
      }
      TOVRIK_ASSIGN_OR_RETURN(base_offset, index_->FindOffset(base_id));
    }
    if (auto held = claims.GetOrClaim(base_offset)) {
      base = std::move(held);
      break;
    }
    auto next = HeaderAt(base_offset);
    if (!next.ok()) return IsInvalid(next.error()) ? plumbing::ErrObjectMissing : next.error();
    h = *next;
    h_id = base_id;
  }
  for (size_t i = chain.size(); i-- > 0;) {
    sync::BytesBufferLease data;
    const std::string* instructions = nullptr;
    if (i == 0 && first_data != nullptr) {
      instructions = first_data;
    } else {
      auto again = HeaderAt(chain[i].offset);
      if (!again.ok()) return again.error();
      TOVRIK_RETURN_IF_ERROR(InflateEntry(*again, &*data));
      instructions = &*data;
    }
    auto target = std::make_shared<plumbing::MemoryObject>();
    target->SetType(base->Type());
    TOVRIK_RETURN_IF_ERROR(ApplyDelta(*target, *base, *instructions));
    if (!chain[i].id.IsZero()) target->SetHash(chain[i].id);
    if (by_id || (!chain[i].id.IsZero() && KeptById(target->Type()))) cache_->Put(target);
    if (i > 0 || keeps_top(target->Type())) claims.Put(chain[i].offset, target);
    base = std::move(target);
  }
  return base;
}

base::Result<ObjectType> Packfile::ResolveType(const ObjectHeader& first) {
  if (IsRegular(first.Type)) return first.Type;
  std::vector<int64_t> visited;
  ObjectHeader h = first;
  ObjectType t = ObjectType::ObjectInvalid;
  for (;;) {
    if (IsRegular(h.Type)) {
      t = h.Type;
      visited.push_back(h.Offset);
      break;
    }
    if (!plumbing::IsDelta(h.Type)) return InvalidObject(h.Type);
    visited.push_back(h.Offset);
    if (static_cast<int>(visited.size()) > kMaxDeltaChainDepth) return ChainTooDeep();
    int64_t base_offset = h.OffsetReference;
    if (h.Type == ObjectType::ObjectReferenceDelta) {
      TOVRIK_ASSIGN_OR_RETURN(base_offset, index_->FindOffset(h.Reference));
    }
    if (std::optional<ObjectType> known = offset_to_type_.Find(base_offset)) {
      t = *known;
      break;
    }
    TOVRIK_ASSIGN_OR_RETURN(h, HeaderAt(base_offset));
  }
  for (int64_t off : visited) offset_to_type_.Set(off, t);
  return t;
}

base::Result<int64_t> Packfile::ObjectSize(const ObjectHeader& h) {
  if (IsRegular(h.Type)) return h.Length;
  if (!plumbing::IsDelta(h.Type)) return InvalidObject(h.Type);
  // The two sizes take at most twenty bytes; the rest of the instructions is not inflated.
  WriteCount wc = s_->NextObjectPrefix(&prefix_, 32);
  if (wc.err) return wc.err;
  return DeltaTargetSize(prefix_);
}

base::Result<int64_t> Packfile::GetSizeByOffset(int64_t offset) {
  if (!s_) return ErrPackfileClosed;
  base::Error err = s_->SeekFromStart(offset);
  if (err) return IsInvalid(err) ? plumbing::ErrObjectMissing : err;
  TOVRIK_ASSIGN_OR_RETURN(ObjectHeader h, s_->NextObjectHeader());
  if (mapped_) mapped_->CountEntry(offset, IsRegular(h.Type) ? 0 : 32);
  sized_header_ = offset;
  return ObjectSize(h);
}

// The chain is walked down to its whole object or to an entry placed before; then every entry walked is placed,
// so that the headers of a chain shared by many objects are read once.
base::Result<std::pair<int64_t, int>> Packfile::ChainPlace(int64_t offset) { return PlaceChain(offset, nullptr); }

Packfile::SizedPlace Packfile::SizeAndChainPlace(int64_t offset) {
  if (!s_) return {ErrPackfileClosed, std::nullopt};
  base::Error err = s_->SeekFromStart(offset);
  if (err) return {IsInvalid(err) ? plumbing::ErrObjectMissing : err, std::nullopt};
  auto h = s_->NextObjectHeader();
  if (!h.ok()) return {h.error(), std::nullopt};
  if (mapped_) mapped_->CountEntry(offset, IsRegular(h->Type) ? 0 : 32);
  sized_header_ = offset;
  SizedPlace out{ObjectSize(*h), std::nullopt};
  if (out.size.ok()) out.place = PlaceChain(offset, &*h);
  return out;
}

base::Result<std::pair<int64_t, int>> Packfile::PlaceChain(int64_t offset, const ObjectHeader* first) {
  if (!s_) return ErrPackfileClosed;
  std::vector<int64_t>& walked = walked_;
  walked.clear();
  int64_t root = offset;
  int below = 0;  // the depth of `root` above the chain's end when it was placed before
  for (int64_t at = offset;;) {
    // Every entry below the first is a base of it: worth keeping once read.
    if (bases_ && at != offset) bases_->MarkBase(pack_, at);
    if (std::optional<std::pair<int64_t, int>> known = offset_to_place_.Find(at)) {
      root = known->first;
      below = known->second;
      break;
    }
    if (static_cast<int>(walked.size()) > kMaxDeltaChainDepth) return ChainTooDeep();
    ObjectHeader h;
    if (first != nullptr && at == offset) {
      h = *first;
    } else {
      base::Error err = s_->SeekFromStart(at);
      if (err) return IsInvalid(err) ? plumbing::ErrObjectMissing : err;
      TOVRIK_ASSIGN_OR_RETURN(h, s_->NextObjectHeader());
    }
    if (mapped_ && at != sized_header_) mapped_->CountEntry(at, 0);
    walked.push_back(at);
    root = at;
    if (!plumbing::IsDelta(h.Type)) break;
    int64_t base_offset = h.OffsetReference;
    if (h.Type == ObjectType::ObjectReferenceDelta) {
      auto found = index_->FindOffset(h.Reference);
      if (!found.ok()) break;  // a base in another pack: the chain ends here as far as this pack goes
      base_offset = *found;
    }
    at = base_offset;
  }
  const int depth = below + static_cast<int>(walked.size()) - (walked.empty() || walked.back() != root ? 0 : 1);
  for (size_t i = 0; i < walked.size(); ++i) {
    offset_to_place_.Set(walked[i], std::make_pair(root, depth - static_cast<int>(i)));
  }
  return std::make_pair(root, depth);
}

base::Result<std::unique_ptr<ioutil::ReadCloser>> Packfile::ReaderDirect(const ObjectHeader& h) {
  if (!IsRegular(h.Type) && !plumbing::IsDelta(h.Type)) return InvalidObject(h.Type);
  std::unique_ptr<ioutil::Reader> src;
  if (mapped_) {
    auto in_memory = std::make_unique<ioutil::MappedFileReader>(mapped_->File());
    (void)in_memory->Seek(s_->Position(), ioutil::Whence::kStart);
    src = std::move(in_memory);
  } else {
    src = std::make_unique<FileFrom>(file_, s_->Position());
  }
  auto stream = std::make_unique<EntryStream>(std::move(src));
  TOVRIK_RETURN_IF_ERROR(stream->Start());
  if (IsRegular(h.Type)) return std::unique_ptr<ioutil::ReadCloser>(std::move(stream));
  // The base is read whole; the streamed entry itself is the first delta of the chain.
  ObjectPtr base;
  if (h.Type == ObjectType::ObjectOffsetDelta) {
    Hash base_id;  // needed only where the object cache keeps the bases
    if (bases_) {
      base = BaseGet(h.OffsetReference);
    } else {
      TOVRIK_ASSIGN_OR_RETURN(base_id, index_->FindHash(h.OffsetReference));
      base = CacheGet(base_id);
    }
    if (!base) {
      auto bh = HeaderAt(h.OffsetReference);
      if (!bh.ok()) return IsInvalid(bh.error()) ? plumbing::ErrObjectMissing : bh.error();
      TOVRIK_ASSIGN_OR_RETURN(base, ReadWhole(*bh, base_id, 1, nullptr));
    }
  } else {
    base = CacheGet(h.Reference);
    if (!base) {
      TOVRIK_ASSIGN_OR_RETURN(int64_t off, index_->FindOffset(h.Reference));
      auto bh = HeaderAt(off);
      if (!bh.ok()) return IsInvalid(bh.error()) ? plumbing::ErrObjectMissing : bh.error();
      TOVRIK_ASSIGN_OR_RETURN(base, ReadWhole(*bh, h.Reference, 1, nullptr));
    }
  }
  return ReaderFromDeltaWithMetrics(std::move(base), std::move(stream));
}

base::Result<std::unique_ptr<Packfile>> FSObject::Reopen() {
  platform::FileHandle file;
  if (!mapped_) {
    TOVRIK_ASSIGN_OR_RETURN(file, fs_->Open(path_));
  }
  auto p = std::make_unique<Packfile>(index_, nullptr, std::move(file), cache_, large_object_threshold_, mapped_);
  p->ShareDeltaBases(bases_, pack_);
  return p;
}

base::Result<std::unique_ptr<ioutil::ReadCloser>> FSObject::Reader() {
  if (MayBeCached(typ_, bases_ != nullptr)) {
    if (ObjectPtr cached = cache_->Get(hash_); cached && cached.get() != this) return cached->Reader();
  }
  TOVRIK_ASSIGN_OR_RETURN(std::unique_ptr<Packfile> pack, Reopen());
  Packfile& p = *pack;
  if (large_object_threshold_ > 0 && size_ > large_object_threshold_) {
    TOVRIK_ASSIGN_OR_RETURN(ObjectHeader h, p.HeaderAt(offset_));
    TOVRIK_ASSIGN_OR_RETURN(auto direct, p.ReaderDirect(h));
    return NewBoundedReadCloser(std::move(direct), size_);
  }
  TOVRIK_ASSIGN_OR_RETURN(ObjectHeader h, p.HeaderAt(offset_));
  TOVRIK_ASSIGN_OR_RETURN(ObjectPtr obj, p.ReadWhole(h, hash_, 0, instructions_.get()));
  return obj->Reader();
}

base::Result<std::shared_ptr<const plumbing::MemoryObject>> FSObject::ReadWholeObject() {
  using Whole = std::shared_ptr<const plumbing::MemoryObject>;
  ObjectPtr obj = MayBeCached(typ_, bases_ != nullptr) ? cache_->Get(hash_) : nullptr;
  if (obj && obj.get() == this) obj.reset();
  if (!obj) {
    if (large_object_threshold_ > 0 && size_ > large_object_threshold_) return Whole();
    TOVRIK_ASSIGN_OR_RETURN(std::unique_ptr<Packfile> p, Reopen());
    TOVRIK_ASSIGN_OR_RETURN(ObjectHeader h, p->HeaderAt(offset_));
    TOVRIK_ASSIGN_OR_RETURN(obj, p->ReadWhole(h, hash_, 0, instructions_.get()));
  }
  return Whole(std::dynamic_pointer_cast<const plumbing::MemoryObject>(obj));
}

// Iteration by type.

class ObjectIter final : public storer::EncodedObjectIter {
 public:
  ObjectIter(Packfile* p, ObjectType typ, std::unique_ptr<idxfile::EntryIter> iter)
      : p_(p), typ_(typ), iter_(std::move(iter)) {}

  base::Result<ObjectPtr> Next() override {
    for (;;) {
      TOVRIK_ASSIGN_OR_RETURN(idxfile::Entry e, iter_->Next());
      const auto offset = static_cast<int64_t>(e.Offset);
      if (typ_ == ObjectType::ObjectAny) return p_->ObjectAtOffset(offset, e.Hash);
      if (std::optional<ObjectType> known = p_->offset_to_type_.Find(offset)) {
        if (*known == typ_) return p_->ObjectAtOffset(offset, e.Hash);
        continue;
      }
      if (ObjectPtr cached = p_->CacheGet(e.Hash)) {
        if (cached->Type() == typ_) return cached;
        p_->offset_to_type_.Set(offset, cached->Type());
        continue;
      }
      TOVRIK_ASSIGN_OR_RETURN(ObjectHeader h, p_->HeaderAt(offset));
      if (plumbing::IsDelta(h.Type)) {
        TOVRIK_ASSIGN_OR_RETURN(ObjectType t, p_->ResolveType(h));
        if (t == typ_) return p_->ObjectAtOffset(offset, e.Hash);
        continue;
      }
      if (h.Type == typ_) return p_->NextObject(h, e.Hash);
      p_->offset_to_type_.Set(offset, h.Type);
    }
  }

  void Close() override { iter_->Close(); }

 private:
  Packfile* p_;
  ObjectType typ_;
  std::unique_ptr<idxfile::EntryIter> iter_;
};

base::Result<std::unique_ptr<storer::EncodedObjectIter>> Packfile::GetByType(ObjectType type) {
  if (type != ObjectType::ObjectAny && !IsRegular(type)) return plumbing::ErrObjectTypeInvalid;
  TOVRIK_ASSIGN_OR_RETURN(auto entries, index_->EntriesByOffset());
  return std::unique_ptr<storer::EncodedObjectIter>(std::make_unique<ObjectIter>(this, type, std::move(entries)));
}

}  // namespace tovrik::gitvault::format::packfile

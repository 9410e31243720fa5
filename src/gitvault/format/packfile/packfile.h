// Random access to the objects of one pack file through its index.
//
// Entries whose data is at most 16 KiB are read whole at lookup time (`MemoryObject`); larger ones become an
// `FSObject` that reads nothing until its `Reader` is asked for, then opens the pack again by name (or reads the
// pack's mapping, when the pack was read through one) and reads the object whole, or, above the large-object
// threshold, streams it (a delta's target made as it is read). Delta chains
// are resolved with an explicit loop, never by recursion, and end after 4095 delta entries ("%w: delta chain
// depth exceeds %d"), which also ends a cycle of reference deltas. Bases come from the shared cache first, and
// every object read whole goes into it. With a delta-base cache (shared by the readers of one repository), every
// entry read whole is also kept there by its offset, and chains stop at the first entry found there: the id of
// an offset is then never needed to find a base. Blobs then stay out of the shared cache, and a blob asked for
// itself is kept by offset only when a chain placement (ChainPlace) saw another entry made from it, or before any
// placement was made: a blob nothing is made from is read once. Readers of one repository that need the same entry at
// once make it once: the others wait for it (see DeltaBaseCache).
//
// A Packfile serves one caller at a time. FSObjects and their streams own what they read through (reference-
// counted file handles), so they stay valid after the Packfile is closed and never read a reused descriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "gitvault/cache/delta_base_cache.h"
#include "gitvault/cache/object_lru.h"
#include "gitvault/cache/offset_table.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/format/packfile/scanner.h"
#include "gitvault/ioutil/file.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/storer/storer.h"
#include "platform/fs.h"

namespace tovrik::gitvault::format::packfile {

// Entries (and delta targets) of at most this many bytes are read whole at lookup time.
inline constexpr int64_t kSmallObjectThreshold = 16384;
inline constexpr int kMaxDeltaChainDepth = 4095;
inline const base::Error ErrPackfileClosed = base::NewSentinel("pack file is closed");

using cache::OffsetTable;

struct TypeCodec {
  static std::optional<uint64_t> Encode(plumbing::ObjectType t) { return uint64_t{0x100} | static_cast<uint8_t>(t); }
  static plumbing::ObjectType Decode(uint64_t bits) { return static_cast<plumbing::ObjectType>(bits & 0xFF); }
};
using OffsetTypes = OffsetTable<plumbing::ObjectType, TypeCodec>;

// Where an entry's chain ends: the whole object's offset (below 2^43) and the entry's depth above it (below 2^20).
struct PlaceCodec {
  static std::optional<uint64_t> Encode(std::pair<int64_t, int> place) {
    if (place.first < 0 || place.first >= (int64_t{1} << 43) || place.second < 0 || place.second >= (1 << 20)) {
      return std::nullopt;
    }
    return uint64_t{1} << 63 | static_cast<uint64_t>(place.first) << 20 | static_cast<uint64_t>(place.second);
  }
  static std::pair<int64_t, int> Decode(uint64_t bits) {
    return {static_cast<int64_t>((bits >> 20) & ((uint64_t{1} << 43) - 1)), static_cast<int>(bits & 0xFFFFF)};
  }
};
using OffsetPlaces = OffsetTable<std::pair<int64_t, int>, PlaceCodec>;

// A pack file mapped read-only, shared by the readers of that pack. The pages they touch count in the process's
// resident memory while they stay mapped; once the reads through the mapping have touched
// `kMappedReadBetweenReleases` bytes of it that they had not touched since the last release (counted in the 64 KiB
// windows the system maps around a touched page: an entry's header and as many bytes after it as its declared
// length), the mapping's pages are given back (the next touch maps them again from the file's cached pages), so
// that a long read keeps only what it touched since. Each release is one system call over the whole mapping that
// every task's processor must follow (its page tables change under all of them), and every page touched again
// after it faults again, so releases happen only when that much new memory has been touched. Thread-safe.
inline constexpr int64_t kMappedReadBetweenReleases = int64_t{64} << 20;
inline constexpr int64_t kMappedWindow = 65536;

class PackMapping {
 public:
  // `release_pages` only for a mapping of the file made by the system (platform::File::Map): the pages of any other
  // memory must never be given back. `between_releases`: the bytes of new windows touched between releases.
  PackMapping(std::shared_ptr<const platform::MappedFile> file, bool release_pages,
              int64_t between_releases = kMappedReadBetweenReleases);
  const std::shared_ptr<const platform::MappedFile>& File() const { return file_; }
  // Counts an entry at `offset` of `length` declared bytes read through the mapping.
  void CountEntry(int64_t offset, int64_t length);
  // How many times the pages were given back.
  int64_t Releases() const { return releases_.load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<const platform::MappedFile> file_;
  bool release_pages_;
  int64_t between_releases_;
  size_t windows_ = 0;
  std::unique_ptr<std::atomic<uint64_t>[]> touched_;  // a bit for each window touched since the last release
  std::atomic<int64_t> since_release_{0};
  std::atomic<int64_t> releases_{0};
};

class Packfile {
 public:
  // `fs` may be null: then every object is read whole. `file` must have been opened through `fs` (its Path() is
  // the name an FSObject opens again). `mapped`, when given, is that whole file mapped read-only: entries are read
  // from it instead of the file (`file` may then be null when `fs` is), and the FSObjects made keep it and read
  // from it rather than open the file again.
  Packfile(std::shared_ptr<idxfile::Index> index, std::shared_ptr<platform::FileSystem> fs, platform::FileHandle file,
           std::shared_ptr<cache::Object> cache, int64_t large_object_threshold,
           std::shared_ptr<PackMapping> mapped = nullptr);
  Packfile(const Packfile&) = delete;
  Packfile& operator=(const Packfile&) = delete;

  base::Result<storer::ObjectPtr> Get(const plumbing::Hash& id);
  base::Result<storer::ObjectPtr> GetByOffset(int64_t offset);
  // The content size of the entry at `offset` (a whole object's header length; a delta's target size).
  base::Result<int64_t> GetSizeByOffset(int64_t offset);
  // Where the entry at `offset` is made from: the offset of the whole object its delta chain ends in (or of the
  // last entry of the chain in this pack, for a reference delta whose base lies elsewhere) and the number of
  // deltas above it. Only entry headers are read.
  base::Result<std::pair<int64_t, int>> ChainPlace(int64_t offset);
  // GetSizeByOffset, then ChainPlace of the same entry (when the size could be read) from the header read once.
  struct SizedPlace {
    base::Result<int64_t> size;
    std::optional<base::Result<std::pair<int64_t, int>>> place;  // none when the size failed
  };
  SizedPlace SizeAndChainPlace(int64_t offset);
  // The pack's objects of one type (or ObjectAny) in offset order. The iterator must not outlive this Packfile.
  base::Result<std::unique_ptr<storer::EncodedObjectIter>> GetByType(plumbing::ObjectType type);
  base::Error Close();
  // Keeps entries read whole in `bases` under `pack` (the pack's id) and looks bases up there first.
  void ShareDeltaBases(std::shared_ptr<cache::DeltaBaseCache> bases, const plumbing::Hash& pack) {
    bases_ = std::move(bases);
    pack_ = pack;
  }
  // The object at `offset`, whose id the caller knows (the index gave that offset for it). `want` is the type the
  // caller asks for: an object of a type the object cache never keeps is not looked for there.
  base::Result<storer::ObjectPtr> GetAt(int64_t offset, const plumbing::Hash& id,
                                        plumbing::ObjectType want = plumbing::ObjectType::ObjectAny) {
    return ObjectAtOffset(offset, id, want);
  }

  const std::shared_ptr<idxfile::Index>& Index() const { return index_; }

 private:
  friend class FSObject;
  friend class ObjectIter;

  base::Result<ObjectHeader> HeaderAt(int64_t offset);
  base::Result<storer::ObjectPtr> ObjectAtOffset(int64_t offset, const plumbing::Hash& id,
                                                 plumbing::ObjectType want = plumbing::ObjectType::ObjectAny);
  base::Result<storer::ObjectPtr> NextObject(const ObjectHeader& h, const plumbing::Hash& id);
  // Reads an entry whole, resolving its delta chain (`depth` delta entries already passed on the way here); `id`
  // (zero when unknown) names the result. `first_data`, when given, is the entry's own inflated data.
  base::Result<storer::ObjectPtr> ReadWhole(const ObjectHeader& h, const plumbing::Hash& id, int depth,
                                            const std::string* first_data);
  base::Result<std::shared_ptr<plumbing::MemoryObject>> ReadRegular(const ObjectHeader& h);
  base::Result<plumbing::ObjectType> ResolveType(const ObjectHeader& h);
  base::Result<int64_t> ObjectSize(const ObjectHeader& h);
  // ChainPlace, with the header of the entry at `offset` already read when `first` is given.
  base::Result<std::pair<int64_t, int>> PlaceChain(int64_t offset, const ObjectHeader* first);
  base::Result<std::unique_ptr<ioutil::ReadCloser>> ReaderDirect(const ObjectHeader& h);
  // The pending entry's inflated data (`h` its header, already read), refused above the whole-object limit.
  base::Error InflateEntry(const ObjectHeader& h, std::string* out);
  storer::ObjectPtr CacheGet(const plumbing::Hash& id);
  std::shared_ptr<plumbing::MemoryObject> BaseGet(int64_t offset);
  class Claims;

  std::shared_ptr<idxfile::Index> index_;
  std::shared_ptr<platform::FileSystem> fs_;
  platform::FileHandle file_;
  std::shared_ptr<PackMapping> mapped_;
  std::unique_ptr<ioutil::ReadSeeker> reader_;
  std::unique_ptr<Scanner> s_;
  std::shared_ptr<cache::Object> cache_;
  OffsetTypes offset_to_type_;
  // Where the chains of entries already placed end: the whole object's offset and the entry's depth above it.
  OffsetPlaces offset_to_place_;
  int64_t sized_header_ = -1;    // the entry whose header the last size lookup read (and counted as read)
  std::string prefix_;           // a delta's first inflated bytes, read for its sizes (reused)
  std::vector<int64_t> walked_;  // the entries a chain placement walked (reused)
  int64_t large_object_threshold_;
  std::string path_;
  std::shared_ptr<cache::DeltaBaseCache> bases_;
  plumbing::Hash pack_;
};

std::unique_ptr<Packfile> NewPackfileWithCacheAndMetrics(std::shared_ptr<idxfile::Index> index,
                                                         std::shared_ptr<platform::FileSystem> fs,
                                                         platform::FileHandle file,
                                                         std::shared_ptr<cache::Object> cache,
                                                         int64_t large_object_threshold,
                                                         std::shared_ptr<PackMapping> mapped = nullptr);
// The same with a 96 MiB cache of its own.
std::unique_ptr<Packfile> NewPackfile(std::shared_ptr<idxfile::Index> index, std::shared_ptr<platform::FileSystem> fs,
                                      platform::FileHandle file, int64_t large_object_threshold);

// A packed object larger than the small-object limit, known by id, offset, size and resolved type.
class FSObject final : public plumbing::EncodedObject {
 public:
  FSObject(const plumbing::Hash& hash, int64_t offset, int64_t size, plumbing::ObjectType typ,
           std::shared_ptr<idxfile::Index> index, std::shared_ptr<platform::FileSystem> fs, std::string path,
           std::shared_ptr<cache::Object> cache, int64_t large_object_threshold)
      : hash_(hash),
        offset_(offset),
        size_(size),
        typ_(typ),
        index_(std::move(index)),
        fs_(std::move(fs)),
        path_(std::move(path)),
        cache_(std::move(cache)),
        large_object_threshold_(large_object_threshold) {}
  // The delta-base cache of the Packfile that made it, used when it is read.
  void ShareDeltaBases(std::shared_ptr<cache::DeltaBaseCache> bases, const plumbing::Hash& pack) {
    bases_ = std::move(bases);
    pack_ = pack;
  }
  // The mapped pack file to read from instead of opening the pack again.
  void ReadFrom(std::shared_ptr<PackMapping> mapped) { mapped_ = std::move(mapped); }
  // The delta's instructions, inflated already to find the target's size: read whole, it applies them rather than
  // inflate them again.
  void KeepInstructions(std::shared_ptr<const std::string> instructions) { instructions_ = std::move(instructions); }
  plumbing::Hash GetHash() override { return hash_; }
  // Opens the pack again (or reads its mapping): the object read whole (and cached), or streamed when above the
  // threshold.
  base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() override;
  // The object as Reader() reads it whole (from the cache, or read and cached), for a caller that wants the
  // content in memory rather than a stream over it; none when Reader() would stream it.
  base::Result<std::shared_ptr<const plumbing::MemoryObject>> ReadWholeObject();
  void SetSize(int64_t) override {}
  void SetType(plumbing::ObjectType) override {}
  int64_t Size() const override { return size_; }
  plumbing::ObjectType Type() const override { return typ_; }
  base::Result<ioutil::WriteCloser*> Writer() override { return static_cast<ioutil::WriteCloser*>(nullptr); }
  int64_t Offset() const { return offset_; }

 private:
  // A reader of its own over the pack, on every read: the file opened again, or the mapping.
  base::Result<std::unique_ptr<Packfile>> Reopen();

  plumbing::Hash hash_;
  int64_t offset_;
  int64_t size_;
  plumbing::ObjectType typ_;
  std::shared_ptr<idxfile::Index> index_;
  std::shared_ptr<platform::FileSystem> fs_;
  std::string path_;
  std::shared_ptr<cache::Object> cache_;
  int64_t large_object_threshold_;
  std::shared_ptr<cache::DeltaBaseCache> bases_;
  plumbing::Hash pack_;
  std::shared_ptr<PackMapping> mapped_;
  std::shared_ptr<const std::string> instructions_;  // none: inflated when read
};

}  // namespace tovrik::gitvault::format::packfile

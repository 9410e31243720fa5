// The pack index (version 2): id → pack offset and offset → id lookups over the raw tables of the file.
//
// A MemoryIndex is filled once by Decoder::Decode and then shared: lookups are thread-safe. Offset → id lookups
// go through the pack's reverse order (index positions sorted by offset), made once on the first FindHash: taken
// from the pack's `.rev` file when a source for it was set and it holds exactly that order, else sorted from the
// offset table. Id → offset lookups need neither.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object_bytes.h"
#include "platform/fs.h"

namespace tovrik::gitvault::format::idxfile {

inline const base::Error ErrIdxMalformed = base::NewSentinel("malformed IDX file");
inline const base::Error ErrIdxVersionUnsupported = base::NewSentinel("unsupported version");
inline constexpr uint32_t VersionSupported = 2;

struct Entry {
  plumbing::Hash Hash;
  uint32_t CRC32 = 0;
  uint64_t Offset = 0;
};

class EntryIter {
 public:
  explicit EntryIter(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  // The next entry, or ErrEndOfStream once all were given (or after Close).
  base::Result<Entry> Next();
  void Close() { pos_ = entries_.size(); }

 private:
  std::vector<Entry> entries_;
  size_t pos_ = 0;
};

class Index {
 public:
  virtual ~Index() = default;
  virtual base::Result<int64_t> FindOffset(const plumbing::Hash& id) = 0;
  virtual base::Result<plumbing::Hash> FindHash(int64_t offset) = 0;
  virtual base::Result<std::unique_ptr<EntryIter>> EntriesByOffset() = 0;
};

class MemoryIndex final : public Index {
 public:
  uint32_t Version = 0;
  std::array<uint32_t, 256> Fanout{};
  std::array<int, 256> FanoutMapping{};
  // The three tables, per bucket, as views of the blocks read from the file.
  std::vector<std::string_view> Names;     // per bucket: ids back to back
  std::vector<std::string_view> Offset32;  // per bucket: raw 4-byte offsets
  std::vector<std::string_view> CRC32;     // per bucket: raw 4-byte CRC-32 values
  std::string Offset64;
  plumbing::Hash PackfileChecksum;
  plumbing::Hash IdxChecksum;

  base::Result<int64_t> FindOffset(const plumbing::Hash& id) override;
  base::Result<plumbing::Hash> FindHash(int64_t offset) override;
  base::Result<std::unique_ptr<EntryIter>> EntriesByOffset() override;
  // The number of objects (entry 255 of the fan-out).
  uint32_t Count() const { return Fanout[255]; }
  // Where the pack's reverse index file comes from: the source gives its bytes, or none when there is no such
  // file (or it cannot be read). Set before the index is shared; asked at most once.
  void SetReverseIndexSource(std::function<std::optional<std::string>()> source) {
    reverse_source_ = std::move(source);
  }
  // Whether the reverse order was taken from the `.rev` file (false before it was needed).
  bool ReverseIndexFromFile() const { return rev_from_file_; }
  // The mapped idx file the tables are views of; empty when the file was read instead.
  std::string_view MappedBytes() const { return mapped_ ? mapped_->Bytes() : std::string_view(); }

 private:
  friend class Decoder;
  friend base::Error CheckTrailer(const MemoryIndex& idx);
  // Bucket and position of an id, or nullopt.
  std::optional<std::pair<int, uint32_t>> FindHashIndex(const plumbing::Hash& id) const;
  base::Result<uint64_t> GetOffset(int bucket, uint32_t n) const;
  // Bucket and position within it of the entry at position `pos` of the file's tables.
  std::pair<int, uint32_t> BucketOf(uint32_t pos) const;
  plumbing::Hash HashAt(uint32_t pos) const;
  base::Error BuildReverse();
  bool ReverseFromFile(std::string_view rev);

  // The blocks of the file's id, CRC-32 and offset tables as read, which Names, CRC32 and Offset32 view; or the
  // whole file mapped, which they view instead.
  std::vector<plumbing::ObjectBytes> blocks_;
  std::shared_ptr<const platform::MappedFile> mapped_;
  // The reverse order: positions by ascending offset (equal offsets by ascending position), and their offsets.
  std::vector<uint32_t> rev_pos_;
  std::vector<uint64_t> rev_offsets_;
  std::function<std::optional<std::string>()> reverse_source_;
  bool rev_from_file_ = false;
  // How many leading bytes of the file the trailer's digest covers.
  uint64_t checked_bytes_ = 0;
  std::once_flag rev_once_;
  // kExact: the reverse order is built and no two entries share an offset, so every offset names one id and
  // FindOffset records nothing. Otherwise FindOffset records its pairs (the id it last gave for an offset wins
  // over the table order), as FindHash must answer from them when two ids share an offset or the build failed.
  enum RevState : int { kPending, kExact, kShared, kFailed };
  std::atomic<int> rev_state_{kPending};
  // Decode found every large-offset index within the table, so the build cannot fail and FindOffset need not
  // record pairs for it beforehand.
  bool offsets_in_range_ = false;
  std::mutex mu_;
  std::unordered_map<int64_t, plumbing::Hash> recorded_;
};

// Checks the trailer of an index decoded with its check left for later: the error Decode would have given for it,
// or none (also for an index whose trailer was checked while it was decoded).
base::Error CheckTrailer(const MemoryIndex& idx);

class Decoder {
 public:
  // `input` is read through; when it also is an ioutil::Sizer, its size bounds the tables before any allocation.
  explicit Decoder(ioutil::Reader* input) : src_(input) {}
  // The whole idx file mapped into memory: the decoded index views its tables there and keeps the mapping.
  explicit Decoder(std::shared_ptr<const platform::MappedFile> mapped) : mapped_(std::move(mapped)) {}
  // `check_trailer` false leaves a mapped file's trailer to CheckTrailer (a stream's is always checked): the index
  // can be used meanwhile, every lookup within its tables whatever the bytes hold, though a damaged one may give
  // wrong answers until the check has failed.
  base::Error Decode(MemoryIndex* idx, bool check_trailer = true);

 private:
  ioutil::Reader* src_ = nullptr;
  std::shared_ptr<const platform::MappedFile> mapped_;
};

}  // namespace tovrik::gitvault::format::idxfile

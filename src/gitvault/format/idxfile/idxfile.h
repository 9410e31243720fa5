// The pack index (version 2): id → pack offset and offset → id lookups over the raw tables of the file.
//
// A MemoryIndex is filled once by Decoder::Decode and then shared: lookups are thread-safe. The offset → id map
// is built on the first FindHash, once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/hash.h"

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
  std::vector<std::string> Names;    // per bucket: ids back to back
  std::vector<std::string> Offset32;  // per bucket: raw 4-byte offsets
  std::vector<std::string> CRC32;    // per bucket: raw 4-byte CRC-32 values
  std::string Offset64;
  plumbing::Hash PackfileChecksum;
  plumbing::Hash IdxChecksum;

  base::Result<int64_t> FindOffset(const plumbing::Hash& id) override;
  base::Result<plumbing::Hash> FindHash(int64_t offset) override;
  base::Result<std::unique_ptr<EntryIter>> EntriesByOffset() override;
  // The number of objects (entry 255 of the fan-out).
  uint32_t Count() const { return Fanout[255]; }

 private:
  // Bucket and position of an id, or nullopt.
  std::optional<std::pair<int, uint32_t>> FindHashIndex(const plumbing::Hash& id) const;
  base::Result<uint64_t> GetOffset(int bucket, uint32_t n) const;
  base::Error GenOffsetHash();

  std::shared_mutex mu_;
  std::optional<std::unordered_map<int64_t, plumbing::Hash>> offset_hash_;
  std::once_flag offset_build_once_;
};

class Decoder {
 public:
  // `input` is read through; when it also is an ioutil::Sizer, its size bounds the tables before any allocation.
  explicit Decoder(ioutil::Reader* input) : src_(input) {}
  base::Error Decode(MemoryIndex* idx);

 private:
  ioutil::Reader* src_;
};

}  // namespace tovrik::gitvault::format::idxfile

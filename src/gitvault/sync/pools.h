// Process-wide pools of reusable buffers and inflaters, so that reading many objects allocates none per object.
//
// Thread-safe. Taking gives an item handed back earlier or a fresh one; handing back makes it available again
// (idle items above a small cap are dropped). Between the two the taker owns the item exclusively.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"

namespace tovrik::gitvault::sync {

inline constexpr size_t kBufioSize = 4096;
inline constexpr size_t kByteSliceSize = 16384;

// A zlib (RFC 1950) decompressor over a byte source. The 2-byte header is read and checked at Reset; a stream
// that asks for a preset dictionary is refused there ("zlib: invalid dictionary"), since Git's object streams
// never declare one. The Adler-32 trailer is checked at the end; a stream cut short gives ErrUnexpectedEOF.
class Inflater final : public ioutil::ReadCloser {
 public:
  Inflater();
  ~Inflater() override;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  base::Error Reset(ioutil::Reader* src, std::span<const uint8_t> dict);
  ioutil::IoResult Read(uint8_t* p, size_t len) override;
  base::Error Close() override;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

// A pooled inflater (`dict`, a byte slice handed back with it, is none: Git's streams use no preset dictionary).
struct ZLibReader {
  std::unique_ptr<std::vector<uint8_t>> dict;
  std::unique_ptr<Inflater> reader;
};

std::unique_ptr<ioutil::BufReader> GetBufioReader(ioutil::Reader* src);
void PutBufioReader(std::unique_ptr<ioutil::BufReader> r);

std::unique_ptr<std::vector<uint8_t>> GetByteSlice();
void PutByteSlice(std::unique_ptr<std::vector<uint8_t>> s);

// Growable buffers: one of more than 16 MiB is not kept, and the idle ones together keep at most
// kMaxIdleBufferBytes.
inline constexpr size_t kMaxIdleBufferBytes = size_t{64} << 20;
std::unique_ptr<std::string> GetBytesBuffer();
void PutBytesBuffer(std::unique_ptr<std::string> b);

// The reader comes back even with an error (the header's or the source's); hand it back with PutZlibReader.
std::pair<ZLibReader, base::Error> GetZlibReader(ioutil::Reader* src);
void PutZlibReader(ZLibReader r);

// Scoped forms: hand the item back when they go out of scope.
class ByteSliceLease {
 public:
  ByteSliceLease() : s_(GetByteSlice()) {}
  ~ByteSliceLease() { PutByteSlice(std::move(s_)); }
  uint8_t* data() { return s_->data(); }
  size_t size() const { return s_->size(); }

 private:
  std::unique_ptr<std::vector<uint8_t>> s_;
};

class BytesBufferLease {
 public:
  BytesBufferLease() : b_(GetBytesBuffer()) {}
  ~BytesBufferLease() { PutBytesBuffer(std::move(b_)); }
  std::string& operator*() { return *b_; }
  std::string* operator->() { return b_.get(); }

 private:
  std::unique_ptr<std::string> b_;
};

}  // namespace tovrik::gitvault::sync

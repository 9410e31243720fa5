// Reads single entries of a version-2 pack file at given offsets: the entry header, then the inflated data.
//
// One scanner per open pack file, used by one task at a time (its buffer, position and pending header change on
// every call). The pack's own header and trailing checksum are never read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"

namespace tovrik::gitvault::ioutil {
class MappedFileReader;
}  // namespace tovrik::gitvault::ioutil

namespace tovrik::gitvault::format::packfile {

struct ObjectHeader {
  plumbing::ObjectType Type = plumbing::ObjectType::ObjectInvalid;
  int64_t Offset = 0;           // pack offset of the entry's first byte
  int64_t Length = 0;           // declared length of the inflated data
  plumbing::Hash Reference;     // base id of a reference delta
  int64_t OffsetReference = 0;  // pack offset of an offset delta's base
};

// The pack file as the scanner reads it: a 4096-byte buffer and the logical position of the next byte; or, over a
// pack file whose bytes all lie in memory (a mapping), those bytes themselves, read in place.
class ScannerReader final : public ioutil::Reader, public ioutil::ByteReader {
 public:
  explicit ScannerReader(ioutil::ReadSeeker* file);
  ioutil::IoResult Read(uint8_t* p, size_t len) override;
  std::optional<std::string_view> ReadInPlace(size_t max) override;
  base::Result<uint8_t> ReadByte() override;
  base::Result<int64_t> Seek(int64_t offset, ioutil::Whence whence);
  // Up to `max` of the next bytes where they lie, not consumed: only over a file whose bytes lie in memory (none
  // otherwise, and none at the end).
  std::string_view PeekInPlace(size_t max);

 private:
  ioutil::ReadSeeker* file_;
  ioutil::BufReader rbuf_;
  int64_t offset_ = 0;
  ioutil::MappedFileReader* mem_ = nullptr;  // the file itself, when its bytes lie in memory
};

struct WriteCount {
  int64_t n = 0;
  base::Error err;
};

class Scanner {
 public:
  // `file` must outlive the scanner; the logical position starts at the file's current position.
  explicit Scanner(ioutil::ReadSeeker* file) : r_(file) {}
  base::Result<ObjectHeader> SeekObjectHeader(int64_t offset);
  base::Error SeekFromStart(int64_t offset);
  base::Result<ObjectHeader> NextObjectHeader();
  // Inflates the pending entry's data into `w`, accepting at most its declared length.
  WriteCount NextObject(ioutil::Writer& w);
  // The first `n` bytes (fewer when the data is shorter) of the pending entry's data, inflating no more than that.
  WriteCount NextObjectPrefix(std::string* out, size_t n);
  // The same as NextObject, inflating straight into the end of `out` (no intermediate buffer); `out` grows by what
  // was written.
  // A declared length above plumbing::kMaxWholeObjectBytes is refused before anything is read.
  WriteCount NextObjectInto(plumbing::ObjectBytes* out);
  WriteCount NextObjectInto(std::string* out);
  // The logical position (the next byte the scanner will consume).
  int64_t Position() { return *r_.Seek(0, ioutil::Whence::kCurrent); }

 private:
  template <class Buffer>
  WriteCount InflateInto(Buffer* out);

  ScannerReader r_;
  std::optional<ObjectHeader> pending_;
};

// Accepts at most `limit` bytes; more fail with ErrInflatedSizeExceeded after exactly `limit` were written.
class BoundedWriter final : public ioutil::Writer {
 public:
  BoundedWriter(ioutil::Writer* w, int64_t limit) : w_(w), limit_(limit) {}
  ioutil::IoResult Write(const uint8_t* p, size_t len) override;
  int64_t written() const { return n_; }

 private:
  ioutil::Writer* w_;
  int64_t limit_;
  int64_t n_ = 0;
};

// Hands out at most `declared` bytes of `src`; a source holding more fails with ErrInflatedSizeExceeded at the
// read that would hand out the next byte, and on every read after it; a source ending before `declared` bytes
// fails with ErrContentShort where it ends (a damaged object is never read as a shorter whole one).
std::unique_ptr<ioutil::ReadCloser> NewBoundedReadCloser(std::unique_ptr<ioutil::ReadCloser> src, int64_t declared);

// Reads the type-and-size bytes of an entry header.
base::Error ReadObjectTypeAndLength(ioutil::ByteReader& r, plumbing::ObjectType* type, int64_t* length);

}  // namespace tovrik::gitvault::format::packfile

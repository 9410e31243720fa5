// Byte streams of the Git reader.
//
// The readers of Git's storage files are written against these small interfaces. A `Read` fills up to `len` bytes and
// returns how many it filled together with an error; both may be set at once (bytes before a failure are real
// bytes). The end of a stream is `ErrEndOfStream` ("EOF"); an input that stops inside a fixed-size item is
// `ErrUnexpectedEOF` ("unexpected EOF"). Both are compared by identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tovrik::gitvault::ioutil {

inline const base::Error ErrEndOfStream = base::NewSentinel("EOF");
inline const base::Error ErrUnexpectedEOF = base::NewSentinel("unexpected EOF");
inline const base::Error ErrClosedPipe = base::NewSentinel("io: read/write on closed pipe");
inline const base::Error ErrNegativeRead = base::NewSentinel("invalid read position");
inline const base::Error ErrReadLimit = base::NewSentinel("stream exceeds the read limit");

struct [[nodiscard]] IoResult {
  size_t n = 0;
  base::Error err;
};

enum class Whence { kStart, kCurrent, kEnd };

class Reader {
 public:
  virtual ~Reader() = default;
  virtual IoResult Read(uint8_t* p, size_t len) = 0;
  // The next bytes, at most `max` of them, consumed as Read would consume them but left where they lie, so that a
  // caller can use them without a copy (valid while the reader's source lives); empty at the end. Only readers
  // whose bytes all lie in memory offer it: the others give nullopt, and callers Read.
  virtual std::optional<std::string_view> ReadInPlace(size_t max) {
    (void)max;
    return std::nullopt;
  }
};

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual base::Result<uint8_t> ReadByte() = 0;
};

class Closer {
 public:
  virtual ~Closer() = default;
  virtual base::Error Close() = 0;
};

class Seeker {
 public:
  virtual ~Seeker() = default;
  virtual base::Result<int64_t> Seek(int64_t offset, Whence whence) = 0;
};

class ReaderAt {
 public:
  virtual ~ReaderAt() = default;
  // Reads at `offset` without touching any stream position; a short count comes with an error.
  virtual IoResult ReadAt(uint8_t* p, size_t len, int64_t offset) = 0;
};

// An input that can tell its total size (a file): decoders that know the size bound their tables by it.
class Sizer {
 public:
  virtual ~Sizer() = default;
  virtual base::Result<int64_t> StatSize() = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual IoResult Write(const uint8_t* p, size_t len) = 0;
};

class ReadCloser : public Reader, public Closer {};
class WriteCloser : public Writer, public Closer {};
class ReadSeeker : public Reader, public Seeker {};

// Reads exactly `len` bytes: ErrEndOfStream when none could be read, ErrUnexpectedEOF when some were.
IoResult ReadFull(Reader& r, uint8_t* p, size_t len);
// Reads to the end of the stream, appending to `out`; the end is not an error. A stream holding more than `max`
// bytes fails with ErrReadLimit once `max` were appended (no more is kept).
base::Error ReadAll(Reader& r, std::string* out, size_t max = SIZE_MAX);
// Writes all bytes or fails (a short write without an error is "short write").
base::Error WriteAll(Writer& w, const uint8_t* p, size_t len);
// Copies until the end of `src` through `buf`; returns the bytes written and the first error.
struct CopyResult {
  int64_t n = 0;
  base::Error err;
};
CopyResult CopyBuffer(Writer& dst, Reader& src, uint8_t* buf, size_t buf_len);
// Copies exactly `n` bytes (fewer: ErrEndOfStream when the source ended).
CopyResult CopyN(Writer& dst, Reader& src, int64_t n, uint8_t* buf, size_t buf_len);

// Closes `c`; stores its failure in `*slot` only when the slot holds no error yet.
void CheckClose(Closer& c, base::Error* slot);

// A reader over bytes it does not own (or owns through `keep`): reads, positioned reads, seeking, bytes.
class BytesReader final : public ReadCloser, public Seeker, public ReaderAt, public ByteReader {
 public:
  explicit BytesReader(std::string_view data, std::shared_ptr<const void> keep = nullptr)
      : data_(data), keep_(std::move(keep)) {}
  IoResult Read(uint8_t* p, size_t len) override;
  IoResult ReadAt(uint8_t* p, size_t len, int64_t offset) override;
  base::Result<uint8_t> ReadByte() override;
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override;
  base::Error Close() override { return base::Error(); }
  size_t Remaining() const { return pos_ >= data_.size() ? 0 : data_.size() - pos_; }
  // The next bytes, at most `max` of them, consumed as Read consumes them and returned where they lie; empty at
  // the end.
  std::string_view Take(size_t max);

 private:
  std::string_view data_;
  std::shared_ptr<const void> keep_;
  size_t pos_ = 0;
};

// Appends to a byte buffer with `append(const char*, size_t)`.
template <class Buffer>
class AppendWriter final : public WriteCloser {
 public:
  explicit AppendWriter(Buffer* out) : out_(out) {}
  IoResult Write(const uint8_t* p, size_t len) override {
    out_->append(reinterpret_cast<const char*>(p), len);
    return {len, base::Error()};
  }
  base::Error Close() override { return base::Error(); }

 private:
  Buffer* out_;
};
using StringWriter = AppendWriter<std::string>;

// A buffered reader (bufio-style): a fixed buffer over a source it does not own.
class BufReader final : public Reader, public ByteReader {
 public:
  explicit BufReader(size_t size = 4096, Reader* src = nullptr) : buf_(size), src_(src) {}
  // Re-targets the reader on `src`, dropping buffered data and keeping the buffer.
  void Reset(Reader* src) {
    src_ = src;
    r_ = w_ = 0;
    err_ = base::Error();
  }
  IoResult Read(uint8_t* p, size_t len) override;
  base::Result<uint8_t> ReadByte() override;
  // The next `n` bytes without consuming them (n <= buffer size); fewer with the error that stopped it.
  std::pair<std::string_view, base::Error> Peek(size_t n);
  // Bytes up to the first `delim`; the delimiter is consumed and not returned. On an error before the
  // delimiter nothing is returned and the error is given (ErrEndOfStream for input without the delimiter).
  base::Result<std::string> ReadUntil(uint8_t delim);
  size_t Size() const { return buf_.size(); }
  size_t Buffered() const { return w_ - r_; }
  // Moves the read position by `delta` bytes within the data the buffer still holds (what was read since the
  // last fill, consumed or not, which ends where the source stands). False, and nothing moves, outside it.
  bool MoveWithin(int64_t delta);

 private:
  void Fill();
  std::vector<uint8_t> buf_;
  Reader* src_;
  size_t r_ = 0, w_ = 0;
  base::Error err_;
};

// At most `n` bytes of `src`, then the end.
class LimitedReader final : public Reader {
 public:
  LimitedReader(Reader* src, int64_t n) : src_(src), n_(n) {}
  IoResult Read(uint8_t* p, size_t len) override;
  int64_t remaining() const { return n_; }

 private:
  Reader* src_;
  int64_t n_;
};

// A stream whose Close closes the stream and then always runs `action`; the stream's close error wins.
std::unique_ptr<ReadCloser> NewReadCloserWithCloser(std::unique_ptr<ReadCloser> stream,
                                                    std::function<base::Error()> action);

// A sequential reader over a positional source, starting at `offset`; it never moves a shared position.
class ReaderAtAsReader final : public Reader {
 public:
  ReaderAtAsReader(ReaderAt* src, int64_t offset) : src_(src), offset_(offset) {}
  IoResult Read(uint8_t* p, size_t len) override {
    IoResult r = src_->ReadAt(p, len, offset_);
    offset_ += static_cast<int64_t>(r.n);
    return r;
  }
  int64_t offset() const { return offset_; }

 private:
  ReaderAt* src_;
  int64_t offset_;
};
std::unique_ptr<Reader> NewReaderUsingReaderAt(ReaderAt* src, int64_t offset);

// A synchronous in-memory pipe: a write waits until the reader has taken all of it or closed its end.
// Closing the writing end with an error makes the reader's next read give that error (nil: the end).
class PipeReader;
class PipeWriter;
std::pair<std::unique_ptr<PipeReader>, std::unique_ptr<PipeWriter>> NewPipe();

struct PipeState;
class PipeReader final : public ReadCloser {
 public:
  explicit PipeReader(std::shared_ptr<PipeState> s) : s_(std::move(s)) {}
  ~PipeReader() override;
  IoResult Read(uint8_t* p, size_t len) override;
  base::Error Close() override;

 private:
  std::shared_ptr<PipeState> s_;
};

class PipeWriter final : public WriteCloser {
 public:
  explicit PipeWriter(std::shared_ptr<PipeState> s) : s_(std::move(s)) {}
  ~PipeWriter() override;
  IoResult Write(const uint8_t* p, size_t len) override;
  base::Error Close() override { return CloseWithError(base::Error()); }
  base::Error CloseWithError(base::Error err);

 private:
  std::shared_ptr<PipeState> s_;
};

}  // namespace tovrik::gitvault::ioutil

namespace tovrik::gitvault::ioutil {

// A seekable stream over a positional source of a known size (a file): reads, positional reads, seeking and
// its size, without sharing any position with other users of the source.
class SectionReader final : public ReadSeeker, public ReaderAt, public Sizer {
 public:
  SectionReader(ReaderAt* src, int64_t size) : src_(src), size_(size) {}
  IoResult Read(uint8_t* p, size_t len) override;
  IoResult ReadAt(uint8_t* p, size_t len, int64_t offset) override;
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override;
  base::Result<int64_t> StatSize() override { return size_; }

 private:
  ReaderAt* src_;
  int64_t size_;
  int64_t pos_ = 0;
};

}  // namespace tovrik::gitvault::ioutil

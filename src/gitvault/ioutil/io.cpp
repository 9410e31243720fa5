/*
 * Implements the byte-stream helpers and the readers that stack on each other: copy loops over any
 * reader, a reader over memory, a buffer over a source, a length limit, a section of a positional
 * source, and a pipe between two threads. Counts and errors travel together, so the loops use the
 * bytes of a read before they look at its error. Loops that could spin on a source giving neither
 * bytes nor an error stop with a "no progress" error after about a hundred empty reads. The pipe's
 * two ends meet in one shared, mutex-guarded state; the other readers have no locking of their
 * own.
 */
#include "gitvault/ioutil/io.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tovrik::gitvault::ioutil {

IoResult ReadFull(Reader& r, uint8_t* p, size_t len) {
  size_t done = 0;
  int idle = 0;
  while (done < len) {
    IoResult got = r.Read(p + done, len - done);
    done += got.n;
    // A full count wins over an error that came with the last bytes, so a source that reports its
    // end together with them still succeeds.
    if (done >= len) return {len, base::Error()};
    if (got.err) {
      if (got.err.SameAs(ErrEndOfStream)) return {done, done == 0 ? ErrEndOfStream : ErrUnexpectedEOF};
      return {done, got.err};
    }
    if (got.n == 0 && ++idle > 100) return {done, base::NewError("no progress reading stream")};
  }
  return {done, base::Error()};
}

base::Error ReadAll(Reader& r, std::string* out, size_t max) {
  uint8_t buf[16384];
  int idle = 0;
  size_t room = max;
  for (;;) {
    IoResult got = r.Read(buf, sizeof buf);
    // Only a byte beyond the limit fails: a stream of exactly `max` bytes brings `room` to 0 and
    // then ends normally. With `max` 10000 and a first read of 16384 bytes, 10000 are appended and
    // ErrReadLimit is returned.
    if (got.n > room) {
      out->append(reinterpret_cast<const char*>(buf), room);
      return ErrReadLimit;
    }
    room -= got.n;
    out->append(reinterpret_cast<const char*>(buf), got.n);
    if (got.err) return got.err.SameAs(ErrEndOfStream) ? base::Error() : got.err;
    if (got.n == 0 && ++idle > 100) return base::NewError("no progress reading stream");
    if (got.n) idle = 0;
  }
}

base::Error WriteAll(Writer& w, const uint8_t* p, size_t len) {
  IoResult r = w.Write(p, len);
  if (r.err) return r.err;
  if (r.n != len) return base::NewError("short write");
  return base::Error();
}

CopyResult CopyBuffer(Writer& dst, Reader& src, uint8_t* buf, size_t buf_len) {
  CopyResult out;
  int idle = 0;
  for (;;) {
    IoResult got = src.Read(buf, buf_len);
    // Bytes are written before the read's error is examined, since a last read may carry both data
    // and the end of the stream.
    if (got.n > 0) {
      IoResult put = dst.Write(buf, got.n);
      out.n += static_cast<int64_t>(put.n);
      if (put.err) {
        out.err = put.err;
        return out;
      }
      if (put.n != got.n) {
        out.err = base::NewError("short write");
        return out;
      }
      idle = 0;
    }
    if (got.err) {
      if (!got.err.SameAs(ErrEndOfStream)) out.err = got.err;
      return out;
    }
    if (got.n == 0 && ++idle > 100) {
      out.err = base::NewError("no progress reading stream");
      return out;
    }
  }
}

CopyResult CopyN(Writer& dst, Reader& src, int64_t n, uint8_t* buf, size_t buf_len) {
  LimitedReader lr(&src, n);
  CopyResult r = CopyBuffer(dst, lr, buf, buf_len);
  // CopyBuffer treats the end as success, whether the limit or the source ran out, so only the
  // count tells them apart: asked for 10 with 7 in the source, `r.n` is 7 and the end becomes an
  // error.
  if (!r.err && r.n < n) r.err = ErrEndOfStream;
  return r;
}

void CheckClose(Closer& c, base::Error* slot) {
  base::Error err = c.Close();
  if (err && !*slot) *slot = err;
}

// BytesReader

IoResult BytesReader::Read(uint8_t* p, size_t len) {
  // Seek may leave `pos_` beyond the data, hence the `>=`, which also keeps the subtraction below
  // from wrapping.
  if (pos_ >= data_.size()) return {0, len == 0 ? base::Error() : ErrEndOfStream};
  size_t n = std::min(len, data_.size() - pos_);
  std::memcpy(p, data_.data() + pos_, n);
  pos_ += n;
  return {n, base::Error()};
}

IoResult BytesReader::ReadAt(uint8_t* p, size_t len, int64_t offset) {
  if (offset < 0) return {0, ErrNegativeRead};
  if (static_cast<uint64_t>(offset) >= data_.size()) return {0, ErrEndOfStream};
  size_t n = std::min(len, data_.size() - static_cast<size_t>(offset));
  std::memcpy(p, data_.data() + offset, n);
  // Unlike Read, a positional read reports the end together with a short count, as ReaderAt
  // requires.
  return {n, n < len ? ErrEndOfStream : base::Error()};
}

std::string_view BytesReader::Take(size_t max) {
  const size_t n = std::min(max, Remaining());
  // Returning here also keeps substr from being called with a position past the end, which would
  // throw.
  if (n == 0) return {};
  std::string_view out = data_.substr(pos_, n);
  pos_ += n;
  return out;
}

base::Result<uint8_t> BytesReader::ReadByte() {
  if (pos_ >= data_.size()) return ErrEndOfStream;
  return static_cast<uint8_t>(data_[pos_++]);
}

base::Result<int64_t> BytesReader::Seek(int64_t offset, Whence whence) {
  int64_t base = whence == Whence::kStart     ? 0
                 : whence == Whence::kCurrent ? static_cast<int64_t>(pos_)
                                              : static_cast<int64_t>(data_.size());
  int64_t to = base + offset;
  if (to < 0) return ErrNegativeRead;
  // A position past the end is accepted; later reads there report the end of the stream.
  pos_ = static_cast<size_t>(to);
  return to;
}

// BufReader

void BufReader::Fill() {
  // Unread bytes move to the front so that the free room lies in one piece behind them: with `r_`
  // 3000 and `w_` 4096, 1096 bytes move and 3000 become free. This invalidates views from Peek and
  // ends what MoveWithin can step back over.
  if (r_ > 0) {
    std::memmove(buf_.data(), buf_.data() + r_, w_ - r_);
    w_ -= r_;
    r_ = 0;
  }
  for (int tries = 0; tries < 100 && w_ < buf_.size() && !err_; ++tries) {
    if (src_ == nullptr) {
      err_ = ErrEndOfStream;
      return;
    }
    IoResult got = src_->Read(buf_.data() + w_, buf_.size() - w_);
    w_ += got.n;
    // The error is kept rather than returned, so that callers hand out the bytes buffered before
    // it first.
    if (got.err) err_ = got.err;
    // One read that brings data is enough; waiting for a full buffer could block on a slow source.
    if (got.n > 0) return;
  }
  if (w_ == r_ && !err_) err_ = base::NewError("no progress reading stream");
}

IoResult BufReader::Read(uint8_t* p, size_t len) {
  if (len == 0) return {0, Buffered() > 0 ? base::Error() : err_};
  if (r_ == w_) {
    if (err_) {
      base::Error e = err_;
      // The end of the stream stays set for every later read, while another error is given once
      // and then cleared, so the next call tries the source again.
      if (!e.SameAs(ErrEndOfStream)) err_ = base::Error();
      return {0, e};
    }
    if (len >= buf_.size() && src_ != nullptr) {
      // Large read with an empty buffer: read straight into the caller's memory. The buffer then holds nothing
      // that ends where the source stands.
      r_ = w_ = 0;
      IoResult got = src_->Read(p, len);
      if (got.err && got.err.SameAs(ErrEndOfStream)) err_ = got.err;
      return got;
    }
    Fill();
    if (r_ == w_) {
      base::Error e = err_;
      if (!e.SameAs(ErrEndOfStream)) err_ = base::Error();
      return {0, e};
    }
  }
  // At most one fill happens per call, so the result may be shorter than `len` without an error;
  // ReadFull is for callers that need all of it.
  size_t n = std::min(len, w_ - r_);
  std::memcpy(p, buf_.data() + r_, n);
  r_ += n;
  return {n, base::Error()};
}

bool BufReader::MoveWithin(int64_t delta) {
  const int64_t to = static_cast<int64_t>(r_) + delta;
  // Consumed bytes stay in the buffer until the next fill, so moving back works too: with `r_` 100
  // and `w_` 4096, `delta` may run from -100 to 3996.
  if (to < 0 || to > static_cast<int64_t>(w_)) return false;
  r_ = static_cast<size_t>(to);
  return true;
}

base::Result<uint8_t> BufReader::ReadByte() {
  while (r_ == w_) {
    if (err_) {
      base::Error e = err_;
      if (!e.SameAs(ErrEndOfStream)) err_ = base::Error();
      return e;
    }
    Fill();
  }
  return buf_[r_++];
}

// The view points into the buffer and holds until the next call that fills it. A stored error is
// reported but not cleared, so reads still get the buffered bytes first and then that error.
std::pair<std::string_view, base::Error> BufReader::Peek(size_t n) {
  n = std::min(n, buf_.size());
  while (w_ - r_ < n && !err_) Fill();
  size_t have = std::min(n, w_ - r_);
  std::string_view view(reinterpret_cast<const char*>(buf_.data() + r_), have);
  if (have < n) return {view, err_ ? err_ : ErrEndOfStream};
  return {view, base::Error()};
}

base::Result<std::string> BufReader::ReadUntil(uint8_t delim) {
  std::string out;
  for (;;) {
    const uint8_t* start = buf_.data() + r_;
    const void* hit = std::memchr(start, delim, w_ - r_);
    if (hit != nullptr) {
      size_t k = static_cast<const uint8_t*>(hit) - start;
      out.append(reinterpret_cast<const char*>(start), k);
      r_ += k + 1;
      return out;
    }
    // The delimiter may lie beyond this buffer, so its bytes are saved before the refill; the
    // result can therefore be longer than the buffer. If an error follows, these bytes are already
    // consumed and are lost to the caller.
    out.append(reinterpret_cast<const char*>(start), w_ - r_);
    r_ = w_;
    if (err_) {
      base::Error e = err_;
      if (!e.SameAs(ErrEndOfStream)) err_ = base::Error();
      return e;
    }
    Fill();
  }
}

// LimitedReader

IoResult LimitedReader::Read(uint8_t* p, size_t len) {
  if (n_ <= 0) return {0, ErrEndOfStream};
  // The request is cut to what is left, so the source is never read past the limit and its next
  // byte stays available to others.
  if (static_cast<int64_t>(len) > n_) len = static_cast<size_t>(n_);
  IoResult r = src_->Read(p, len);
  n_ -= static_cast<int64_t>(r.n);
  return r;
}

// readCloserCloser

namespace {
class ReadCloserCloser final : public ReadCloser {
 public:
  ReadCloserCloser(std::unique_ptr<ReadCloser> s, std::function<base::Error()> a)
      : stream_(std::move(s)), action_(std::move(a)) {}
  IoResult Read(uint8_t* p, size_t len) override { return stream_->Read(p, len); }
  base::Error Close() override {
    base::Error err = stream_->Close();
    // The action runs even if closing the stream failed, and may be empty.
    base::Error act = action_ ? action_() : base::Error();
    return err ? err : act;
  }

 private:
  std::unique_ptr<ReadCloser> stream_;
  std::function<base::Error()> action_;
};
}  // namespace

std::unique_ptr<ReadCloser> NewReadCloserWithCloser(std::unique_ptr<ReadCloser> stream,
                                                    std::function<base::Error()> action) {
  return std::make_unique<ReadCloserCloser>(std::move(stream), std::move(action));
}

std::unique_ptr<Reader> NewReaderUsingReaderAt(ReaderAt* src, int64_t offset) {
  return std::make_unique<ReaderAtAsReader>(src, offset);
}

// Pipe

struct PipeState {
  // Guards all the fields below.
  std::mutex mu;
  // Both ends wait on this one variable for different conditions, so each change is announced with
  // notify_all and each waiter checks its own condition again.
  std::condition_variable cv;
  // Points into the writer's own memory without a copy, which holds only because Write stays
  // blocked while bytes are on offer.
  const uint8_t* data = nullptr;  // bytes offered by the current write
  size_t len = 0;
  bool writer_closed = false;
  base::Error writer_err;  // given to the reader once the writer closed
  bool reader_closed = false;
};

std::pair<std::unique_ptr<PipeReader>, std::unique_ptr<PipeWriter>> NewPipe() {
  auto s = std::make_shared<PipeState>();
  return {std::make_unique<PipeReader>(s), std::make_unique<PipeWriter>(s)};
}

IoResult PipeReader::Read(uint8_t* p, size_t len) {
  std::unique_lock lock(s_->mu);
  for (;;) {
    if (s_->reader_closed) return {0, ErrClosedPipe};
    // Offered bytes are handed out before the writer's close is considered.
    if (s_->len > 0) {
      size_t n = std::min(len, s_->len);
      std::memcpy(p, s_->data, n);
      s_->data += n;
      s_->len -= n;
      // The writer is woken only when its last byte is taken: a write of 100 bytes read as 60 and
      // 40 wakes it after the second read.
      if (s_->len == 0) s_->cv.notify_all();
      return {n, base::Error()};
    }
    if (s_->writer_closed) return {0, s_->writer_err ? s_->writer_err : ErrEndOfStream};
    s_->cv.wait(lock);
  }
}

base::Error PipeReader::Close() {
  std::lock_guard lock(s_->mu);
  s_->reader_closed = true;
  // Frees a writer blocked in Write, which would otherwise wait for a reader that no longer reads.
  s_->cv.notify_all();
  return base::Error();
}

PipeReader::~PipeReader() { (void)Close(); }

IoResult PipeWriter::Write(const uint8_t* p, size_t len) {
  std::unique_lock lock(s_->mu);
  if (s_->writer_closed) return {0, ErrClosedPipe};
  if (s_->reader_closed) return {0, ErrClosedPipe};
  s_->data = p;
  s_->len = len;
  s_->cv.notify_all();
  // An empty write meets this condition at once and returns without waiting for a reader.
  s_->cv.wait(lock, [&] { return s_->len == 0 || s_->reader_closed; });
  // What the reader left is still in `s_->len`: if it took 60 of 100 bytes and closed, 40 remain,
  // and the result is 60 with ErrClosedPipe.
  size_t done = len - s_->len;
  s_->data = nullptr;
  s_->len = 0;
  if (done < len) return {done, ErrClosedPipe};
  return {done, base::Error()};
}

base::Error PipeWriter::CloseWithError(base::Error err) {
  std::lock_guard lock(s_->mu);
  // The first close decides the error; later ones, including the destructor's, don't replace it.
  if (!s_->writer_closed) {
    s_->writer_closed = true;
    s_->writer_err = std::move(err);
  }
  s_->cv.notify_all();
  return base::Error();
}

PipeWriter::~PipeWriter() { (void)Close(); }

}  // namespace tovrik::gitvault::ioutil

namespace tovrik::gitvault::ioutil {

IoResult SectionReader::Read(uint8_t* p, size_t len) {
  if (pos_ >= size_) return {0, len == 0 ? base::Error() : ErrEndOfStream};
  len = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(len), size_ - pos_));
  IoResult r = src_->ReadAt(p, len, pos_);
  pos_ += static_cast<int64_t>(r.n);
  // The end is held back when bytes came with it; the next read finds no more and reports it then.
  if (r.n > 0 && r.err && r.err.SameAs(ErrEndOfStream)) r.err = base::Error();
  return r;
}

IoResult SectionReader::ReadAt(uint8_t* p, size_t len, int64_t offset) {
  if (offset < 0) return {0, ErrNegativeRead};
  if (offset >= size_) return {0, ErrEndOfStream};
  bool short_read = static_cast<int64_t>(len) > size_ - offset;
  if (short_read) len = static_cast<size_t>(size_ - offset);
  IoResult r = src_->ReadAt(p, len, offset);
  // The source saw only the shortened request and may report success, so the end is added here:
  // with size 100, offset 90 and `len` 20, 10 bytes come back with ErrEndOfStream.
  if (!r.err && short_read) r.err = ErrEndOfStream;
  return r;
}

base::Result<int64_t> SectionReader::Seek(int64_t offset, Whence whence) {
  int64_t base = whence == Whence::kStart ? 0 : whence == Whence::kCurrent ? pos_ : size_;
  // A refused seek leaves the position as it was; one past the end is accepted.
  if (base + offset < 0) return ErrNegativeRead;
  pos_ = base + offset;
  return pos_;
}

}  // namespace tovrik::gitvault::ioutil

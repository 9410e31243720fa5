#include "gitvault/format/packfile/scanner.h"

#include "gitvault/binary/binary.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/ioutil/file.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/sync/pools.h"

namespace tovrik::gitvault::format::packfile {

using plumbing::ObjectType;

ScannerReader::ScannerReader(ioutil::ReadSeeker* file) : file_(file), rbuf_(4096, file) {
  auto pos = file_->Seek(0, ioutil::Whence::kCurrent);
  offset_ = pos.ok() ? *pos : 0;
  // A file whose bytes lie in memory is read there, through no buffer: the mapped file's reader is the position.
  mem_ = dynamic_cast<ioutil::MappedFileReader*>(file);
}

ioutil::IoResult ScannerReader::Read(uint8_t* p, size_t len) {
  if (mem_) return mem_->Read(p, len);
  ioutil::IoResult r = rbuf_.Read(p, len);
  offset_ += static_cast<int64_t>(r.n);
  return r;
}

std::optional<std::string_view> ScannerReader::ReadInPlace(size_t max) {
  if (mem_) return mem_->ReadInPlace(max);
  return std::nullopt;
}

base::Result<uint8_t> ScannerReader::ReadByte() {
  if (mem_) return mem_->ReadByte();
  auto b = rbuf_.ReadByte();
  if (b.ok()) ++offset_;
  return b;
}

base::Result<int64_t> ScannerReader::Seek(int64_t offset, ioutil::Whence whence) {
  if (mem_) return mem_->Seek(offset, whence);
  if (whence == ioutil::Whence::kCurrent && offset == 0) return offset_;
  // Entries read one after the other often lie within the bytes already buffered: no new read then.
  if (whence == ioutil::Whence::kStart && offset >= 0 && rbuf_.MoveWithin(offset - offset_)) {
    offset_ = offset;
    return offset_;
  }
  auto pos = file_->Seek(offset, whence);
  if (!pos.ok()) return pos.error();
  offset_ = *pos;
  rbuf_.Reset(file_);
  return offset_;
}

base::Error ReadObjectTypeAndLength(ioutil::ByteReader& r, ObjectType* type, int64_t* length) {
  auto c = r.ReadByte();
  if (!c.ok()) return c.error();
  *type = static_cast<ObjectType>((*c >> 4) & 7);
  uint64_t size = *c & 0x0F;
  unsigned shift = 4;
  while (*c & 0x80) {
    if (shift > 57)
      return plumbing::Join("malformed PACK file: variable-length integer overflow", ErrPackMalformed,
                            ErrVarintOverflow);
    c = r.ReadByte();
    if (!c.ok()) return c.error();
    size += static_cast<uint64_t>(*c & 0x7F) << shift;
    shift += 7;
  }
  *length = static_cast<int64_t>(size);
  return base::Error();
}

base::Result<ObjectHeader> Scanner::SeekObjectHeader(int64_t offset) {
  pending_.reset();
  TOVRIK_RETURN_IF_ERROR(SeekFromStart(offset));
  return NextObjectHeader();
}

base::Error Scanner::SeekFromStart(int64_t offset) {
  auto pos = r_.Seek(offset, ioutil::Whence::kStart);
  return pos.ok() ? base::Error() : pos.error();
}

base::Result<ObjectHeader> Scanner::NextObjectHeader() {
  pending_.reset();
  ObjectHeader h;
  h.Offset = *r_.Seek(0, ioutil::Whence::kCurrent);
  TOVRIK_RETURN_IF_ERROR(ReadObjectTypeAndLength(r_, &h.Type, &h.Length));
  if (h.Type == ObjectType::ObjectOffsetDelta) {
    auto d = binary::ReadVariableWidthInt(r_);
    if (!d.ok()) return d.error();
    if (*d <= 0 || *d > h.Offset)
      return base::WrapWithText(ErrPackMalformed, "malformed PACK file: invalid OFS delta offset");
    h.OffsetReference = h.Offset - *d;
  } else if (h.Type == ObjectType::ObjectReferenceDelta) {
    auto id = binary::ReadHash(r_);
    if (!id.ok()) return id.error();
    h.Reference = *id;
  }
  pending_ = h;
  return h;
}

namespace {

// Inflates an entry's data from `src` with a pooled inflater; `fill(reader, result)` consumes the inflated stream.
template <class Fill>
WriteCount Inflate(ioutil::Reader* src, Fill fill) {
  WriteCount res;
  auto [zr, reset_err] = sync::GetZlibReader(src);
  if (reset_err) {
    sync::PutZlibReader(std::move(zr));
    res.err = base::NewError("zlib reset error: " + reset_err.message());
    return res;
  }
  fill(*zr.reader, res);
  ioutil::CheckClose(*zr.reader, &res.err);
  sync::PutZlibReader(std::move(zr));
  return res;
}

}  // namespace

WriteCount Scanner::NextObject(ioutil::Writer& w) {
  const int64_t limit = pending_ ? pending_->Length : 0;
  pending_.reset();
  return Inflate(&r_, [&](ioutil::Reader& zr, WriteCount& res) {
    BoundedWriter bw(&w, limit);
    sync::ByteSliceLease buf;
    ioutil::CopyResult c = ioutil::CopyBuffer(bw, zr, buf.data(), buf.size());
    res.n = c.n;
    res.err = c.err;
  });
}

WriteCount Scanner::NextObjectPrefix(std::string* out, size_t n) {
  const auto limit = static_cast<size_t>(std::max<int64_t>(pending_ ? pending_->Length : 0, 0));
  pending_.reset();
  return Inflate(&r_, [&](ioutil::Reader& zr, WriteCount& res) {
    const size_t want = std::min(n, limit);
    out->resize(want);
    size_t got = 0;
    while (got < want) {
      ioutil::IoResult r = zr.Read(reinterpret_cast<uint8_t*>(out->data()) + got, want - got);
      got += r.n;
      if (r.err) {
        if (!r.err.SameAs(ioutil::ErrEndOfStream)) res.err = r.err;
        break;
      }
      if (r.n == 0) break;
    }
    out->resize(got);
    res.n = static_cast<int64_t>(got);
  });
}

namespace {

void ResizeForInflate(plumbing::ObjectBytes* out, size_t n) { out->resize_uninitialized(n); }
void ResizeForInflate(std::string* out, size_t n) { out->resize(n); }

}  // namespace

template <class Buffer>
WriteCount Scanner::InflateInto(Buffer* out) {
  const int64_t limit = pending_ ? pending_->Length : 0;
  if (limit > plumbing::kMaxWholeObjectBytes) {
    const int64_t at = pending_->Offset;
    pending_.reset();
    return WriteCount{0, plumbing::ObjectTooLarge("pack entry at offset " + std::to_string(at), limit)};
  }
  // A declared length is only a claim: above this bound the data grows the buffer as it comes.
  if (limit > (int64_t{64} << 20)) {
    ioutil::AppendWriter<Buffer> w(out);
    return NextObject(w);
  }
  pending_.reset();
  return Inflate(&r_, [&](ioutil::Reader& zr, WriteCount& res) {
    const size_t want = static_cast<size_t>(limit);
    const size_t start = out->size();
    ResizeForInflate(out, start + want);
    size_t got = 0;
    while (got < want) {
      ioutil::IoResult r = zr.Read(reinterpret_cast<uint8_t*>(out->data()) + start + got, want - got);
      got += r.n;
      if (r.err) {
        if (!r.err.SameAs(ioutil::ErrEndOfStream)) res.err = r.err;
        break;
      }
      if (r.n == 0) break;
    }
    if (!res.err && got == want) {
      // Exactly the declared length so far: one more byte means the data runs past it.
      uint8_t probe = 0;
      ioutil::IoResult r = zr.Read(&probe, 1);
      if (r.n > 0) {
        res.err = ErrInflatedSizeExceeded;
      } else if (r.err && !r.err.SameAs(ioutil::ErrEndOfStream)) {
        res.err = r.err;
      }
    }
    ResizeForInflate(out, start + got);
    res.n = static_cast<int64_t>(got);
  });
}

WriteCount Scanner::NextObjectInto(plumbing::ObjectBytes* out) { return InflateInto(out); }
WriteCount Scanner::NextObjectInto(std::string* out) { return InflateInto(out); }

ioutil::IoResult BoundedWriter::Write(const uint8_t* p, size_t len) {
  if (n_ + static_cast<int64_t>(len) <= limit_) {
    ioutil::IoResult r = w_->Write(p, len);
    n_ += static_cast<int64_t>(r.n);
    return r;
  }
  int64_t room = limit_ - n_;
  if (room <= 0) return {0, ErrInflatedSizeExceeded};
  ioutil::IoResult r = w_->Write(p, static_cast<size_t>(room));
  n_ += static_cast<int64_t>(r.n);
  if (r.err) {
    return {r.n,
            plumbing::Join(ErrInflatedSizeExceeded.message() + "\n" + r.err.message(), ErrInflatedSizeExceeded, r.err)};
  }
  return {r.n, ErrInflatedSizeExceeded};
}

namespace {

class BoundedReadCloser final : public ioutil::ReadCloser {
 public:
  BoundedReadCloser(std::unique_ptr<ioutil::ReadCloser> src, int64_t declared)
      : src_(std::move(src)), lr_(src_.get(), (declared < 0 ? 0 : declared) + 1) {}
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    if (overrun_) return {0, ErrInflatedSizeExceeded};
    ioutil::IoResult r = lr_.Read(p, len);
    if (r.err && r.err.SameAs(ioutil::ErrEndOfStream) && lr_.remaining() > 1) return {r.n, ErrContentShort};
    if (lr_.remaining() > 0) return r;
    overrun_ = true;
    return {r.n > 0 ? r.n - 1 : 0, ErrInflatedSizeExceeded};
  }
  base::Error Close() override { return src_->Close(); }

 private:
  std::unique_ptr<ioutil::ReadCloser> src_;
  ioutil::LimitedReader lr_;
  bool overrun_ = false;
};

}  // namespace

std::unique_ptr<ioutil::ReadCloser> NewBoundedReadCloser(std::unique_ptr<ioutil::ReadCloser> src, int64_t declared) {
  return std::make_unique<BoundedReadCloser>(std::move(src), declared);
}

}  // namespace tovrik::gitvault::format::packfile

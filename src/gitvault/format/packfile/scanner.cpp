#include "gitvault/format/packfile/scanner.h"

#include <cstring>
#include <vector>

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

std::string_view ScannerReader::PeekInPlace(size_t max) {
  if (!mem_) return {};
  const std::string_view all = mem_->Bytes();
  const auto at = mem_->Seek(0, ioutil::Whence::kCurrent);
  if (!at.ok() || *at < 0 || static_cast<uint64_t>(*at) >= all.size()) return {};
  return all.substr(static_cast<size_t>(*at), max);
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

namespace {

// The longest header: ten bytes of type and length, then a base's 20-byte id or an offset of at most ten bytes.
constexpr size_t kMaxHeaderBytes = 10 + plumbing::kHashSize;

// The header of a well-formed entry whose bytes all lie in `bytes` (from the entry's first byte on), read where
// it lies; false for anything else (cut short, a number too long, a bad base offset), which the byte-by-byte
// reading then reports as it always has.
bool HeaderInPlace(std::string_view bytes, ObjectHeader* h, size_t* used) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  if (n == 0) return false;
  uint8_t c = p[i++];
  const auto type = static_cast<ObjectType>((c >> 4) & 7);
  uint64_t size = c & 0x0F;
  unsigned shift = 4;
  while (c & 0x80) {
    if (shift > 57 || i >= n) return false;
    c = p[i++];
    size += static_cast<uint64_t>(c & 0x7F) << shift;
    shift += 7;
  }
  h->Type = type;
  h->Length = static_cast<int64_t>(size);
  if (type == ObjectType::ObjectOffsetDelta) {
    if (i >= n) return false;
    c = p[i++];
    uint64_t d = c & 0x7F;
    while (c & 0x80) {
      if (d >= (uint64_t{1} << 56) - 1 || i >= n) return false;
      c = p[i++];
      d = ((d + 1) << 7) | (c & 0x7F);
    }
    if (d == 0 || d > static_cast<uint64_t>(h->Offset)) return false;
    h->OffsetReference = h->Offset - static_cast<int64_t>(d);
  } else if (type == ObjectType::ObjectReferenceDelta) {
    if (n - i < plumbing::kHashSize) return false;
    std::memcpy(h->Reference.bytes.data(), p + i, plumbing::kHashSize);
    i += plumbing::kHashSize;
  }
  *used = i;
  return true;
}

}  // namespace

base::Result<ObjectHeader> Scanner::NextObjectHeader() {
  pending_.reset();
  ObjectHeader h;
  h.Offset = *r_.Seek(0, ioutil::Whence::kCurrent);
  size_t used = 0;
  if (HeaderInPlace(r_.PeekInPlace(kMaxHeaderBytes), &h, &used)) {
    auto moved = r_.Seek(h.Offset + static_cast<int64_t>(used), ioutil::Whence::kStart);
    if (!moved.ok()) return moved.error();
    pending_ = h;
    return h;
  }
  h = ObjectHeader{};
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

// zlib's fast decoding loop runs while at least this much output room is left (its longest match plus one).
constexpr size_t kInflateRoom = 258;

void ResizeForInflate(plumbing::ObjectBytes* out, size_t n) { out->resize_uninitialized(n); }
void ResizeForInflate(std::string* out, size_t n) { out->resize(n); }

// Objects are kept whole, most of them in the object cache, so their memory is fresh and its first touch costs a
// page fault: a small one is inflated into the task's own reused buffer, room included, and copied out at its
// exact length, and only a larger one (whose room is a small part of it) is inflated where it will stay. Pooled
// byte buffers are reused, so they take the room themselves.
constexpr size_t kInflateElsewhereMax = 16384;
bool InflatesElsewhere(const plumbing::ObjectBytes*, size_t want) { return want <= kInflateElsewhereMax; }
bool InflatesElsewhere(const std::string*, size_t) { return false; }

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
    // Room past the declared length: zlib decodes with its fast loop only while that much output room is left,
    // so the room lets a whole entry be decoded there up to its last byte, and it shows data that runs past the
    // declared length without a read of its own.
    const size_t room = want + kInflateRoom;
    thread_local std::vector<uint8_t> scratch;
    const bool elsewhere = InflatesElsewhere(out, want);
    uint8_t* dst = nullptr;
    if (elsewhere) {
      if (scratch.size() < room) scratch.resize(kInflateElsewhereMax + kInflateRoom);
      dst = scratch.data();
    } else {
      ResizeForInflate(out, start + room);
      dst = reinterpret_cast<uint8_t*>(out->data()) + start;
    }
    size_t got = 0;
    while (got < room) {
      ioutil::IoResult r = zr.Read(dst + got, room - got);
      got += r.n;
      if (r.err) {
        if (!r.err.SameAs(ioutil::ErrEndOfStream)) res.err = r.err;
        break;
      }
      if (r.n == 0) break;
    }
    if (got > want) {
      res.err = ErrInflatedSizeExceeded;
      got = want;
    }
    if (elsewhere) {
      out->reserve(start + got);
      out->append(reinterpret_cast<const char*>(dst), got);
    } else {
      ResizeForInflate(out, start + got);
    }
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

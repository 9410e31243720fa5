#include "gitvault/format/packfile/delta.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "gitvault/format/packfile/errors.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/sync/pools.h"

namespace tovrik::gitvault::format::packfile {
namespace {

constexpr uint64_t kCopyZero = 0x10000;

base::Error OverflowInDelta() {
  return plumbing::Join("invalid delta: variable-length integer overflow", ErrDeltaInvalid, ErrVarintOverflow);
}

bool AddOverflows(uint64_t a, uint64_t b, uint64_t* sum) { return __builtin_add_overflow(a, b, sum); }

}  // namespace

base::Result<uint64_t> DecodeLEB128(std::string_view bytes, size_t* consumed) {
  uint64_t v = 0;
  size_t i = 0;
  for (;; ++i) {
    if (i >= bytes.size()) break;
    if (7 * i > 57) return ErrVarintOverflow;
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) {
      ++i;
      break;
    }
  }
  *consumed = i;
  return v;
}

base::Result<uint64_t> DecodeLEB128ByteReader(ioutil::ByteReader& r) {
  uint64_t v = 0;
  for (unsigned i = 0;; ++i) {
    if (7 * i > 57) return ErrVarintOverflow;
    auto b = r.ReadByte();
    if (!b.ok()) return b.error();
    v |= static_cast<uint64_t>(*b & 0x7F) << (7 * i);
    if (!(*b & 0x80)) return v;
  }
}

base::Result<uint64_t> DecodeOffsetByteReader(uint8_t cmd, ioutil::ByteReader& r) {
  uint64_t v = 0;
  for (int k = 0; k < 4; ++k) {
    if (cmd & (1 << k)) {
      auto b = r.ReadByte();
      if (!b.ok()) return b.error();
      v |= static_cast<uint64_t>(*b) << (8 * k);
    }
  }
  return v;
}

base::Result<uint64_t> DecodeSizeByteReader(uint8_t cmd, ioutil::ByteReader& r) {
  uint64_t v = 0;
  for (int k = 0; k < 3; ++k) {
    if (cmd & (0x10 << k)) {
      auto b = r.ReadByte();
      if (!b.ok()) return b.error();
      v |= static_cast<uint64_t>(*b) << (8 * k);
    }
  }
  return v == 0 ? kCopyZero : v;
}

namespace {

// Where the instructions' bytes go. A target whose size is within the reservation bound is sized once and
// written through a pointer: every instruction was checked to fit in what is left of the target, so a write needs
// no check of its own. A larger one is appended instruction by instruction, so that only bytes the instructions
// really make take room.
class SizedTarget {
 public:
  explicit SizedTarget(char* out) : out_(out) {}
  // `n` bytes from `from`; `readable` bytes may be read there and `room` bytes are left in the target (both at
  // least `n`). Most pieces are short: they move in fixed 16- and 32-byte steps instead of a call. One shorter
  // than 16 bytes moves as 16 where both sides have them; the bytes past it are rewritten by the pieces that
  // follow, or cut off with the rest when the instructions fail.
  void Put(const char* from, size_t n, size_t readable, uint64_t room) {
    if (n <= 16) {
      if (readable >= 16 && room >= 16) {
        std::memcpy(out_, from, 16);
      } else {
        std::memcpy(out_, from, n);
      }
    } else if (n <= 32) {
      std::memcpy(out_, from, 16);
      std::memcpy(out_ + n - 16, from + n - 16, 16);
    } else if (n <= 64) {
      std::memcpy(out_, from, 32);
      std::memcpy(out_ + n - 32, from + n - 32, 32);
    } else {
      std::memcpy(out_, from, n);
    }
    out_ += n;
  }

 private:
  char* out_;
};

template <class Buffer>
class AppendedTarget {
 public:
  explicit AppendedTarget(Buffer* dst) : dst_(dst) {}
  void Put(const char* from, size_t n, size_t /*readable*/, uint64_t /*room*/) { dst_->append(from, n); }

 private:
  Buffer* dst_;
};

// Sets the size of the destination; the bytes past the old size are written by the caller.
void SetSize(std::string* dst, size_t n) { dst->resize(n); }
void SetSize(plumbing::ObjectBytes* dst, size_t n) { dst->resize_uninitialized(n); }

// A copy's offset and size (0 for 0x10000) from the operand bytes its command announces at `p`, which has at
// least seven bytes; returns the end of the operands.
inline const uint8_t* CopyOperands(uint8_t cmd, const uint8_t* p, uint64_t* offset, uint64_t* size) {
  if (cmd == 0x93) {
    // The commonest form in the deltas of source files: two offset bytes and one size byte.
    *offset = p[0] | uint64_t{p[1]} << 8;
    *size = p[2];
    return p + 3;
  }
  uint64_t o = 0, n = 0;
  if (cmd & 0x01) o = *p++;
  if (cmd & 0x02) o |= uint64_t{*p++} << 8;
  if (cmd & 0x04) o |= uint64_t{*p++} << 16;
  if (cmd & 0x08) o |= uint64_t{*p++} << 24;
  if (cmd & 0x10) n = *p++;
  if (cmd & 0x20) n |= uint64_t{*p++} << 8;
  if (cmd & 0x40) n |= uint64_t{*p++} << 16;
  *offset = o;
  *size = n;
  return p;
}

struct Ran {
  base::Error err;
  uint64_t left;  // the target bytes not made
};

// Runs the instructions after the two sizes, `left` being the target's size.
template <class Target>
Ran RunInstructions(Target out, std::string_view src, std::string_view delta, uint64_t left) {
  const auto* at = reinterpret_cast<const uint8_t*>(delta.data());
  const auto* const end = at + delta.size();
  for (;;) {
    if (left == 0) return {at == end ? base::Error() : ErrDeltaInvalid, 0};
    if (at == end) return {ErrDeltaInvalid, left};
    const uint8_t cmd = *at++;
    if (cmd & 0x80) {
      // Near the end of the delta the operands are read from a copy, once they are known to be there.
      const uint8_t* operands = at;
      uint8_t padded[7];
      if (end - at < 7) {
        if (std::popcount(static_cast<unsigned>(cmd & 0x7F)) > end - at) return {ErrDeltaInvalid, left};
        std::memcpy(padded, at, static_cast<size_t>(end - at));
        operands = padded;
      }
      uint64_t offset, size;
      at += CopyOperands(cmd, operands, &offset, &size) - operands;
      if (size == 0) size = kCopyZero;
      uint64_t last;
      if (size > left || AddOverflows(offset, size, &last) || last > src.size()) return {ErrDeltaInvalid, left};
      out.Put(src.data() + offset, static_cast<size_t>(size), src.size() - static_cast<size_t>(offset), left);
      left -= size;
    } else if (cmd != 0) {
      const size_t readable = static_cast<size_t>(end - at);
      if (cmd > left || cmd > readable) return {ErrDeltaInvalid, left};
      out.Put(reinterpret_cast<const char*>(at), cmd, readable, left);
      at += cmd;
      left -= cmd;
    } else {
      return {ErrWrongDeltaCommand, left};
    }
  }
}

template <class Buffer>
base::Error PatchInto(Buffer* dst, std::string_view src, std::string_view delta) {
  size_t used = 0;
  auto src_size = DecodeLEB128(delta, &used);
  if (!src_size.ok()) return OverflowInDelta();
  if (*src_size != src.size()) return ErrDeltaInvalid;
  delta.remove_prefix(used);
  auto target_size = DecodeLEB128(delta, &used);
  if (!target_size.ok()) return OverflowInDelta();
  delta.remove_prefix(used);
  if (*target_size > static_cast<uint64_t>(plumbing::kMaxWholeObjectBytes)) {
    return plumbing::ObjectTooLarge("delta target", static_cast<int64_t>(std::min<uint64_t>(*target_size, INT64_MAX)));
  }
  // The declared target size is only a claim: room is reserved up to a bound set by the bytes at hand.
  const uint64_t bound = std::max<uint64_t>(kMaxDeltaPrealloc, 2 * (uint64_t{src.size()} + delta.size()));
  const size_t start = dst->size();
  dst->reserve(start + static_cast<size_t>(std::min<uint64_t>(*target_size, bound)));
  if (*target_size > bound) return RunInstructions(AppendedTarget<Buffer>(dst), src, delta, *target_size).err;
  SetSize(dst, start + static_cast<size_t>(*target_size));
  Ran ran = RunInstructions(SizedTarget(dst->data() + start), src, delta, *target_size);
  // A failed application leaves what the instructions before the failure made, as appending would.
  if (ran.err) SetSize(dst, start + static_cast<size_t>(*target_size - ran.left));
  return std::move(ran.err);
}

}  // namespace

base::Error PatchDelta(std::string* dst, std::string_view src, std::string_view delta) {
  return PatchInto(dst, src, delta);
}
base::Error PatchDelta(plumbing::ObjectBytes* dst, std::string_view src, std::string_view delta) {
  return PatchInto(dst, src, delta);
}

base::Error ApplyDelta(plumbing::EncodedObject& target, plumbing::EncodedObject& base, std::string_view delta) {
  // In memory on both sides (the common case): patch straight from the base's content into the target's.
  auto* base_mem = dynamic_cast<plumbing::MemoryObject*>(&base);
  auto* target_mem = dynamic_cast<plumbing::MemoryObject*>(&target);
  if (base_mem != nullptr && target_mem != nullptr && base_mem->HoldsWhole()) {
    plumbing::ObjectBytes dst;
    TOVRIK_RETURN_IF_ERROR(PatchDelta(&dst, base_mem->Content(), delta));
    target_mem->SetContent(std::move(dst));
    return base::Error();
  }
  if (base.Size() > plumbing::kMaxWholeObjectBytes) return plumbing::ObjectTooLarge("delta base", base.Size());
  auto reader = base.Reader();
  if (!reader.ok()) return reader.error();
  auto writer = target.Writer();
  if (!writer.ok()) {
    base::Error err = writer.error();
    ioutil::CheckClose(**reader, &err);
    return err;
  }
  base::Error err;
  {
    sync::BytesBufferLease src;
    sync::BytesBufferLease dst;
    err = ioutil::ReadAll(**reader, &*src, static_cast<size_t>(plumbing::kMaxWholeObjectBytes));
    if (err.SameAs(ioutil::ErrReadLimit)) err = plumbing::ObjectTooLarge("delta base", -1);
    if (!err) err = PatchDelta(&*dst, *src, delta);
    if (!err) {
      target.SetSize(static_cast<int64_t>(dst->size()));
      sync::ByteSliceLease buf;
      ioutil::BytesReader from(*dst);
      ioutil::CopyResult c = ioutil::CopyBuffer(**writer, from, buf.data(), buf.size());
      err = c.err;
    }
  }
  ioutil::CheckClose(**writer, &err);
  ioutil::CheckClose(**reader, &err);
  return err;
}

namespace {

// Reads the instruction stream through a buffer, or uses it as it is when it already is a big enough one.
class Instructions {
 public:
  explicit Instructions(std::unique_ptr<ioutil::ReadCloser> src) : src_(std::move(src)), buf_(1024, src_.get()) {}
  ioutil::BufReader& r() { return buf_; }
  void Close() {
    if (src_) (void)src_->Close();
    src_.reset();
  }

 private:
  std::unique_ptr<ioutil::ReadCloser> src_;
  ioutil::BufReader buf_;
};

// The target of a delta made as it is read, in the reader's own task: each read carries on with the instruction
// it stopped in (a copy from the base or an insert from the instructions) and takes new ones until it has as many
// bytes as asked or the target is complete. A failure ends the stream; the bytes made before it are handed out
// first, by the read that met it.
class DeltaStream final : public ioutil::ReadCloser {
 public:
  DeltaStream(std::shared_ptr<plumbing::EncodedObject> base, std::shared_ptr<Instructions> ins, uint64_t src_size,
              uint64_t target_size)
      : base_(std::move(base)), ins_(std::move(ins)), src_size_(src_size), remaining_(target_size), base_buf_(4096) {}
  ~DeltaStream() override { (void)Close(); }

  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    if (closed_) return {0, ioutil::ErrClosedPipe};
    size_t made = 0;
    if (!err_) {
      // What applying lets out (an exhausted allocation) is the stream's error.
      err_ = base::CatchAll([&] { return Make(p, len, &made); });
    }
    if (made > 0) return {made, base::Error()};
    if (len == 0) return {0, base::Error()};
    return {0, err_};
  }

  base::Error Close() override {
    if (closed_) return base::Error();
    closed_ = true;
    if (base_reader_) (void)base_reader_->Close();
    base_reader_.reset();
    ins_->Close();
    return base::Error();
  }

 private:
  static base::Error EofToInvalid(const base::Error& err) {
    return err.SameAs(ioutil::ErrEndOfStream) || err.SameAs(ioutil::ErrUnexpectedEOF) ? ErrDeltaInvalid : err;
  }

  // The base's stream, opened (again) at its start.
  base::Error Reopen() {
    if (base_reader_) (void)base_reader_->Close();
    base_reader_.reset();
    auto r = base_->Reader();
    if (!r.ok()) return ErrDeltaInvalid;
    base_reader_ = std::move(*r);
    base_buf_.Reset(base_reader_.get());
    pos_ = 0;
    return base::Error();
  }

  base::Error MoveBaseTo(uint64_t offset) {
    if (offset != pos_ && seek_allowed_) {
      auto* seeker = dynamic_cast<ioutil::Seeker*>(base_reader_.get());
      if (seeker != nullptr) {
        auto at = seeker->Seek(static_cast<int64_t>(offset), ioutil::Whence::kStart);
        if (at.ok() && static_cast<uint64_t>(*at) == offset) {
          base_buf_.Reset(base_reader_.get());
          pos_ = offset;
        } else {
          seek_allowed_ = false;
          TOVRIK_RETURN_IF_ERROR(Reopen());
        }
      }
    }
    if (offset < pos_) TOVRIK_RETURN_IF_ERROR(Reopen());
    uint8_t* scratch = copy_buf_.data();
    while (pos_ < offset) {
      uint64_t step = std::min<uint64_t>(offset - pos_, 2147483647);
      uint64_t skipped = 0;
      while (skipped < step) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(step - skipped, copy_buf_.size()));
        ioutil::IoResult r = base_buf_.Read(scratch, want);
        skipped += r.n;
        if (r.err) {
          pos_ += skipped;
          return EofToInvalid(r.err);
        }
        if (r.n == 0) return ErrDeltaInvalid;
      }
      pos_ += skipped;
    }
    return base::Error();
  }

  // The next instruction, as the pending copy or insert; at the end of the target, the end of the stream (or the
  // error of instructions that go on past it).
  base::Error NextInstruction() {
    ioutil::BufReader& ins = ins_->r();
    if (remaining_ == 0) {
      auto extra = ins.ReadByte();
      if (extra.ok()) return ErrDeltaInvalid;
      return extra.error().SameAs(ioutil::ErrEndOfStream) ? ioutil::ErrEndOfStream : extra.error();
    }
    auto cmd = ins.ReadByte();
    if (!cmd.ok()) return EofToInvalid(cmd.error());
    if (*cmd & 0x80) {
      auto offset = DecodeOffsetByteReader(*cmd, ins);
      if (!offset.ok()) return EofToInvalid(offset.error());
      auto size = DecodeSizeByteReader(*cmd, ins);
      if (!size.ok()) return EofToInvalid(size.error());
      uint64_t end;
      if (*size > remaining_ || AddOverflows(*offset, *size, &end) || end > src_size_) return ErrDeltaInvalid;
      if (base_bytes_) {
        pos_ = *offset;
      } else {
        TOVRIK_RETURN_IF_ERROR(MoveBaseTo(*offset));
      }
      from_base_ = true;
      pending_ = *size;
      return base::Error();
    }
    if (*cmd == 0) return ErrWrongDeltaCommand;
    if (*cmd > remaining_) return ErrDeltaInvalid;
    from_base_ = false;
    pending_ = *cmd;
    return base::Error();
  }

  // Makes up to `len` bytes into `p`, counting them in `*made`; an error (the end included) ends the stream.
  base::Error Make(uint8_t* p, size_t len, size_t* made) {
    if (!started_) {
      started_ = true;
      // A base held whole in memory, exactly as long as the instructions say, is copied from where it lies (every
      // copy was checked to end within that length); any other base is read through its stream.
      const auto* whole = dynamic_cast<const plumbing::MemoryObject*>(base_.get());
      if (whole != nullptr && whole->HoldsWhole() && whole->Content().size() == src_size_) {
        base_bytes_ = whole->Content();
      } else {
        TOVRIK_RETURN_IF_ERROR(Reopen());
      }
    }
    while (*made < len) {
      if (pending_ == 0) TOVRIK_RETURN_IF_ERROR(NextInstruction());
      if (pending_ == 0) continue;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(pending_, len - *made));
      if (from_base_ && base_bytes_) {
        std::memcpy(p + *made, base_bytes_->data() + pos_, want);
        *made += want;
        pending_ -= want;
        remaining_ -= want;
        pos_ += want;
        continue;
      }
      ioutil::IoResult r =
          ioutil::ReadFull(from_base_ ? static_cast<ioutil::Reader&>(base_buf_) : ins_->r(), p + *made, want);
      *made += r.n;
      pending_ -= r.n;
      remaining_ -= r.n;
      if (from_base_) pos_ += r.n;
      if (r.err) return EofToInvalid(r.err);
    }
    return base::Error();
  }

  std::shared_ptr<plumbing::EncodedObject> base_;
  std::shared_ptr<Instructions> ins_;
  uint64_t src_size_;
  uint64_t remaining_;                          // target bytes not made yet
  std::optional<std::string_view> base_bytes_;  // the base's content, when it is read in place
  std::unique_ptr<ioutil::ReadCloser> base_reader_;
  ioutil::BufReader base_buf_;
  uint64_t pos_ = 0;  // the base reader's position
  bool seek_allowed_ = true;
  bool started_ = false;
  bool closed_ = false;
  bool from_base_ = false;
  uint64_t pending_ = 0;  // bytes left of the current instruction
  base::Error err_;       // the error that ended the stream (the end of the target included)
  std::vector<uint8_t> copy_buf_ = std::vector<uint8_t>(16384);
};

}  // namespace

base::Result<std::unique_ptr<ioutil::ReadCloser>> ReaderFromDeltaWithMetrics(
    std::shared_ptr<plumbing::EncodedObject> base, std::unique_ptr<ioutil::ReadCloser> instructions) {
  auto ins = std::make_shared<Instructions>(std::move(instructions));
  auto src_size = DecodeLEB128ByteReader(ins->r());
  if (!src_size.ok()) {
    base::Error err = src_size.error();
    ins->Close();
    return err.SameAs(ioutil::ErrEndOfStream) ? ErrDeltaInvalid : err;
  }
  if (base->Size() < 0 || *src_size != static_cast<uint64_t>(base->Size())) {
    ins->Close();
    return ErrDeltaInvalid;
  }
  auto target_size = DecodeLEB128ByteReader(ins->r());
  if (!target_size.ok()) {
    base::Error err = target_size.error();
    ins->Close();
    return err.SameAs(ioutil::ErrEndOfStream) ? ErrDeltaInvalid : err;
  }
  return std::unique_ptr<ioutil::ReadCloser>(
      std::make_unique<DeltaStream>(std::move(base), std::move(ins), *src_size, *target_size));
}

}  // namespace tovrik::gitvault::format::packfile

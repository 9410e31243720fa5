#include "gitvault/format/packfile/delta.h"

#include <algorithm>
#include <thread>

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
  dst->reserve(dst->size() + static_cast<size_t>(std::min<uint64_t>(*target_size, bound)));
  uint64_t remaining = *target_size;
  size_t i = 0;
  for (;;) {
    if (remaining == 0) return i == delta.size() ? base::Error() : ErrDeltaInvalid;
    if (i >= delta.size()) return ErrDeltaInvalid;
    uint8_t cmd = static_cast<uint8_t>(delta[i++]);
    if (cmd & 0x80) {
      uint64_t offset = 0, size = 0;
      for (int k = 0; k < 4; ++k) {
        if (cmd & (1 << k)) {
          if (i >= delta.size()) return ErrDeltaInvalid;
          offset |= static_cast<uint64_t>(static_cast<uint8_t>(delta[i++])) << (8 * k);
        }
      }
      for (int k = 0; k < 3; ++k) {
        if (cmd & (0x10 << k)) {
          if (i >= delta.size()) return ErrDeltaInvalid;
          size |= static_cast<uint64_t>(static_cast<uint8_t>(delta[i++])) << (8 * k);
        }
      }
      if (size == 0) size = kCopyZero;
      uint64_t end;
      if (size > remaining || AddOverflows(offset, size, &end) || end > src.size()) return ErrDeltaInvalid;
      dst->append(src.substr(static_cast<size_t>(offset), static_cast<size_t>(size)));
      remaining -= size;
    } else if (cmd != 0) {
      uint64_t n = cmd;
      if (n > remaining || n > delta.size() - i) return ErrDeltaInvalid;
      dst->append(delta.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
      remaining -= n;
    } else {
      return ErrWrongDeltaCommand;
    }
  }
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

class DeltaTask {
 public:
  DeltaTask(std::shared_ptr<plumbing::EncodedObject> base, std::shared_ptr<Instructions> ins,
            std::unique_ptr<ioutil::PipeWriter> out, uint64_t src_size, uint64_t target_size)
      : base_(std::move(base)),
        ins_(std::move(ins)),
        out_(std::move(out)),
        src_size_(src_size),
        target_size_(target_size),
        base_buf_(4096) {}

  void Run() {
    // The task's thread ends here: what applying lets out (an exhausted allocation) is the stream's error.
    base::Error err = base::CatchAll([&] { return Apply(); });
    // Bytes made before a failure are handed out before it, as without the buffer.
    base::Error flushed = Flush();
    if (!err) err = flushed;
    (void)out_->CloseWithError(err);
    if (base_reader_) (void)base_reader_->Close();
    base_reader_.reset();
    ins_->Close();
  }

 private:
  static base::Error EofToInvalid(const base::Error& err) {
    return err.SameAs(ioutil::ErrEndOfStream) || err.SameAs(ioutil::ErrUnexpectedEOF) ? ErrDeltaInvalid : err;
  }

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

  // Output goes through a buffer handed to the pipe when full: deltas are many small copies and inserts, and
  // every write to the pipe is a hand-over between two tasks.
  base::Error Flush() {
    if (out_len_ == 0) return base::Error();
    ioutil::IoResult w = out_->Write(out_buf_.data(), out_len_);
    out_len_ = 0;
    return w.err;
  }

  // Reads exactly `size` bytes of `src` into the output buffer.
  base::Error CopyInto(ioutil::Reader& src, uint64_t size, uint64_t* advanced) {
    uint64_t done = 0;
    while (done < size) {
      if (out_len_ == out_buf_.size()) TOVRIK_RETURN_IF_ERROR(Flush());
      size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, out_buf_.size() - out_len_));
      ioutil::IoResult r = ioutil::ReadFull(src, out_buf_.data() + out_len_, want);
      out_len_ += r.n;
      done += r.n;
      if (advanced != nullptr) *advanced += r.n;
      if (r.err) return EofToInvalid(r.err);
    }
    return base::Error();
  }

  base::Error CopyFromBase(uint64_t size) { return CopyInto(base_buf_, size, &pos_); }

  base::Error CopyFromInstructions(uint64_t n) { return CopyInto(ins_->r(), n, nullptr); }

  base::Error Apply() {
    auto r = base_->Reader();
    if (!r.ok()) return ErrDeltaInvalid;
    base_reader_ = std::move(*r);
    base_buf_.Reset(base_reader_.get());
    uint64_t remaining = target_size_;
    ioutil::BufReader& ins = ins_->r();
    for (;;) {
      if (remaining == 0) {
        auto extra = ins.ReadByte();
        if (extra.ok()) return ErrDeltaInvalid;
        return extra.error().SameAs(ioutil::ErrEndOfStream) ? base::Error() : extra.error();
      }
      auto cmd = ins.ReadByte();
      if (!cmd.ok()) return EofToInvalid(cmd.error());
      if (*cmd & 0x80) {
        auto offset = DecodeOffsetByteReader(*cmd, ins);
        if (!offset.ok()) return EofToInvalid(offset.error());
        auto size = DecodeSizeByteReader(*cmd, ins);
        if (!size.ok()) return EofToInvalid(size.error());
        uint64_t end;
        if (*size > remaining || AddOverflows(*offset, *size, &end) || end > src_size_) return ErrDeltaInvalid;
        TOVRIK_RETURN_IF_ERROR(MoveBaseTo(*offset));
        TOVRIK_RETURN_IF_ERROR(CopyFromBase(*size));
        remaining -= *size;
      } else if (*cmd != 0) {
        if (*cmd > remaining) return ErrDeltaInvalid;
        TOVRIK_RETURN_IF_ERROR(CopyFromInstructions(*cmd));
        remaining -= *cmd;
      } else {
        return ErrWrongDeltaCommand;
      }
    }
  }

  std::shared_ptr<plumbing::EncodedObject> base_;
  std::shared_ptr<Instructions> ins_;
  std::unique_ptr<ioutil::PipeWriter> out_;
  uint64_t src_size_;
  uint64_t target_size_;
  std::unique_ptr<ioutil::ReadCloser> base_reader_;
  ioutil::BufReader base_buf_;
  uint64_t pos_ = 0;
  bool seek_allowed_ = true;
  std::vector<uint8_t> copy_buf_ = std::vector<uint8_t>(16384);
  std::vector<uint8_t> out_buf_ = std::vector<uint8_t>(65536);
  size_t out_len_ = 0;
};

// The consumer's end: reading reads the pipe; closing closes it and waits for the task.
class DeltaStream final : public ioutil::ReadCloser {
 public:
  DeltaStream(std::unique_ptr<ioutil::PipeReader> pipe, std::thread task)
      : pipe_(std::move(pipe)), task_(std::move(task)) {}
  ~DeltaStream() override { (void)Close(); }
  ioutil::IoResult Read(uint8_t* p, size_t len) override { return pipe_->Read(p, len); }
  base::Error Close() override {
    (void)pipe_->Close();
    if (task_.joinable()) task_.join();
    return base::Error();
  }

 private:
  std::unique_ptr<ioutil::PipeReader> pipe_;
  std::thread task_;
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
  auto [reader, writer] = ioutil::NewPipe();
  auto task = std::make_shared<DeltaTask>(std::move(base), ins, std::move(writer), *src_size, *target_size);
  std::thread t;
  base::Error started = base::CatchAll([&] {
    t = std::thread([task] { task->Run(); });
    return base::Error();
  });
  if (started) {
    (void)reader->Close();
    ins->Close();
    return base::WrapWithText(started, "start delta task: " + started.message());
  }
  return std::unique_ptr<ioutil::ReadCloser>(std::make_unique<DeltaStream>(std::move(reader), std::move(t)));
}

}  // namespace tovrik::gitvault::format::packfile

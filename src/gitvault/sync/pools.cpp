#include "gitvault/sync/pools.h"

#include <zlib.h>

#include <cstring>
#include <mutex>

#include "gitvault/sync/adler32.h"

namespace tovrik::gitvault::sync {
namespace {

// The memory an idle item keeps: growable buffers count their capacity; fixed-size items are bounded by the count.
template <typename T>
size_t IdleBytes(const T&) {
  return 0;
}
size_t IdleBytes(const std::string& s) { return s.capacity(); }

template <typename T>
class Pool {
 public:
  std::unique_ptr<T> Take() {
    std::lock_guard lock(mu_);
    if (free_.empty()) return nullptr;
    auto item = std::move(free_.back());
    free_.pop_back();
    idle_bytes_ -= IdleBytes(*item);
    return item;
  }
  void Give(std::unique_ptr<T> item) {
    if (!item) return;
    const size_t bytes = IdleBytes(*item);
    std::lock_guard lock(mu_);
    // Both the count and the memory kept idle are bounded: the pools never hold more than a few large
    // buffers for the life of the process.
    if (free_.size() >= kMaxIdle || idle_bytes_ + bytes > kMaxIdleBytes) return;
    idle_bytes_ += bytes;
    free_.push_back(std::move(item));
  }

 private:
  static constexpr size_t kMaxIdle = 64;
  static constexpr size_t kMaxIdleBytes = kMaxIdleBufferBytes;
  std::mutex mu_;
  std::vector<std::unique_ptr<T>> free_;
  size_t idle_bytes_ = 0;
};

// The pools are never destroyed: the process's exit does not wait while their idle items are freed one by one,
// and an item given back by a task still running at exit finds its pool.
Pool<ioutil::BufReader>& BufioPool() {
  static auto* p = new Pool<ioutil::BufReader>;
  return *p;
}
Pool<std::vector<uint8_t>>& SlicePool() {
  static auto* p = new Pool<std::vector<uint8_t>>;
  return *p;
}
Pool<std::string>& BufferPool() {
  static auto* p = new Pool<std::string>;
  return *p;
}
Pool<Inflater>& InflaterPool() {
  static auto* p = new Pool<Inflater>;
  return *p;
}

const base::Error ErrZlibHeader = base::NewSentinel("zlib: invalid header");
const base::Error ErrZlibDictionary = base::NewSentinel("zlib: invalid dictionary");
const base::Error ErrZlibChecksum = base::NewSentinel("zlib: invalid checksum");

// Pack entries are read at positions of the file: larger chunks mean fewer reads.
constexpr size_t kInputChunk = 32768;

}  // namespace

struct Inflater::State {
  z_stream zs;
  bool zs_ready = false;
  ioutil::Reader* src = nullptr;
  uint8_t in[kInputChunk];
  bool src_ended = false;
  bool stream_ended = false;  // deflate data finished and trailer checked
  base::Error err;            // sticky error
  uint32_t adler = 1;
};

namespace {

// Input that lies in memory is inflated where it lies instead of being copied into the input buffer first. False
// when the source offers no such bytes.
bool TakeInPlace(Inflater::State& s) {
  std::optional<std::string_view> got = s.src->ReadInPlace(size_t{1} << 30);
  if (!got) return false;
  s.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(got->data()));
  s.zs.avail_in = static_cast<uInt>(got->size());
  if (got->empty()) s.src_ended = true;
  return true;
}

}  // namespace

Inflater::Inflater() : s_(std::make_unique<State>()) {
  std::memset(&s_->zs, 0, sizeof s_->zs);
  if (inflateInit2(&s_->zs, -15) == Z_OK) s_->zs_ready = true;
}

Inflater::~Inflater() {
  if (s_->zs_ready) inflateEnd(&s_->zs);
}

base::Error Inflater::Reset(ioutil::Reader* src, std::span<const uint8_t> /*dict*/) {
  State& s = *s_;
  s.src = src;
  s.src_ended = false;
  s.stream_ended = false;
  s.err = base::Error();
  s.adler = static_cast<uint32_t>(adler32(0, nullptr, 0));
  s.zs.next_in = s.in;
  s.zs.avail_in = 0;
  if (!s.zs_ready) {
    s.err = base::NewError("zlib: out of memory");
    return s.err;
  }
  inflateReset(&s.zs);
  uint8_t hdr[2];
  ioutil::IoResult got = ioutil::ReadFull(*src, hdr, 2);
  if (got.err) {
    s.err = got.err;
    return s.err;
  }
  uint16_t h = static_cast<uint16_t>(hdr[0] << 8 | hdr[1]);
  if ((hdr[0] & 0x0F) != 8 || (hdr[0] >> 4) > 7 || h % 31 != 0) {
    s.err = ErrZlibHeader;
    return s.err;
  }
  if (hdr[1] & 0x20) {
    // A preset dictionary: our object streams never have one, and no dictionary we hold would match it.
    s.err = ErrZlibDictionary;
    return s.err;
  }
  return base::Error();
}

ioutil::IoResult Inflater::Read(uint8_t* p, size_t len) {
  State& s = *s_;
  if (s.err) return {0, s.err};
  if (s.stream_ended) return {0, ioutil::ErrEndOfStream};
  if (len == 0) return {0, base::Error()};
  if (len > (1u << 30)) len = 1u << 30;
  s.zs.next_out = p;
  s.zs.avail_out = static_cast<uInt>(len);
  for (;;) {
    if (s.zs.avail_in == 0 && !s.src_ended) {
      if (TakeInPlace(s)) continue;
      ioutil::IoResult got = s.src->Read(s.in, sizeof s.in);
      s.zs.next_in = s.in;
      s.zs.avail_in = static_cast<uInt>(got.n);
      if (got.err) {
        if (!got.err.SameAs(ioutil::ErrEndOfStream)) {
          s.err = got.err;
          size_t n = len - s.zs.avail_out;
          return {n, n ? base::Error() : s.err};
        }
        s.src_ended = true;
      }
    }
    uInt before_in = s.zs.avail_in;
    uInt before_out = s.zs.avail_out;
    int rc = inflate(&s.zs, Z_NO_FLUSH);
    size_t produced_now = before_out - s.zs.avail_out;
    if (produced_now) s.adler = Adler32(s.adler, s.zs.next_out - produced_now, produced_now);
    size_t n = len - s.zs.avail_out;
    if (rc == Z_STREAM_END) {
      // The 4-byte big-endian Adler-32 trailer follows the deflate data.
      uint8_t trailer[4];
      size_t have = 0;
      while (have < 4) {
        if (s.zs.avail_in > 0) {
          trailer[have++] = *s.zs.next_in++;
          --s.zs.avail_in;
          continue;
        }
        if (s.src_ended) break;
        if (TakeInPlace(s)) continue;
        ioutil::IoResult got = s.src->Read(s.in, sizeof s.in);
        s.zs.next_in = s.in;
        s.zs.avail_in = static_cast<uInt>(got.n);
        if (got.err) {
          if (!got.err.SameAs(ioutil::ErrEndOfStream)) {
            s.err = got.err;
            return {n, n ? base::Error() : s.err};
          }
          s.src_ended = true;
        }
      }
      if (have < 4) {
        s.err = ioutil::ErrUnexpectedEOF;
      } else if ((uint32_t{trailer[0]} << 24 | uint32_t{trailer[1]} << 16 | uint32_t{trailer[2]} << 8 | trailer[3]) !=
                 s.adler) {
        s.err = ErrZlibChecksum;
      } else {
        s.stream_ended = true;
      }
      if (n > 0) return {n, base::Error()};
      return {0, s.err ? s.err : ioutil::ErrEndOfStream};
    }
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR) {
      s.err = base::NewError(std::string("flate: corrupt input") + (s.zs.msg ? std::string(": ") + s.zs.msg : ""));
      return {n, n ? base::Error() : s.err};
    }
    if (n > 0) return {n, base::Error()};
    if (s.zs.avail_in == 0 && s.src_ended) {
      s.err = ioutil::ErrUnexpectedEOF;
      return {0, s.err};
    }
    if (rc == Z_BUF_ERROR && before_in == s.zs.avail_in && s.zs.avail_in != 0) {
      s.err = base::NewError("flate: corrupt input");
      return {0, s.err};
    }
  }
}

base::Error Inflater::Close() {
  s_->src = nullptr;
  return base::Error();
}

std::unique_ptr<ioutil::BufReader> GetBufioReader(ioutil::Reader* src) {
  auto r = BufioPool().Take();
  if (!r) r = std::make_unique<ioutil::BufReader>(kBufioSize);
  r->Reset(src);
  return r;
}
void PutBufioReader(std::unique_ptr<ioutil::BufReader> r) {
  if (r) r->Reset(nullptr);
  BufioPool().Give(std::move(r));
}

std::unique_ptr<std::vector<uint8_t>> GetByteSlice() {
  auto s = SlicePool().Take();
  if (!s) s = std::make_unique<std::vector<uint8_t>>(kByteSliceSize);
  return s;
}
void PutByteSlice(std::unique_ptr<std::vector<uint8_t>> s) {
  if (s && s->size() == kByteSliceSize) SlicePool().Give(std::move(s));
}

namespace {

// Each task keeps the last few small buffers it handed back, so that the usual reads (one or two buffers at a
// time, for an entry's delta and its source) take them again without the pool's lock. Only small ones stay with
// the task: what a task keeps idle is bounded by kSpareBuffers * kMaxSpareBufferBytes.
constexpr size_t kSpareBuffers = 2;
constexpr size_t kMaxSpareBufferBytes = size_t{256} << 10;
thread_local std::unique_ptr<std::string> spare_buffers[kSpareBuffers];

}  // namespace

std::unique_ptr<std::string> GetBytesBuffer() {
  std::unique_ptr<std::string> b;
  for (size_t i = kSpareBuffers; i-- > 0 && !b;) b = std::move(spare_buffers[i]);
  if (!b) b = BufferPool().Take();
  if (!b) b = std::make_unique<std::string>();
  b->clear();
  return b;
}
void PutBytesBuffer(std::unique_ptr<std::string> b) {
  if (!b) return;
  if (b->capacity() <= kMaxSpareBufferBytes) {
    for (auto& spare : spare_buffers) {
      if (!spare) {
        spare = std::move(b);
        return;
      }
    }
  }
  // Very large buffers are not kept idle: one huge object must not pin its memory for the process's life.
  if (b->capacity() <= (size_t{16} << 20)) BufferPool().Give(std::move(b));
}

namespace {

// Each task keeps the inflater it handed back last: most reads use one at a time, and take it again without the
// pool's lock.
thread_local std::unique_ptr<Inflater> spare_inflater;

}  // namespace

std::pair<ZLibReader, base::Error> GetZlibReader(ioutil::Reader* src) {
  ZLibReader z;
  z.reader = std::move(spare_inflater);
  if (!z.reader) z.reader = InflaterPool().Take();
  if (!z.reader) z.reader = std::make_unique<Inflater>();
  // Git's object streams never declare a preset dictionary (Reset refuses one), so none is offered.
  base::Error err = z.reader->Reset(src, {});
  return {std::move(z), err};
}

void PutZlibReader(ZLibReader r) {
  if (r.reader) (void)r.reader->Close();
  PutByteSlice(std::move(r.dict));
  if (!spare_inflater) {
    spare_inflater = std::move(r.reader);
    return;
  }
  InflaterPool().Give(std::move(r.reader));
}

}  // namespace tovrik::gitvault::sync

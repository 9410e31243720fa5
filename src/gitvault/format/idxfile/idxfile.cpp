#include "gitvault/format/idxfile/idxfile.h"

#include <algorithm>
#include <cstring>

#include "gitvault/binary/binary.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::format::idxfile {
namespace {

// The decoder's input: a stream read through, every byte fed into the SHA-1 digest as it comes; or a whole file
// mapped into memory, whose tables are handed out as views of the mapping (no copy, no fresh memory) and whose
// bytes are hashed once, when the digest is asked for.
class Input final : public ioutil::Reader {
 public:
  explicit Input(ioutil::Reader* src) : src_(src), h_(hash::New(hash::HashAlgorithm::AlgorithmSHA1)) {}
  explicit Input(std::string_view whole)
      : whole_(whole), mem_(std::in_place, whole), h_(hash::New(hash::HashAlgorithm::AlgorithmSHA1)) {}
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    if (mem_) return mem_->Read(p, len);
    ioutil::IoResult r = src_->Read(p, len);
    if (r.n) (void)h_->Write(p, r.n);
    return r;
  }
  // The next `len` bytes as a view of the mapping; none when the input is a stream or fewer bytes remain (the
  // caller then reads them, and meets the short input's error).
  std::optional<std::string_view> Take(uint64_t len) {
    if (!mem_ || mem_->Remaining() < len) return std::nullopt;
    return mem_->Take(static_cast<size_t>(len));
  }
  // How many bytes were read so far.
  uint64_t Consumed() const { return mem_ ? whole_.size() - mem_->Remaining() : 0; }
  // The digest of every byte read so far (asked once).
  plumbing::Hash Sum() {
    if (mem_) {
      (void)h_->Write(reinterpret_cast<const uint8_t*>(whole_.data()), whole_.size() - mem_->Remaining());
    }
    plumbing::Hash out;
    uint8_t d[64];
    h_->SumInto(d);
    std::memcpy(out.bytes.data(), d, plumbing::kHashSize);
    return out;
  }

 private:
  ioutil::Reader* src_ = nullptr;
  std::string_view whole_;
  std::optional<ioutil::BytesReader> mem_;  // over `whole_`, when the file is mapped
  std::unique_ptr<hash::Digest> h_;
};

// Reads exactly n bytes into `out`, growing it only as data arrives (a fan-out may declare far more than the
// input holds when its size is unknown).
base::Error ReadExactly(ioutil::Reader& r, std::string* out, uint64_t n) {
  out->clear();
  constexpr uint64_t kStep = uint64_t{1} << 20;
  uint64_t done = 0;
  while (done < n) {
    uint64_t chunk = std::min(n - done, std::max<uint64_t>(kStep, done));
    out->resize(static_cast<size_t>(done + chunk));
    ioutil::IoResult got = ioutil::ReadFull(r, reinterpret_cast<uint8_t*>(out->data()) + done, chunk);
    if (got.err) {
      if (got.err.SameAs(ioutil::ErrEndOfStream) && done > 0) return ioutil::ErrUnexpectedEOF;
      return got.err;
    }
    done += chunk;
  }
  return base::Error();
}

base::Error ChecksumMismatch(const plumbing::Hash& recorded, const plumbing::Hash& computed) {
  return base::WrapWithText(ErrIdxMalformed, "malformed IDX file: checksum mismatch: \"" + recorded.String() +
                                                 "\" instead of \"" + computed.String() + "\"");
}

}  // namespace

base::Result<Entry> EntryIter::Next() {
  if (pos_ >= entries_.size()) return ioutil::ErrEndOfStream;
  return entries_[pos_++];
}

base::Error Decoder::Decode(MemoryIndex* idx, bool check_trailer) {
  std::optional<int64_t> size;
  std::optional<Input> input;
  if (mapped_) {
    const std::string_view whole = mapped_->Bytes();
    size = static_cast<int64_t>(whole.size());
    input.emplace(whole);
    idx->mapped_ = mapped_;
  } else {
    if (auto* sizer = dynamic_cast<ioutil::Sizer*>(src_)) {
      auto s = sizer->StatSize();
      if (!s.ok())
        return plumbing::Join("malformed IDX file: stat input: " + s.error().message(), ErrIdxMalformed, s.error());
      size = *s;
    }
    input.emplace(src_);
  }
  Input& r = *input;
  uint8_t magic[4];
  ioutil::IoResult got = ioutil::ReadFull(r, magic, 4);
  if (got.err) return got.err;
  static constexpr uint8_t kMagic[4] = {0xFF, 0x74, 0x4F, 0x63};
  if (std::memcmp(magic, kMagic, 4) != 0) return ErrIdxMalformed;
  auto version = binary::ReadUint32(r);
  if (!version.ok()) return version.error();
  if (*version != VersionSupported) {
    return base::WrapWithText(ErrIdxVersionUnsupported, "unsupported version: v" + std::to_string(*version));
  }
  idx->Version = VersionSupported;
  for (int k = 0; k < 256; ++k) {
    auto v = binary::ReadUint32(r);
    if (!v.ok()) return v.error();
    if (k >= 1 && *v < idx->Fanout[k - 1]) {
      return base::WrapWithText(ErrIdxMalformed,
                                "malformed IDX file: fanout table is not monotonically "
                                "non-decreasing at entry " +
                                    std::to_string(k));
    }
    idx->Fanout[k] = *v;
    idx->FanoutMapping[k] = -1;
  }
  const uint64_t n = idx->Fanout[255];
  if (size) {
    const uint64_t min = n * 28 + 1072;
    const uint64_t max = n > 0 ? min + 8 * (n - 1) : min;
    if (*size < 0 || static_cast<uint64_t>(*size) < min || static_cast<uint64_t>(*size) > max) {
      return base::WrapWithText(ErrIdxMalformed, "malformed IDX file: file size " + std::to_string(*size) +
                                                     " is inconsistent with object count " + std::to_string(n));
    }
  }
  // Every table is read bucket by bucket, each block into memory of the object pool: a large pack's index is
  // megabytes read once and kept, and fresh heap pages cost a fault each. When the input's size already showed
  // that the tables are there, a block is read straight into its memory; otherwise it grows only as data arrives.
  auto read_block = [&](uint64_t len) -> base::Result<std::string_view> {
    if (std::optional<std::string_view> view = r.Take(len)) return *view;
    plumbing::ObjectBytes block;
    if (size) {
      block.resize_uninitialized(static_cast<size_t>(len));
      got = ioutil::ReadFull(r, reinterpret_cast<uint8_t*>(block.data()), static_cast<size_t>(len));
      if (got.err) return got.err;
    } else {
      std::string read;
      TOVRIK_RETURN_IF_ERROR(ReadExactly(r, &read, len));
      block = plumbing::ObjectBytes(read);
    }
    idx->blocks_.push_back(std::move(block));
    return idx->blocks_.back().view();
  };
  // Ids, bucket by bucket.
  int buckets = 0;
  for (int k = 0; k < 256; ++k) {
    uint64_t c = idx->Fanout[k] - (k == 0 ? 0 : idx->Fanout[k - 1]);
    if (c == 0) continue;
    idx->FanoutMapping[k] = buckets++;
    TOVRIK_ASSIGN_OR_RETURN(std::string_view names, read_block(20 * c));
    idx->Names.push_back(names);
  }
  for (std::string_view names : idx->Names) {
    TOVRIK_ASSIGN_OR_RETURN(std::string_view crc, read_block(4 * (names.size() / 20)));
    idx->CRC32.push_back(crc);
  }
  uint64_t m = 0;
  uint64_t top = 0;  // one past the largest large-offset index met
  for (std::string_view names : idx->Names) {
    TOVRIK_ASSIGN_OR_RETURN(std::string_view block, read_block(4 * (names.size() / 20)));
    idx->Offset32.push_back(block);
    for (size_t i = 0; i < block.size(); i += 4) {
      if (static_cast<uint8_t>(block[i]) & 0x80) {
        ++m;
        const uint32_t v = binary::BigEndian32(reinterpret_cast<const uint8_t*>(block.data()) + i);
        top = std::max<uint64_t>(top, uint64_t{v & 0x7FFFFFFFu} + 1);
      }
    }
  }
  idx->offsets_in_range_ = top <= m;
  if (m > 0) TOVRIK_RETURN_IF_ERROR(ReadExactly(r, &idx->Offset64, 8 * m));
  auto pack_sum = binary::ReadHash(r);
  if (!pack_sum.ok()) return pack_sum.error();
  idx->PackfileChecksum = *pack_sum;
  // A mapped file's bytes stay where they are: their digest can be taken later (CheckTrailer).
  const bool deferred = mapped_ && !check_trailer;
  idx->checked_bytes_ = r.Consumed();
  plumbing::Hash computed = deferred ? plumbing::Hash() : r.Sum();
  auto idx_sum = binary::ReadHash(r);
  if (!idx_sum.ok()) return idx_sum.error();
  idx->IdxChecksum = *idx_sum;
  if (!deferred && computed != idx->IdxChecksum) return ChecksumMismatch(idx->IdxChecksum, computed);
  return base::Error();
}

base::Error CheckTrailer(const MemoryIndex& idx) {
  if (!idx.mapped_) return base::Error();
  const std::string_view covered = idx.mapped_->Bytes().substr(0, idx.checked_bytes_);
  std::unique_ptr<hash::Digest> h = hash::New(hash::HashAlgorithm::AlgorithmSHA1);
  (void)h->Write(reinterpret_cast<const uint8_t*>(covered.data()), covered.size());
  uint8_t d[64];
  h->SumInto(d);
  plumbing::Hash computed;
  std::memcpy(computed.bytes.data(), d, plumbing::kHashSize);
  if (computed != idx.IdxChecksum) return ChecksumMismatch(idx.IdxChecksum, computed);
  return base::Error();
}

namespace {

// The first eight bytes of an id at `p`, as a big-endian number: ids compare as these do, except where they are
// equal.
uint64_t IdPrefix(const char* p) { return binary::BigEndian64(reinterpret_cast<const uint8_t*>(p)); }

// Interpolation probes tried before the search halves its range, and the range below which it only halves: ids
// are uniformly distributed, so a probe placed by value lands within a few entries of the id on real indexes,
// and the bound keeps crafted ones to the halving search's cost plus these few probes.
constexpr int kInterpolationProbes = 8;
constexpr uint32_t kInterpolationRange = 16;

}  // namespace

std::optional<std::pair<int, uint32_t>> MemoryIndex::FindHashIndex(const plumbing::Hash& id) const {
  int bucket = FanoutMapping[id.bytes[0]];
  if (bucket < 0 || bucket >= static_cast<int>(Names.size())) return std::nullopt;
  const std::string_view names = Names[static_cast<size_t>(bucket)];
  uint32_t lo = 0, hi = static_cast<uint32_t>(Offset32[static_cast<size_t>(bucket)].size() / 4);
  hi = std::min<uint32_t>(hi, static_cast<uint32_t>(names.size() / 20));
  const uint64_t want = IdPrefix(reinterpret_cast<const char*>(id.bytes.data()));
  // Every id of the range [lo, hi) has a prefix within [lo_key, hi_key]: at first, every prefix of the bucket.
  uint64_t lo_key = uint64_t{id.bytes[0]} << 56;
  uint64_t hi_key = lo_key | ~(uint64_t{0xFF} << 56);
  // Narrows the range by the entry at `mid`: its position if it is the id.
  const auto probe = [&](uint32_t mid) -> std::optional<uint32_t> {
    const char* at = names.data() + size_t{mid} * 20;
    const uint64_t key = IdPrefix(at);
    int cmp = want < key ? -1 : want > key ? 1 : 0;
    if (cmp == 0) cmp = std::memcmp(id.bytes.data(), at, 20);
    if (cmp == 0) return mid;
    if (cmp < 0) {
      hi = mid;
      hi_key = std::min(hi_key, key);
    } else {
      lo = mid + 1;
      lo_key = std::max(lo_key, key);
    }
    return std::nullopt;
  };
  for (int i = 0; i < kInterpolationProbes && hi - lo > kInterpolationRange; ++i) {
    // Entries out of order (a damaged index) can leave `want` outside the bounds: the halving search alone then
    // goes on.
    if (want < lo_key || want > hi_key) break;
    // Where `want` lies between the range's bounds, as a share of the range's positions.
    const auto share = static_cast<unsigned __int128>(want - lo_key) * (hi - lo);
    const uint64_t span = hi_key - lo_key;
    const auto step = static_cast<uint32_t>(span == ~uint64_t{0} ? share >> 64 : share / (span + 1));
    if (auto found = probe(lo + step)) return std::make_pair(bucket, *found);
  }
  while (lo < hi) {
    if (auto found = probe(lo + (hi - lo) / 2)) return std::make_pair(bucket, *found);
  }
  return std::nullopt;
}

base::Result<uint64_t> MemoryIndex::GetOffset(int bucket, uint32_t n) const {
  const std::string_view block = Offset32[static_cast<size_t>(bucket)];
  uint32_t v = binary::BigEndian32(reinterpret_cast<const uint8_t*>(block.data()) + size_t{n} * 4);
  if (!(v & 0x80000000u)) return uint64_t{v};
  uint64_t i = v & 0x7FFFFFFFu;
  if (Offset64.size() < (i + 1) * 8) {
    return base::WrapWithText(ErrIdxMalformed, "malformed IDX file: offset64 index out of range");
  }
  return binary::BigEndian64(reinterpret_cast<const uint8_t*>(Offset64.data()) + i * 8);
}

base::Result<int64_t> MemoryIndex::FindOffset(const plumbing::Hash& id) {
  auto at = FindHashIndex(id);
  if (!at) return plumbing::ErrObjectMissing;
  auto off = GetOffset(at->first, at->second);
  if (!off.ok()) return off.error();
  const int64_t offset = static_cast<int64_t>(*off);
  // Pairs matter only where FindHash may answer from them: after the build when two entries share an offset,
  // and when the build fails (or may fail).
  const auto needs_record = [this](int state) {
    return state == kShared || state == kFailed || (state == kPending && !offsets_in_range_);
  };
  if (needs_record(rev_state_.load(std::memory_order_acquire))) {
    std::lock_guard lock(mu_);
    if (needs_record(rev_state_.load(std::memory_order_relaxed))) recorded_[offset] = id;
  }
  return offset;
}

std::pair<int, uint32_t> MemoryIndex::BucketOf(uint32_t pos) const {
  const int k = static_cast<int>(std::upper_bound(Fanout.begin(), Fanout.end(), pos) - Fanout.begin());
  return {FanoutMapping[static_cast<size_t>(k)], pos - (k == 0 ? 0 : Fanout[static_cast<size_t>(k) - 1])};
}

plumbing::Hash MemoryIndex::HashAt(uint32_t pos) const {
  const auto [bucket, n] = BucketOf(pos);
  plumbing::Hash id;
  std::memcpy(id.bytes.data(), Names[static_cast<size_t>(bucket)].data() + size_t{n} * 20, 20);
  return id;
}

// A `.rev` file: "RIDX", version 1, hash kind 1 (SHA-1), the N index positions in pack order, the pack's
// checksum and the file's own. It is taken only when it is exactly the reverse order of this index: every
// position in range and their offsets strictly ascending (which also makes it a permutation).
bool MemoryIndex::ReverseFromFile(std::string_view rev) {
  const uint64_t n = Count();
  if (rev.size() != 12 + 4 * n + 40) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(rev.data());
  if (binary::BigEndian32(p) != 0x52494458u || binary::BigEndian32(p + 4) != 1 || binary::BigEndian32(p + 8) != 1) {
    return false;
  }
  if (std::memcmp(p + 12 + 4 * n, PackfileChecksum.bytes.data(), 20) != 0) return false;
  std::vector<uint32_t> pos(n);
  std::vector<uint64_t> offsets(n);
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t at = binary::BigEndian32(p + 12 + 4 * i);
    if (at >= n) return false;
    const auto [bucket, k] = BucketOf(at);
    auto off = GetOffset(bucket, k);
    if (!off.ok() || (i > 0 && *off <= offsets[i - 1])) return false;
    pos[i] = at;
    offsets[i] = *off;
  }
  rev_pos_ = std::move(pos);
  rev_offsets_ = std::move(offsets);
  return true;
}

base::Error MemoryIndex::BuildReverse() {
  if (reverse_source_) {
    std::optional<std::string> rev = reverse_source_();
    if (rev && ReverseFromFile(*rev)) {
      rev_from_file_ = true;
      std::lock_guard lock(mu_);
      recorded_.clear();
      rev_state_.store(kExact, std::memory_order_release);
      return base::Error();
    }
  }
  const uint32_t n = Count();
  std::vector<std::pair<uint64_t, uint32_t>> order;
  order.reserve(n);
  uint32_t pos = 0;
  for (size_t b = 0; b < Names.size(); ++b) {
    const auto c = static_cast<uint32_t>(Names[b].size() / 20);
    for (uint32_t k = 0; k < c; ++k, ++pos) {
      auto off = GetOffset(static_cast<int>(b), k);
      if (!off.ok()) {
        rev_state_.store(kFailed, std::memory_order_release);
        return off.error();
      }
      order.emplace_back(*off, pos);
    }
  }
  std::sort(order.begin(), order.end());
  bool shared = false;
  rev_pos_.resize(order.size());
  rev_offsets_.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    rev_offsets_[i] = order[i].first;
    rev_pos_[i] = order[i].second;
    if (i > 0 && order[i].first == order[i - 1].first) shared = true;
  }
  // The table order now answers for every offset; what FindOffset recorded before gives way to it.
  std::lock_guard lock(mu_);
  recorded_.clear();
  rev_state_.store(shared ? kShared : kExact, std::memory_order_release);
  return base::Error();
}

base::Result<plumbing::Hash> MemoryIndex::FindHash(int64_t offset) {
  base::Error build_err;
  std::call_once(rev_once_, [&] { build_err = BuildReverse(); });
  if (build_err) return build_err;
  const int state = rev_state_.load(std::memory_order_acquire);
  if (state != kExact) {
    std::lock_guard lock(mu_);
    auto it = recorded_.find(offset);
    if (it != recorded_.end()) return it->second;
    if (state == kFailed) return plumbing::ErrObjectMissing;
  }
  if (offset < 0) return plumbing::ErrObjectMissing;
  // The last of the entries at this offset: the later one in index order.
  auto it = std::upper_bound(rev_offsets_.begin(), rev_offsets_.end(), static_cast<uint64_t>(offset));
  if (it == rev_offsets_.begin() || *(it - 1) != static_cast<uint64_t>(offset)) return plumbing::ErrObjectMissing;
  return HashAt(rev_pos_[static_cast<size_t>(it - rev_offsets_.begin()) - 1]);
}

base::Result<std::unique_ptr<EntryIter>> MemoryIndex::EntriesByOffset() {
  std::vector<Entry> entries;
  entries.reserve(Count());
  for (size_t b = 0; b < Names.size(); ++b) {
    uint32_t c = static_cast<uint32_t>(Names[b].size() / 20);
    for (uint32_t n = 0; n < c; ++n) {
      Entry e;
      std::memcpy(e.Hash.bytes.data(), Names[b].data() + size_t{n} * 20, 20);
      auto off = GetOffset(static_cast<int>(b), n);
      if (!off.ok()) return off.error();
      e.Offset = *off;
      e.CRC32 = binary::BigEndian32(reinterpret_cast<const uint8_t*>(CRC32[b].data()) + size_t{n} * 4);
      entries.push_back(e);
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Offset < b.Offset; });
  return std::make_unique<EntryIter>(std::move(entries));
}

}  // namespace tovrik::gitvault::format::idxfile

/*
 * Reads a git index stream into an Index: header, entries, extensions, then the closing SHA-1 of
 * all that came before. Decode drives one State. Its hashing reader feeds what it consumes to the
 * digest, while the loop over extensions peeks at the buffer underneath to tell another extension
 * from the checksum. Order matters throughout, because the stream is read once, version 4 names
 * build on the entry before, and the digest must cover precisely the bytes ahead of the checksum.
 * The Index is filled along the way, so after an error it holds whatever was decoded until then.
 */
#include <cstring>

#include "gitvault/binary/binary.h"
#include "gitvault/format/index/index.h"

namespace tovrik::gitvault::format::index {
namespace {

constexpr size_t kHash = plumbing::kHashSize;

// Consumed bytes go into the running SHA-1; peeked bytes do not.
class HashingReader final : public ioutil::Reader {
 public:
  HashingReader(ioutil::BufReader* src) : src_(src), h_(hash::New(hash::HashAlgorithm::AlgorithmSHA1)) {}
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    ioutil::IoResult r = src_->Read(p, len);
    // Bytes delivered together with an error are hashed too, since the caller has consumed them.
    if (r.n) (void)h_->Write(p, r.n);
    return r;
  }
  // Taken before every extension while hashing goes on, so it relies on SumInto leaving the
  // running state usable. The scratch buffer is larger than a SHA-1 and only its first 20 bytes
  // are kept.
  plumbing::Hash Sum() const {
    uint8_t d[64];
    h_->SumInto(d);
    plumbing::Hash out;
    std::memcpy(out.bytes.data(), d, kHash);
    return out;
  }
  ioutil::BufReader* buffered() { return src_; }

 private:
  ioutil::BufReader* src_;
  std::unique_ptr<hash::Digest> h_;
};

// A signed integer parser in the given base (TREE counts, REUC modes): an optional sign and digits only.
base::Result<int64_t> ParseInt(std::string_view s, int base_) {
  std::string shown(s);
  auto fail = [&](const char* why) { return base::NewError("invalid number \"" + shown + "\": " + why); };
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return fail("invalid syntax");
  uint64_t v = 0;
  // The negative range reaches one further, to 2^63, so the lowest int64 parses.
  const uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : -1;
    if (d < 0 || d >= base_) return fail("invalid syntax");
    // Tested before multiplying, so v cannot wrap. In base 10, with v at 922337203685477580, a
    // next digit 7 gives exactly 2^63 - 1 and passes, while 8 is out of range.
    if (v > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base_)) return fail("value out of range");
    v = v * static_cast<uint64_t>(base_) + static_cast<uint64_t>(d);
  }
  // Negating while unsigned avoids signed overflow when v is 2^63.
  return neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

bool IsEnd(const base::Error& e) { return e.SameAs(ioutil::ErrEndOfStream); }

}  // namespace

struct Decoder::State {
  ioutil::Reader* src;
  // Must stay declared before buf, and buf before r: members are initialised in declaration order,
  // Buffer stores into own_buf, and r takes the finished buf.
  std::unique_ptr<ioutil::BufReader> own_buf;
  ioutil::BufReader* buf;
  HashingReader r;
  // Reused for each extension by Reset. It reads through a limit set to the extension's length, so
  // its read-ahead cannot swallow the next extension, and what it reads ahead is already hashed.
  ioutil::BufReader ext{4096};
  // The entry decoded before this one, null at the first; version 4 names are derived from its
  // name.
  const Entry* last = nullptr;

  // A source that is already a BufReader with room for 4096 bytes is used directly, so no second
  // buffer reads ahead of it. Otherwise a new one is made and owned by the State.
  static ioutil::BufReader* Buffer(ioutil::Reader* src, std::unique_ptr<ioutil::BufReader>* own) {
    if (auto* b = dynamic_cast<ioutil::BufReader*>(src); b != nullptr && b->Size() >= 4096) return b;
    *own = std::make_unique<ioutil::BufReader>(4096, src);
    return own->get();
  }
  explicit State(ioutil::Reader* s) : src(s), buf(Buffer(s, &own_buf)), r(buf) {}

  base::Error ReadEntry(Index* idx);
  base::Error ReadExtensions(Index* idx);
  base::Error ReadTree(ioutil::Reader& lr, Tree* t);
  base::Error ReadResolveUndo(ioutil::Reader& lr, ResolveUndo* ru);
};

Decoder::Decoder(ioutil::Reader* src) : s_(std::make_unique<State>(src)) {}
Decoder::~Decoder() = default;

std::unique_ptr<Decoder> NewDecoder(ioutil::Reader* src) { return std::make_unique<Decoder>(src); }

base::Error Decoder::Decode(Index* idx) {
  State& s = *s_;
  uint8_t sig[4];
  ioutil::IoResult got = ioutil::ReadFull(s.r, sig, 4);
  if (got.err) return got.err;
  if (std::memcmp(sig, "DIRC", 4) != 0) return ErrMalformedSignature;
  auto version = binary::ReadUint32(s.r);
  if (!version.ok()) return version.error();
  if (*version < 2 || *version > 4) return ErrUnsupportedVersion;
  idx->Version = *version;
  auto count = binary::ReadUint32(s.r);
  if (!count.ok()) return count.error();
  // Nothing is reserved from the announced count: entries cost only as much as the data present.
  for (uint32_t i = 0; i < *count; ++i) TOVRIK_RETURN_IF_ERROR(s.ReadEntry(idx));
  return s.ReadExtensions(idx);
}

base::Error Decoder::State::ReadEntry(Index* idx) {
  uint8_t f[62];
  TOVRIK_RETURN_IF_ERROR(binary::ReadFields(r, f, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, kHash, 2}));
  Entry e;
  auto u32 = [&](int k) { return binary::BigEndian32(f + 4 * k); };
  auto time = [](uint32_t sec, uint32_t nsec) {
    Time t;
    // Both fields zero means no time was recorded, and Time stays unset.
    if (sec == 0 && nsec == 0) return t;
    t.set = true;
    // Nanoseconds of a second or more carry over: 10 s and 1500000000 ns become 11 s and 500000000
    // ns.
    t.seconds = int64_t{sec} + nsec / 1000000000;
    t.nanoseconds = nsec % 1000000000;
    return t;
  };
  e.CreatedAt = time(u32(0), u32(1));
  e.ModifiedAt = time(u32(2), u32(3));
  e.Dev = u32(4);
  e.Inode = u32(5);
  e.Mode = u32(6);
  e.UID = u32(7);
  e.GID = u32(8);
  e.Size = u32(9);
  std::memcpy(e.Hash.bytes.data(), f + 40, kHash);
  uint16_t flags = binary::BigEndian16(f + 60);
  e.Stage = (flags >> 12) & 3;
  size_t fixed = 62;
  // The extended flag announces two more bytes, which also count towards the padding of the entry.
  if (flags & 0x4000) {
    auto ext_flags = binary::ReadUint16(r);
    if (!ext_flags.ok()) return ext_flags.error();
    e.IntentToAdd = (*ext_flags & 0x2000) != 0;
    e.SkipWorktree = (*ext_flags & 0x4000) != 0;
    fixed = 64;
  }
  // Version 4 drops bytes from the end of the previous name and appends a NUL-terminated suffix,
  // with no padding. After "src/main.c", strip 6 and suffix "util.c" give "src/util.c". The strip
  // length is checked against the previous name first, as the subtraction below would otherwise
  // wrap.
  if (idx->Version == 4) {
    auto strip = binary::ReadVariableWidthInt(r);
    if (!strip.ok()) return strip.error();
    const std::string prev = last ? last->Name : std::string();
    if (last == nullptr && *strip > 0) {
      return base::WrapWithText(ErrMalformedIndex, ErrMalformedIndex.message() + ": non-zero strip length " +
                                                       std::to_string(*strip) + " on first V4 entry");
    }
    if (*strip > static_cast<int64_t>(prev.size())) {
      return base::WrapWithText(ErrMalformedIndex, ErrMalformedIndex.message() +
                                                       ": invalid V4 entry name strip length " +
                                                       std::to_string(*strip) +
                                                       " (previous name length: " + std::to_string(prev.size()) + ")");
    }
    auto suffix = binary::ReadUntil(r, 0);
    if (!suffix.ok()) return suffix.error();
    e.Name = prev.substr(0, prev.size() - static_cast<size_t>(*strip)) + *suffix;
  } else {
    size_t len = flags & 0x0FFF;
    size_t consumed;
    // 0x0FFF is the largest length the 12 bits can hold, so it stands for that length or longer
    // and the name is read up to its NUL instead.
    if (len < 0x0FFF) {
      e.Name.resize(len);
      ioutil::IoResult got = ioutil::ReadFull(r, reinterpret_cast<uint8_t*>(e.Name.data()), len);
      if (got.err) return got.err;
      consumed = len;
      // Always 1 to 8 bytes, because the terminating NUL is part of the padding: 62 + 9 leaves 1,
      // 62 + 10 leaves 8.
      size_t pad = 8 - ((fixed + consumed) % 8);
      uint8_t skip[8];
      got = ioutil::ReadFull(r, skip, pad);
      if (got.err) return got.err;
    } else {
      auto name = binary::ReadUntil(r, 0);
      if (!name.ok()) return name.error();
      e.Name = std::move(*name);
      consumed = e.Name.size() + 1;
      // The NUL is already consumed and counted here, so the padding is 0 to 7 bytes.
      size_t pad = (8 - ((fixed + consumed) % 8)) % 8;
      uint8_t skip[8];
      if (pad) {
        ioutil::IoResult got = ioutil::ReadFull(r, skip, pad);
        if (got.err) return got.err;
      }
    }
  }
  idx->Entries.push_back(std::move(e));
  // Taken anew after each push_back, which may move the entries; the old pointer is not used past
  // that point.
  last = &idx->Entries.back();
  return base::Error();
}

base::Error Decoder::State::ReadExtensions(Index* idx) {
  for (;;) {
    // Must be taken before the checksum is read, since reading it through r would add it to the
    // digest.
    plumbing::Hash expected = r.Sum();
    auto [peek, perr] = buf->Peek(kHash + 8);
    (void)perr;
    // An extension needs an 8-byte header and the 20-byte checksum after it, so with fewer than 28
    // bytes left only the checksum can follow. Peeking goes to buf and leaves the digest alone.
    if (peek.size() < kHash + 8) {
      auto sum = binary::ReadHash(r);
      if (!sum.ok()) return sum.error();
      if (*sum != expected) return ErrInvalidChecksum;
      return base::Error();
    }
    uint8_t head[8];
    ioutil::IoResult got = ioutil::ReadFull(r, head, 8);
    if (got.err) return got.err;
    uint32_t len = binary::BigEndian32(head + 4);
    ioutil::LimitedReader limited(&r, len);
    ext.Reset(&limited);
    std::string_view sig(reinterpret_cast<const char*>(head), 4);
    if (sig == "TREE") {
      Tree t;
      TOVRIK_RETURN_IF_ERROR(ReadTree(ext, &t));
      idx->Cache = std::move(t);
    } else if (sig == "REUC") {
      ResolveUndo ru;
      TOVRIK_RETURN_IF_ERROR(ReadResolveUndo(ext, &ru));
      idx->ResolveUndo = std::move(ru);
    } else if (sig == "EOIE") {
      uint8_t d[24];
      ioutil::IoResult e = ioutil::ReadFull(ext, d, 24);
      if (e.err) return e.err;
      EndOfIndexEntry eoie;
      eoie.Offset = binary::BigEndian32(d);
      std::memcpy(eoie.Hash.bytes.data(), d + 4, kHash);
      idx->EndOfIndexEntry = eoie;
    } else if (head[0] >= 'A' && head[0] <= 'Z') {
      uint8_t chunk[1024];
      for (;;) {
        ioutil::IoResult e = ext.Read(chunk, sizeof chunk);
        if (e.err) {
          if (!IsEnd(e.err)) return e.err;
          break;
        }
      }
    } else {
      return ErrUnknownExtension;
    }
    // Whatever a known extension left unread (an EOIE longer than 24 bytes) is consumed with it, so that the
    // next extension or the checksum starts where the declared length ends.
    uint8_t chunk[1024];
    for (;;) {
      ioutil::IoResult e = limited.Read(chunk, sizeof chunk);
      if (e.err || e.n == 0) {
        if (e.err && !IsEnd(e.err)) return e.err;
        break;
      }
    }
    // Bytes still owed here mean the stream ended before the declared length.
    if (limited.remaining() > 0) return ioutil::ErrUnexpectedEOF;
  }
}

// Each record is a NUL-terminated path, an entry count, a space, a subtree count, a newline and,
// unless the entry count is negative, an id. An end of stream reported by a read finishes the list
// without error, and a record not yet complete is left out.
base::Error Decoder::State::ReadTree(ioutil::Reader& lr, Tree* t) {
  for (;;) {
    auto path = binary::ReadUntil(lr, 0);
    if (!path.ok()) return IsEnd(path.error()) ? base::Error() : path.error();
    auto count_text = binary::ReadUntil(lr, ' ');
    if (!count_text.ok()) return IsEnd(count_text.error()) ? base::Error() : count_text.error();
    auto entries = ParseInt(*count_text, 10);
    if (!entries.ok()) return entries.error();
    auto trees_text = binary::ReadUntil(lr, '\n');
    if (!trees_text.ok()) return IsEnd(trees_text.error()) ? base::Error() : trees_text.error();
    auto trees = ParseInt(*trees_text, 10);
    if (!trees.ok()) return trees.error();
    if (*entries < 0) continue;  // an invalidated subtree carries no id
    auto id = binary::ReadHash(lr);
    if (!id.ok()) return IsEnd(id.error()) ? base::Error() : id.error();
    t->Entries.push_back(TreeEntry{std::move(*path), static_cast<int>(*entries), static_cast<int>(*trees), *id});
  }
}

// Each record holds a path, three octal modes as text, then ids for the nonzero modes only. All
// modes come before the first id, hence the two loops. Modes 100644, 0, 100644 are followed by two
// ids, stored under stages 1 and 3. End of stream is handled as in ReadTree.
base::Error Decoder::State::ReadResolveUndo(ioutil::Reader& lr, ResolveUndo* ru) {
  for (;;) {
    auto path = binary::ReadUntil(lr, 0);
    if (!path.ok()) return IsEnd(path.error()) ? base::Error() : path.error();
    ResolveUndoEntry e;
    e.Path = std::move(*path);
    bool present[3];
    for (int k = 0; k < 3; ++k) {
      auto mode_text = binary::ReadUntil(lr, 0);
      if (!mode_text.ok()) return IsEnd(mode_text.error()) ? base::Error() : mode_text.error();
      auto mode = ParseInt(*mode_text, 8);
      if (!mode.ok()) return mode.error();
      present[k] = *mode != 0;
    }
    for (int k = 0; k < 3; ++k) {
      if (!present[k]) continue;
      auto id = binary::ReadHash(lr);
      if (!id.ok()) return IsEnd(id.error()) ? base::Error() : id.error();
      e.Stages[k + 1] = *id;
    }
    ru->Entries.push_back(std::move(e));
  }
}

}  // namespace tovrik::gitvault::format::index

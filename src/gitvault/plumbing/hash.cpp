/*
 * Converts object ids between hex text and bytes, and computes them by hashing a Git header
 * followed by the content. The Hasher writes through the Digest interface to a digest that New
 * picks from a constant registry. ComputeHash runs the whole sequence for content already in
 * memory; streaming callers start with NewHasher, write the content, then take the sum.
 */
#include "gitvault/plumbing/hash.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/hash.h"
#include "base/strings.h"
#include "gitvault/plumbing/object.h"

namespace tovrik::gitvault::plumbing {
namespace {

int HexValue(char c) { return base::HexDigitValue(static_cast<unsigned char>(c)); }

}  // namespace

bool Hash::IsZero() const {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

std::string Hash::String() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(2 * kHashSize, '0');
  for (size_t i = 0; i < kHashSize; ++i) {
    // High nibble first: byte 0xA7 becomes "a7".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

Hash NewHash(std::string_view text) {
  Hash h;
  // Comparing i + 1 with the size drops an odd last digit and is sound for empty text. Decoding
  // stops at the first bad pair and leaves the other bytes zero, so "12g4" gives 0x12 and then
  // zeros.
  for (size_t i = 0; i + 1 < text.size() + 0 && i / 2 < kHashSize; i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    h.bytes[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return h;
}

bool IsHash(std::string_view text) {
  if (text.size() != 2 * kHashSize) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

void HashesSort(std::vector<Hash>& list) { std::sort(list.begin(), list.end()); }

Hash Hasher::Sum() const {
  Hash h;
  uint8_t out[64];
  digest_->SumInto(out);
  // SumInto writes the digest's full size, up to 32 bytes here, so it fills a larger buffer first.
  std::memcpy(h.bytes.data(), out, kHashSize);
  return h;
}

Hasher NewHasher(ObjectType kind, int64_t size) {
  Hasher h(hash::New(hash::HashAlgorithm::AlgorithmSHA1));
  h.Write(Bytes(kind));
  h.Write(" ");
  // The size is hashed ahead of the content, so it must equal the byte count written afterwards or
  // the id will differ from Git's.
  h.Write(std::to_string(size));
  // The explicit length keeps the NUL; built from the bare literal, the view would be empty.
  h.Write(std::string_view("\0", 1));
  return h;
}

Hash ComputeHash(ObjectType kind, std::string_view content) {
  Hasher h = NewHasher(kind, static_cast<int64_t>(content.size()));
  h.Write(content);
  return h.Sum();
}

}  // namespace tovrik::gitvault::plumbing

namespace tovrik::gitvault::hash {
namespace {

template <class Hasher, int kSize>
class EvpDigest final : public Digest {
 public:
  int BlockSize() const override { return 64; }
  void Reset() override { h_.Reset(); }
  int Size() const override { return kSize; }
  ioutil::IoResult Write(const uint8_t* p, size_t len) override {
    h_.Update(p, len);
    return {len, base::Error()};
  }
  void SumInto(uint8_t* out) const override {
    const auto d = h_.Peek();
    std::memcpy(out, d.data(), kSize);
  }
  std::vector<uint8_t> Sum(std::vector<uint8_t> prefix) const override {
    const auto d = h_.Peek();
    prefix.insert(prefix.end(), d.begin(), d.end());
    return prefix;
  }

 private:
  Hasher h_;
};

using Constructor = std::unique_ptr<Digest> (*)();

// Filled before any reader runs and never changed.
struct Registry {
  Constructor sha1 = [] { return std::unique_ptr<Digest>(std::make_unique<EvpDigest<base::Sha1, 20>>()); };
  Constructor sha256 = [] { return std::unique_ptr<Digest>(std::make_unique<EvpDigest<base::Sha256, 32>>()); };
};
const Registry kRegistry;

}  // namespace

std::unique_ptr<Digest> New(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::AlgorithmSHA1: return kRegistry.sha1();
    case HashAlgorithm::AlgorithmSHA256: return kRegistry.sha256();
  }
  // Reached only by a value outside the enumerators, such as 3 cast to the type.
  base::Fatal("hash algorithm not registered: " + std::to_string(static_cast<int>(algorithm)));
}

}  // namespace tovrik::gitvault::hash

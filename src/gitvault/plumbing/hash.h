// Object ids (`Hash`), Git's object-hashing rule and the registry of digest constructors.
//
// Every object id is a 20-byte SHA-1. The digests come from OpenSSL's EVP; OpenSSL has no SHA-1 collision
// detection, and plain SHA-1 gives the same digest on every input that is not a collision attack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gitvault/ioutil/io.h"

namespace tovrik::gitvault::plumbing {

enum class ObjectType : int8_t;

inline constexpr size_t kHashSize = 20;

// A 20-byte object id; the zero id means "no id".
struct Hash {
  std::array<uint8_t, kHashSize> bytes{};

  bool IsZero() const;
  // 40 lower-case hexadecimal digits.
  std::string String() const;
  friend bool operator==(const Hash&, const Hash&) = default;
  friend auto operator<=>(const Hash& a, const Hash& b) { return a.bytes <=> b.bytes; }
};

struct HashHasher {
  size_t operator()(const Hash& h) const {
    size_t v;
    static_assert(sizeof v <= kHashSize);
    __builtin_memcpy(&v, h.bytes.data(), sizeof v);
    return v;
  }
};

// Decodes hexadecimal pairs from the front of `text` into an id; never fails (see IsHash).
Hash NewHash(std::string_view text);
// True for exactly 40 hexadecimal digits of either case.
bool IsHash(std::string_view text);
// A list of ids in ascending byte order, with its length and order.
struct HashSlice {
  std::vector<Hash>* list;
  size_t Len() const { return list->size(); }
  bool Less(size_t i, size_t j) const { return (*list)[i] < (*list)[j]; }
};
void HashesSort(std::vector<Hash>& list);

}  // namespace tovrik::gitvault::plumbing

namespace tovrik::gitvault::hash {

enum class HashAlgorithm : uint8_t { AlgorithmSHA1 = 1, AlgorithmSHA256 = 2 };

// A streaming digest; Write never fails; Sum appends the digest of everything written so far and leaves
// the state as it is.
class Digest : public ioutil::Writer {
 public:
  virtual int BlockSize() const = 0;
  virtual void Reset() = 0;
  virtual int Size() const = 0;
  virtual std::vector<uint8_t> Sum(std::vector<uint8_t> prefix) const = 0;
  // Fixed-size form of Sum for the hot paths.
  virtual void SumInto(uint8_t* out) const = 0;
};

// A fresh digest of a registered algorithm; an unregistered one stops the program with
// "hash algorithm not registered: %v".
std::unique_ptr<Digest> New(HashAlgorithm algorithm);

}  // namespace tovrik::gitvault::hash

namespace tovrik::gitvault::plumbing {

// A SHA-1 digest already fed a Git object header.
class Hasher final : public ioutil::Writer {
 public:
  explicit Hasher(std::unique_ptr<hash::Digest> d) : digest_(std::move(d)) {}
  int BlockSize() const { return digest_->BlockSize(); }
  void Reset() { digest_->Reset(); }
  int Size() const { return digest_->Size(); }
  ioutil::IoResult Write(const uint8_t* p, size_t len) override { return digest_->Write(p, len); }
  void Write(std::string_view s) { (void)digest_->Write(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
  Hash Sum() const;

 private:
  std::unique_ptr<hash::Digest> digest_;
};

Hasher NewHasher(ObjectType kind, int64_t size);
Hash ComputeHash(ObjectType kind, std::string_view content);

}  // namespace tovrik::gitvault::plumbing

// Streaming SHA-1 and SHA-256, and hexadecimal text.
//
// The hashers wrap OpenSSL's EVP interface (hardware-accelerated where the CPU allows) behind a small value type so
// that no OpenSSL header reaches the rest of the tree. They are plain SHA-1 and SHA-256: no collision detection.
//
//   Sha1 h;
//   h.Update("blob 5");
//   h.Update(std::string_view("\0hello", 6));
//   Sha1Digest id = h.Finish();           // the hasher is reset and can be used again
//   std::string text = Hex(id);           // 40 lower-case hexadecimal digits
//
// A hasher is not safe for concurrent use; one per thread. The one-shot helpers are thread-safe. OpenSSL failing
// (no memory for a context, a digest it cannot run) throws: std::bad_alloc, or std::runtime_error naming the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tovrik::base {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

namespace internal {
// One EVP digest context; `algorithm` 1 = SHA-1, 256 = SHA-256.
class EvpHasher {
 public:
  explicit EvpHasher(int algorithm);
  ~EvpHasher();
  EvpHasher(EvpHasher&& other) noexcept;
  EvpHasher& operator=(EvpHasher&& other) noexcept;
  EvpHasher(const EvpHasher&) = delete;
  EvpHasher& operator=(const EvpHasher&) = delete;

  void Update(const void* data, std::size_t size);
  // Writes the digest (size bytes) to out and starts a new message.
  void Finish(std::uint8_t* out, std::size_t size);
  // Writes the digest of the message so far (size bytes) to out; the message goes on.
  void Peek(std::uint8_t* out, std::size_t size) const;
  void Reset();

 private:
  struct Ctx;
  int algorithm_;
  std::unique_ptr<Ctx> ctx_;
};
}  // namespace internal

template <typename Digest, int kAlgorithm>
class BasicHasher {
 public:
  BasicHasher() : h_(kAlgorithm) {}
  void Update(std::string_view data) { h_.Update(data.data(), data.size()); }
  void Update(const void* data, std::size_t size) { h_.Update(data, size); }
  // The digest of everything given since construction or the last Finish/Reset; then starts afresh.
  Digest Finish() {
    Digest d;
    h_.Finish(d.data(), d.size());
    return d;
  }
  // The digest of everything given so far, leaving the message open for more.
  Digest Peek() const {
    Digest d;
    h_.Peek(d.data(), d.size());
    return d;
  }
  // Drops what was given so far.
  void Reset() { h_.Reset(); }

 private:
  internal::EvpHasher h_;
};

using Sha1 = BasicHasher<Sha1Digest, 1>;
using Sha256 = BasicHasher<Sha256Digest, 256>;

Sha1Digest Sha1Sum(std::string_view data);
Sha256Digest Sha256Sum(std::string_view data);

// Lower-case hexadecimal text of bytes.
std::string Hex(std::string_view bytes);
inline std::string Hex(const Sha1Digest& d) {
  return Hex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}
inline std::string Hex(const Sha256Digest& d) {
  return Hex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

// Decodes hexadecimal text (either letter case) to bytes. Errors: kErrHexOddLength, or an error
// "encoding/hex: invalid byte: U+0067 'g'" naming the first byte that is no hexadecimal digit.
Result<std::string> HexDecode(std::string_view text);
extern const Error kErrHexOddLength;  // "encoding/hex: odd length hex string"

// Decodes exactly size(out) bytes of hexadecimal text; false (out unspecified) when the text has another length
// or holds a non-hexadecimal byte.
bool HexDecodeTo(std::string_view text, std::uint8_t* out, std::size_t size);

// True when every byte is 0-9 or a-f.
bool IsLowerHex(std::string_view text);

}  // namespace tovrik::base

#include "base/hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace tovrik::base {
namespace internal {
namespace {

// Fetched once: an implicit fetch on every init costs a provider lookup under a lock.
const EVP_MD* Algorithm(int algorithm) {
  static const EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  static const EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  const EVP_MD* md = algorithm == 1 ? sha1 : sha256;
  if (md == nullptr) {
    // Without its digest the program cannot read any Git object; nothing sensible can go on.
    std::fputs("fatal: OpenSSL digest unavailable\n", stderr);
    std::abort();
  }
  return md;
}

void Init(EVP_MD_CTX* ctx, int algorithm) {
  if (EVP_DigestInit_ex(ctx, Algorithm(algorithm), nullptr) != 1) {
    std::fputs("fatal: OpenSSL digest init failed\n", stderr);
    std::abort();
  }
}

}  // namespace

struct EvpHasher::Ctx {
  EVP_MD_CTX* ctx = nullptr;
  ~Ctx() { EVP_MD_CTX_free(ctx); }
};

EvpHasher::EvpHasher(int algorithm) : algorithm_(algorithm), ctx_(std::make_unique<Ctx>()) {
  ctx_->ctx = EVP_MD_CTX_new();
  if (ctx_->ctx == nullptr) {
    std::fputs("fatal: out of memory\n", stderr);
    std::abort();
  }
  Init(ctx_->ctx, algorithm_);
}

EvpHasher::~EvpHasher() = default;
EvpHasher::EvpHasher(EvpHasher&& other) noexcept = default;
EvpHasher& EvpHasher::operator=(EvpHasher&& other) noexcept = default;

void EvpHasher::Update(const void* data, std::size_t size) {
  assert(ctx_ && "use of a moved-from hasher");
  if (size > 0) EVP_DigestUpdate(ctx_->ctx, data, size);
}

void EvpHasher::Finish(std::uint8_t* out, std::size_t size) {
  assert(ctx_ && "use of a moved-from hasher");
  unsigned int n = 0;
  unsigned char buf[EVP_MAX_MD_SIZE];
  EVP_DigestFinal_ex(ctx_->ctx, buf, &n);
  assert(n == size);
  for (std::size_t i = 0; i < size && i < n; ++i) out[i] = buf[i];
  Init(ctx_->ctx, algorithm_);
}

void EvpHasher::Reset() {
  assert(ctx_ && "use of a moved-from hasher");
  Init(ctx_->ctx, algorithm_);
}

}  // namespace internal

Sha1Digest Sha1Sum(std::string_view data) {
  Sha1Digest d;
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), d.data(), &n, internal::Algorithm(1), nullptr);
  return d;
}

Sha256Digest Sha256Sum(std::string_view data) {
  Sha256Digest d;
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), d.data(), &n, internal::Algorithm(256), nullptr);
  return d;
}

namespace {
constexpr char kLowerHex[] = "0123456789abcdef";

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Go's InvalidByteError text: the byte as a code point, followed by the character itself when printable.
Error InvalidHexByte(unsigned char b) {
  char buf[64];
  if (b >= 0x20 && b < 0x7f) {
    std::snprintf(buf, sizeof buf, "encoding/hex: invalid byte: U+%04X '%c'", b, b);
  } else if (b >= 0xA1 && b != 0xAD) {  // printable Latin-1 letters and signs, written in UTF-8
    std::snprintf(buf, sizeof buf, "encoding/hex: invalid byte: U+%04X '%c%c'", b, 0xC0 | (b >> 6), 0x80 | (b & 0x3F));
  } else {
    std::snprintf(buf, sizeof buf, "encoding/hex: invalid byte: U+%04X", b);
  }
  return NewError(buf);
}

}  // namespace

const Error kErrHexOddLength = NewSentinel("encoding/hex: odd length hex string");

std::string Hex(std::string_view bytes) {
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kLowerHex[b >> 4];
    out[2 * i + 1] = kLowerHex[b & 0xF];
  }
  return out;
}

Result<std::string> HexDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  std::size_t i = 0;
  for (; i + 1 < text.size(); i += 2) {
    int hi = HexValue(static_cast<unsigned char>(text[i]));
    int lo = HexValue(static_cast<unsigned char>(text[i + 1]));
    if (hi < 0) return InvalidHexByte(static_cast<unsigned char>(text[i]));
    if (lo < 0) return InvalidHexByte(static_cast<unsigned char>(text[i + 1]));
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  if (i < text.size()) {
    // A bad trailing byte is the earlier problem and is reported before the length.
    if (HexValue(static_cast<unsigned char>(text[i])) < 0) return InvalidHexByte(static_cast<unsigned char>(text[i]));
    return kErrHexOddLength;
  }
  return out;
}

bool HexDecodeTo(std::string_view text, std::uint8_t* out, std::size_t size) {
  if (text.size() != 2 * size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    int hi = HexValue(static_cast<unsigned char>(text[2 * i]));
    int lo = HexValue(static_cast<unsigned char>(text[2 * i + 1]));
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tovrik::base

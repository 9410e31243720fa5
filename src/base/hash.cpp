/*
 * Computes SHA-1 and SHA-256 digests through OpenSSL and converts bytes to and from hexadecimal
 * text. A streaming hasher keeps one context, initialised at construction, fed by Update and
 * initialised again once Finish has ended the message. Peek finalises a copy, because finalising
 * ends a context. OpenSSL failures become exceptions, whereas bad hexadecimal text comes back as
 * an error value or false.
 */
#include "base/hash.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/strings.h"

namespace tovrik::base {
namespace internal {
namespace {

[[noreturn]] void Failed(const char* call) { throw std::runtime_error(std::string("OpenSSL: ") + call + " failed"); }

// OpenSSL's digest calls return 1 on success, so any other status counts as a failure.
void Check(int status, const char* call) {
  if (status != 1) Failed(call);
}

// Fetched once: an implicit fetch on every init costs a provider lookup under a lock.
const EVP_MD* Algorithm(int algorithm) {
  // The first call fetches both digests, whichever is asked for, and static initialisation makes
  // that thread-safe. A failed fetch stays null, so each later request for that digest throws too.
  static const EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  static const EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  const EVP_MD* md = algorithm == 1 ? sha1 : sha256;
  if (md == nullptr) Failed(algorithm == 1 ? "EVP_MD_fetch(SHA1)" : "EVP_MD_fetch(SHA256)");
  return md;
}

// An owned context: never copied, freed once.
struct CtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

CtxPtr NewCtx() {
  CtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

void Init(EVP_MD_CTX* ctx, int algorithm) {
  Check(EVP_DigestInit_ex(ctx, Algorithm(algorithm), nullptr), "EVP_DigestInit_ex");
}

void Final(EVP_MD_CTX* ctx, std::uint8_t* out, std::size_t size) {
  unsigned int n = 0;
  // OpenSSL writes the digest's full length whatever the caller expects, so it goes into a buffer
  // of the largest size first. On a length mismatch this throws with out untouched.
  unsigned char buf[EVP_MAX_MD_SIZE];
  Check(EVP_DigestFinal_ex(ctx, buf, &n), "EVP_DigestFinal_ex");
  if (n != size) Failed("EVP_DigestFinal_ex (digest size)");
  std::memcpy(out, buf, size);
}

}  // namespace

struct EvpHasher::Ctx {
  CtxPtr ctx = NewCtx();
  CtxPtr scratch;  // for Peek, made at its first use
};

EvpHasher::EvpHasher(int algorithm) : algorithm_(algorithm), ctx_(std::make_unique<Ctx>()) {
  Init(ctx_->ctx.get(), algorithm_);
}

// Defaulted here rather than in the header, because unique_ptr can delete a Ctx only where that
// type is complete.
EvpHasher::~EvpHasher() = default;
EvpHasher::EvpHasher(EvpHasher&& other) noexcept = default;
EvpHasher& EvpHasher::operator=(EvpHasher&& other) noexcept = default;

void EvpHasher::Update(const void* data, std::size_t size) {
  assert(ctx_ && "use of a moved-from hasher");
  // Adding no bytes leaves the digest unchanged, and an empty view may carry a null pointer, so
  // OpenSSL isn't called.
  if (size > 0) Check(EVP_DigestUpdate(ctx_->ctx.get(), data, size), "EVP_DigestUpdate");
}

void EvpHasher::Finish(std::uint8_t* out, std::size_t size) {
  assert(ctx_ && "use of a moved-from hasher");
  Final(ctx_->ctx.get(), out, size);
  // A finalised context accepts no more data until it is initialised again.
  Init(ctx_->ctx.get(), algorithm_);
}

void EvpHasher::Peek(std::uint8_t* out, std::size_t size) const {
  assert(ctx_ && "use of a moved-from hasher");
  if (!ctx_->scratch) ctx_->scratch = NewCtx();
  // The copy replaces whatever an earlier Peek left in scratch, so scratch needs no Init of its
  // own. Though const, Peek writes to this shared scratch context.
  Check(EVP_MD_CTX_copy_ex(ctx_->scratch.get(), ctx_->ctx.get()), "EVP_MD_CTX_copy_ex");
  Final(ctx_->scratch.get(), out, size);
}

void EvpHasher::Reset() {
  assert(ctx_ && "use of a moved-from hasher");
  Init(ctx_->ctx.get(), algorithm_);
}

}  // namespace internal

namespace {

// Digest and algorithm must agree: 20 bytes with 1, 32 with 256.
template <typename Digest>
Digest OneShot(std::string_view data, int algorithm) {
  Digest d;
  unsigned int n = 0;
  internal::Check(EVP_Digest(data.data(), data.size(), d.data(), &n, internal::Algorithm(algorithm), nullptr),
                  "EVP_Digest");
  if (n != d.size()) internal::Failed("EVP_Digest (digest size)");
  return d;
}

}  // namespace

Sha1Digest Sha1Sum(std::string_view data) { return OneShot<Sha1Digest>(data, 1); }

Sha256Digest Sha256Sum(std::string_view data) { return OneShot<Sha256Digest>(data, 256); }

namespace {
constexpr char kLowerHex[] = "0123456789abcdef";

// The decoders below take a negative result to mean that the byte is no hexadecimal digit.
int HexValue(unsigned char c) { return HexDigitValue(c); }

// Go's InvalidByteError text: the byte as a code point, followed by the character itself when printable.
Error InvalidHexByte(unsigned char b) {
  std::string text = fmt::format("encoding/hex: invalid byte: U+{:04X}", b);
  if (b >= 0x20 && b < 0x7f) {
    text += fmt::format(" '{}'", static_cast<char>(b));
  } else if (b >= 0xA1 && b != 0xAD) {  // printable Latin-1 letters and signs, written in UTF-8
    // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    text += fmt::format(" '{}{}'", static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F)));
  }
  return NewError(std::move(text));
}

}  // namespace

const Error kErrHexOddLength = NewSentinel("encoding/hex: odd length hex string");

std::string Hex(std::string_view bytes) {
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // High half first: 0xAB gives 'a', then 'b'.
    out[2 * i] = kLowerHex[b >> 4];
    out[2 * i + 1] = kLowerHex[b & 0xF];
  }
  return out;
}

Result<std::string> HexDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  std::size_t i = 0;
  // Written as i + 1 < size because size - 1 would wrap around for empty text. An odd last byte is
  // left for the check after the loop.
  for (; i + 1 < text.size(); i += 2) {
    int hi = HexValue(static_cast<unsigned char>(text[i]));
    int lo = HexValue(static_cast<unsigned char>(text[i + 1]));
    // hi is tested before lo so that the error names the earlier bad byte of the pair.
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
  // Checked before anything is written. A bad digit found later leaves the earlier bytes in out:
  // "abcx" with size 2 stores 0xAB, then fails.
  if (text.size() != 2 * size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    int hi = HexValue(static_cast<unsigned char>(text[2 * i]));
    int lo = HexValue(static_cast<unsigned char>(text[2 * i + 1]));
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

// Empty text passes. Upper-case digits fail here although HexDecode accepts them.
bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tovrik::base

/*
 * Turns one contiguous array of model bytes into lookup tables that point back into it. Loading
 * hashes the whole array and compares digests first; decoding then moves a cursor forward once
 * through header, tokens, ICF values and language records, and the first failing check ends it
 * with an error. Tokens go into an open-addressing index that stores views, so the byte array must
 * stay alive and unchanged as long as the decoded model. One process-wide instance is decoded from
 * the embedded bytes on first use and handed out by const reference.
 */
#include "vexalang/centroid_model.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "base/fatal.h"
#include "base/hash.h"
#include "vexalang/model/centroid_metadata.h"

// The model bytes, embedded at build time from vexalang/model/centroid.bin.
extern const char tovrik_centroid_model[];
extern const std::size_t tovrik_centroid_model_size;

namespace tovrik::vexalang {

namespace {

using base::Error;
using base::NewError;
using base::Result;

// The lead byte fixes the sequence length, its payload bits and the smallest code point that needs
// that length. Comparing with that minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
// ED A0 80 decodes to 0xD800, a surrogate, and is rejected too. An empty string is valid.
bool ValidUTF8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // Keeps the continuation reads below inside the string; since i < n here, the subtraction
    // cannot wrap.
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

const Error& ErrTruncated() {
  static const Error err = NewError("truncated centroid model");
  return err;
}

// The little-endian fields at `p`.
std::uint32_t LoadUint32(const char* p) {
  // Builds the value from the highest byte down, so the result does not depend on the host's byte
  // order or on alignment: 01 02 00 00 gives 513. The cast to unsigned char stops bytes above 0x7F
  // from sign-extending.
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
double LoadReal(const char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(p[i]);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A read position over the model bytes; every read either succeeds whole or fails and leaves the position.
class CentroidCursor {
 public:
  explicit CentroidCursor(std::string_view bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - pos_; }

  // The result is a view into the model bytes, not a copy. Comparing `n` with what remains,
  // instead of adding it to pos_, leaves no sum that could overflow.
  Result<std::string_view> take(std::size_t n) {
    if (remaining() < n) return ErrTruncated();
    std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }

  Result<std::uint32_t> uint32() {
    TOVRIK_ASSIGN_OR_RETURN(std::string_view b, take(4));
    return LoadUint32(b.data());
  }

  Result<double> real() {
    TOVRIK_ASSIGN_OR_RETURN(std::string_view b, take(8));
    return LoadReal(b.data());
  }

  // The length comes from the model itself, but take() checks it against the remaining bytes, so
  // an absurd length fails without any allocation.
  Result<std::string_view> string() {
    TOVRIK_ASSIGN_OR_RETURN(std::uint32_t length, uint32());
    TOVRIK_ASSIGN_OR_RETURN(std::string_view s, take(length));
    if (!ValidUTF8(s)) return NewError("invalid UTF-8 in centroid model");
    return s;
  }

  // The unchecked reads of the long runs of fields, for callers that have made sure `remaining()` covers them:
  // they give what uint32() and real() would, without a result to build per field.
  std::uint32_t uint32_unchecked() {
    const std::uint32_t v = LoadUint32(bytes_.data() + pos_);
    pos_ += 4;
    return v;
  }
  double real_unchecked() {
    const double v = LoadReal(bytes_.data() + pos_);
    pos_ += 8;
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Set only after the process-wide model is completely built; the release store pairs with the
// acquire load in ProcessCentroidModelLoaded.
std::atomic<bool> g_process_model_loaded{false};

// A hash of the token's bytes, eight at a time: the vocabulary is built once per process and then probed for
// every token of every classified file.
std::uint64_t HashToken(std::string_view token) {
  // Mixing in the length separates tokens whose zero-padded tails look alike: "a" and "a\0" load
  // the same final word below. Words are read in host byte order, so the hashes are meaningful
  // only within the process.
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ token.size();
  const char* p = token.data();
  std::size_t n = token.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0x94d049bb133111ebULL;
    h ^= h >> 29;
  }
  h *= 0xbf58476d1ce4e5b9ULL;
  // Multiplication carries only towards higher bits, so this folds the upper half back into the
  // low bits that choose a slot.
  return h ^ (h >> 32);
}

}  // namespace

TokenIndex::TokenIndex(std::initializer_list<std::pair<std::string_view, std::uint32_t>> tokens) {
  Reserve(tokens.size());
  // When a token is listed twice the first index stays, because Insert refuses the second.
  for (const auto& [token, index] : tokens) Insert(token, index);
}

void TokenIndex::Reserve(std::size_t count) {
  entries_.reserve(count);
  // Picks the smallest power of two, from 16 up, that leaves the table at most half full: a count
  // of 100 needs 200 slots and gets 256. A table that is already large enough is left alone.
  std::size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

// Rebuilds the slots from entries_, which stays untouched. `slot_count` must be a power of two for
// the mask to work and must exceed the number of entries, or the search for a free slot would not
// end. Entries are already distinct, so no tokens are compared.
void TokenIndex::Rehash(std::size_t slot_count) {
  slots_.assign(slot_count, Slot{});
  const std::size_t mask = slot_count - 1;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const std::uint64_t h = HashToken(entries_[e].token);
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(e + 1)};
  }
}

bool TokenIndex::Insert(std::string_view token, std::uint32_t index) {
  // Growing before the probe keeps a free slot available, which is what ends the probe loops here
  // and in Find. With 16 slots the eighth token still fits (2 * 8 = 16), while the ninth doubles
  // the table to 32.
  if (2 * (entries_.size() + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  const std::uint64_t h = HashToken(token);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  for (; slots_[i].entry != 0; i = (i + 1) & mask) {
    // The tag is the upper half of the hash, while the slot comes from the low bits; comparing it
    // first skips most string comparisons among tokens that share a probe run.
    if (slots_[i].hash == tag && entries_[slots_[i].entry - 1].token == token) return false;
  }
  entries_.push_back({token, index});
  slots_[i] = {tag, static_cast<std::uint32_t>(entries_.size())};
  return true;
}

std::optional<std::uint32_t> TokenIndex::Find(std::string_view token) const {
  // Without slots the mask below would wrap to all ones and the first probe would read outside the
  // table.
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t h = HashToken(token);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(h) & mask; slots_[i].entry != 0; i = (i + 1) & mask) {
    const Entry& e = entries_[slots_[i].entry - 1];
    if (slots_[i].hash == tag && e.token == token) return e.index;
  }
  return std::nullopt;
}

Error VerifyCentroidModelSHA256(std::string_view model, std::string_view expected_hex) {
  base::Sha256Digest expected;
  if (!base::HexDecodeTo(expected_hex, expected.data(), expected.size())) {
    return NewError("invalid generated centroid binary SHA-256");
  }
  if (base::Sha256Sum(model) != expected) return NewError("centroid binary SHA-256 mismatch");
  return Error();
}

Result<std::uint32_t> BoundedCentroidCount(std::uint32_t count, std::size_t available, std::size_t record_size,
                                           std::string_view word) {
  // Dividing avoids the overflow that count * record_size could have. The zero test must come
  // first, as it guards the division.
  if (record_size == 0 || count > available / record_size) {
    return NewError("invalid centroid " + std::string(word) + " count");
  }
  return count;
}

Result<CentroidModel> DecodeCentroidModel(std::string_view model, const CentroidModelMetadata& metadata) {
  CentroidCursor cursor(model);

  Result<std::string_view> magic = cursor.take(8);
  // A model shorter than eight bytes gets this message too, not the truncation one; the ok() test
  // must precede the dereference.
  if (!magic.ok() || *magic != kCentroidModelMagic) return NewError("invalid centroid model magic");

  Result<std::uint32_t> version = cursor.uint32();
  if (!version.ok() || *version != kCentroidModelFormatVersion ||
      metadata.format_version != kCentroidModelFormatVersion) {
    return NewError("invalid centroid model format version");
  }

  TOVRIK_ASSIGN_OR_RETURN(std::string_view source_digest, cursor.take(32));
  std::array<std::uint8_t, 32> expected_source;
  if (!base::HexDecodeTo(metadata.source_sha256, expected_source.data(), expected_source.size())) {
    return NewError("invalid generated centroid source SHA-256");
  }
  if (std::memcmp(source_digest.data(), expected_source.data(), expected_source.size()) != 0) {
    return NewError("centroid source SHA-256 mismatch");
  }

  TOVRIK_ASSIGN_OR_RETURN(std::uint32_t vocabulary_count, cursor.uint32());
  TOVRIK_ASSIGN_OR_RETURN(std::uint32_t language_count, cursor.uint32());
  TOVRIK_ASSIGN_OR_RETURN(std::uint32_t entry_count, cursor.uint32());
  if (vocabulary_count != metadata.vocabulary_count || language_count != metadata.language_count ||
      entry_count != metadata.entry_count) {
    return NewError("centroid model counts do not match generated metadata");
  }
  // The record sizes are the least each item can occupy: a token needs a 4-byte length and an
  // 8-byte ICF value, a language a name length and an entry count, an entry an index and a value.
  // The bound uses the whole model size, so it limits allocation but does not prove that the items
  // are present.
  TOVRIK_ASSIGN_OR_RETURN(std::uint32_t v, BoundedCentroidCount(vocabulary_count, model.size(), 12, "vocabulary"));
  TOVRIK_ASSIGN_OR_RETURN(std::uint32_t l, BoundedCentroidCount(language_count, model.size(), 8, "language"));
  TOVRIK_ASSIGN_OR_RETURN(std::uint32_t e, BoundedCentroidCount(entry_count, model.size(), 12, "entry"));

  CentroidModel out;
  out.vocabulary.Reserve(v);
  out.icf.assign(v, 0.0);

  for (std::uint32_t i = 0; i < v; ++i) {
    TOVRIK_ASSIGN_OR_RETURN(std::string_view token, cursor.string());
    if (!out.vocabulary.Insert(token, i)) return NewError("duplicate centroid vocabulary token");
  }
  // With every ICF value present, nothing can be truncated among them; else the checked reads find where.
  const bool icf_whole = cursor.remaining() / 8 >= v;
  for (std::uint32_t i = 0; i < v; ++i) {
    double icf;
    if (icf_whole) {
      icf = cursor.real_unchecked();
    } else {
      TOVRIK_ASSIGN_OR_RETURN(icf, cursor.real());
    }
    if (!std::isfinite(icf)) return NewError("non-finite centroid ICF value");
    out.icf[i] = icf;
  }

  // 64 bits wide, so adding a u32 to a total that has not passed `e` cannot wrap before the
  // comparison.
  std::uint64_t total = 0;
  std::string_view previous_name;
  for (std::uint32_t r = 0; r < l; ++r) {
    TOVRIK_ASSIGN_OR_RETURN(std::string_view name, cursor.string());
    // Strict order also rules out duplicate names, and it makes the end of the map the right
    // insertion hint below.
    if (r > 0 && !(name > previous_name)) return NewError("centroid languages are not strictly increasing");
    previous_name = name;
    TOVRIK_ASSIGN_OR_RETURN(std::uint32_t raw_n, cursor.uint32());
    TOVRIK_ASSIGN_OR_RETURN(std::uint32_t n, BoundedCentroidCount(raw_n, cursor.remaining(), 12, "language entry"));
    total += n;
    if (total > e) return NewError("centroid entry count exceeds header");
    // The bound above leaves all n entries of 12 bytes within the bytes that remain.
    Centroid centroid;
    centroid.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t index = cursor.uint32_unchecked();
      // For k > 0 the previous pass has appended an entry, so back() is valid. Using <= rejects
      // repeated indices as well as falling ones.
      if (index >= v || (k > 0 && index <= centroid.back().first)) {
        return NewError("invalid centroid vocabulary index order");
      }
      const double value = cursor.real_unchecked();
      if (!std::isfinite(value)) return NewError("non-finite centroid value");
      centroid.emplace_back(index, value);
    }
    out.centroids.emplace_hint(out.centroids.end(), name, std::move(centroid));
  }
  // The loop has already refused a larger total, so only a shortfall is caught here.
  if (total != e) return NewError("centroid entry count does not match header");
  if (cursor.remaining() != 0) return NewError("trailing centroid model bytes");
  return out;
}

Result<CentroidModel> LoadCentroidModel(std::string_view model, const CentroidModelMetadata& metadata) {
  // Decoding starts only when the digest matches, so a corrupted array is reported as a mismatch
  // and not as whichever field it happens to break.
  TOVRIK_RETURN_IF_ERROR(VerifyCentroidModelSHA256(model, metadata.model_sha256));
  return DecodeCentroidModel(model, metadata);
}

std::string_view BuiltinCentroidModel() { return std::string_view(tovrik_centroid_model, tovrik_centroid_model_size); }

const CentroidModelMetadata& BuiltinCentroidModelMetadata() {
  static const CentroidModelMetadata metadata{
      model::kFormatVersion,   model::kSourceSHA256,  model::kModelSHA256,
      model::kVocabularyCount, model::kLanguageCount, model::kEntryCount,
  };
  return metadata;
}

const CentroidModel& ProcessCentroidModel() {
  // A function-local static: exactly one thread runs the load, threads arriving meanwhile wait for it.
  static const CentroidModel* const model = [] {
    Result<CentroidModel> loaded = LoadCentroidModel(BuiltinCentroidModel(), BuiltinCentroidModelMetadata());
    if (!loaded.ok()) base::Fatal("fatal: " + loaded.error().message());
    // Never deleted, so references handed out stay valid even while other static objects are being
    // destroyed at exit.
    auto* m = new CentroidModel(std::move(loaded).value());
    g_process_model_loaded.store(true, std::memory_order_release);
    return m;
  }();
  return *model;
}

// Does not trigger a load; it returns false while another thread is still decoding.
bool ProcessCentroidModelLoaded() { return g_process_model_loaded.load(std::memory_order_acquire); }

}  // namespace tovrik::vexalang

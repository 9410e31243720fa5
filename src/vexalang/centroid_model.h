// The classifier model: its byte format, the compiled-in metadata that describes the built-in model, and the
// checks that turn the bytes into the decoded form the classifier reads.
//
// Byte format (integers u32 little-endian, reals IEEE 754 binary64 little-endian, strings a u32 byte length and
// that many bytes of UTF-8; no padding):
//
//   "YRMACENT"  format version (1)  source digest (32 raw bytes)  V  L  E
//   V vocabulary strings (token i has index i)
//   V reals: the inverse class frequency of each token
//   L records, names strictly increasing in byte order: name, n, then n entries (index u32, value real) with
//   strictly increasing indices below V; E is the number of entries over all records.
//
// Loading verifies the SHA-256 of the whole byte array against the metadata before decoding; decoding checks
// every field against the metadata and bounds every count by the bytes available before allocating for it.
// A failure names the first check that failed with a fixed message and yields no model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tovrik::vexalang {

inline constexpr std::string_view kCentroidModelMagic = "YRMACENT";
inline constexpr std::uint32_t kCentroidModelFormatVersion = 1;

// What the program knows about its model ahead of loading it.
struct CentroidModelMetadata {
  std::uint32_t format_version = 0;
  std::string_view source_sha256;  // 64 hexadecimal digits: the digest of the training corpus manifest
  std::string_view model_sha256;   // 64 hexadecimal digits: the digest of the whole model byte array
  std::uint32_t vocabulary_count = 0;
  std::uint32_t language_count = 0;
  std::uint32_t entry_count = 0;
};

// One language's sparse centroid: (vocabulary index, value) in strictly increasing index order.
using Centroid = std::vector<std::pair<std::uint32_t, double>>;

// Token -> vocabulary index over views of the tokens: one flat open-addressing table, so that building it for
// the model's vocabulary allocates twice instead of once per token, and a lookup probes adjacent slots.
class TokenIndex {
 public:
  TokenIndex() = default;
  TokenIndex(std::initializer_list<std::pair<std::string_view, std::uint32_t>> tokens);

  void Reserve(std::size_t count);
  // Adds `token` under `index`; false (and nothing added) when the token is already present.
  bool Insert(std::string_view token, std::uint32_t index);
  std::optional<std::uint32_t> Find(std::string_view token) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string_view token;
    std::uint32_t index;
  };
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;  // 1 + the position in entries_; 0 for a free slot
  };
  void Rehash(std::size_t slot_count);

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
};

// The decoded model. Vocabulary tokens and centroid names are views into the model bytes it was decoded from,
// which must outlive it (the built-in model's bytes live for the whole process).
struct CentroidModel {
  TokenIndex vocabulary;                                        // token -> index
  std::vector<double> icf;                                      // index -> inverse class frequency
  std::map<std::string_view, Centroid, std::less<>> centroids;  // model key -> centroid
};

// None when the SHA-256 of `model` equals the digest written in `expected_hex`; else "invalid generated
// centroid binary SHA-256" (not 64 hexadecimal digits) or "centroid binary SHA-256 mismatch".
base::Error VerifyCentroidModelSHA256(std::string_view model, std::string_view expected_hex);

// Decodes `model` with the strict checks against `metadata`; see the messages in centroid_model.cpp.
base::Result<CentroidModel> DecodeCentroidModel(std::string_view model, const CentroidModelMetadata& metadata);

// `count` when `record_size` > 0 and count <= available / record_size; else "invalid centroid <word> count".
base::Result<std::uint32_t> BoundedCentroidCount(std::uint32_t count, std::size_t available, std::size_t record_size,
                                                 std::string_view word);

// Verification, then decoding.
base::Result<CentroidModel> LoadCentroidModel(std::string_view model, const CentroidModelMetadata& metadata);

// The model built into the program and its metadata.
std::string_view BuiltinCentroidModel();
const CentroidModelMetadata& BuiltinCentroidModelMetadata();

// The process-wide model: the built-in model, verified and decoded on the first call (one thread loads, the
// others wait), then shared read-only. A damaged built-in model is a defect of the program's own data: the
// process ends with the check's message on standard error.
const CentroidModel& ProcessCentroidModel();
// True once ProcessCentroidModel has finished loading (for tests of lazy loading).
bool ProcessCentroidModelLoaded();

}  // namespace tovrik::vexalang

// Writes a classifier model in the byte format that the program decodes (see vexalang/centroid_model.h), and the
// compiled-in metadata header that describes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik::trainer {

struct ModelRecord {
  std::string name;                                       // the language's model key
  std::vector<std::pair<std::uint32_t, double>> entries;  // strictly increasing indices
};

struct ModelContents {
  std::array<std::uint8_t, 32> source_digest{};
  std::vector<std::string> vocabulary;  // token i has index i
  std::vector<double> icf;              // one per token
  std::vector<ModelRecord> records;     // strictly increasing names
};

// The model bytes. The caller keeps the order invariants; nothing is sorted here.
std::string EncodeModel(const ModelContents& contents);

// The C++ header with the model's metadata: format version, both digests and the three counts.
std::string MetadataHeader(const ModelContents& contents, std::string_view model_bytes);

}  // namespace tovrik::trainer

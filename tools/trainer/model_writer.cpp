#include "model_writer.h"

#include <cstring>

#include "base/hash.h"

namespace tovrik::trainer {

namespace {

void PutU32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutReal(std::string* out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void PutString(std::string* out, std::string_view s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out->append(s);
}

std::uint32_t EntryCount(const ModelContents& contents) {
  std::uint64_t e = 0;
  for (const ModelRecord& r : contents.records) e += r.entries.size();
  return static_cast<std::uint32_t>(e);
}

}  // namespace

std::string EncodeModel(const ModelContents& contents) {
  std::string out = "YRMACENT";
  PutU32(&out, 1);
  out.append(reinterpret_cast<const char*>(contents.source_digest.data()), contents.source_digest.size());
  PutU32(&out, static_cast<std::uint32_t>(contents.vocabulary.size()));
  PutU32(&out, static_cast<std::uint32_t>(contents.records.size()));
  PutU32(&out, EntryCount(contents));
  for (const std::string& token : contents.vocabulary) PutString(&out, token);
  for (double v : contents.icf) PutReal(&out, v);
  for (const ModelRecord& r : contents.records) {
    PutString(&out, r.name);
    PutU32(&out, static_cast<std::uint32_t>(r.entries.size()));
    for (const auto& [index, value] : r.entries) {
      PutU32(&out, index);
      PutReal(&out, value);
    }
  }
  return out;
}

std::string MetadataHeader(const ModelContents& contents, std::string_view model_bytes) {
  const std::string source = base::Hex(
      std::string_view(reinterpret_cast<const char*>(contents.source_digest.data()), contents.source_digest.size()));
  const std::string model = base::Hex(base::Sha256Sum(model_bytes));
  std::string out;
  out += "// The metadata of centroid.bin, written by the trainer together with the model; do not edit.\n";
  out += "#pragma once\n\n#include <cstdint>\n\nnamespace tovrik::vexalang::model {\n\n";
  out += "inline constexpr std::uint32_t kFormatVersion = 1;\n";
  out += "inline constexpr char kSourceSHA256[] = \"" + source + "\";\n";
  out += "inline constexpr char kModelSHA256[] = \"" + model + "\";\n";
  out += "inline constexpr std::uint32_t kVocabularyCount = " + std::to_string(contents.vocabulary.size()) + ";\n";
  out += "inline constexpr std::uint32_t kLanguageCount = " + std::to_string(contents.records.size()) + ";\n";
  out += "inline constexpr std::uint32_t kEntryCount = " + std::to_string(EntryCount(contents)) + ";\n";
  out += "\n}  // namespace tovrik::vexalang::model\n";
  return out;
}

}  // namespace tovrik::trainer

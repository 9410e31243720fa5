// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "8a8a25af0f47210ec7f174f05a6b8f3a46cf639c347c85b25866805f54927d7a";
inline constexpr char kModelSHA256[] = "d52882ec1f7d137b0eacab93a012b063a9321f1323c0b4fd5b5cdd91986517a1";
inline constexpr std::uint32_t kVocabularyCount = 12177;
inline constexpr std::uint32_t kLanguageCount = 210;
inline constexpr std::uint32_t kEntryCount = 56119;

}  // namespace tovrik::vexalang::model

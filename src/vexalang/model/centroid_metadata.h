// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "e690c9ea50ccf8f9414cedc9e74d8052ba9e6c46ca81049a7ad7a2d69fed9756";
inline constexpr char kModelSHA256[] = "f80f9c8b10a610d17fc6e8462657224c4c0a7fb5abc3c04481a196a244d94e40";
inline constexpr std::uint32_t kVocabularyCount = 12144;
inline constexpr std::uint32_t kLanguageCount = 209;
inline constexpr std::uint32_t kEntryCount = 55818;

}  // namespace tovrik::vexalang::model

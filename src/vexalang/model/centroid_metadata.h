// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "39c9f63ebc64d7eb3c9b6ce45d8a1bffe118c95366fc20f0f3f52ce844e0316a";
inline constexpr char kModelSHA256[] = "bddeacf4a2bf900ac79b3d4a2a7a8954d8b6ed152057b7be700fc5a524e05c89";
inline constexpr std::uint32_t kVocabularyCount = 11836;
inline constexpr std::uint32_t kLanguageCount = 28;
inline constexpr std::uint32_t kEntryCount = 33151;

}  // namespace tovrik::vexalang::model

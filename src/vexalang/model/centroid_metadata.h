// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "ba8c75afaa7d969185b3b1039e29c7df2d2237f067519a6fa513ea83f23a0801";
inline constexpr char kModelSHA256[] = "54cb35c8470725e07902176cd7ae2c206fcf5f1bdb5b261659dc319f747c20f9";
inline constexpr std::uint32_t kVocabularyCount = 12149;
inline constexpr std::uint32_t kLanguageCount = 210;
inline constexpr std::uint32_t kEntryCount = 56225;

}  // namespace tovrik::vexalang::model

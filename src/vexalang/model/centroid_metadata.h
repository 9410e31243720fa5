// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "e9f106978ce19d307b119c43b3dfed723e780c658f7f13b1d2c6ba7b51308640";
inline constexpr char kModelSHA256[] = "af030cc74b5c5b0fe7a8a26dd3ddc75b5827ba167343bc6446af22ea5a496126";
inline constexpr std::uint32_t kVocabularyCount = 12055;
inline constexpr std::uint32_t kLanguageCount = 209;
inline constexpr std::uint32_t kEntryCount = 55819;

}  // namespace tovrik::vexalang::model

// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "28aefbaf270696d6697578f15ff6e7935513109d91eff67303d30e9ec0001f8a";
inline constexpr char kModelSHA256[] = "4e1365224b0ccb592dded38c0f342c1db52e5f99b2f763d2d4ebb436627cc37a";
inline constexpr std::uint32_t kVocabularyCount = 11036;
inline constexpr std::uint32_t kLanguageCount = 180;
inline constexpr std::uint32_t kEntryCount = 49108;

}  // namespace tovrik::vexalang::model

// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "eda47013fa33475f059aa3859c04b27704a5fe621ba96592a938297b1bbe10d1";
inline constexpr char kModelSHA256[] = "e5ae931060a6f7488ea431fd1ecd9de8970bad8020c2c32c2ede0d0fbdb117d3";
inline constexpr std::uint32_t kVocabularyCount = 299;
inline constexpr std::uint32_t kLanguageCount = 2;
inline constexpr std::uint32_t kEntryCount = 344;

}  // namespace tovrik::vexalang::model

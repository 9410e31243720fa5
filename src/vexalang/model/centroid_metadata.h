// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "9220afe1940be92fc70ab58637be2db38567be688d7570ba894dc88d0eb09002";
inline constexpr char kModelSHA256[] = "3e9917f171a6da833c88dfe66c320e3e46a8b7454986da3bfbd2440b6f7b4894";
inline constexpr std::uint32_t kVocabularyCount = 12025;
inline constexpr std::uint32_t kLanguageCount = 209;
inline constexpr std::uint32_t kEntryCount = 55812;

}  // namespace tovrik::vexalang::model

// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "2a18aee7933db7d13a7fceca4926a42fb881996e4bd82061e919c9017ebcb108";
inline constexpr char kModelSHA256[] = "eeef381cb7e352c9770876412de7064cba0841f9c7d1ba949edbd045879a7c36";
inline constexpr std::uint32_t kVocabularyCount = 12136;
inline constexpr std::uint32_t kLanguageCount = 210;
inline constexpr std::uint32_t kEntryCount = 56220;

}  // namespace tovrik::vexalang::model

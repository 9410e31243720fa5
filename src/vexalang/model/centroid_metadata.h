// The metadata of centroid.bin, written by the trainer together with the model; do not edit.
#pragma once

#include <cstdint>

namespace tovrik::vexalang::model {

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr char kSourceSHA256[] = "dcba3db505bd88ef9f48e1d888a66e7afe7a952cbf02d89fb91dbf34525254fd";
inline constexpr char kModelSHA256[] = "3b4ea88488fb7c0b5b002564546055fedd753439382a8336b679279ce8e40780";
inline constexpr std::uint32_t kVocabularyCount = 12203;
inline constexpr std::uint32_t kLanguageCount = 210;
inline constexpr std::uint32_t kEntryCount = 56238;

}  // namespace tovrik::vexalang::model

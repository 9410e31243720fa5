// The checks of the reply members `functions` and `hotspots`: each accepts the raw member whole, returning its
// record, or refuses it (nullopt, no detail). Both see a reply that already passed the strict walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "structure/records.h"

namespace tovrik::structure {

inline constexpr int64_t kFunctionEntryLimit = 128;
inline constexpr int64_t kNameMaxBytes = 256;

std::optional<FunctionSpaces> DecodeValidatedFunctions(std::string_view raw, std::string_view source,
                                                       bool syntax_errors, uint64_t syntax_nodes);
std::optional<FileHotspots> DecodeHotspots(std::string_view raw, std::string_view source, bool syntax_errors,
                                           uint64_t syntax_nodes);

}  // namespace tovrik::structure

// The fixed bounds of this folder's section in the map settings: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/limit_row.h"
#include "registries/registries.h"

namespace tovrik::registries {

inline constexpr profile::LimitRow kLimitRows[] = {
    {"registries.file_bytes", kMaxFileBytes, "bytes",
     "Registry configuration read when registry analysis is requested."},
};

}  // namespace tovrik::registries

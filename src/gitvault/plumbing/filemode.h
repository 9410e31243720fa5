// Git file modes of tree and index entries.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace tovrik::gitvault::filemode {

using FileMode = uint32_t;

inline constexpr FileMode ModeEmpty = 0;
inline constexpr FileMode ModeDirectory = 0040000;
inline constexpr FileMode ModeRegular = 0100644;
inline constexpr FileMode ModeRegularGroupWritable = 0100664;
inline constexpr FileMode ModeExecutable = 0100755;
inline constexpr FileMode ModeSymlink = 0120000;
inline constexpr FileMode ModeGitlink = 0160000;

// One or more octal digits whose value fits in 32 bits.
base::Result<FileMode> New(std::string_view text);

}  // namespace tovrik::gitvault::filemode

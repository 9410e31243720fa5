// The repository configuration: a repository's `config` file, decoded and checked.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "gitvault/format/config/config.h"
#include "gitvault/ioutil/io.h"

namespace tovrik::gitvault::config {

inline const base::Error ErrBranchEmptyName = base::NewSentinel("branch config: empty name");
inline const base::Error ErrBranchInvalidMerge = base::NewSentinel("branch config: invalid merge");
inline const base::Error ErrBranchInvalidRebase =
    base::NewSentinel("branch config: rebase must be one of 'true' or 'interactive'");
inline const base::Error ErrRefSpecMalformedSeparator = base::NewSentinel("malformed refspec, separators are wrong");
inline const base::Error ErrRefSpecMalformedWildcard =
    base::NewSentinel("malformed refspec, mismatched number of wildcards");

// The largest configuration file read (repositories' config files are a few KiB; this bounds a hostile one).
inline constexpr int64_t kMaxConfigFileBytes = int64_t{16} << 20;
inline constexpr uint32_t kDefaultPackWindow = 10;

struct Config {
  // The file model of the whole file; never absent.
  format::config::Config Raw;
  struct {
    uint32_t Window = kDefaultPackWindow;
  } Pack;

  // Replaces Raw with the model decoded from `data`, then runs the checks in order; the first failure wins.
  base::Error Unmarshal(std::string_view data);
};

inline Config NewConfig() { return Config(); }

// Reads the stream to its end and decodes and checks it; on failure only the error.
base::Result<Config> ReadConfig(ioutil::Reader& r);

// A fetch refspec's two checks.
base::Error ValidateRefSpec(std::string_view spec);

}  // namespace tovrik::gitvault::config

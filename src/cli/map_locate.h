// `map locate`: a SARIF 2.1.0 log written back with the map's ownership of each result location, or the counts of
// how its locations resolved. Both inputs are data; nothing in them is run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli {

// The byte bound of the SARIF log.
inline constexpr int64_t kSarifInputBytes = 67108864;

// The whole regular file at `path`, opened with openInputFile ("<label>: <cause>"), of at most `limit` bytes by its
// size and by the bytes read ("<label> exceeds <limit>-byte limit", also for a file that grows while it is read),
// read by platform::ReadNamedFile.
base::Result<std::string> readRegularFileBounded(const base::Context& ctx, const std::string& path, int64_t limit,
                                                 const std::string& label);

// --source-digest ALGORITHM:SCOPE:VALUE (the value keeps any further ":"): none for the empty text, else a digest
// without normalization; fewer than three parts or an empty one fail.
base::Result<std::optional<mapdoc::Digest>> parseMapDigest(const std::string& text);

// The --uri-base values NAME=URI: the name without its leading and trailing "%", the URI as written, a later name
// replacing an earlier one; none for no values. A value without "=", with an empty name or an empty URI fails.
base::Result<std::optional<std::map<std::string, std::string>>> parseURIBases(const std::vector<std::string>& values);

}  // namespace tovrik::cli

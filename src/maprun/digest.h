// The source digest of a plain-directory map: the Git tree id the directory would have, as the map's digest
// and the coverage of its source_binding question.
#pragma once

#include <optional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"
#include "maprun/settings.h"

namespace tovrik::maprun {

struct DigestOutcome {
  std::optional<mapdoc::Digest> digest;
  std::optional<mapdoc::Coverage> binding;  // the source_binding coverage at "."
  base::Error err;
};

// Disabled by the settings: no digest, binding "unknown" with ["source_digest_disabled"]. A directory that
// cannot be opened: "unknown" with ["unreadable_entry"]. A stopped digest (a limit, an unreadable entry): no
// digest, "unknown" with its reason. A partial one: the digest and "partial" with its reasons; else the digest
// and "complete". Only an error of the computation itself (cancellation) comes back as `err`.
DigestOutcome DirectorySourceDigest(const base::Context& ctx, const std::string& dir,
                                    const ResolvedMapSettings& settings);

// Whether an automatic source looks for a Git repository at `dir` and may find one: an entry named ".git"
// (directory, file or link, not followed) is directly in it, or it is a bare repository (`HEAD` a regular file and
// `objects` a directory). A run that then reads Git never needs the directory's digest.
bool MayBeGitRoot(const std::string& dir);

}  // namespace tovrik::maprun

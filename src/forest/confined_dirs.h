// The directories of a forest as a scan of one of its roots sees them: every directory named by absolute path
// is opened through the forest's confined root, so a `.git` pointer, a `commondir` file or an alternates list
// that names a place outside the forest leads nowhere, and no link is followed on the way.
#pragma once

#include <memory>
#include <string>

#include "platform/fs.h"

namespace tovrik::forest {

// Refusals of a directory outside the forest wrap this error.
inline const base::Error ErrOutsideForest = base::NewSentinel("outside the forest directory");

// `forestDir` is the absolute, clean path `root` was opened on. Relative paths are read against it. `Canonical`
// resolves no link: a path that is not inside the forest, or that holds a link, is refused.
std::shared_ptr<platform::Directories> NewForestDirectories(std::shared_ptr<platform::FileSystem> root,
                                                            std::string forestDir);

}  // namespace tovrik::forest

// The confined directory handle that the digest and forest discovery read through: the file-system seam for
// files, listings and metadata, plus the reading of symbolic-link targets, which the seam does not offer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fs.h"

namespace tovrik::treehash {

// Reads the target of the symbolic link at a root-relative path; a link on the way to it is refused. A target
// longer than `limit` bytes fails with ErrLinkTargetTooLong.
using LinkReader = std::function<base::Result<std::string>(std::string_view path, size_t limit)>;

inline const base::Error ErrLinkTargetTooLong = base::NewSentinel("symbolic link target too long");
inline const base::Error ErrNoLinkReader = base::NewSentinel("symbolic links cannot be read below this root");

struct Root {
  std::shared_ptr<platform::FileSystem> fs;
  LinkReader readLink;  // may be empty: every link read then fails with ErrNoLinkReader
};

// A root over the directory `dir` on disk (made absolute), confined as platform::NewOSFileSystem confines.
base::Result<Root> OpenRoot(const std::string& dir);

}  // namespace tovrik::treehash

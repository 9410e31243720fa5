// The confined directory handle that the digest and forest discovery read through: the file-system seam, with
// its link reading and its listings that carry each entry's metadata, behind functions a test can replace.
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

inline const base::Error& ErrLinkTargetTooLong = platform::ErrLinkTargetTooLong;
inline const base::Error ErrNoLinkReader = base::NewSentinel("symbolic links cannot be read below this root");

// One directory entry with its metadata, links not followed.
struct ListedInfo {
  std::string name;
  platform::FileInfo info;
};
// Lists a root-relative directory with every entry's metadata in one pass (what ReadDir and an Lstat per entry
// give, for a fraction of the system calls), sorted by name in byte order.
using DirLister = std::function<base::Result<std::vector<ListedInfo>>(std::string_view path)>;

struct Root {
  std::shared_ptr<platform::FileSystem> fs;
  LinkReader readLink;  // may be empty: every link read then fails with ErrNoLinkReader
  DirLister listDir;    // may be empty: fs.ReadDir and fs.Lstat serve instead
};

// A root over the directory `dir` on disk (made absolute), confined as platform::NewOSFileSystem confines.
base::Result<Root> OpenRoot(const std::string& dir);
// The same over the directory `dir` of `dirs`.
base::Result<Root> OpenRootIn(platform::Directories& dirs, const std::string& dir);

}  // namespace tovrik::treehash

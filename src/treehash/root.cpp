#include "treehash/root.h"

#include <utility>
#include <vector>

#include "base/path.h"

namespace tovrik::treehash {

base::Result<Root> OpenRoot(const std::string& dir) { return OpenRootIn(*platform::OSDirectories(), dir); }

base::Result<Root> OpenRootIn(platform::Directories& dirs, const std::string& dir) {
  auto absolute = dirs.Absolute(dir);
  // A working directory that cannot be named leaves a relative root as given: opening it may still work.
  const std::string abs = absolute.ok() ? base::path::Clean(*absolute) : dir;
  TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> fs, dirs.OpenDir(abs));
  Root root;
  root.fs = fs;
  root.readLink = [fs](std::string_view path, size_t limit) { return fs->ReadLink(path, limit); };
  root.listDir = [fs](std::string_view path) -> base::Result<std::vector<ListedInfo>> {
    TOVRIK_ASSIGN_OR_RETURN(std::vector<platform::DirEntry> entries, fs->ReadDir(path));
    std::vector<ListedInfo> out;
    out.reserve(entries.size());
    for (platform::DirEntry& e : entries) {
      ListedInfo li;
      if (e.info) {
        li.info = *e.info;
      } else {
        // The listing could not take this entry's metadata (it went away, or is unreadable): ask again, so the
        // caller gets that entry's own error.
        const std::string child = path.empty() || path == "." ? e.name : std::string(path) + "/" + e.name;
        TOVRIK_ASSIGN_OR_RETURN(li.info, fs->Lstat(child));
      }
      li.name = std::move(e.name);
      out.push_back(std::move(li));
    }
    return out;
  };
  return root;
}

}  // namespace tovrik::treehash

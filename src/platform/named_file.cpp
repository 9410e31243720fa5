/*
 * Opens a file the caller names and reads it whole within a byte limit. Opening first looks the
 * entry up and then opens it below its directory; the handle is passed on for reading, which
 * advances its own offset chunk by chunk and stops when the context is cancelled.
 */
#include "platform/named_file.h"

#include <algorithm>
#include <span>

#include "base/path.h"

namespace tovrik::platform {

base::Result<FileHandle> OpenNamedFile(Directories& dirs, const std::string& path, const std::string& label) {
  const auto refused = [&] { return base::WrapWithText(ErrNotPlainFile, label + " must be a regular file"); };
  // A name ending in "/" names a directory, whatever it would name without the slash (the system would follow a
  // final link to a directory here): never a file to read.
  if (!path.empty() && path.back() == '/') return refused();
  TOVRIK_ASSIGN_OR_RETURN(FileInfo found, dirs.Lstat(path));
  if (!found.IsRegular()) return refused();
  TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<FileSystem> dir, dirs.OpenDir(base::path::Dir(path)));
  auto file = dir->Open(base::path::Base(path));
  if (!file.ok()) {
    // The lookup saw a regular file, so these errors mean the entry changed before the open.
    if (base::Is(file.error(), ErrNotRegular) || base::Is(file.error(), ErrSymlink)) {
      return base::WrapWithText(file.error(), label + " must be a regular file without reparse points");
    }
    return file.error();
  }
  return file;
}

base::Result<std::string> ReadNamedFile(const base::Context& ctx, File& file, int64_t limit, const std::string& label) {
  const auto too_large = [&] {
    return base::WrapWithText(ErrFileTooLarge, label + " exceeds " + std::to_string(limit) + "-byte limit");
  };
  if (file.Info().size > limit) return too_large();
  int64_t offset = 0;
  // One byte beyond the limit is requested to tell a full file from an oversized one: with limit
  // 100, receiving 101 bytes shows that the file outgrew its recorded size.
  auto bytes = ReadUpTo(
      [&](std::span<uint8_t> buf) -> base::Result<size_t> {
        if (base::Error err = ctx.Err()) return err;
        TOVRIK_ASSIGN_OR_RETURN(size_t n, file.ReadAt(buf.first(std::min(buf.size(), kNamedReadChunk)), offset));
        offset += static_cast<int64_t>(n);
        return n;
      },
      limit + 1, file.Info().size, /*hint_checked=*/true);
  if (!bytes.ok()) return bytes.error();
  if (static_cast<int64_t>(bytes->size()) > limit) return too_large();
  return bytes;
}

}  // namespace tovrik::platform

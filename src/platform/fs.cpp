#include "platform/fs.h"

#include <algorithm>
#include <string>

namespace tovrik::platform {

base::Result<std::vector<std::string_view>> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty() || path == ".") return parts;
  if (path.front() == '/') return base::Wrap(ErrInvalidPath, "absolute path");
  if (path.find('\0') != std::string_view::npos) return base::Wrap(ErrInvalidPath, "path holds NUL");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") return base::Wrap(ErrInvalidPath, "path climbs above the root");
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

base::Result<size_t> ReadFullAt(File& file, std::span<uint8_t> buf, int64_t offset) {
  size_t done = 0;
  while (done < buf.size()) {
    auto n = file.ReadAt(buf.subspan(done), offset + static_cast<int64_t>(done));
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

base::Result<std::string> ReadAllBounded(File& file, int64_t limit) {
  if (limit < 0) limit = 0;
  std::string out;
  // Start from the size the metadata claims, but never trust it for more than the bound.
  int64_t hint = std::min<int64_t>(file.Info().size, limit);
  out.resize(static_cast<size_t>(std::min<int64_t>(hint, int64_t{1} << 20)) + 1);
  size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (static_cast<int64_t>(used) > limit) break;
      size_t grow = std::min<size_t>(std::max<size_t>(out.size(), 4096), size_t{64} << 20);
      out.resize(std::min<size_t>(out.size() + grow, static_cast<size_t>(limit) + 1));
    }
    auto n = file.ReadAt(std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()) + used, out.size() - used),
                         static_cast<int64_t>(used));
    if (!n.ok()) return base::Wrap(n.error(), "read " + file.Path());
    if (*n == 0) break;
    used += *n;
    if (static_cast<int64_t>(used) > limit) break;
  }
  if (static_cast<int64_t>(used) > limit) {
    return base::Wrap(ErrFileTooLarge, "read " + file.Path() + ": more than " + std::to_string(limit) + " bytes");
  }
  out.resize(used);
  return out;
}

base::Result<std::string> ReadFileBounded(FileSystem& fs, std::string_view path, int64_t limit) {
  auto file = fs.Open(path);
  if (!file.ok()) return file.error();
  return ReadAllBounded(**file, limit);
}

}  // namespace tovrik::platform

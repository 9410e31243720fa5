#include "scanner/bounded_read.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "base/context.h"
#include "gitvault/ioutil/io.h"

namespace tovrik::scanner {

const base::Error kErrRegistryRead = base::NewSentinel("cannot read selected registry configuration");

base::Error recoverable(const base::Error& err) {
  if (!err) return err;
  if (base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded)) return err;
  static const auto kMark = std::make_shared<const recoverableFileError>();
  return base::WithDetail(err.message(), kMark, err);
}

bool isRecoverableFileError(const base::Error& err) {
  if (!err) return false;
  return base::As<recoverableFileError>(err) != nullptr || base::Is(err, kErrRegistryRead);
}

namespace {

base::Error WithPath(const base::Error& cause, const char* verb, std::string_view path) {
  return base::WrapWithText(cause, std::string(verb) + " " + std::string(path) + ": " + cause.message());
}

}  // namespace

base::Result<std::string> readAllBounded(gitvault::ioutil::Reader& reader, int64_t limit, int64_t hint) {
  bool ended = false;
  return platform::ReadUpTo(
      [&](std::span<uint8_t> buf) -> base::Result<size_t> {
        // A stream may end with its last bytes; the end is then reported on the next call.
        if (ended) return size_t{0};
        auto r = reader.Read(buf.data(), buf.size());
        if (r.err) {
          if (!base::Is(r.err, gitvault::ioutil::ErrEndOfStream)) return r.err;
          ended = true;
        }
        // A reader that makes no progress without an error ends the stream rather than spin.
        return r.n;
      },
      limit, hint);
}

base::Result<platform::FileHandle> openRegular(platform::FileSystem& root, std::string_view path) {
  return root.Open(path);
}

namespace {

// The read of an opened file, from its check on.
base::Result<BoundedRead> ReadOpened(const platform::FileHandle& file, std::string_view path, int64_t limit) {
  // The handle's metadata was taken right after the open (fstat).
  const platform::FileInfo& opened = file->Info();
  if (!opened.IsRegular()) {
    return recoverable(base::NewError("read " + std::string(path) + ": file changed to a non-regular file"));
  }
  const int64_t want = limit == std::numeric_limits<int64_t>::max() ? limit : limit + 1;
  auto data = platform::ReadPrefix(*file, want);
  if (!data.ok()) return recoverable(WithPath(data.error(), "read", path));
  BoundedRead out;
  out.truncated = static_cast<int64_t>(data->size()) > limit;
  out.content = std::move(data).value();
  out.size = opened.size;
  return out;
}

// The same read into a reused buffer: the first read asks for the size the open reported and one byte more (so
// a file that has not grown ends with it, in one read), and the room doubles while the file goes on, up to
// limit + 1 bytes.
base::Result<BufferedRead> ReadOpenedInto(const platform::FileHandle& file, std::string_view path, int64_t limit,
                                          ReadBuffer& buffer) {
  const platform::FileInfo& opened = file->Info();
  if (!opened.IsRegular()) {
    return recoverable(base::NewError("read " + std::string(path) + ": file changed to a non-regular file"));
  }
  BufferedRead out;
  out.size = opened.size;
  const int64_t want = limit == std::numeric_limits<int64_t>::max() ? limit : limit + 1;
  if (want <= 0) {
    out.truncated = limit < 0;  // as for any read: the bytes read (none) are more than a negative limit
    return out;
  }
  const int64_t first = std::min<int64_t>({want, std::max<int64_t>(opened.size, 0) + 1, int64_t{1} << 20});
  size_t room = static_cast<size_t>(first);
  char* at = buffer.Reserve(room);
  size_t used = 0;
  for (;;) {
    auto n = file->ReadAt(std::span<uint8_t>(reinterpret_cast<uint8_t*>(at) + used, room - used),
                          static_cast<int64_t>(used));
    if (!n.ok()) return recoverable(WithPath(n.error(), "read", path));
    if (*n == 0) break;
    used += *n;
    // A read that came up short exactly at the size the open reported has met the end of a file that has not
    // grown: asking again would only return nothing.
    if (used < room && static_cast<int64_t>(used) == opened.size) break;
    if (used < room) continue;
    if (static_cast<int64_t>(room) >= want) break;
    room = static_cast<size_t>(std::min<int64_t>(want, static_cast<int64_t>(room) * 2));
    at = buffer.Reserve(room, used);
  }
  out.content = std::string_view(at, used);
  out.truncated = static_cast<int64_t>(used) > limit;
  return out;
}

// The checks of readBoundedSize before its open.
base::Error CheckBeforeOpen(platform::FileSystem& root, std::string_view path) {
  auto info = root.Lstat(path);
  if (!info.ok()) return recoverable(WithPath(info.error(), "inspect", path));
  if (!info->IsRegular()) return recoverable(base::NewError("read " + std::string(path) + ": not a regular file"));
  return base::Error();
}

// The open of readBoundedSize, its failures named as there.
base::Result<platform::FileHandle> OpenChecked(platform::FileSystem& root, std::string_view path) {
  auto file = openRegular(root, path);
  if (file.ok()) return file;
  const base::Error& err = file.error();
  if (base::Is(err, platform::ErrNotRegular) || base::Is(err, platform::ErrSymlink)) {
    // Swapped for a link, pipe or device between the type check and the open.
    return recoverable(base::WrapWithText(err, "read " + std::string(path) + ": file changed to a non-regular file"));
  }
  return recoverable(WithPath(err, "open", path));
}

}  // namespace

char* ReadBuffer::Reserve(size_t n, size_t keep) {
  if (n <= capacity_) return data_.get();
  // Half as much again at least, so that files of growing sizes cost few allocations; default-initialised: the
  // bytes are not cleared, the read writes them.
  const size_t room = std::max(n, capacity_ + capacity_ / 2);
  std::unique_ptr<char[]> grown(new char[room]);
  if (keep > 0) std::memcpy(grown.get(), data_.get(), keep);
  data_ = std::move(grown);
  capacity_ = room;
  return data_.get();
}

base::Result<BufferedRead> readJobFileInto(platform::FileSystem& root, std::string_view path, bool listed,
                                           int64_t limit, ReadBuffer& buffer) {
  if (limit < -1) limit = -1;
  if (listed) {
    auto file = openRegular(root, path);
    if (file.ok()) return ReadOpenedInto(*file, path, limit, buffer);
  }
  TOVRIK_RETURN_IF_ERROR(CheckBeforeOpen(root, path));
  auto file = OpenChecked(root, path);
  if (!file.ok()) return file.error();
  return ReadOpenedInto(*file, path, limit, buffer);
}

base::Result<BoundedRead> readBoundedSize(platform::FileSystem& root, std::string_view path, int64_t limit) {
  // A limit of -1 reads nothing but still reports the size (a reader asking for 0 bytes).
  if (limit < -1) limit = -1;
  TOVRIK_RETURN_IF_ERROR(CheckBeforeOpen(root, path));
  auto file = OpenChecked(root, path);
  if (!file.ok()) return file.error();
  return ReadOpened(*file, path, limit);
}

base::Result<BoundedRead> readListedFile(platform::FileSystem& root, std::string_view path, int64_t limit) {
  if (limit < -1) limit = -1;
  auto file = openRegular(root, path);
  if (!file.ok()) return readBoundedSize(root, path, limit);
  return ReadOpened(*file, path, limit);
}

base::Result<BoundedRead> readJobFile(platform::FileSystem& root, std::string_view path, bool listed, int64_t limit) {
  return listed ? readListedFile(root, path, limit) : readBoundedSize(root, path, limit);
}

}  // namespace tovrik::scanner

#include "scanner/bounded_read.h"

#include <algorithm>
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

// A platform file read from its start as a stream.
class FileStream final : public gitvault::ioutil::Reader {
 public:
  explicit FileStream(platform::File& f) : f_(f) {}
  gitvault::ioutil::IoResult Read(uint8_t* p, size_t len) override {
    if (len == 0) return {};
    auto n = f_.ReadAt(std::span<uint8_t>(p, len), offset_);
    if (!n.ok()) return {0, n.error()};
    if (*n == 0) return {0, gitvault::ioutil::ErrEndOfStream};
    offset_ += static_cast<int64_t>(*n);
    return {*n, base::Error()};
  }

 private:
  platform::File& f_;
  int64_t offset_ = 0;
};

base::Error WithPath(const base::Error& cause, const char* verb, std::string_view path) {
  return base::WrapWithText(cause, std::string(verb) + " " + std::string(path) + ": " + cause.message());
}

}  // namespace

base::Result<std::string> readAllBounded(gitvault::ioutil::Reader& reader, int64_t limit, int64_t hint) {
  std::string buf;
  if (limit <= 0) return buf;
  constexpr int64_t kMaxFirst = 1048577;
  int64_t cap = std::min({limit, hint, kMaxFirst});
  if (cap <= 0) cap = std::min<int64_t>(limit, 512);
  buf.resize(static_cast<size_t>(cap));
  size_t used = 0;
  for (;;) {
    while (used < buf.size()) {
      auto r = reader.Read(reinterpret_cast<uint8_t*>(buf.data()) + used, buf.size() - used);
      used += r.n;
      if (r.err) {
        buf.resize(used);
        if (base::Is(r.err, gitvault::ioutil::ErrEndOfStream)) return buf;
        return r.err;
      }
      if (r.n == 0) {
        // A reader that makes no progress without an error: treat as the end rather than spin.
        buf.resize(used);
        return buf;
      }
    }
    const int64_t have = static_cast<int64_t>(buf.size());
    if (have >= limit) return buf;
    // Full but below the limit: probe one byte before growing, so an exact-size stream costs no second buffer.
    uint8_t probe = 0;
    auto r = reader.Read(&probe, 1);
    if (r.n == 0) {
      if (!r.err || base::Is(r.err, gitvault::ioutil::ErrEndOfStream)) return buf;
      return r.err;
    }
    int64_t grow = std::min(std::max<int64_t>(have, 512), limit - have);
    if (hint > have) grow = std::min(grow, std::max<int64_t>(hint - have, 1));
    grow = std::max<int64_t>(grow, 1);
    buf.resize(static_cast<size_t>(have + grow));
    buf[used++] = static_cast<char>(probe);
    if (r.err) {
      buf.resize(used);
      if (base::Is(r.err, gitvault::ioutil::ErrEndOfStream)) return buf;
      return r.err;
    }
  }
}

base::Result<platform::FileHandle> openRegular(platform::FileSystem& root, std::string_view path) {
  return root.Open(path);
}

base::Result<BoundedRead> readBoundedSize(platform::FileSystem& root, std::string_view path, int64_t limit) {
  // A limit of -1 reads nothing but still reports the size (a reader asking for 0 bytes).
  if (limit < -1) limit = -1;
  auto info = root.Lstat(path);
  if (!info.ok()) return recoverable(WithPath(info.error(), "inspect", path));
  if (!info->IsRegular()) return recoverable(base::NewError("read " + std::string(path) + ": not a regular file"));
  auto file = openRegular(root, path);
  if (!file.ok()) {
    const base::Error& err = file.error();
    if (base::Is(err, platform::ErrNotRegular) || base::Is(err, platform::ErrSymlink)) {
      // Swapped for a link, pipe or device between the type check and the open.
      return recoverable(base::WrapWithText(err, "read " + std::string(path) + ": file changed to a non-regular file"));
    }
    return recoverable(WithPath(err, "open", path));
  }
  // The handle's metadata was taken right after the open (fstat).
  const platform::FileInfo& opened = (*file)->Info();
  if (!opened.IsRegular()) {
    return recoverable(base::NewError("read " + std::string(path) + ": file changed to a non-regular file"));
  }
  FileStream stream(**file);
  const int64_t want = limit == std::numeric_limits<int64_t>::max() ? limit : limit + 1;
  auto data = readAllBounded(stream, want, opened.size);
  if (!data.ok()) return recoverable(WithPath(data.error(), "read", path));
  BoundedRead out;
  out.truncated = static_cast<int64_t>(data->size()) > limit;
  out.content = std::move(data).value();
  out.size = opened.size;
  return out;
}

}  // namespace tovrik::scanner

// The scan engine's bounded file reads and its marking of recoverable file errors.
//
// `readBoundedSize` is the one way a directory scan reads a file: below the confined scan root, without following
// links, refusing anything but a regular file (a FIFO or device never blocks the read: the open does not wait and
// the opened file is checked again), and never reading more than limit + 1 bytes. Every failure it returns is
// marked recoverable, so that the "continue" error policy can turn it into a skipped file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fs.h"

namespace tovrik::gitvault::ioutil {
class Reader;
}

namespace tovrik::scanner {

// The registry reader's read failure, which hides the path and cause; recoverable like a file error.
extern const base::Error kErrRegistryRead;  // "cannot read selected registry configuration"

// The mark of a recoverable file error; the marked error keeps the cause's text and lets callers test the cause.
class recoverableFileError : public base::ErrorDetail {};

// `err` marked recoverable; nil, cancellation and deadline errors are returned unchanged.
base::Error recoverable(const base::Error& err);
// Whether `err` (or anything it wraps) is marked recoverable, or is the registry read error.
bool isRecoverableFileError(const base::Error& err);

struct BoundedRead {
  std::string content;     // at most limit + 1 bytes from the start
  bool truncated = false;  // more than limit bytes were read
  int64_t size = 0;        // the size the opened file reports
};

// Reads at most limit + 1 bytes of `path` below `root`. Errors: "inspect %s: %w", "read %s: not a regular file",
// "open %s: %w", "stat %s: %w", "read %s: file changed to a non-regular file", "read %s: %w"; all recoverable.
base::Result<BoundedRead> readBoundedSize(platform::FileSystem& root, std::string_view path, int64_t limit);

// The same read of a file whose own look-up was just made by the directory walk that listed it as a regular file
// (`job::listedRegular`): that look-up stands for the first one here. The open never follows a link nor waits
// (a link, pipe or device swapped in since is refused by the check of the opened file, as below), and a failed
// open falls back to readBoundedSize, so every failure reads exactly as there.
base::Result<BoundedRead> readListedFile(platform::FileSystem& root, std::string_view path, int64_t limit);

// The bounded read of a job's file below the root (a job without a read of its own): readListedFile when the walk
// that made the job has just looked the file up (`listed`), else readBoundedSize.
base::Result<BoundedRead> readJobFile(platform::FileSystem& root, std::string_view path, bool listed, int64_t limit);

// A worker's read buffer, reused from file to file: a read allocates only for a file larger than any before it,
// and no byte is cleared before the read overwrites it.
class ReadBuffer {
 public:
  // Room for `n` bytes at data(); the first `keep` bytes stay as they were.
  char* Reserve(size_t n, size_t keep = 0);
  char* data() { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
};

// What readJobFileInto read: a view into the buffer, valid until the buffer's next read.
struct BufferedRead {
  std::string_view content;  // at most limit + 1 bytes from the start
  bool truncated = false;    // more than limit bytes were read
  int64_t size = 0;          // the size the opened file reports
};

// readJobFile into `buffer`: the same reads, checks and errors, without a string of its own for each file.
base::Result<BufferedRead> readJobFileInto(platform::FileSystem& root, std::string_view path, bool listed,
                                           int64_t limit, ReadBuffer& buffer);

// Opens `path` read-only below `root` (a regular file only).
base::Result<platform::FileHandle> openRegular(platform::FileSystem& root, std::string_view path);

// At most `limit` bytes of a stream from its start; the end of the stream is not an error. The first buffer holds
// min(limit, hint, 1048577) bytes, so a stream that matches its hint costs one allocation and a one-byte probe.
base::Result<std::string> readAllBounded(gitvault::ioutil::Reader& reader, int64_t limit, int64_t hint);

}  // namespace tovrik::scanner

// A file that the caller names by path (an input given on the command line, a report attached to a map run): the
// one way such a file is opened and read. It goes through `Directories`, so a test can give the in-memory file
// system.
//
//   TOVRIK_ASSIGN_OR_RETURN(platform::FileHandle file, platform::OpenNamedFile(dirs, path, "rules file"));
//   TOVRIK_ASSIGN_OR_RETURN(std::string bytes, platform::ReadNamedFile(ctx, *file, 262144, "rules file"));
//
// The path must name a plain regular file: it is looked up without following a final link, then opened below its
// own directory without following any link and without blocking on a named pipe, so what was checked is what is
// read. Messages name the input by the caller's label ("SARIF report must be a regular file").
#pragma once

#include <cstdint>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "platform/fs.h"

namespace tovrik::platform {

// The named entry is no plain regular file: a directory, a link, a named pipe, a socket, a device, or a name
// ending in "/" (which names a directory, whatever it would name without the slash).
inline const base::Error ErrNotPlainFile = base::NewSentinel("not a plain regular file");

// The chunk in which a named file is read; the context is checked before each one.
inline constexpr size_t kNamedReadChunk = 32768;

// The open file `path` names (absolute, or relative to the working directory of `dirs`). Fails with:
// - the lookup's error ("lstat <path>: <system message>", Directories::Lstat);
// - "<label> must be a regular file" (wrapping ErrNotPlainFile) when the path names anything but a regular file;
// - the error of opening its directory (Directories::OpenDir);
// - "<label> must be a regular file without reparse points" (wrapping the open's ErrNotRegular or ErrSymlink)
//   when the entry was replaced by a directory, a link or another irregular file after the lookup;
// - the open's own error otherwise.
base::Result<FileHandle> OpenNamedFile(Directories& dirs, const std::string& path, const std::string& label);

// The whole of `file`, at most `limit` bytes (0 to INT64_MAX - 1) both by the size it had when opened and by the
// bytes read: a larger file fails with "<label> exceeds <limit>-byte limit" (wrapping ErrFileTooLarge), also when
// it grows while it is read; at most limit + 1 bytes are ever asked for. A read error is returned as it is (the
// system's error naming the file and its cause); a cancelled context's error likewise.
base::Result<std::string> ReadNamedFile(const base::Context& ctx, File& file, int64_t limit, const std::string& label);

}  // namespace tovrik::platform

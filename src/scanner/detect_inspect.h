// Single-file inspection: what the command line shows about one file. Inside a Git repository the committed blob
// is inspected (at HEAD or the chosen revision or tree) with the repository's attribute files applied; outside
// one, the file is read from disk.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "scanner/options.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::platform {
class Directories;
}

namespace tovrik::scanner {

struct Inspection {
  std::string Path;     // Git: the path in the repository; directory: the base name
  int64_t Size = 0;     // the blob's recorded size, or the opened file's size
  std::string Content;  // Git: at most 128 KiB; directory: the whole file up to 1 MiB, else its first 128 KiB
  std::string Language;
  std::string Strategy;
  bool Generated = false;
  bool Vendored = false;
  bool Documentation = false;
  bool Binary = false;
};

// Options read: MaxFileBytes, Source, Revision, Tree.
base::Result<Inspection> Inspect(const base::Context& ctx, const std::string& path, const Options& options);
// The same with every path reached through `dirs`.
base::Result<Inspection> InspectIn(const base::Context& ctx, platform::Directories& dirs, const std::string& path,
                                   const Options& options);

}  // namespace tovrik::scanner

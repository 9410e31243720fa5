#include "cli/input_file.h"

#include <cctype>
#include <cstring>

#include "base/path.h"
#include "platform/system.h"

namespace tovrik::cli {

base::Error requireRegularInput(const std::string& path, const std::string& label) {
  const platform::PathLookup found = platform::LookupPath(path, false);
  if (found.err != 0) {
    std::string cause = std::strerror(found.err);
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return base::NewError("lstat " + path + ": " + cause);
  }
  if (!found.regular) return base::NewError(label + " must be a regular file");
  return base::Error();
}

base::Result<platform::FileHandle> openInputFile(const std::string& path, const std::string& label) {
  TOVRIK_RETURN_IF_ERROR(requireRegularInput(path, label));
  auto fs = platform::NewOSFileSystem(base::path::Dir(path));
  if (!fs.ok()) return fs.error();
  auto file = (*fs)->Open(base::path::Base(path));
  if (!file.ok()) {
    if (base::Is(file.error(), platform::ErrNotRegular) || base::Is(file.error(), platform::ErrSymlink)) {
      return base::WrapWithText(file.error(), label + " must be a regular file without reparse points");
    }
    return file.error();
  }
  if (!(*file)->Info().IsRegular()) {
    return base::WrapWithText(platform::ErrNotRegular, label + " must be a regular file");
  }
  return file;
}

}  // namespace tovrik::cli

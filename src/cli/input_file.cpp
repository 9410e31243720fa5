#include "cli/input_file.h"

#include <cctype>
#include <cstring>

#include "base/path.h"
#include "json/lenient.h"
#include "platform/system.h"

namespace tovrik::cli {

base::Error requireRegularInput(const std::string& path, const std::string& label) {
  // A name ending in "/" names a directory, whatever it would name without the slash (the system would follow a
  // final link to a directory here): never a file to read.
  if (!path.empty() && path.back() == '/') return base::NewError(label + " must be a regular file");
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

std::optional<std::vector<std::string>> lenientTextMembers(std::string_view bytes,
                                                           std::span<const std::string_view> fields) {
  json::Lenient in(bytes);
  // A top-level null decodes to nothing and any other value does not fit the record: either way, none.
  const base::Result<bool> null = in.NextIsNull();
  if (!null.ok() || *null) return std::nullopt;
  std::vector<std::string> values(fields.size());
  if (in.Object(fields, [&](size_t field) { return in.Text(values[field]); }) || in.Finish()) return std::nullopt;
  return values;
}

bool isProfileDocument(std::string_view bytes) {
  static constexpr std::string_view kFields[] = {"schema_version", "root"};
  const auto members = lenientTextMembers(bytes, kFields);
  return members && !(*members)[0].empty() && !(*members)[1].empty();
}

}  // namespace tovrik::cli

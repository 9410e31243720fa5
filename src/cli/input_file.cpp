/*
 * Opens files named on the command line and reads a few top-level text members from a JSON
 * document, enough to tell a saved profile report from other documents by its shape.
 */
#include "cli/input_file.h"

#include "json/lenient.h"
#include "platform/named_file.h"

namespace tovrik::cli {

base::Result<platform::FileHandle> openInputFile(const std::string& path, const std::string& label,
                                                 platform::Directories& dirs) {
  return platform::OpenNamedFile(dirs, path, label);
}

std::optional<std::vector<std::string>> lenientTextMembers(std::string_view bytes,
                                                           std::span<const std::string_view> fields) {
  json::Lenient in(bytes);
  // A top-level null decodes to nothing and any other value does not fit the record: either way, none.
  const base::Result<bool> null = in.NextIsNull();
  if (!null.ok() || *null) return std::nullopt;
  std::vector<std::string> values(fields.size());
  // Each step yields an error that counts as true, so Finish runs just when the object was read,
  // and it refuses anything that follows the object.
  if (in.Object(fields, [&](size_t field) { return in.Text(values[field]); }) || in.Finish()) return std::nullopt;
  return values;
}

bool isProfileDocument(std::string_view bytes) {
  static constexpr std::string_view kFields[] = {"schema_version", "root"};
  const auto members = lenientTextMembers(bytes, kFields);
  // The positions follow the order of kFields.
  return members && !(*members)[0].empty() && !(*members)[1].empty();
}

std::string documentKind(std::string_view bytes) {
  static constexpr std::string_view kFields[] = {"kind"};
  const auto members = lenientTextMembers(bytes, kFields);
  return members ? (*members)[0] : "";
}

}  // namespace tovrik::cli

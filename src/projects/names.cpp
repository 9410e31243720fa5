#include <algorithm>
#include <array>
#include <string>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "projects/internal.h"
#include "projects/projects.h"

namespace tovrik::projects {
namespace internal {

std::string_view BaseName(std::string_view p) { return base::path::Base(p); }

std::string DirOf(std::string_view p) { return base::path::Dir(p); }

std::string LowerExt(std::string_view path) { return base::ToLowerASCII(base::path::Ext(path)); }

std::string_view Trim(std::string_view s) { return base::unicode::TrimSpace(s); }

}  // namespace internal

using internal::BaseName;

bool isMSBuildProjectExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 8> kExts = {".proj",   ".csproj",  ".fsproj",  ".vbproj",
                                                            ".shproj", ".sqlproj", ".vcxproj", ".wixproj"};
  return std::find(kExts.begin(), kExts.end(), ext) != kExts.end();
}

bool IsDotnet(std::string_view path) {
  // The base name with a backslash read as a slash, found without rewriting the path.
  std::string_view name = path;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  if (path.empty()) {
    name = ".";
  } else if (name.empty()) {
    name = "/";
  } else if (const size_t cut = name.find_last_of("/\\"); cut != std::string_view::npos) {
    name.remove_prefix(cut + 1);
  }
  const std::string base = base::ToLowerASCII(name);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    const std::string_view ext = std::string_view(base).substr(dot);
    if (ext == ".sln" || ext == ".slnf" || ext == ".slnx" || isMSBuildProjectExtension(ext)) return true;
  }
  static constexpr std::array<std::string_view, 6> kNames = {"global.json",
                                                             "nuget.config",
                                                             "packages.config",
                                                             "directory.build.props",
                                                             "directory.build.targets",
                                                             "directory.packages.props"};
  return std::find(kNames.begin(), kNames.end(), base) != kNames.end();
}

bool IsJVM(std::string_view path) {
  static constexpr std::array<std::string_view, 8> kNames = {"pom.xml",           "toolchains.xml",
                                                             "build.gradle",      "build.gradle.kts",
                                                             "settings.gradle",   "settings.gradle.kts",
                                                             "gradle.properties", "gradle-wrapper.properties"};
  const std::string_view base = BaseName(path);
  return std::find(kNames.begin(), kNames.end(), base) != kNames.end();
}

namespace internal {

std::string_view FilenameOnlyKind(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kKinds = {{
      {"go.mod", "go"},
      {"go.work", "workspace"},
      {"Gemfile", "bundler"},
      {"setup.py", "python"},
      {"setup.cfg", "python"},
      {"pyproject.toml", "python"},
      {"requirements.txt", "python"},
      {"Cargo.toml", "cargo"},
      {"package.json", "npm"},
      {"composer.json", "composer"},
  }};
  const std::string_view base = BaseName(path);
  for (const auto& [name, kind] : kKinds) {
    if (base == name) return kind;
  }
  return {};
}

}  // namespace internal

using internal::FilenameOnlyKind;

bool IsManifest(std::string_view path) { return IsDotnet(path) || IsJVM(path) || !FilenameOnlyKind(path).empty(); }

}  // namespace tovrik::projects

/*
 * Decides from the last component of a path, without reading content, whether a file is a
 * manifest. IsManifest joins three tests: IsDotnet isolates the name itself and ignores ASCII
 * case, while IsJVM and FilenameOnlyKind look up the result of BaseName in tables by exact match.
 * The tables are constant and no call leaves state behind, so the tests can run in any order.
 */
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

namespace {

// Entries must stay lower-case with their dot: isMSBuildProjectExtension compares them byte for
// byte, while IsDotnet folds case.
constexpr std::array<std::string_view, 8> kMSBuildProjectExtensions = {".proj",   ".csproj",  ".fsproj",  ".vbproj",
                                                                       ".shproj", ".sqlproj", ".vcxproj", ".wixproj"};

// Whether `s` equals one of the lower-case `texts` under ASCII case folding.
template <size_t N>
bool FoldedIn(std::string_view s, const std::array<std::string_view, N>& texts) {
  return std::any_of(texts.begin(), texts.end(),
                     [s](std::string_view t) { return s.size() == t.size() && base::EqualFoldASCII(s, t); });
}

}  // namespace

bool isMSBuildProjectExtension(std::string_view ext) {
  // An exact match, so ".csproj" is found but ".CSPROJ" and "csproj" are not; callers lower-case
  // first.
  return std::find(kMSBuildProjectExtensions.begin(), kMSBuildProjectExtensions.end(), ext) !=
         kMSBuildProjectExtensions.end();
}

bool IsDotnet(std::string_view path) {
  // The base name with a backslash read as a slash, found without rewriting the path.
  std::string_view name = path;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  // An empty path and one made only of separators both leave `name` empty here, so the original
  // path tells them apart. Neither substitute matches a table below.
  if (path.empty()) {
    name = ".";
  } else if (name.empty()) {
    name = "/";
  } else {
    // Walks back to the last separator of either sort: for "src\App.CsProj/" the trailing slash is
    // already gone, `start` stops at 4 and "App.CsProj" remains.
    size_t start = name.size();
    while (start > 0 && name[start - 1] != '/' && name[start - 1] != '\\') --start;
    name.remove_prefix(start);
  }
  // The name and its extension are compared under ASCII case folding, as lower-cased texts: nothing is copied.
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    // Only the text from the last dot counts: "Directory.Build.props" yields ".props", which is no
    // listed extension, so it falls through to the whole-name test.
    const std::string_view ext = name.substr(dot);
    static constexpr std::array<std::string_view, 3> kSolutions = {".sln", ".slnf", ".slnx"};
    if (FoldedIn(ext, kSolutions) || FoldedIn(ext, kMSBuildProjectExtensions)) return true;
  }
  static constexpr std::array<std::string_view, 6> kNames = {"global.json",
                                                             "nuget.config",
                                                             "packages.config",
                                                             "directory.build.props",
                                                             "directory.build.targets",
                                                             "directory.packages.props"};
  return FoldedIn(name, kNames);
}

bool IsJVM(std::string_view path) {
  static constexpr std::array<std::string_view, 8> kNames = {"pom.xml",           "toolchains.xml",
                                                             "build.gradle",      "build.gradle.kts",
                                                             "settings.gradle",   "settings.gradle.kts",
                                                             "gradle.properties", "gradle-wrapper.properties"};
  const std::string_view base = BaseName(path);
  // Whole names are compared, which is why "build.gradle" and "build.gradle.kts" each need an
  // entry, and "POM.xml" is not matched.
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
  // The empty view means no match, and IsManifest relies on that, so no table entry may have an
  // empty kind.
  return {};
}

}  // namespace internal

using internal::FilenameOnlyKind;

bool IsManifest(std::string_view path) { return IsDotnet(path) || IsJVM(path) || !FilenameOnlyKind(path).empty(); }

}  // namespace tovrik::projects

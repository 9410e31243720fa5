// The Aspire alias watch. Any source of a C# project, and its project file, may declare project-wide aliases: a
// global using alias named `Projects` or `DistributedApplication`, or an MSBuild `Using` item with such an
// `Alias`, changes what the app host's Program.cs means, and the app host reader sees Program.cs alone. So while
// the scan runs the collector watches the other C# sources below every app host directory and the C# project
// files directly inside it; when the scan is over, the app host definition of every directory where an alias was
// found, where a watched file could not be inspected completely, or where the watch exceeded its budget, is
// withheld, with one omission and one diagnostic per directory.
//
// Budgets per app host directory: 512 watched files, 256 KiB per file, 4 MiB in all. Whether a directory
// overflows, and which issue it keeps (the smallest key: path, NUL, code), does not depend on arrival order.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "deployables/csharp_lexer.h"
#include "deployables/report.h"

namespace tovrik::deployables::internal {

inline constexpr int64_t kAspireAliasFiles = 512;
inline constexpr int64_t kAspireAliasFileBytes = 262144;
inline constexpr int64_t kAspireAliasDirectoryBytes = 4194304;

// The app host directories that watch the file: for a C# source every app host ancestor (own directory first),
// except its own directory when it is that directory's Program.cs; for a ".csproj" file its own directory when
// that is an app host directory. Any other file watches nothing.
std::vector<std::string> AspireAliasRoots(std::string_view path);

// The content holds "global" and "using", and also "Project", "Distributed" or a backslash.
bool PossibleAspireGlobalAlias(std::string_view content);
// Four consecutive tokens "global", "using", "Projects" or "DistributedApplication", "=".
bool HasGlobalAspireAlias(const std::vector<CsToken>& tokens);
// Whether a watched C# source declares a global alias; an error when it cannot be inspected completely.
base::Result<bool> InspectAspireAliasSource(std::string_view path, std::string_view content, int64_t size);
// Whether a project file that uses the Aspire app host SDK declares a `Using` alias of a bound name; an error when
// its encoding or XML is refused or such an alias is an MSBuild expansion. A DTD is refused, never expanded.
base::Result<bool> ProjectUsingAlias(std::string_view content);
// The path equals the directory or lies below it.
bool IsPathWithin(std::string_view path, std::string_view directory);

// The issue code a watched file raises, or empty for none: the inspection, run without the collector's lock.
std::string_view ClassifyAspireAliasSource(std::string_view path, int64_t size, std::string_view content);

struct AspireAliasObservation {
  std::string root;
  std::string path;
  std::string code;
};

// The collector's bookkeeping per app host directory; the collector's lock guards every call.
class AspireAliasWatch {
 public:
  // Counts the file into the directory's watch, or marks the directory overflowed (the file is then neither
  // counted nor to be inspected).
  bool Admit(const std::string& root, int64_t size);
  // Keeps the issue unless the directory holds one whose key is smaller or equal.
  void Record(AspireAliasObservation issue);
  // Withholds the app host definitions of the directories with an issue or an overflow.
  void Suppress(Report& report) const;

 private:
  std::map<std::string, int64_t> files_;
  std::map<std::string, int64_t> bytes_;
  std::map<std::string, AspireAliasObservation> issues_;
  std::set<std::string> overflow_;
};

}  // namespace tovrik::deployables::internal

/*
 * Turns file paths and declaration names into the fixed vocabulary used by the assessment. A
 * manifest path is first reduced to a filename pattern, and the pattern is then looked up in one
 * table for its ecosystem and kind. The same table answers which ecosystem names are valid, so
 * classification and validation cannot drift apart. The remaining functions are small predicates
 * and helpers for paths, roles, kinds and reason codes. Nothing changes after the static tables
 * are built on first use.
 */
#include "assessment/tables.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/records.h"
#include "pathrole/pathrole.h"

namespace tovrik::assessment {
namespace {

// The views point at string literals in the table, so they stay valid for the life of the program.
struct TableRow {
  std::string_view ecosystem;
  std::string_view kind;
};

// Lower-cased filename pattern -> ecosystem and kind.
const std::map<std::string, TableRow, std::less<>>& ManifestTable() {
  // Built on first call and never freed, so it stays usable during program shutdown. Keys must be
  // lower case, because classifyManifest folds the pattern before lookup. A "*" is matched as a
  // plain character: a wildcard row is reached only if manifestFilenameType returns that exact
  // pattern.
  static const auto* table = new std::map<std::string, TableRow, std::less<>>{
      {"package.json", {"npm", "manifest"}},
      {"go.mod", {"go", "manifest"}},
      {"go.work", {"go", "workspace"}},
      {"cargo.toml", {"cargo", "manifest"}},
      {"pyproject.toml", {"python", "manifest"}},
      {"setup.py", {"python", "manifest"}},
      {"setup.cfg", {"python", "manifest"}},
      {"pipfile", {"python", "manifest"}},
      {"requirements*.txt", {"python", "manifest"}},
      {"requirements/*.txt", {"python", "manifest"}},
      {"gemfile", {"ruby-bundler", "manifest"}},
      {"*.gemspec", {"ruby-gem", "manifest"}},
      {"application.rb", {"ruby-bundler", "configuration"}},
      {"composer.json", {"php-composer", "manifest"}},
      {"package.swift", {"swift-package", "manifest"}},
      {"pubspec.yaml", {"dart-pub", "manifest"}},
      {"mix.exs", {"elixir-mix", "manifest"}},
      {"rebar.config", {"erlang-rebar", "manifest"}},
      {"build.sbt", {"scala-sbt", "manifest"}},
      {"stack.yaml", {"haskell-stack", "manifest"}},
      {"*.cabal", {"haskell-cabal", "manifest"}},
      {"cmakelists.txt", {"cmake", "manifest"}},
      {"meson.build", {"meson", "manifest"}},
      {"configure.ac", {"autoconf", "manifest"}},
      {"deno.json", {"deno", "manifest"}},
      {"deno.jsonc", {"deno", "manifest"}},
      {"module.bazel", {"bazel-module", "manifest"}},
      {"workspace", {"bazel-workspace", "workspace"}},
      {"build.zig", {"zig-build", "manifest"}},
      {"project.toml", {"julia-project", "manifest"}},
      {"description", {"r-package", "manifest"}},
      {"deps.edn", {"clojure-deps", "manifest"}},
      {"project.clj", {"clojure-leiningen", "manifest"}},
      {"cpanfile", {"perl-cpanfile", "manifest"}},
      {"makefile.pl", {"perl-extutils", "manifest"}},
      {"kbuild", {"kbuild-kconfig", "manifest"}},
      {"kconfig", {"kbuild-kconfig", "configuration"}},
      {"*.csproj", {"nuget", "manifest"}},
      {"*.fsproj", {"nuget", "manifest"}},
      {"*.vbproj", {"nuget", "manifest"}},
      {"packages.config", {"nuget", "manifest"}},
      {"directory.packages.props", {"nuget", "configuration"}},
      {"nuget.config", {"nuget", "configuration"}},
      {"*.vcxproj", {"dotnet", "manifest"}},
      {"*.sqlproj", {"dotnet", "manifest"}},
      {"*.wixproj", {"dotnet", "manifest"}},
      {"*.shproj", {"dotnet", "manifest"}},
      {"*.proj", {"dotnet", "manifest"}},
      {"*.sln", {"dotnet", "solution"}},
      {"*.slnx", {"dotnet", "solution"}},
      {"*.slnf", {"dotnet", "solution"}},
      {"directory.build.props", {"dotnet", "configuration"}},
      {"directory.build.targets", {"dotnet", "configuration"}},
      {"global.json", {"dotnet", "toolchain"}},
      {"pom.xml", {"maven", "manifest"}},
      {"toolchains.xml", {"maven", "toolchain"}},
      {"build.gradle", {"gradle", "manifest"}},
      {"build.gradle.kts", {"gradle", "manifest"}},
      {"settings.gradle", {"gradle", "workspace"}},
      {"settings.gradle.kts", {"gradle", "workspace"}},
      {"gradle.properties", {"gradle", "configuration"}},
      {"gradle-wrapper.properties", {"gradle", "toolchain"}},
  };
  return *table;
}

// Accepts "requirements.txt" and "requirements-dev.txt" but not "requirements.in". The caller must
// pass a lower-case name.
bool isRequirementsName(std::string_view lower) {
  return lower.size() >= 12 && base::HasPrefix(lower, "requirements") && base::HasSuffix(lower, ".txt");
}

}  // namespace

// Collapses names that differ only in a project-specific part into one pattern, so "App.csproj"
// and "Lib.csproj" both give "*.csproj". The tests run from special to general, and a name that
// matches none is returned as it is.
std::string manifestFilenameType(std::string_view path) {
  std::string q(path);
  // Treats backslashes as separators too, so "src\App.csproj" is judged by "App.csproj".
  std::replace(q.begin(), q.end(), '\\', '/');
  const std::string b(base::path::Base(q));
  const std::string l = base::ToLowerASCII(b);
  // The manifest name test reads the base name after the last slash only, so a Git name such as
  // "requirements\x.txt" is a requirements file there; the same reading here keeps every accepted manifest
  // inside the table instead of making a group of its own per file name.
  const std::string own = base::ToLowerASCII(base::path::Base(path));
  if (isRequirementsName(l) || isRequirementsName(own)) return "requirements*.txt";
  // Looks only at the immediate parent directory: "requirements/dev.txt" matches,
  // "requirements/sub/dev.txt" does not.
  if (base::path::Base(base::path::Dir(path)) == "requirements" && base::HasSuffix(l, ".txt")) {
    return "requirements/*.txt";
  }
  static constexpr std::array<std::string_view, 13> kSuffixes = {".csproj",  ".fsproj",  ".vbproj", ".vcxproj",
                                                                 ".sqlproj", ".wixproj", ".shproj", ".proj",
                                                                 ".sln",     ".slnx",    ".slnf",   ".cabal",
                                                                 ".gemspec"};
  // Each suffix contains a single, leading dot, so at most one can match a name and the order of
  // the list does not matter. ".proj", for instance, does not match "App.csproj".
  for (std::string_view suffix : kSuffixes) {
    if (base::HasSuffix(l, suffix)) return "*" + std::string(suffix);
  }
  static constexpr std::array<std::string_view, 6> kFolded = {"global.json",
                                                              "nuget.config",
                                                              "packages.config",
                                                              "directory.build.props",
                                                              "directory.build.targets",
                                                              "directory.packages.props"};
  // These names come back in lower case, so different spellings share one pattern. Names outside
  // this list keep their own spelling in the result.
  if (std::find(kFolded.begin(), kFolded.end(), l) != kFolded.end()) return l;
  return b;
}

ManifestClass classifyManifest(std::string_view path) {
  ManifestClass c;
  c.pattern = manifestFilenameType(path);
  const auto& table = ManifestTable();
  // Folds case for the lookup only. "Cargo.toml" keeps that spelling as its pattern but finds the
  // "cargo.toml" row, giving cargo and manifest. An unlisted pattern still gets a result, with the
  // fallback ecosystem and the kind "manifest".
  auto it = table.find(base::ToLowerASCII(c.pattern));
  if (it == table.end()) {
    c.ecosystem = std::string(kOtherEcosystem);
    c.kind = "manifest";
  } else {
    c.ecosystem = std::string(it->second.ecosystem);
    c.kind = std::string(it->second.kind);
  }
  return c;
}

// No length limit is given here; callers add their own, as validRoot does.
bool validSelectedPath(std::string_view p) {
  static constexpr base::path::RelativeRule kSelected{.utf8 = true,
                                                      .backslash = true,
                                                      .controls = base::path::RelativeRule::Controls::kNul};
  return base::path::IsRootRelative(p, kSelected);
}

// "." stands for the root itself and is accepted apart from the path rule.
bool validRoot(std::string_view p, size_t limit) { return p.size() <= limit && (p == "." || validSelectedPath(p)); }

std::string parentDir(std::string_view p) { return base::path::Dir(p); }

// The counted set is tested first, so a kind found in both sets is counted. Anything in neither
// gets a separate result, which lets callers tell an unknown kind from one deliberately left out.
KindClass classifyDeclarationKind(std::string_view kind) {
  // The counted kinds are exactly the supported ecosystems of the declarations section.
  static const auto* counted = new std::set<std::string, std::less<>>(declarations::SupportedEcosystems().begin(),
                                                                      declarations::SupportedEcosystems().end());
  static const auto* known =
      new std::set<std::string, std::less<>>{"cargo-workspace",       "go-workspace",         "python-workspace",
                                             "configuration",         "dotnet-configuration", "jvm-configuration",
                                             "kbuild-kconfig-marker", "ruby-rails-app",       "solution"};
  if (counted->count(kind) != 0) return KindClass::kCounted;
  if (known->count(kind) != 0) return KindClass::kNotCounted;
  return KindClass::kUnclassified;
}

// Covers the kinds used in ManifestTable. A new kind in the table has to be added here as well.
bool isCandidateKind(std::string_view kind) {
  return kind == "manifest" || kind == "workspace" || kind == "solution" || kind == "configuration" ||
         kind == "toolchain";
}

// Validation refuses rows with a role outside this list, so a new role that roleOf can return must
// be added here too.
bool isProjectRole(std::string_view role) {
  return role == kPrimary || role == pathrole::kVendored || role == pathrole::kFixture || role == pathrole::kExample ||
         role == pathrole::kTest || role == pathrole::kDocs || role == pathrole::kTooling;
}

bool isManifestEcosystem(std::string_view eco) {
  // A linear scan, since the table is keyed by pattern and not by ecosystem. The comparison is
  // case-sensitive.
  for (const auto& [pattern, row] : ManifestTable()) {
    if (row.ecosystem == eco) return true;
  }
  return false;
}

bool isReasonCode(std::string_view s) {
  // Codes have 1 to 256 characters and no hyphen at either end: "not-run" passes and "-run" fails.
  // Repeated hyphens inside are allowed.
  if (s.empty() || s.size() > 256 || s.front() == '-' || s.back() == '-') return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::string roleOf(std::string_view path) {
  // The classifier takes a list of paths, so the single path is wrapped in a one-element array
  // that lives until the call returns.
  const std::string_view paths[] = {path};
  const std::string_view role = pathrole::Classify(std::span<const std::string_view>(paths));
  // An empty result means no special role was recognised, and the path then counts as primary.
  return role.empty() ? std::string(kPrimary) : std::string(role);
}

}  // namespace tovrik::assessment

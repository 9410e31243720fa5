// The one place where the ecosystem readers and resolvers are registered.
//
// To add an ecosystem: include its header below, put its reader in the name table (by base name, or in the
// pattern rules at the end) and its resolver in its slot. Keep one line per entry.
#include "declarations/readers.h"

#include "base/strings.h"
#include "declarations/bridge.h"
#include "projects/projects.h"

// Ecosystem readers (one include each):
#include "declarations/cargo_workspace.h"
#include "declarations/dart_reader.h"
#include "declarations/deno_reader.h"
#include "declarations/go_reader.h"
#include "declarations/haskell_reader.h"
#include "declarations/kernel_reader.h"
#include "declarations/lines_reader.h"
#include "declarations/npm.h"
#include "declarations/php_reader.h"
#include "declarations/python.h"
#include "declarations/rails_reader.h"
#include "declarations/ruby_reader.h"
#include "declarations/scala_reader.h"
#include "declarations/swift_reader.h"

namespace tovrik::declarations {
namespace {

struct NameRule {
  std::string_view name;
  Reader reader;
};

// Exact, case-sensitive base names, in dispatch order. A nullptr reader is an ecosystem whose reader is not
// part of the build: its manifests are still candidates, but give no document.
constexpr NameRule kNames[] = {
    {"Kbuild", ParseKernelMarker},
    {"Kconfig", ParseKernelMarker},
    {"go.mod", ParseGo},
    {"go.work", ParseGo},
    {"Pipfile", ParsePipfile},
    {"mix.exs", ParseElixir},
    {"Gemfile", ParseRuby},
    {"cpanfile", ParsePerl},
    {"Makefile.PL", ParsePerl},
    {"deps.edn", ParseClojure},
    {"project.clj", ParseClojure},
    {"setup.py", ParsePython},
    {"pyproject.toml", ParsePython},
    {"deno.json", ParseDeno},
    {"deno.jsonc", ParseDeno},
    {"setup.cfg", ParsePythonSetupCfg},
    {"WORKSPACE", ParseBazel},
    {"MODULE.bazel", ParseBazel},
    {"build.sbt", ParseScala},
    {"build.zig", ParseZig},
    {"Cargo.toml", ParseCargo},
    {"stack.yaml", ParseHaskell},
    {"meson.build", ParseCMake},
    {"configure.ac", ParseCMake},
    {"CMakeLists.txt", ParseCMake},
    {"DESCRIPTION", ParseR},
    {"package.json", ParseNPM},
    {"pubspec.yaml", ParseDart},
    {"rebar.config", ParseErlang},
    {"Project.toml", ParseJulia},
    {"Package.swift", ParseSwift},
    {"composer.json", ParsePHP},
    {"application.rb", ParseRailsApp},
};

// Name patterns, tried after the exact names.
constexpr Reader kRequirementsReader = ParsePython;  // requirements*.txt, requirements/*.txt (Python)
constexpr Reader kGemspecReader = ParseRuby;         // *.gemspec (Ruby)
constexpr Reader kCabalReader = ParseHaskell;        // *.cabal (Haskell)

constexpr ResolverSlot kResolvers[] = {
    {"npm", ResolveNPM},
    {"go", ResolveGo},
    {"python", ResolvePython},
    {"cargo", ResolveCargo},
    {"kernel", ResolveKernelProjects},
};

bool isRequirementsName(std::string_view base) {
  return base.size() >= 12 && base::HasPrefix(base, "requirements") && base::HasSuffix(base, ".txt");
}

bool inRequirementsDirectory(std::string_view path, std::string_view base) {
  if (!base::HasSuffix(base, ".txt")) return false;
  std::string_view dir = path.substr(0, path.size() - base.size());
  while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  return !dir.empty() && baseName(dir) == "requirements";
}

}  // namespace

bool UnderNodeModules(std::string_view path) {
  constexpr std::string_view kName = "node_modules";
  for (size_t at = path.find(kName); at != std::string_view::npos; at = path.find(kName, at + 1)) {
    const size_t end = at + kName.size();
    if ((at == 0 || path[at - 1] == '/') && (end == path.size() || path[end] == '/')) return true;
  }
  return false;
}

bool IsManifest(std::string_view path) {
  if (UnderNodeModules(path)) return false;
  const std::string_view base = baseName(path);
  if (base == "application.rb") {
    std::string p = base::ToLowerASCII(path);
    for (char& c : p) {
      if (c == '\\') c = '/';
    }
    return p == "config/application.rb" || base::HasSuffix(p, "/config/application.rb");
  }
  for (const NameRule& rule : kNames) {
    if (rule.name == base) return true;
  }
  if (isRequirementsName(base) || inRequirementsDirectory(path, base)) return true;
  if (base::HasSuffix(base, ".gemspec") || base::HasSuffix(base, ".cabal")) return true;
  return projects::IsDotnet(path) || projects::IsJVM(path);
}

Reader ReaderFor(std::string_view path) {
  const std::string_view base = baseName(path);
  for (const NameRule& rule : kNames) {
    if (rule.name == base) return rule.reader;
  }
  if (isRequirementsName(base) || inRequirementsDirectory(path, base)) return kRequirementsReader;
  if (base::HasSuffix(base, ".gemspec")) return kGemspecReader;
  if (base::HasSuffix(base, ".cabal")) return kCabalReader;
  return nullptr;
}

std::optional<Document> Parse(std::string_view path, std::string_view content) {
  const std::string_view base = baseName(path);
  for (const NameRule& rule : kNames) {
    if (rule.name == base) return rule.reader ? rule.reader(path, content) : std::nullopt;
  }
  if (Reader r = ReaderFor(path)) return r(path, content);
  if (isRequirementsName(base) || inRequirementsDirectory(path, base) || base::HasSuffix(base, ".gemspec") ||
      base::HasSuffix(base, ".cabal")) {
    return std::nullopt;
  }
  if (projects::IsDotnet(path) || projects::IsJVM(path)) return fromLegacy(path, projects::Parse(path, content));
  return std::nullopt;
}

std::span<const ResolverSlot> Resolvers() { return kResolvers; }

}  // namespace tovrik::declarations

// Capability catalogues: which outside services and kinds of library a declared package, a Maven coordinate, a
// Go import path, a Java package, a .NET namespace or a source import stands for, as names of the closed
// capability vocabulary ("datastore:postgresql", "messaging:kafka", ...).
//
// The tables are read-only; their lookups are built on the first call (thread-safe) and every call may run from
// any number of threads at once. A lookup never fails: an unknown kind or name gives an empty list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrik::intentmap {

// The kinds of a source import statement's lookup (a declared requirement's lookup takes its requirement's kind,
// projects/kinds.h).
inline constexpr char kGoImport[] = "go-import";
inline constexpr char kPythonImport[] = "python-import";
inline constexpr char kMavenImport[] = "maven-import";
inline constexpr char kNuGetImport[] = "nuget-import";       // C#
inline constexpr char kNuGetImportVB[] = "nuget-import-vb";  // Visual Basic

// The capabilities of `name` declared or imported under `kind` ("npm-dependency", "go-import", "maven-import",
// "nuget-import", "code-generation", "" ...), each at most once, in the order the lookups find them.
std::vector<std::string> CapabilitiesFor(std::string_view kind, std::string_view name);

// The capabilities of an npm package root as written in a source import ("pg", "@aws-sdk/client-s3"): the npm
// catalogue, exact and case-sensitive, then the scoped npm prefix rows.
std::vector<std::string> CapabilitiesForJSImport(std::string_view name);

// Whether `name` is one of the capability vocabulary's names.
bool IsCapabilityName(std::string_view name);

namespace internal {
// The package name inside an already lower-cased declared value, by declaration kind.
std::string ExtractPackageName(std::string_view kind, std::string_view value);
// A Python distribution name with every run of "-", "_" and "." written as one "-".
std::string NormalizePyPI(std::string_view name);
// Whether `key` begins with `prefix` and ends there or continues with a terminator character.
bool PrefixMatches(std::string_view key, std::string_view prefix);
}  // namespace internal

}  // namespace tovrik::intentmap

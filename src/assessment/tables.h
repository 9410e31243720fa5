// The fixed tables of the assessment and the small path rules several of its steps share: the manifest filename
// classifier, the declaration kinds that count as projects, the candidate kind, role and ecosystem sets, and the
// selected-path test. The tables are built on first use and only read afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrik::assessment {

struct ManifestClass {
  std::string pattern;    // the filename pattern: "*.csproj", "requirements*.txt", or the base name as written
  std::string ecosystem;  // from the manifest filename table; "other" for a pattern outside it
  std::string kind;       // "manifest", "workspace", "solution", "configuration" or "toolchain"
};

// The filename pattern of a manifest path.
std::string manifestFilenameType(std::string_view path);
// The pattern, ecosystem and kind of a manifest path (the table lookup ignores letter case).
ManifestClass classifyManifest(std::string_view path);

// Non-empty valid UTF-8 without NUL, not absolute, equal to its lexically cleaned slash form, and neither ".",
// ".." nor climbing out with "../". Backslashes are ordinary characters.
bool validSelectedPath(std::string_view p);
// "." or a selected path, of at most `limit` bytes.
bool validRoot(std::string_view p, size_t limit);
// The parent directory as the assessment writes roots: "." at the top.
std::string parentDir(std::string_view p);

// How a declaration kind takes part in the project count.
enum class KindClass { kCounted, kNotCounted, kUnclassified };
KindClass classifyDeclarationKind(std::string_view kind);

bool isCandidateKind(std::string_view kind);     // manifest, workspace, solution, configuration, toolchain
bool isProjectRole(std::string_view role);       // primary and the six path roles
bool isManifestEcosystem(std::string_view eco);  // every ecosystem of the manifest filename table

// A lower kebab-case reason code of 1 to 256 bytes.
bool isReasonCode(std::string_view s);

// The role of one path: the path-role classifier's answer, or "primary".
std::string roleOf(std::string_view path);

inline constexpr std::string_view kPrimary = "primary";
inline constexpr std::string_view kOtherEcosystem = "other";

}  // namespace tovrik::assessment

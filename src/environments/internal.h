// The pieces of the environments profiler, exposed for its own tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "environments/environments.h"
#include "profile/section.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::environments::internal {

// ---- texts ----

// `text` cut to at most `max` bytes at a UTF-8 character boundary.
std::string_view CutText(std::string_view text, size_t max = kTextBytes);
// 1..8192 bytes / 0..8192 bytes.
inline bool RequiredText(std::string_view s) { return !s.empty() && s.size() <= kTextBytes; }
inline bool BoundedText(std::string_view s) { return s.size() <= kTextBytes; }

// ---- paths ----

// The lexically cleaned root-relative path, or nullopt when refused (empty, backslash, leading slash, NUL, or
// "." / ".." / "../..." after cleaning).
std::optional<std::string> CleanRelative(std::string_view path);
// "." for "" and "."; otherwise CleanRelative.
std::optional<std::string> CleanDirectory(std::string_view dir);
// The directory part of a clean path ("." for a top-level name): base::path::Dir.
std::string DirectoryOf(std::string_view path);
// A non-empty path in clean form that stays below the root, without backslash or NUL; not the root itself.
bool ValidToolchainPath(std::string_view path);

// ---- global.json ----

struct Stripped {
  std::string text;
  bool removed = false;
};
base::Result<Stripped> StripJSONComments(std::string_view data);  // "unterminated block comment"
Stripped StripTrailingCommas(std::string_view data);
// One value, unique member names per object, depth <= 128, at most 100,001 values, nothing after it.
base::Error UniqueJSONKeys(std::string_view text);
bool SDKVersion(std::string_view text);

// What the reading of one global.json adds to the report besides the selection.
struct Scratch {
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::vector<Boundary> boundaries;
  std::vector<Diagnostic> diagnostics;
};
void ParseGlobal(Scratch& scratch, Selection& selection, std::string_view data);
bool HasDeclarationOnlyGlobalJSONFields(std::string_view data);

// ---- requirements and Python constraints ----

// The environment dimension of a declared requirement kind, or empty.
std::string_view DimensionOf(std::string_view kind);

struct NumericVersion {
  std::vector<int64_t> parts;
};
std::optional<NumericVersion> ParseNumericVersion(std::string_view text);
int CompareVersions(const NumericVersion& a, const NumericVersion& b);

struct PythonBound {
  NumericVersion version;
  bool inclusive = false;
  std::string evidence;
  std::string value;
};
struct PythonRange {
  std::optional<PythonBound> lower;
  std::optional<PythonBound> upper;
  bool supported = false;
};
PythonRange ParsePythonRange(std::string_view value);
void DetectPythonConflicts(Report& report);

// ---- toolchain files ----

struct ToolchainKind {
  std::string_view tool;
  std::string_view kind;
};
// The kind of a toolchain file name (the last path element), or nullopt.
std::optional<ToolchainKind> ToolchainFileKind(std::string_view name);

struct ParseResult {
  std::vector<std::string> values;
  std::string state = "unresolved";
  std::string code;
};
ParseResult ParseToolchainValues(std::string_view path, std::string_view content);
ParseResult ParsePythonVersionFile(std::string_view content);
ParseResult ParseSingleLineVersion(std::string_view content);
ParseResult ParseNVMRC(std::string_view content);
ParseResult ParseRustToolchainTOML(std::string_view content);
bool SafeToolchainSelector(std::string_view text);
bool CredentialLookingSelector(std::string_view text);
bool SafeRustupListValue(std::string_view text);

using Inventory = std::map<std::string, File, std::less<>>;
// `reads` receives, for each declaration appended, the bytes its file added to `toolchain_bytes`, or -1 when the
// file was not read, so that a declaration left out later can take its file out of the read counts.
base::Error ObserveToolchainDeclarations(const base::Context& ctx, const Inventory& inventory, Report& report,
                                         const EnvironmentInput& input, const Limits& limits,
                                         std::vector<int64_t>& reads);
void DetectToolchainConflicts(Report& report);

// ---- TOML nesting pre-scans ----

bool TomlNestingWithinBound(std::string_view content, int bound);
bool TomlDottedNestingWithinBound(std::string_view content, int bound);

// ---- output ----

// Brings the report within its output bound by leaving out trailing entries (requirements first, toolchain
// declarations last), counting and stating what was left out. `toolchain_reads` is what
// ObserveToolchainDeclarations gave: a read file whose declaration is left out moves from `toolchain_read` and
// `toolchain_bytes` to `omitted_toolchain_files`. False when even the emptied lists do not fit.
bool BoundOutput(Report& report, const std::vector<int64_t>& toolchain_reads);

}  // namespace tovrik::environments::internal

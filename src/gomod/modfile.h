// A strict reader of Go's go.mod and go.work files.
//
// `ParseMod` and `ParseWork` apply the module-file grammar strictly: an unknown directive, a malformed line, a
// repeated `module`/`go`/`toolchain` statement, a version that is not semantic (`v1.2.3`, with the `v1` and
// `v1.2` shorthands), a version that contradicts the path's major-version suffix, or a replacement without a
// version whose target is not a directory path, is an error naming the file and line. Nothing is executed,
// looked up or fetched; the result is plain values.
//
//   TOVRIK_ASSIGN_OR_RETURN(gomod::ModFile mod, gomod::ParseMod("go.mod", text));
//   if (mod.module) use(*mod.module);
//
// Lexical rules: tokens are separated by spaces, tabs and carriage returns; a newline ends a line; `//` starts a
// comment that runs to the end of the line (anywhere, even inside a word); `/*` is refused. `(`, `)`, `[`,
// `]`, `{`, `}` and `,` are tokens of their own. A value may be written bare, as an interpreted string in
// double quotes (Go escape sequences) or as a raw string in back quotes (on one line). A bare word may not hold
// a quote character, and outside strings and comments only printable characters are allowed. Versions are
// stored in canonical form (`v1.2` is kept as `v1.2.0`; build metadata other than `+incompatible` is dropped),
// except retracted versions, which are kept as written and not checked (as the go command reads them).
// The text must be valid UTF-8 and at most `kMaxFileBytes` long, and every string must decode to valid UTF-8.
//
// Thread-safety: the functions keep no state; call them from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::gomod {

// The identity of this reader, frozen: it is written into saved reports (as "go-mod-tovrik-gomod-v1.0.0") and
// into messages, so a change of the accepted grammar must come with a new release.
inline constexpr std::string_view kReaderName = "tovrik-gomod";
inline constexpr std::string_view kReaderRelease = "v1.0.0";

// The largest text the parsers read.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;

struct Godebug {
  std::string key;
  std::string value;
  friend bool operator==(const Godebug&, const Godebug&) = default;
};

struct Require {
  std::string path;
  std::string version;
  bool indirect = false;  // the line's comment is "// indirect" (or begins "// indirect;")
  friend bool operator==(const Require&, const Require&) = default;
};

struct Exclude {
  std::string path;
  std::string version;
  friend bool operator==(const Exclude&, const Exclude&) = default;
};

struct Replace {
  std::string old_path;
  std::string old_version;  // empty: every version of old_path
  std::string new_path;
  std::string new_version;  // empty: new_path is a directory
  friend bool operator==(const Replace&, const Replace&) = default;
};

struct Retract {
  std::string low;
  std::string high;  // equal to low for a single version
  friend bool operator==(const Retract&, const Retract&) = default;
};

struct ModFile {
  std::optional<std::string> module;  // absent without a `module` directive
  std::optional<std::string> go;
  std::optional<std::string> toolchain;
  std::vector<Godebug> godebug;
  std::vector<Require> require;
  std::vector<Exclude> exclude;
  std::vector<Replace> replace;
  std::vector<Retract> retract;
  std::vector<std::string> tool;
  std::vector<std::string> ignore;
};

struct WorkFile {
  std::optional<std::string> go;
  std::optional<std::string> toolchain;
  std::vector<Godebug> godebug;
  std::vector<std::string> use;  // directories as written
  std::vector<Replace> replace;
};

// Parses a go.mod text; `file_name` only prefixes the error messages ("go.mod:3: unknown directive: foo").
[[nodiscard]] base::Result<ModFile> ParseMod(std::string_view file_name, std::string_view text);
// Parses a go.work text (directives go, toolchain, godebug, use, replace).
[[nodiscard]] base::Result<WorkFile> ParseWork(std::string_view file_name, std::string_view text);

// The import-path syntax check of a module or tool path: slash-separated non-empty elements of ASCII letters,
// digits and "-._~+", none made only of dots or ending in a dot, no leading dash, no reserved Windows device
// name (CON, NUL, COM1, ...) before an element's first dot, and no Windows short-name form ("NAME~1").
bool CheckImportPath(std::string_view path);

// Semantic versions with Go's leading "v" and the vMAJOR / vMAJOR.MINOR shorthands.
bool IsSemver(std::string_view v);
// The canonical form ("v1.2" -> "v1.2.0", build metadata dropped except "+incompatible"); "" when invalid.
std::string CanonicalVersion(std::string_view v);
// A Go release version as the `go` directive takes it: "1.21", "1.21.3", "1.21rc1".
bool IsGoVersion(std::string_view v);
// A toolchain name: "default", or "go" followed by a Go release version and an optional "-suffix".
bool IsToolchainName(std::string_view v);
// True when the version agrees with the major-version suffix of the module path ("/v2" wants v2.x.y; no suffix
// wants v0, v1 or an "+incompatible" version; gopkg.in's ".vN" wants vN). Sets *bad_path when the path's suffix
// itself is malformed ("/v1", "/v0", "/v02", a gopkg.in path without ".vN").
bool VersionFitsPath(std::string_view path, std::string_view version, bool* bad_path);
// False when the module path's major-version suffix is malformed (as for *bad_path above).
bool ValidMajorSuffix(std::string_view path);

}  // namespace tovrik::gomod

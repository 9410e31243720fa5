// The Go source reader: one parse of a ".go" file gives a binary entry point for a main package with a function
// main, one import observation per import, and the capabilities those imports imply. For the HTTP client
// packages of the standard library (net/http, net/http/httputil) a capability counts only where the code uses a
// client symbol through the package's own name; everywhere else the import alone is the evidence.
//
// Lines are the file's own lines: a line directive (//line other.go:40) names another file's lines, and an
// observation's span is always read under this file's path. A file that does not parse gives no observation
// and the reader says so, so that the detector counts it ("go_parse_error") instead of reporting a complete scan.
// Pure functions; any number of files may be read at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "intentmap/observation.h"

namespace tovrik::goparse {
struct File;
struct Import;
}  // namespace tovrik::goparse

namespace tovrik::intentmap {

// The omission recorded once for a Go file that does not parse.
inline constexpr const char* kOmitGoParseError = "go_parse_error";

struct GoSourceRead {
  bool parsed = false;
  std::vector<Observation> observations;  // the binary first, then each import followed by its capabilities
};

// Reads one complete Go source file.
GoSourceRead ParseGoImports(std::string_view path, std::string_view content);

// The line of the first use X.S (in source order) where X is the import's local name (its alias, else
// `default_name`) resolving to no declaration of the file and S is one of `symbols`; 0 when there is none, and
// always for a blank or dot import.
int64_t GoPackageSymbolUse(const goparse::File& file, const goparse::Import& import, std::string_view default_name,
                           std::span<const std::string_view> symbols);

// The binary name of a main package's file: its directory's last element; at the top level, the file's own base
// name less a final ".go".
std::string GoBinaryName(std::string_view path);

}  // namespace tovrik::intentmap

// The npm reader and workspace resolver of the declarations.
//
// ParseNPM reads one package.json statically into a declaration document of kind "npm": identity, private flag,
// package manager, engines, workspace patterns, the four dependency tables, the start and serve scripts and the
// declared executables. It never runs scripts, never asks a registry and never reads another file; values that
// can carry credentials (URLs, Git specifications, tarball addresses, script commands) are never copied into the
// document, only a diagnostic saying they were left out.
//
// ResolveNPM runs once after every manifest has been read: it checks local file: dependencies against the
// inventory of selected paths, expands each usable workspace declaration into member references under a bounded
// amount of work (65,536 units per root, 1,048,576 per run), checks member identities and resolves workspace:
// dependencies to exactly one member. It reads nothing from disk.
//
// Both run on the collector's single finishing task; neither keeps state between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declarations/document.h"

namespace tovrik::declarations {

// The document for a package.json, or none when the path is not a package.json outside installed packages.
std::optional<Document> ParseNPM(std::string_view path, std::string_view content);

// Resolves the npm documents among `documents` in place; `files` is the inventory of selected file paths.
void ResolveNPM(std::vector<Document>& documents, const Inventory& files);

}  // namespace tovrik::declarations

// The Cargo workspace resolver: relates the Cargo manifests of one scan to one another. It decides which packages
// belong to which workspace (the root package, member and exclude patterns, path dependencies inside the
// workspace, default members), lets each package inherit version, edition, rust-version and dependencies from the
// one workspace that selects it, turns path dependencies and workspace pointers into local references checked
// against the selected inventory, checks declared target paths and build scripts against the same inventory, and
// last names the binaries that maturin-built Python projects get from the Cargo manifests they point to.
//
// It reads no file. Every unit of matching work is charged to one budget of 2^20 units per call; what the budget
// refuses is reported on the document it was charged to ("cargo-resolution-limit"), never dropped silently.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "declarations/cargo_manifest.h"

namespace tovrik::declarations {

// Resolves the Cargo documents of `documents` (in the collector's order) in place; `inventory` is the set of
// selected file paths. Never fails.
void ResolveCargo(std::vector<Document>& documents, const Inventory& inventory);
// The same with another work budget, so that tests and benchmarks can reach the limit with small inputs.
void ResolveCargoWithWork(std::vector<Document>& documents, const Inventory& inventory, int64_t work);

// Whether `pattern`, declared by the workspace manifest at `manifest`, selects the package manifest `candidate`.
// A literal pattern names exactly one directory's manifest; a glob is matched against the candidate's directory.
bool cargoPatternMatches(std::string_view manifest, std::string_view pattern, std::string_view candidate);

}  // namespace tovrik::declarations

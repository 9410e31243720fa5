// The dispatch from a manifest's file name to its reader, and the workspace resolvers in their fixed order.
//
// The ecosystem readers register in readers.cpp: one include and their function names in the tables there.
// A name whose reader is not part of the build yields no document.
#pragma once

#include <span>
#include <string_view>

#include "declarations/document.h"

namespace tovrik::declarations {

// True when the path names a manifest one of the readers handles; false for any path with a "node_modules"
// element. Pure; called from the scan's workers.
bool IsManifest(std::string_view path);

// Whether some "/"-separated element of the path is exactly "node_modules". Pure; makes no copy of the path.
bool UnderNodeModules(std::string_view path);

// The reader for the path's base name (first matching rule), or nullptr when there is none. The .NET and JVM
// names are not here: the collector converts their project inventory documents (see bridge.h).
Reader ReaderFor(std::string_view path);

// Dispatches the path and content to its reader (or converts a .NET or JVM file through the project
// inventory's reader): the document, or none.
std::optional<Document> Parse(std::string_view path, std::string_view content);

// One workspace resolver slot; `run` is nullptr while the ecosystem's resolver is not part of the build.
struct ResolverSlot {
  std::string_view name;
  Resolver run;
};
// npm, Go, Python, Cargo, kernel markers: the order the collector runs them in.
std::span<const ResolverSlot> Resolvers();

}  // namespace tovrik::declarations

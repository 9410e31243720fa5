// The Go ecosystem's declarations: go.mod (a module) and go.work (a workspace), read with the strict module-file
// parser (gomod/modfile.h) into one document each, and the resolution of the local module directories those
// documents name.
//
// Nothing is executed, fetched or looked up: a `use` or directory replacement becomes a reference to the
// go.mod inside that directory (relative to the scanned tree), and ResolveGo tells, from the selected paths and
// the other documents, whether that module is present and read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "declarations/document.h"

namespace tovrik::declarations {

// The Go reader's record on its documents: `valid` is set once the manifest parsed and passed the identity
// checks, before any declaration was added. ResolveGo indexes only valid modules.
class goDeclarationData : public ReaderData {
 public:
  bool valid = false;
};

// A document of kind "go" (go.mod) or "go-workspace" (go.work); none for any other base name.
std::optional<Document> ParseGo(std::string_view path, std::string_view content);

// Sets the target status and state of every local module reference ("go-workspace-member",
// "go-local-replacement") of the Go documents: "missing"/"missing" when the target go.mod is not selected,
// "present"/"resolved" when it is a module that was read, "present"/"unresolved" (with an "unparsed-go-target"
// diagnostic) when it was selected but not read. Independent of document order.
void ResolveGo(std::vector<Document>& documents, const Inventory& files);

}  // namespace tovrik::declarations

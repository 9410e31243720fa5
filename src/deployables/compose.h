// The Compose reader's build references (the reader itself, ComposeDefinitions, is a document reader of the YAML
// frame: yaml_frame.h).
#pragma once

#include <string_view>

#include "deployables/report.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {

// A build_target is a stage name: safe when non-empty and not dynamic. Any other kind is a path: unsafe when
// empty, holding a backslash, absolute, a drive-letter path, external, or leaving the repository once joined to
// the Compose file's directory.
bool SafeComposePath(std::string_view path, std::string_view kind, std::string_view value);

// One build reference (build_context, dockerfile or build_target) of the Compose file at `path`: "local", or
// "unresolved" when dynamic or unsafe; a remote context (base::path::IsExternal) is "external" and keeps only its
// address without credentials, query and fragment. Its evidence line is the first `line_needle` of the file.
Reference ComposeRef(std::string_view path, std::string_view kind, std::string_view value, std::string_view content,
                     std::string_view line_needle);

}  // namespace tovrik::deployables::internal

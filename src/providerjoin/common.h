// What both halves of the analyzer joins share: the mapped snapshot as a join sees it, the cleaner every
// provider-reported path goes through, and the sorted-unique list helper.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapdoc/mapdoc.h"

namespace tovrik::providerjoin {

// The selected snapshot and the map built so far, read only. The node and edge lists are views of the caller's
// document, which must outlive every call that is given this input.
struct JoinInput {
  mapdoc::SourceMode mode = mapdoc::SourceMode::kDirectory;
  std::string tree;
  std::string commit;
  std::optional<mapdoc::Digest> digest;
  bool source_binding_complete = false;  // the source_binding question at "." is "complete"
  bool caller_asserts_binding = false;   // the caller vouches for every attached report
  std::span<const mapdoc::Node> nodes;
  std::span<const mapdoc::Edge> edges;
};

// The input of a document: its source identity, whether its source_binding question at "." is complete, and
// views of its nodes and edges.
JoinInput InputOf(const mapdoc::Document& doc, bool callerAssertsBinding);

// A provider-reported path as a clean root-relative path: trimmed, backslashes turned into slashes, lexically
// cleaned. Refused (nullopt): empty text, an absolute path, a drive letter, a URI with "://", anything that climbs
// above the root, and any control character (so no NUL, CR or LF ever reaches a map path or a ledger file).
std::optional<std::string> cleanReportPath(std::string_view text);

// Sorts the list byte-wise and drops repeats, in place.
void compact(std::vector<std::string>& list);

}  // namespace tovrik::providerjoin

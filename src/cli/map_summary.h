// The terminal summary of a map: a few dozen lines for a person, always in the same order (what was mapped and
// how completely, languages, counts, components, runnable deployables, interfaces and capabilities, possible next
// analyzers, attached runs, uncertain questions). Every value taken from the document is shown terminal-safe and
// every list is capped. The summary only reads the document.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/error.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli {

// The whole summary text.
std::string MapSummaryText(const mapdoc::Document& doc);

// Writes the summary in one write; the result is that write's error.
base::Error WriteMapSummary(std::ostream& out, const mapdoc::Document& doc);

// Tests, fixtures, examples and vendored trees, which the lists leave out: the role "test", "fixture", "example"
// or "vendored", or a path that begins with, or holds, one of their directories (letter case aside).
bool AuxiliaryMapNode(const mapdoc::Node& node);

// A document value for display: trimmed, terminal-safe, and cut to 96 characters followed by "…".
std::string SafeMapLabel(std::string_view text);

// The display label of a node: its name, or for a nameless ("?") node the last element of its root.
std::string MapNodeLabel(const mapdoc::Node& node);

// The sentence shown for one question that is not complete.
std::string MapCoverageSummary(std::string_view question, std::string_view scope, mapdoc::CoverageStatus status,
                               const std::vector<std::string>& reasons, std::string_view source_mode, int helm_charts);

}  // namespace tovrik::cli

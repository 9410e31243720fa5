// The text summary of a forest document, for a person at a terminal: the roots table, the environment trees by
// kind and ecosystem, the residual totals and the roots of unknown identity, written in one write.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "maprun/forest_document.h"

namespace tovrik::cli {

// The label of one remote in the summary's last column.
std::string extractRemoteLabel(std::string_view name, std::string_view kind, const std::optional<std::string>& url,
                               bool redacted);
std::string formatCount(int64_t n);
std::string formatBytes(int64_t n);
// `text` cut to at most `maxBytes` bytes on a character boundary with "…" appended, when it is longer than
// `limit` bytes; otherwise unchanged.
std::string CutForColumn(std::string_view text, size_t limit, size_t maxBytes);

// The text summary of a forest, and its one write.
std::string ForestSummaryText(const maprun::ForestDocument& doc);
base::Error writeForestSummary(std::ostream& out, const maprun::ForestDocument& doc);

}  // namespace tovrik::cli

// Language statistics in the Linguist directory output format (JSON and text), and the one-line-per-finding
// text of detector findings.
#pragma once

#include <iosfwd>
#include <vector>

#include "base/error.h"
#include "cli/options.h"
#include "profile/report.h"

namespace tovrik::cli {

// writeLanguages. With `json`: one compact object keyed by language name (keys in byte order), each value
// {"size":bytes,"percentage":"%.2f" or "NaN" when the rows' bytes add up to 0[,"files":[...] with
// `breakdown`]}, and a newline. Otherwise one "%-7s %-10s %s" line per row, largest first (equal bytes: the
// larger first file first); with `breakdown` or `strategies` a blank line and each language's paths
// (terminal-safe, with " [strategy]" from `fileStrategies` under `strategies`), in first-file order.
base::Error WriteLanguages(std::ostream& out, const std::vector<profile::Language>& rows, const Options& options);

// WriteFindings: "name\troot" per finding, both terminal-safe, in the given order.
base::Error WriteFindings(std::ostream& out, const std::vector<profile::Finding>& findings);

}  // namespace tovrik::cli

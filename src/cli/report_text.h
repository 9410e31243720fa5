// Text output of the analyze road: the writers shared by every text form and the per-profiler text of a
// finished report.
#pragma once

#include <iosfwd>
#include <string_view>

#include "base/error.h"
#include "cli/options.h"
#include "profile/report.h"

namespace tovrik::cli {

// Writes `text` and reports a failed stream as an error (the first failure ends the caller's output).
base::Error Put(std::ostream& out, std::string_view text);

// The text form of a scanned report for a profiler other than `languages` (whose output is WriteLanguages):
// the section writers by profiler, and for `all` their fixed sequence. A writer of an absent section writes
// nothing.
base::Error WriteProfilerText(std::ostream& out, const profile::Report& report, const Options& options,
                              std::string_view profiler);

}  // namespace tovrik::cli

// Text output of the analyze road: the writers shared by every text form and the per-profiler text of a
// finished report.
#pragma once

#include <iosfwd>
#include <string_view>

#include "base/error.h"
#include "base/stream.h"
#include "cli/options.h"
#include "profile/report.h"

namespace tovrik::cli {

// Writes `text` and reports a failed stream as an error (the first failure ends the caller's output).
using base::Put;

// The text form of a scanned report for `profiler`: its row's writer (for `all` the fixed sequence of the
// section writers); a section without a writer in this build is refused when present. A writer of an absent
// section writes nothing.
base::Error WriteProfilerText(std::ostream& out, const profile::Report& report, const Options& options,
                              std::string_view profiler);

// Writes a profiler's output of a finished report.
using ReportWriter = base::Error (*)(std::ostream& out, const profile::Report& report, const Options& options);

// The writers the profiler table names besides the section writers (sections/catalog.h). The language
// statistics write their own JSON and text; the findings profilers write their list alone as JSON; `rules` and
// `registries` write their section after the discovery census their --discovery adds.
base::Error WriteLanguagesOutput(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteEcosystemsJSON(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteFrameworksJSON(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteEcosystemsText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteFrameworksText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteMetricsText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteAllText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteRulesText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteRegistriesText(std::ostream& out, const profile::Report& report, const Options& options);

}  // namespace tovrik::cli

// Text output of the analyze road: the writers shared by every text form, below the profiler table that names
// them (cli/profilers.h).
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

// Writes a profiler's output of a finished report.
using ReportWriter = base::Error (*)(std::ostream& out, const profile::Report& report, const Options& options);

// The writers the profiler table (cli/profilers.h) names besides the section writers (sections/catalog.h). The
// language statistics write their own JSON and text; the findings profilers write their list alone as JSON.
base::Error WriteLanguagesOutput(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteEcosystemsJSON(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteFrameworksJSON(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteEcosystemsText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteFrameworksText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteMetricsText(std::ostream& out, const profile::Report& report, const Options& options);
base::Error WriteAllText(std::ostream& out, const profile::Report& report, const Options& options);

// The text of a section whose writer is not part of this build: nothing for an absent section; a present one
// is refused rather than silently left out (`name` names it in the error).
base::Error NoSectionText(const profile::SectionPtr& section, std::string_view name);

}  // namespace tovrik::cli

// The text writers of the report sections, by one rule: a section's writer lives in its own folder as
// `<folder>/text.h`, takes the section (writing nothing for an absent one) and returns the first failed write;
// here each is bound to its report slot once, for the profiler table and the `all` sequence.
#pragma once

#include <ostream>

#include "assessment/report.h"
#include "assessment/text.h"
#include "availability/text.h"
#include "cli/report_text.h"
#include "declarations/text.h"
#include "discovery/text.h"
#include "environments/environments.h"
#include "environments/text.h"
#include "formats/text.h"
#include "lockfiles/lockfiles.h"
#include "lockfiles/text.h"
#include "packageevidence/packageevidence.h"
#include "packageevidence/text.h"
#include "profile/report.h"
#include "projects/text.h"
#include "registries/registries.h"
#include "registries/text.h"
#include "rules/rules.h"
#include "rules/text.h"

namespace tovrik::cli {

// The writer of the section of type T held in `Slot`, written by `Write`.
template <typename T, profile::SectionPtr profile::Report::*Slot, base::Error (*Write)(std::ostream&, const T*)>
base::Error SectionText(std::ostream& out, const profile::Report& report, const Options&) {
  return Write(out, profile::SectionAs<T>(report.*Slot));
}

inline constexpr ReportWriter kAssessmentText =
    SectionText<assessment::Report, &profile::Report::assessment, assessment::writeAssessment>;
inline constexpr ReportWriter kAvailabilityText =
    SectionText<availability::Report, &profile::Report::availability, availability::writeAvailability>;
inline constexpr ReportWriter kFormatsText =
    SectionText<formats::Report, &profile::Report::formats, formats::writeFormats>;
inline constexpr ReportWriter kDiscoveryText =
    SectionText<discovery::Report, &profile::Report::discovery, discovery::writeDiscovery>;
inline constexpr ReportWriter kGraphText =
    SectionText<projects::GraphReport, &profile::Report::graph, projects::writeGraph>;
inline constexpr ReportWriter kProjectsText =
    SectionText<projects::Report, &profile::Report::projects, projects::writeProjects>;
inline constexpr ReportWriter kDeclarationsText =
    SectionText<declarations::Report, &profile::Report::declarations, declarations::writeProjectDeclarations>;
inline constexpr ReportWriter kEnvironmentsText =
    SectionText<environments::Report, &profile::Report::environments, environments::writeEnvironments>;
inline constexpr ReportWriter kPackagesText =
    SectionText<packageevidence::Report, &profile::Report::package_evidence, packageevidence::writePackageEvidence>;
inline constexpr ReportWriter kLockfilesText =
    SectionText<lockfiles::Report, &profile::Report::lockfiles, lockfiles::writeLockfiles>;
inline constexpr ReportWriter kRegistriesSectionText =
    SectionText<registries::Report, &profile::Report::registries, registries::writeRegistries>;
inline constexpr ReportWriter kRulesSectionText =
    SectionText<rules::Report, &profile::Report::rules, rules::writeRules>;

}  // namespace tovrik::cli

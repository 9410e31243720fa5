// The scan's explanation builder: the trace the scan engine completed for the one explained path, built into the
// profile's `explanation` section.
#pragma once

#include "base/error.h"
#include "explain/explain.h"
#include "profile/report.h"
#include "scanner/language_trace.h"

namespace tovrik::explain {

// The scanner's record in the builder's form (the scan supplies no report digest). A word of the scanner's that
// is not one of its member's vocabulary is refused with the message the builder gives that member.
base::Result<LanguageTrace> FromScan(const scanner::LanguageTrace& trace);
// LanguageReport of the converted trace, as a section; the builder's error when it refuses the trace.
base::Result<profile::SectionPtr> ScanSection(const scanner::LanguageTrace& trace);

}  // namespace tovrik::explain

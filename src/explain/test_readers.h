// The section readers of a targeted language explanation's scan, for the tests: the scanner's completed trace
// becomes the `explanation` section through ScanSection, as the section catalog binds it. Tests only.
#pragma once

#include "base/error.h"
#include "explain/scan.h"
#include "profile/report.h"
#include "scanner/collectors.h"

namespace tovrik::explain::testing {

class ExplanationReaders : public scanner::SectionReaders {
 public:
  base::Result<profile::SectionPtr> LanguageReport(const scanner::LanguageTrace& trace) const override {
    return ScanSection(trace);
  }
};

}  // namespace tovrik::explain::testing

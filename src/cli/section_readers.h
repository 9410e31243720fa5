// The section readers of the analyze road: the scanner's seams filled with the collectors and the path tests of
// the section catalog (sections/catalog.h). A selected section without a collector in this program gets none,
// and the road refuses such a profiler before it scans (CheckSectionsAvailable).
#pragma once

#include "scanner/collectors.h"

namespace tovrik::cli {

class ProfileSectionReaders : public scanner::SectionReaders {
 public:
  bool Reads(profile::SectionId id, std::string_view path) const override;
  bool IsDotnetOrJVMProject(std::string_view path) const override;
  std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                         std::string_view content) const override;

  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(profile::SectionId id,
                                                                   const scanner::CollectorSetup& setup) const override;

  base::Result<profile::SectionPtr> LanguageReport(const scanner::LanguageTrace& trace) const override;
};

// The one instance the analyze road hands to every scan (stateless, safe to share).
const scanner::SectionReaders& AnalyzeSectionReaders();

}  // namespace tovrik::cli

// The section readers of the analyze road: the scanner's seams filled with the census collectors this program
// has. A selected section whose collector is not part of the program stays a null constructor, and the road
// refuses such a profiler before it scans (CheckSectionsAvailable).
#pragma once

#include "scanner/collectors.h"

namespace tovrik::cli {

class ProfileSectionReaders : public scanner::SectionReaders {
 public:
  base::Result<std::unique_ptr<scanner::Accumulator>> NewFormats(const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewDiscovery(const scanner::CollectorSetup& setup) const override;
  bool IsRegistryConfiguration(std::string_view path) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewRegistries(
      const scanner::CollectorSetup& setup) const override;

  bool IsDeclarationManifest(std::string_view path) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewDeclarations(
      const scanner::CollectorSetup& setup) const override;

  bool IsProjectManifest(std::string_view path) const override;
  bool IsDotnetOrJVMProject(std::string_view path) const override;
  std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                         std::string_view content) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewProjects(const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewRules(const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewLockfiles(const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewAvailability(
      const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewEnvironments(
      const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewStructure(const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewFocus(const scanner::CollectorSetup& setup) const override;
  base::Result<std::unique_ptr<scanner::Accumulator>> NewAssessment(
      const scanner::CollectorSetup& setup) const override;

  base::Result<profile::SectionPtr> LanguageReport(const scanner::LanguageTrace& trace) const override;
};

// The one instance the analyze road hands to every scan (stateless, safe to share).
const scanner::SectionReaders& AnalyzeSectionReaders();

}  // namespace tovrik::cli

#include "cli/section_readers.h"

#include "assessment/collector.h"
#include "availability/accumulator.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "discovery/census.h"
#include "environments/accumulator.h"
#include "explain/scan.h"
#include "focus/accumulator.h"
#include "formats/census.h"
#include "lockfiles/accumulator.h"
#include "projects/projects.h"
#include "projects/scan.h"
#include "registries/accumulator.h"
#include "registries/registries.h"
#include "rules/accumulator.h"
#include "structure/section.h"

namespace tovrik::cli {

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewFormats(
    const scanner::CollectorSetup& setup) const {
  return formats::NewCensus(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewDiscovery(
    const scanner::CollectorSetup& setup) const {
  return discovery::NewCensus(setup);
}

bool ProfileSectionReaders::IsRegistryConfiguration(std::string_view path) const {
  return !registries::MatchPath(path).empty();
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewRegistries(
    const scanner::CollectorSetup& setup) const {
  return registries::NewAccumulator(setup);
}

bool ProfileSectionReaders::IsDeclarationManifest(std::string_view path) const {
  return declarations::IsManifest(path);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewDeclarations(
    const scanner::CollectorSetup& setup) const {
  return declarations::NewScanCollector(setup);
}

bool ProfileSectionReaders::IsProjectManifest(std::string_view path) const { return projects::IsManifest(path); }

bool ProfileSectionReaders::IsDotnetOrJVMProject(std::string_view path) const {
  return projects::IsDotnet(path) || projects::IsJVM(path);
}

std::shared_ptr<const projects::Document> ProfileSectionReaders::ParseProject(std::string_view path,
                                                                              std::string_view content) const {
  return projects::ParseShared(path, content);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewProjects(
    const scanner::CollectorSetup& setup) const {
  return projects::NewScanCollector(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewRules(
    const scanner::CollectorSetup& setup) const {
  return rules::NewAccumulator(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewLockfiles(
    const scanner::CollectorSetup& setup) const {
  return lockfiles::NewAccumulator(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewAvailability(
    const scanner::CollectorSetup& setup) const {
  return availability::NewAccumulator(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewEnvironments(
    const scanner::CollectorSetup& setup) const {
  return environments::NewAccumulator(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewStructure(
    const scanner::CollectorSetup& setup) const {
  return structure::NewCollector(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewFocus(
    const scanner::CollectorSetup& setup) const {
  return focus::NewAccumulator(setup);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewAssessment(
    const scanner::CollectorSetup& setup) const {
  return assessment::NewScanCollector(setup);
}

const scanner::SectionReaders& AnalyzeSectionReaders() {
  static const ProfileSectionReaders readers;
  return readers;
}

base::Result<profile::SectionPtr> ProfileSectionReaders::LanguageReport(const scanner::LanguageTrace& trace) const {
  return explain::ScanSection(trace);
}

}  // namespace tovrik::cli

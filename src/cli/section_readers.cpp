/*
 * Adapts the scanner's section interface to the section catalog, the project parser and the
 * language explainer. The methods hold no state and look up or forward on every call, which lets
 * one shared instance serve all callers.
 */
#include "cli/section_readers.h"

#include "explain/scan.h"
#include "projects/projects.h"
#include "projects/scan.h"
#include "sections/catalog.h"

namespace tovrik::cli {

bool ProfileSectionReaders::Reads(profile::SectionId id, std::string_view path) const {
  const sections::PathTest reads = sections::Functions(id).reads;
  return reads != nullptr && reads(path);
}

bool ProfileSectionReaders::IsDotnetOrJVMProject(std::string_view path) const {
  return projects::IsDotnet(path) || projects::IsJVM(path);
}

std::shared_ptr<const projects::Document> ProfileSectionReaders::ParseProject(std::string_view path,
                                                                              std::string_view content) const {
  return projects::ParseShared(path, content);
}

base::Result<std::unique_ptr<scanner::Accumulator>> ProfileSectionReaders::NewCollector(
    profile::SectionId id, const scanner::CollectorSetup& setup) const {
  const scanner::CollectorMaker make = sections::Functions(id).make;
  // A section without a maker yields a successful result holding a null pointer, so callers must
  // test the pointer as well as the result.
  if (make == nullptr) return std::unique_ptr<scanner::Accumulator>();
  return make(setup);
}

base::Result<profile::SectionPtr> ProfileSectionReaders::LanguageReport(const scanner::LanguageTrace& trace) const {
  return explain::ScanSection(trace);
}

const scanner::SectionReaders& AnalyzeSectionReaders() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid.
  static const ProfileSectionReaders readers;
  return readers;
}

}  // namespace tovrik::cli

#include "cli/section_readers.h"

#include "discovery/census.h"
#include "formats/census.h"

namespace tovrik::cli {

std::unique_ptr<scanner::FormatCensus> ProfileSectionReaders::NewFormatCensus(
    const scanner::CollectorSetup& setup) const {
  return formats::NewCensus(setup);
}

std::unique_ptr<scanner::DiscoveryCensus> ProfileSectionReaders::NewDiscoveryCensus(
    const scanner::CollectorSetup& setup) const {
  return discovery::NewCensus(setup);
}

const scanner::SectionReaders& AnalyzeSectionReaders() {
  static const ProfileSectionReaders readers;
  return readers;
}

}  // namespace tovrik::cli

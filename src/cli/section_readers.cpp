#include "cli/section_readers.h"

#include "discovery/census.h"
#include "formats/census.h"
#include "registries/accumulator.h"
#include "registries/registries.h"

namespace tovrik::cli {

std::unique_ptr<scanner::FormatCensus> ProfileSectionReaders::NewFormatCensus(
    const scanner::CollectorSetup& setup) const {
  return formats::NewCensus(setup);
}

std::unique_ptr<scanner::DiscoveryCensus> ProfileSectionReaders::NewDiscoveryCensus(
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

const scanner::SectionReaders& AnalyzeSectionReaders() {
  static const ProfileSectionReaders readers;
  return readers;
}

}  // namespace tovrik::cli

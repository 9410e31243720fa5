// The SARIF reader of the join over arbitrary bytes: never a crash, and a joined log never invalidates the map.
#include <cstddef>
#include <cstdint>

#include "providerjoin_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzjoin::checkReader(std::string_view(reinterpret_cast<const char*>(data), size),
                        tovrik::providerjoin::internal::ingestSARIF);
  return 0;
}

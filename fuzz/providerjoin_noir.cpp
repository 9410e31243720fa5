// The HTTP endpoint inventory reader over arbitrary bytes: never a crash, and a joined inventory never
// invalidates the map.
#include <cstddef>
#include <cstdint>

#include "providerjoin_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzjoin::checkReader(std::string_view(reinterpret_cast<const char*>(data), size),
                        tovrik::providerjoin::internal::ingestNoir);
  return 0;
}

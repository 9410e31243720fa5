/*
 * Decodes the input into a fresh index and drops the result, so a decoding error is acceptable.
 */
#include "gitvault/format/index/index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  ioutil::BytesReader src(std::string_view(reinterpret_cast<const char*>(data), size));
  format::index::Index idx;
  (void)format::index::NewDecoder(&src)->Decode(&idx);
  return 0;
}

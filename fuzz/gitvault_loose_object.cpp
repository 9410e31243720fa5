/*
 * Reads the input as one loose object, passing 65536 as the limit, and hashes it on success.
 */
#include "gitvault/format/objfile/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  ioutil::BytesReader src(std::string_view(reinterpret_cast<const char*>(data), size));
  auto obj = format::objfile::ReadObject(&src, 1 << 16);
  if (obj.ok()) (void)(*obj)->GetHash();
  return 0;
}

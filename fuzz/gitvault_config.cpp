/*
 * Parses the input as a repository config and, only when that succeeds, looks up objectformat
 * under extensions.
 */
#include "gitvault/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  ioutil::BytesReader src(std::string_view(reinterpret_cast<const char*>(data), size));
  auto cfg = config::ReadConfig(src);
  if (cfg.ok()) (void)cfg->Raw.Section("extensions").Options.Get("objectformat");
  return 0;
}

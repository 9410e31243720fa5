/*
 * Splits the input into a two-byte header, a base and a delta, then applies the delta in memory
 * and, if the header asks, through the streaming reader too.
 */
#include "gitvault/format/packfile/delta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  if (size < 2) return 0;
  // The low 14 bits give the base length, capped at what follows the header: bytes 05 81 ask for
  // 261 and select streaming.
  size_t base_len = std::min<size_t>(data[0] | (data[1] & 0x3F) << 8, size - 2);
  bool stream = data[1] & 0x80;
  std::string base(reinterpret_cast<const char*>(data + 2), base_len);
  std::string delta(reinterpret_cast<const char*>(data + 2 + base_len), size - 2 - base_len);
  std::string out;
  (void)format::packfile::PatchDelta(&out, base, delta);
  if (stream) {
    auto obj = std::make_shared<plumbing::MemoryObject>();
    (void)obj->Write(reinterpret_cast<const uint8_t*>(base.data()), base.size());
    auto keep = std::make_shared<std::string>(delta);
    auto r = format::packfile::ReaderFromDeltaWithMetrics(obj, std::make_unique<ioutil::BytesReader>(*keep, keep));
    if (r.ok()) {
      std::string got;
      tovrik::base::Error err = ioutil::ReadAll(**r, &got);
      (void)(*r)->Close();
      (void)err;
    }
  }
  return 0;
}

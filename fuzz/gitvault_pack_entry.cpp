/*
 * Scans up to eight consecutive pack entries from offset 0, writing each one's content to a string
 * and stopping at the first error.
 */
#include "gitvault/format/packfile/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ioutil::BytesReader at(bytes);
  ioutil::SectionReader file(&at, static_cast<int64_t>(size));
  format::packfile::Scanner scanner(&file);
  // Walk entries one after the other, as a pack is laid out.
  int64_t offset = 0;
  for (int i = 0; i < 8 && offset < static_cast<int64_t>(size); ++i) {
    auto h = scanner.SeekObjectHeader(offset);
    if (!h.ok()) break;
    std::string out;
    ioutil::StringWriter w(&out);
    auto wc = scanner.NextObject(w);
    if (wc.err) break;
    // The next header is sought one byte past the position reported after the content.
    offset = scanner.Position() + 1;
  }
  return 0;
}

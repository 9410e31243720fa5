/*
 * Decodes the same bytes twice, through a reader built with their size and through a plain one,
 * then looks up each entry the offset iterator yields by hash and by offset.
 */
#include "gitvault/format/idxfile/idxfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool sized : {true, false}) {
    ioutil::BytesReader at(bytes);
    ioutil::SectionReader with_size(&at, static_cast<int64_t>(size));
    ioutil::BytesReader plain(bytes);
    format::idxfile::MemoryIndex idx;
    format::idxfile::Decoder dec(sized ? static_cast<ioutil::Reader*>(&with_size) : &plain);
    // Lookups run only on an index that decoded; a failure moves on to the other reader.
    if (dec.Decode(&idx)) continue;
    auto it = idx.EntriesByOffset();
    if (it.ok()) {
      for (;;) {
        auto e = (*it)->Next();
        if (!e.ok()) break;
        (void)idx.FindOffset(e->Hash);
        (void)idx.FindHash(static_cast<int64_t>(e->Offset));
      }
    }
    (void)idx.FindHash(12);
  }
  return 0;
}

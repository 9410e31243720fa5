// The random-access pack reader over arbitrary pack bytes, with an index of up to eight entries whose offsets
// come from the input: lookups by id and offset, sizes, iteration, and every object's content, whole or
// streamed. Ids are 0x01.., 0x02.., ... (first byte i + 1, the rest zero), so reference deltas can name them.
#include <cstring>

#include "gitvault/format/packfile/packfile.h"
#include "platform/mem_fs.h"

namespace {

using namespace tovrik;
using namespace tovrik::gitvault;

void Drain(plumbing::EncodedObject& obj) {
  auto r = obj.Reader();
  if (!r.ok()) return;
  uint8_t buf[4096];
  size_t total = 0;
  for (;;) {
    ioutil::IoResult got = (*r)->Read(buf, sizeof buf);
    total += got.n;
    if (got.err || total > (size_t{64} << 20)) break;
  }
  (void)(*r)->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t n = 1 + data[0] % 8;
  if (size < 1 + 2 * n) return 0;
  // The index's tables are views: their bytes live here, for as long as the index and the pack.
  std::vector<std::string> tables;
  tables.reserve(3 * n);
  auto view = [&tables](std::string bytes) {
    tables.push_back(std::move(bytes));
    return std::string_view(tables.back());
  };
  auto idx = std::make_shared<format::idxfile::MemoryIndex>();
  idx->Version = 2;
  std::vector<plumbing::Hash> ids;
  for (int k = 0; k < 256; ++k) {
    idx->FanoutMapping[k] = -1;
    idx->Fanout[k] = static_cast<uint32_t>(std::min<size_t>(n, static_cast<size_t>(k)));
  }
  for (size_t i = 0; i < n; ++i) {
    plumbing::Hash id;
    id.bytes[0] = static_cast<uint8_t>(i + 1);
    ids.push_back(id);
    idx->FanoutMapping[i + 1] = static_cast<int>(i);
    idx->Names.push_back(view(std::string(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size())));
    const char off[4] = {0, 0, static_cast<char>(data[1 + 2 * i]), static_cast<char>(data[2 + 2 * i])};
    idx->Offset32.push_back(view(std::string(off, 4)));
    idx->CRC32.push_back(view(std::string(4, '\0')));
  }
  auto fs = std::make_shared<platform::MemFileSystem>();
  fs->AddFile("p.pack", std::string(reinterpret_cast<const char*>(data) + 1 + 2 * n, size - 1 - 2 * n));
  auto cache = std::shared_ptr<cache::Object>(cache::NewObjectLRU(1 << 20));
  for (int64_t threshold : {int64_t{0}, int64_t{20}}) {
    auto p = format::packfile::NewPackfileWithCacheAndMetrics(idx, fs, *fs->Open("p.pack"), cache, threshold);
    for (size_t i = 0; i < n; ++i) {
      auto obj = p->Get(ids[i]);
      if (obj.ok()) Drain(**obj);
      auto offset = idx->FindOffset(ids[i]);
      if (offset.ok()) (void)p->GetSizeByOffset(*offset);
    }
    auto iter = p->GetByType(plumbing::ObjectType::ObjectBlob);
    if (iter.ok()) {
      for (size_t k = 0; k < n; ++k) {
        auto obj = (*iter)->Next();
        if (!obj.ok() && obj.error().SameAs(ioutil::ErrEndOfStream)) break;
      }
      (*iter)->Close();
    }
    (void)p->Close();
    cache->Clear();
  }
  return 0;
}

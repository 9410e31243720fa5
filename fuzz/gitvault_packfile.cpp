// The random-access pack reader over arbitrary pack bytes, with an index of up to eight entries whose offsets
// come from the input: lookups by id and offset, sizes, iteration, and every object's content, whole or
// streamed. Ids are 0x01.., 0x02.., ... (first byte i + 1, the rest zero), so reference deltas can name them.
// Everything is read twice, from the pack file and through a mapping of it, and the two readings must agree.
#include <cstdio>
#include <cstring>
#include <string>

#include "gitvault/format/packfile/packfile.h"
#include "platform/mem_fs.h"

namespace {

using namespace tovrik;
using namespace tovrik::gitvault;

// The object's content as its reader gives it (at most 64 MiB), summed up: length, a checksum, the error.
std::string Drain(plumbing::EncodedObject& obj) {
  auto r = obj.Reader();
  if (!r.ok()) return "reader: " + r.error().message();
  uint8_t buf[4096];
  size_t total = 0;
  uint64_t sum = 0;
  std::string end;
  for (;;) {
    ioutil::IoResult got = (*r)->Read(buf, sizeof buf);
    for (size_t i = 0; i < got.n; ++i) sum = sum * 131 + buf[i];
    total += got.n;
    if (got.err) {
      end = got.err.message();
      break;
    }
    if (total > (size_t{64} << 20)) break;
  }
  (void)(*r)->Close();
  return std::to_string(total) + " " + std::to_string(sum) + " " + end;
}

// The pack's bytes offered as a mapping of its file.
class InMemoryMapping final : public platform::MappedFile {
 public:
  explicit InMemoryMapping(std::string_view bytes) : bytes_(bytes) {}
  std::string_view Bytes() const override { return bytes_; }

 private:
  std::string_view bytes_;
};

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
  const std::string pack(reinterpret_cast<const char*>(data) + 1 + 2 * n, size - 1 - 2 * n);
  fs->AddFile("p.pack", pack);
  auto cache = std::shared_ptr<cache::Object>(cache::NewObjectLRU(1 << 20));
  // Every result, read from the file and then through a mapping of it: the two must agree.
  std::string results[2];
  for (int mapped = 0; mapped < 2; ++mapped) {
    std::string& out = results[mapped];
    std::shared_ptr<format::packfile::PackMapping> mapping;
    if (mapped != 0 && !pack.empty()) {
      mapping = std::make_shared<format::packfile::PackMapping>(std::make_shared<InMemoryMapping>(pack), false);
    } else if (mapped != 0) {
      out = results[0];  // an empty file is never mapped
      break;
    }
    for (int64_t threshold : {int64_t{0}, int64_t{20}}) {
      auto p =
          format::packfile::NewPackfileWithCacheAndMetrics(idx, fs, *fs->Open("p.pack"), cache, threshold, mapping);
      for (size_t i = 0; i < n; ++i) {
        auto obj = p->Get(ids[i]);
        out += obj.ok() ? std::to_string((*obj)->Size()) + " " + Drain(**obj) : obj.error().message();
        out += "\n";
        auto offset = idx->FindOffset(ids[i]);
        if (offset.ok()) {
          auto got = p->GetSizeByOffset(*offset);
          out += (got.ok() ? std::to_string(*got) : got.error().message()) + "\n";
        }
      }
      auto iter = p->GetByType(plumbing::ObjectType::ObjectBlob);
      if (iter.ok()) {
        for (size_t k = 0; k < n; ++k) {
          auto obj = (*iter)->Next();
          out += (obj.ok() ? (*obj)->GetHash().String() : obj.error().message()) + "\n";
          if (!obj.ok() && obj.error().SameAs(ioutil::ErrEndOfStream)) break;
        }
        (*iter)->Close();
      }
      (void)p->Close();
      cache->Clear();
    }
  }
  if (results[0] != results[1]) {
    std::fprintf(stderr, "read from the file:\n%s\nread through the mapping:\n%s\n", results[0].c_str(),
                 results[1].c_str());
    __builtin_trap();
  }
  return 0;
}

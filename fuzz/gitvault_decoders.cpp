// The commit, tag and tree decoders over arbitrary content, with the invariants every decoded record keeps.
#include <cstdlib>

#include "gitvault/object/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tovrik::gitvault;
  for (auto type :
       {plumbing::ObjectType::ObjectCommit, plumbing::ObjectType::ObjectTag, plumbing::ObjectType::ObjectTree}) {
    plumbing::MemoryObject obj;
    obj.SetType(type);
    (void)obj.Write(data, size);
    if (type == plumbing::ObjectType::ObjectCommit) {
      auto c = object::DecodeCommit(nullptr, obj);
      if (c.ok() && c->Encoding.find('\n') != std::string::npos) std::abort();
    } else if (type == plumbing::ObjectType::ObjectTag) {
      auto t = object::DecodeTag(nullptr, obj);
      // The message and the split-off signature are the message buffer, in order.
      if (t.ok() && t->Message.size() + t->PGPSignature.size() > size) std::abort();
    } else {
      auto t = object::DecodeTree(nullptr, obj);
      if (t.ok()) {
        for (const auto& e : t->Entries) {
          if (e.Name.empty() || e.Name.find('\0') != std::string::npos) std::abort();
          if (e.Mode != 0040000 && e.Mode != 0100644 && e.Mode != 0100755 && e.Mode != 0120000 && e.Mode != 0160000) {
            std::abort();
          }
        }
      }
    }
  }
  object::Signature s;
  s.Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

// Object kinds, the stored-object interface and the in-memory object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object_bytes.h"

namespace tovrik::gitvault::plumbing {

enum class ObjectType : int8_t {
  ObjectInvalid = 0,
  ObjectCommit = 1,
  ObjectTree = 2,
  ObjectBlob = 3,
  ObjectTag = 4,
  ObjectOffsetDelta = 6,
  ObjectReferenceDelta = 7,
  ObjectAny = -127,
};

// "commit", "tree", "blob", "tag", "ofs-delta", "ref-delta", "any"; "unknown" for every other value.
std::string_view String(ObjectType t);
inline std::string_view Bytes(ObjectType t) { return String(t); }
inline bool IsDelta(ObjectType t) {
  return t == ObjectType::ObjectOffsetDelta || t == ObjectType::ObjectReferenceDelta;
}
// Exact names of the six stored kinds; anything else gives ObjectInvalid and ErrObjectTypeInvalid.
base::Result<ObjectType> ParseObjectType(std::string_view text);

// One stored object.
class EncodedObject {
 public:
  virtual ~EncodedObject() = default;
  virtual Hash GetHash() = 0;
  // A new, independent stream over the whole content; the caller closes it.
  virtual base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() = 0;
  virtual void SetSize(int64_t size) = 0;
  virtual void SetType(ObjectType t) = 0;
  virtual int64_t Size() const = 0;
  virtual ObjectType Type() const = 0;
  // A stream that fills the content (owned by the object; closing it does nothing).
  virtual base::Result<ioutil::WriteCloser*> Writer() = 0;
};

// An object held whole in memory. Filled by one task, then only read (possibly by many).
class MemoryObject final : public EncodedObject, public ioutil::WriteCloser {
 public:
  MemoryObject() : content_(std::make_shared<ObjectBytes>()) {}
  // The stored id; computed from kind and content once the content length equals the size.
  Hash GetHash() override;
  // Stores the id, for an object whose id is already known (a pack's index names it): no hashing then.
  void SetHash(const Hash& id) { id_ = id; }
  // A new object of the same kind and content (shared, not copied) under the id `id`, for an object held
  // without its id that is then asked for by id.
  std::shared_ptr<MemoryObject> Named(const Hash& id) const {
    auto o = std::make_shared<MemoryObject>();
    o->type_ = type_;
    o->size_ = size_;
    o->content_ = content_;
    o->id_ = id;
    return o;
  }
  base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() override;
  void SetSize(int64_t size) override { size_ = size; }
  void SetType(ObjectType t) override { type_ = t; }
  int64_t Size() const override { return size_; }
  ObjectType Type() const override { return type_; }
  base::Result<ioutil::WriteCloser*> Writer() override { return static_cast<ioutil::WriteCloser*>(this); }
  ioutil::IoResult Write(const uint8_t* p, size_t len) override;
  base::Error Close() override { return base::Error(); }

  std::string_view Content() const { return content_->view(); }
  // The content is all there: as long as the declared size (a filler may still be writing it otherwise).
  bool HoldsWhole() const { return static_cast<int64_t>(content_->size()) == size_; }
  // Replaces the content (and the size) with `content`, taking its memory: for a filler that built it elsewhere.
  void SetContent(ObjectBytes content) {
    content_ = std::make_shared<ObjectBytes>(std::move(content));
    size_ = static_cast<int64_t>(content_->size());
  }
  // Reserves room for content about to be written (a hint; the content itself is unchanged).
  void Reserve(size_t n) { content_->reserve(n); }
  // The content itself, for a filler that writes it in place (no stream reads it yet); the size follows it.
  ObjectBytes& FillInPlace() { return *content_; }
  void SyncSize() { size_ = static_cast<int64_t>(content_->size()); }

 private:
  ObjectType type_ = ObjectType::ObjectInvalid;
  Hash id_;
  std::shared_ptr<ObjectBytes> content_;
  int64_t size_ = 0;
};

}  // namespace tovrik::gitvault::plumbing

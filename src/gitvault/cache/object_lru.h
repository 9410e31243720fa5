// A size-bounded least-recently-used cache of Git objects, shared by the read lanes of one snapshot.
//
// Thread-safe: one mutex serialises Get, Put and Clear. An object's id is computed before the lock is taken,
// so no hashing happens under it, and objects leaving the cache are released after it; cached objects are shared
// and only read afterwards.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/sync/spin_mutex.h"

namespace tovrik::gitvault::cache {

using FileSize = int64_t;
inline constexpr FileSize kDefaultMaxSize = 96 * (FileSize{1} << 20);  // 100,663,296 bytes

class Object {
 public:
  virtual ~Object() = default;
  virtual void Clear() = 0;
  virtual std::shared_ptr<plumbing::EncodedObject> Get(const plumbing::Hash& id) = 0;  // nullptr: not found
  virtual void Put(const std::shared_ptr<plumbing::EncodedObject>& obj) = 0;
};

class ObjectLRU final : public Object {
 public:
  explicit ObjectLRU(FileSize max_size) : max_size_(max_size) {}
  void Clear() override;
  std::shared_ptr<plumbing::EncodedObject> Get(const plumbing::Hash& id) override;
  void Put(const std::shared_ptr<plumbing::EncodedObject>& obj) override;

  FileSize MaxSize() const { return max_size_; }
  FileSize ActualSize() const;
  size_t Len() const;

 private:
  struct Entry {
    plumbing::Hash id;
    std::shared_ptr<plumbing::EncodedObject> obj;
  };
  const FileSize max_size_;
  mutable sync::SpinMutex mu_;
  FileSize actual_size_ = 0;
  std::list<Entry> ll_;  // most recently used first
  std::unordered_map<plumbing::Hash, std::list<Entry>::iterator, plumbing::HashHasher> index_;
};

std::unique_ptr<ObjectLRU> NewObjectLRU(FileSize max_size);
std::unique_ptr<ObjectLRU> NewObjectLRUDefault();

}  // namespace tovrik::gitvault::cache

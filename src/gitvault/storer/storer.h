// Store and iterator interfaces of the Git reader, and reference resolution.
//
// Iterators end with ioutil::ErrEndOfStream; a ForEach callback stops a walk early, without an error, by
// returning ErrIterationStop. Both are recognised by identity only (a wrapped value is an ordinary error).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/plumbing/reference.h"

namespace tovrik::gitvault::storer {

using plumbing::EncodedObject;
using ObjectPtr = std::shared_ptr<EncodedObject>;

inline const base::Error& ErrEndOfStream = ioutil::ErrEndOfStream;
inline const base::Error ErrIterationStop = base::NewSentinel("stop iter");
inline const base::Error ErrResolveDepthExceeded = base::NewSentinel("max. recursion level reached");
inline constexpr int MaxResolveDepth = 1024;

class EncodedObjectIter {
 public:
  virtual ~EncodedObjectIter() = default;
  // Releases what the iterator holds; may be called more than once.
  virtual void Close() = 0;
  virtual base::Error ForEach(const std::function<base::Error(const ObjectPtr&)>& cb);
  // The next object, or ErrEndOfStream at the end.
  virtual base::Result<ObjectPtr> Next() = 0;
};

class ReferenceIter {
 public:
  virtual ~ReferenceIter() = default;
  virtual void Close() = 0;
  virtual base::Error ForEach(const std::function<base::Error(const plumbing::ReferencePtr&)>& cb);
  virtual base::Result<plumbing::ReferencePtr> Next() = 0;
};

// The ForEach loop over any iterator: closes it exactly once on every way out.
base::Error ForEachIterator(EncodedObjectIter& iter, const std::function<base::Error(const ObjectPtr&)>& cb);
base::Error ForEachReferenceIter(ReferenceIter& iter,
                                 const std::function<base::Error(const plumbing::ReferencePtr&)>& cb);

class MultiEncodedObjectIter final : public EncodedObjectIter {
 public:
  explicit MultiEncodedObjectIter(std::vector<std::unique_ptr<EncodedObjectIter>> iters);
  base::Result<ObjectPtr> Next() override;
  void Close() override;

 private:
  std::vector<std::unique_ptr<EncodedObjectIter>> iters_;  // not yet finished, first at the front
  size_t first_ = 0;
};
std::unique_ptr<EncodedObjectIter> NewMultiEncodedObjectIter(std::vector<std::unique_ptr<EncodedObjectIter>> iters);

class ReferenceSliceIter final : public ReferenceIter {
 public:
  explicit ReferenceSliceIter(std::vector<plumbing::ReferencePtr> series) : series_(std::move(series)) {}
  base::Result<plumbing::ReferencePtr> Next() override;
  void Close() override { pos_ = static_cast<int64_t>(series_.size()); }

 private:
  std::vector<plumbing::ReferencePtr> series_;
  int64_t pos_ = 0;
};
std::unique_ptr<ReferenceIter> NewReferenceSliceIter(std::vector<plumbing::ReferencePtr> series);

class EncodedObjectStorer {
 public:
  virtual ~EncodedObjectStorer() = default;
  virtual base::Error AddAlternate(const std::string& path) = 0;
  // The object with that id when `kind` is ObjectAny or its kind; plumbing::ErrObjectMissing otherwise.
  virtual base::Result<ObjectPtr> GetEncodedObject(plumbing::ObjectType kind, const plumbing::Hash& id) = 0;
  virtual base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) = 0;
  virtual base::Error HasEncodedObject(const plumbing::Hash& id) = 0;
  virtual base::Result<std::unique_ptr<EncodedObjectIter>> IterEncodedObjects(plumbing::ObjectType kind) = 0;
  virtual ObjectPtr NewEncodedObject() = 0;
  virtual base::Result<plumbing::Hash> SetEncodedObject(const ObjectPtr& obj) = 0;
};

class ReferenceStorer {
 public:
  virtual ~ReferenceStorer() = default;
  virtual base::Error CheckAndSetReference(const plumbing::ReferencePtr& ref, const plumbing::ReferencePtr& old) = 0;
  virtual base::Result<int> CountLooseRefs() = 0;
  virtual base::Result<std::unique_ptr<ReferenceIter>> IterReferences() = 0;
  virtual base::Error PackRefs() = 0;
  // The reference stored under the name, or an error (plumbing::ErrReferenceMissing when there is none).
  virtual base::Result<plumbing::ReferencePtr> Reference(const plumbing::ReferenceName& name) = 0;
  virtual base::Error RemoveReference(const plumbing::ReferenceName& name) = 0;
  virtual base::Error SetReference(const plumbing::ReferencePtr& ref) = 0;
};

// Follows symbolic references to the one that holds an id.
base::Result<plumbing::ReferencePtr> ResolveReference(ReferenceStorer& s, const plumbing::ReferenceName& name);

}  // namespace tovrik::gitvault::storer

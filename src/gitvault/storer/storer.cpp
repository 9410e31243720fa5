/*
 * Drives iterators to their end and follows symbolic references. By default an iterator's ForEach
 * goes through the matching free function into Loop, which calls only Next and Close. ForEach must
 * therefore not be called from there, or it would recurse.
 */
#include "gitvault/storer/storer.h"

namespace tovrik::gitvault::storer {
namespace {

template <typename Iter, typename Item>
base::Error Loop(Iter& iter, const std::function<base::Error(const Item&)>& cb) {
  for (;;) {
    auto item = iter.Next();
    if (!item.ok()) {
      // Closing here and after a callback error covers both exits; an end of stream or a requested
      // stop becomes success.
      iter.Close();
      base::Error err = item.error();
      return err.SameAs(ErrEndOfStream) ? base::Error() : err;
    }
    base::Error err = cb(*item);
    if (err) {
      iter.Close();
      return err.SameAs(ErrIterationStop) ? base::Error() : err;
    }
  }
}

}  // namespace

base::Error ForEachIterator(EncodedObjectIter& iter, const std::function<base::Error(const ObjectPtr&)>& cb) {
  return Loop<EncodedObjectIter, ObjectPtr>(iter, cb);
}

base::Error ForEachReferenceIter(ReferenceIter& iter,
                                 const std::function<base::Error(const plumbing::ReferencePtr&)>& cb) {
  return Loop<ReferenceIter, plumbing::ReferencePtr>(iter, cb);
}

base::Error EncodedObjectIter::ForEach(const std::function<base::Error(const ObjectPtr&)>& cb) {
  return ForEachIterator(*this, cb);
}

base::Error ReferenceIter::ForEach(const std::function<base::Error(const plumbing::ReferencePtr&)>& cb) {
  return ForEachReferenceIter(*this, cb);
}

MultiEncodedObjectIter::MultiEncodedObjectIter(std::vector<std::unique_ptr<EncodedObjectIter>> iters)
    : iters_(std::move(iters)) {}

base::Result<ObjectPtr> MultiEncodedObjectIter::Next() {
  while (first_ < iters_.size()) {
    auto obj = iters_[first_]->Next();
    // Any other error is returned without moving on, so a later call asks the same iterator again.
    // Finished iterators are closed and freed at once, and empty ones are skipped.
    if (obj.ok() || !obj.error().SameAs(ErrEndOfStream)) return obj;
    iters_[first_]->Close();
    iters_[first_].reset();
    ++first_;
  }
  return ErrEndOfStream;
}

void MultiEncodedObjectIter::Close() {
  // Iterators before `first_` were already closed and reset by Next.
  for (size_t i = first_; i < iters_.size(); ++i) {
    if (iters_[i]) iters_[i]->Close();
  }
}

std::unique_ptr<EncodedObjectIter> NewMultiEncodedObjectIter(std::vector<std::unique_ptr<EncodedObjectIter>> iters) {
  return std::make_unique<MultiEncodedObjectIter>(std::move(iters));
}

base::Result<plumbing::ReferencePtr> ReferenceSliceIter::Next() {
  // The position stays at the end, so further calls keep returning ErrEndOfStream, as they do
  // after Close.
  if (pos_ < static_cast<int64_t>(series_.size())) return series_[static_cast<size_t>(pos_++)];
  return ErrEndOfStream;
}

std::unique_ptr<ReferenceIter> NewReferenceSliceIter(std::vector<plumbing::ReferencePtr> series) {
  return std::make_unique<ReferenceSliceIter>(std::move(series));
}

base::Result<plumbing::ReferencePtr> ResolveReference(ReferenceStorer& s, const plumbing::ReferenceName& name) {
  auto ref = s.Reference(name);
  if (!ref.ok()) return ref.error();
  plumbing::ReferencePtr r = *ref;
  for (int depth = 0;; ++depth) {
    if (r->Type() != plumbing::ReferenceType::ReferenceSymbolic) return r;
    // The type is tested before the depth, so 1025 symbolic references in a row still resolve and
    // a 1026th fails. This also ends cycles, such as a reference that targets itself.
    if (depth > MaxResolveDepth) return ErrResolveDepthExceeded;
    auto next = s.Reference(r->Target());
    if (!next.ok()) return next.error();
    r = *next;
  }
}

}  // namespace tovrik::gitvault::storer

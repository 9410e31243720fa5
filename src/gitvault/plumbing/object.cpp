/*
 * Maps object kinds to names and back, and gives the in-memory object its id, its streams and its
 * appends. Name parsing runs each candidate kind through String, so both directions share one
 * table. Writes grow a buffer held by shared pointer, and each stream holds that same buffer with
 * a length fixed when it was opened.
 */
#include "gitvault/plumbing/object.h"

#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::plumbing {

std::string_view String(ObjectType t) {
  switch (t) {
    case ObjectType::ObjectCommit: return "commit";
    case ObjectType::ObjectTree: return "tree";
    case ObjectType::ObjectBlob: return "blob";
    case ObjectType::ObjectTag: return "tag";
    case ObjectType::ObjectOffsetDelta: return "ofs-delta";
    case ObjectType::ObjectReferenceDelta: return "ref-delta";
    case ObjectType::ObjectAny: return "any";
    default: return "unknown";
  }
}

base::Result<ObjectType> ParseObjectType(std::string_view text) {
  static constexpr ObjectType kKinds[] = {ObjectType::ObjectCommit,      ObjectType::ObjectTree,
                                          ObjectType::ObjectBlob,        ObjectType::ObjectTag,
                                          ObjectType::ObjectOffsetDelta, ObjectType::ObjectReferenceDelta};
  // ObjectAny is not among the candidates, so "any" is rejected although String produces it.
  for (ObjectType k : kKinds) {
    if (String(k) == text) return k;
  }
  return ErrObjectTypeInvalid;
}

Hash MemoryObject::GetHash() {
  // The id is computed at most once: a nonzero id_, computed or set by SetHash, is returned as is.
  // While the content length differs from size_, the zero id comes back and a later call tries
  // again.
  if (id_.IsZero() && HoldsWhole()) id_ = ComputeHash(type_, content_->view());
  return id_;
}

namespace {
// A stream over the first `len` bytes of a content that may still grow: appends keep that prefix, so the
// stream reads through the current buffer each time and never sees the later bytes.
class ContentReader final : public ioutil::ReadCloser, public ioutil::Seeker, public ioutil::ReaderAt {
 public:
  ContentReader(std::shared_ptr<const ObjectBytes> content, size_t len) : content_(std::move(content)), len_(len) {}
  ioutil::IoResult Read(uint8_t* p, size_t len) override {
    ioutil::IoResult r = ReadAt(p, len, pos_);
    pos_ += static_cast<int64_t>(r.n);
    // An error that arrives along with bytes is dropped; it shows only on a call that reads none.
    if (r.n > 0) r.err = base::Error();
    return r;
  }
  ioutil::IoResult ReadAt(uint8_t* p, size_t len, int64_t off) override {
    return ioutil::BytesReader(std::string_view(content_->data(), len_)).ReadAt(p, len, off);
  }
  base::Result<int64_t> Seek(int64_t offset, ioutil::Whence whence) override {
    int64_t base = whence == ioutil::Whence::kStart     ? 0
                   : whence == ioutil::Whence::kCurrent ? pos_
                                                        : static_cast<int64_t>(len_);
    // A negative target leaves pos_ as it was, while one past the end is accepted: with len_ 10,
    // kStart and 15 gives 15.
    if (base + offset < 0) return ioutil::ErrNegativeRead;
    pos_ = base + offset;
    return pos_;
  }
  base::Error Close() override { return base::Error(); }

 private:
  std::shared_ptr<const ObjectBytes> content_;
  size_t len_;
  int64_t pos_ = 0;
};
}  // namespace

base::Result<std::unique_ptr<ioutil::ReadCloser>> MemoryObject::Reader() {
  // SetContent gives the object a new buffer, so a stream already open keeps the old one alive.
  return std::unique_ptr<ioutil::ReadCloser>(std::make_unique<ContentReader>(content_, content_->size()));
}

ioutil::IoResult MemoryObject::Write(const uint8_t* p, size_t len) {
  // The bytes are copied, so the caller may reuse p afterwards. A failed allocation throws from
  // here instead of filling the returned error.
  content_->append(reinterpret_cast<const char*>(p), len);
  size_ = static_cast<int64_t>(content_->size());
  return {len, base::Error()};
}

}  // namespace tovrik::gitvault::plumbing

/*
 * Fetches stored Git objects and turns them into records. A Get function asks the storer for an
 * object of one type and hands it to the matching decode function, which sets the storer pointer
 * before the record's own Decode runs. A blob skips that step and holds on to its object for later
 * streaming. The internal helpers read whole contents and parse ids, while signature parsing
 * reports no errors and leaves what it cannot read unchanged.
 */
#include "gitvault/object/object.h"

#include "base/strings.h"
#include "gitvault/object/header.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/sync/pools.h"

namespace tovrik::gitvault::object {

namespace internal {

base::Error ReadContent(plumbing::EncodedObject& obj, std::string* out) {
  if (obj.Size() > plumbing::kMaxWholeObjectBytes) {
    return plumbing::ObjectTooLarge("read Git object " + obj.GetHash().String(), obj.Size());
  }
  TOVRIK_ASSIGN_OR_RETURN(auto stream, obj.Reader());
  auto buf = sync::GetBufioReader(stream.get());
  // The stated size is only a hint here: the reservation stops at 1 MiB, and a longer content
  // grows the string as it is read.
  if (obj.Size() > 0) out->reserve(static_cast<size_t>(std::min<int64_t>(obj.Size(), int64_t{1} << 20)));
  base::Error err = ioutil::ReadAll(*buf, out, static_cast<size_t>(plumbing::kMaxWholeObjectBytes));
  sync::PutBufioReader(std::move(buf));
  // The stated size passed the first check but the stream ran past the limit, so -1 is given in
  // place of a size.
  if (err.SameAs(ioutil::ErrReadLimit)) err = plumbing::ObjectTooLarge("read Git object " + obj.GetHash().String(), -1);
  ioutil::CheckClose(*stream, &err);
  return err;
}

bool ParseObjectIDHex(std::string_view text, plumbing::Hash* out) {
  if (!plumbing::IsHash(text)) return false;
  *out = plumbing::NewHash(text);
  return true;
}

}  // namespace internal

// Signatures.

namespace {

void DecodeTimeAndTimeZone(std::string_view text, Time* when) {
  size_t sp = text.find(' ');
  int64_t seconds = 0;
  if (!base::ParseInt64(text.substr(0, sp), &seconds)) return;
  when->Unix = seconds;
  when->Offset = 0;
  if (sp == std::string_view::npos) return;
  std::string_view zone = text.substr(sp + 1);
  // A zone too short for sign, hours and minutes leaves the offset at 0 but keeps the seconds
  // stored above.
  if (zone.size() < 5) return;
  int64_t hours = 0, minutes = 0;
  if (!base::ParseInt64(zone.substr(0, 3), &hours) || !base::ParseInt64(zone.substr(3, 2), &minutes)) return;
  // The sign was parsed with the hours, and "-00" loses it, so the minutes take theirs from the
  // character: "-0030" gives 0 * 3600 - 30 * 60 = -1800.
  if (zone[0] == '-') minutes = -minutes;
  when->Offset = hours * 3600 + minutes * 60;
}

}  // namespace

void Signature::Decode(std::string_view value) {
  // Searching from the right lets a name hold brackets: "A <B> <c>" yields the name "A <B>" and
  // the email "c".
  size_t open = value.rfind('<');
  size_t close = value.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
  Name = std::string(base::Trim(value.substr(0, open), " "));
  Email = std::string(value.substr(open + 1, close - open - 1));
  if (close + 2 < value.size()) DecodeTimeAndTimeZone(value.substr(close + 2), &When);
}

// Blobs.

base::Error Blob::Decode(std::shared_ptr<plumbing::EncodedObject> obj) {
  if (obj->Type() != plumbing::ObjectType::ObjectBlob) return ErrObjectTypeUnsupported;
  Hash = obj->GetHash();
  Size = obj->Size();
  obj_ = std::move(obj);
  return base::Error();
}

base::Result<std::unique_ptr<ioutil::ReadCloser>> Blob::Reader() const { return obj_->Reader(); }

base::Result<Blob> GetBlob(storer::EncodedObjectStorer& s, const plumbing::Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(storer::ObjectPtr obj, s.GetEncodedObject(plumbing::ObjectType::ObjectBlob, id));
  Blob b;
  TOVRIK_RETURN_IF_ERROR(b.Decode(std::move(obj)));
  return b;
}

base::Result<Commit> GetCommit(storer::EncodedObjectStorer& s, const plumbing::Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(storer::ObjectPtr obj, s.GetEncodedObject(plumbing::ObjectType::ObjectCommit, id));
  return DecodeCommit(&s, *obj);
}

base::Result<Tag> GetTag(storer::EncodedObjectStorer& s, const plumbing::Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(storer::ObjectPtr obj, s.GetEncodedObject(plumbing::ObjectType::ObjectTag, id));
  return DecodeTag(&s, *obj);
}

base::Result<Tree> GetTree(storer::EncodedObjectStorer& s, const plumbing::Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(storer::ObjectPtr obj, s.GetEncodedObject(plumbing::ObjectType::ObjectTree, id));
  return DecodeTree(&s, *obj);
}

base::Result<Commit> DecodeCommit(storer::EncodedObjectStorer* s, plumbing::EncodedObject& obj) {
  Commit c;
  // Commit::Decode resets the record but carries this pointer across, so Parent can use it
  // afterwards.
  c.s = s;
  TOVRIK_RETURN_IF_ERROR(c.Decode(obj));
  return c;
}

base::Result<Tag> DecodeTag(storer::EncodedObjectStorer* s, plumbing::EncodedObject& obj) {
  Tag t;
  t.s = s;
  TOVRIK_RETURN_IF_ERROR(t.Decode(obj));
  return t;
}

base::Result<Tree> DecodeTree(storer::EncodedObjectStorer* s, plumbing::EncodedObject& obj) {
  Tree t;
  t.s = s;
  TOVRIK_RETURN_IF_ERROR(t.Decode(obj));
  return t;
}

base::Result<Commit> Commit::Parent(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= ParentHashes.size() || s == nullptr) return ErrParentMissing;
  return GetCommit(*s, ParentHashes[static_cast<size_t>(i)]);
}

}  // namespace tovrik::gitvault::object

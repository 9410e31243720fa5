// Decoders of Git's commit, tag, tree and blob objects into plain records.
//
// Commits and tags are strict about their first headers (order, presence, 40-digit ids) and lenient about the
// rest; trees check every entry's syntax and normalise file modes. Each Get* asks an object storer for the
// object of one type and id; its error (plumbing::ErrObjectMissing when absent) is returned unchanged. Records are
// values owned by the caller; a Commit keeps a pointer to the storer it came from for Parent, so that storer
// must outlive it. Decoding holds no lock and shares nothing between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gitvault/plumbing/filemode.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/storer/storer.h"

namespace tovrik::gitvault::object {

inline const base::Error ErrObjectTypeUnsupported = base::NewSentinel("unsupported object type");
inline const base::Error ErrParentMissing = base::NewSentinel("commit parent not found");
inline const base::Error ErrCommitMalformed = base::NewSentinel("malformed commit");
inline const base::Error ErrTagMalformed = base::NewSentinel("malformed tag");
inline const base::Error ErrTreeMalformed = base::NewSentinel("malformed tree");

// An instant in whole seconds with the fixed zone offset it was written in. Unset: 0001-01-01 00:00:00 UTC.
struct Time {
  static constexpr int64_t kZeroUnix = -62135596800;
  int64_t Unix = kZeroUnix;
  int64_t Offset = 0;  // seconds east of UTC
  bool IsZero() const { return Unix == kZeroUnix; }
  friend bool operator==(const Time&, const Time&) = default;
};

struct Signature {
  std::string Name;
  std::string Email;
  Time When;
  // Fills the signature from a header value ("Name <email> 1234567890 +0200"); a value without "<" and ">"
  // in that order leaves it empty.
  void Decode(std::string_view value);
};

struct ExtraHeader {
  std::string Key;
  std::string Value;  // continuation lines joined with LF, trailing LFs removed
  friend bool operator==(const ExtraHeader&, const ExtraHeader&) = default;
};

class Commit {
 public:
  plumbing::Hash Hash;
  Signature Author;
  Signature Committer;
  std::string MergeTag;      // the first mergetag header with its continuation lines, each line ending in LF
  std::string PGPSignature;  // every gpgsig header with its continuation lines, each line ending in LF
  std::string Message;
  plumbing::Hash TreeHash;
  std::vector<plumbing::Hash> ParentHashes;
  std::string Encoding = "UTF-8";
  std::vector<ExtraHeader> ExtraHeaders;

  // Clears the record (keeping its storer) and fills it; ErrObjectTypeUnsupported for a non-commit.
  base::Error Decode(plumbing::EncodedObject& obj);
  // The i-th parent through the commit's storer; ErrParentMissing outside the parent list.
  base::Result<Commit> Parent(int i) const;
  size_t NumParents() const { return ParentHashes.size(); }

  storer::EncodedObjectStorer* s = nullptr;
};

class Tag {
 public:
  plumbing::Hash Hash;
  std::string Name;
  Signature Tagger;
  std::string Message;
  std::string PGPSignature;  // the trailing signature block split off the message
  plumbing::ObjectType TargetType = plumbing::ObjectType::ObjectInvalid;
  plumbing::Hash Target;

  base::Error Decode(plumbing::EncodedObject& obj);

  storer::EncodedObjectStorer* s = nullptr;
};

struct TreeEntry {
  std::string Name;
  filemode::FileMode Mode = filemode::ModeEmpty;
  plumbing::Hash Hash;
  friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};

class Tree {
 public:
  std::vector<TreeEntry> Entries;
  plumbing::Hash Hash;

  base::Error Decode(plumbing::EncodedObject& obj);

  storer::EncodedObjectStorer* s = nullptr;
};

class Blob {
 public:
  plumbing::Hash Hash;
  int64_t Size = 0;

  // Takes the id, the size and the object; the content is not read.
  base::Error Decode(std::shared_ptr<plumbing::EncodedObject> obj);
  // The content stream of the stored object; the caller closes it.
  base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() const;

 private:
  std::shared_ptr<plumbing::EncodedObject> obj_;
};

base::Result<Blob> GetBlob(storer::EncodedObjectStorer& s, const plumbing::Hash& id);
base::Result<Commit> GetCommit(storer::EncodedObjectStorer& s, const plumbing::Hash& id);
base::Result<Tag> GetTag(storer::EncodedObjectStorer& s, const plumbing::Hash& id);
base::Result<Tree> GetTree(storer::EncodedObjectStorer& s, const plumbing::Hash& id);

base::Result<Commit> DecodeCommit(storer::EncodedObjectStorer* s, plumbing::EncodedObject& obj);
base::Result<Tag> DecodeTag(storer::EncodedObjectStorer* s, plumbing::EncodedObject& obj);
base::Result<Tree> DecodeTree(storer::EncodedObjectStorer* s, plumbing::EncodedObject& obj);

namespace internal {
// The content of an object, read through a pooled buffered reader; the stream is closed on every path and its
// close error counts only when the read succeeded.
base::Error ReadContent(plumbing::EncodedObject& obj, std::string* out);
// The normalised mode of a tree entry.
filemode::FileMode NormalizeMode(filemode::FileMode m);
}  // namespace internal

}  // namespace tovrik::gitvault::object

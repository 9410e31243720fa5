// What the Git side of the scan reads from one repository storage: decoded trees, commits and tags, blob
// streams, object sizes and types, the ids of every stored object, references and the configured object format.
//
// `GitObjects` is one read lane's view of a repository (one storage). Revision resolution, the snapshot source
// and the tree walk are written against it; `git_storage_objects.cpp` implements it over the Git reader's storage.
// An implementation is used by one task at a time.
//
// Lookups that find nothing give exactly `plumbing::ErrObjectMissing` / `plumbing::ErrReferenceMissing`
// (possibly wrapped), which callers test for; malformed objects give the decoders' errors ("malformed tree: ...").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/object/object.h"
#include "gitvault/plumbing/filemode.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/plumbing/reference.h"

namespace tovrik::scanner {

namespace plumbing = gitvault::plumbing;

// Trees, commits and tags are the Git reader's own decoded records.
using GitTreeEntry = gitvault::object::TreeEntry;
using GitTree = gitvault::object::Tree;
using GitCommit = gitvault::object::Commit;
using GitTag = gitvault::object::Tag;

// A blob: its recorded size and a way to open its content stream (which the caller closes). `Whole`, when set,
// gives the content held whole in memory where the storage reads the blob whole anyway (none: it streams it), so
// that a bounded read copies it once instead of going through a stream.
struct GitBlob {
  plumbing::Hash Hash;
  int64_t Size = 0;
  std::function<base::Result<std::shared_ptr<const plumbing::MemoryObject>>()> Whole;
  std::function<base::Result<std::unique_ptr<gitvault::ioutil::ReadCloser>>()> Reader;
};

// Where a packed object's content is made from: the whole object at the bottom of its delta chain (its pack, by
// its place in the storage's pack list, and its offset there) and how many deltas lie above it. Objects read one
// after the other in the order of these places share their chains' bases while the bases are still cached.
struct GitReadPlace {
  size_t pack = 0;
  int64_t root = 0;
  int depth = 0;
};

class GitObjects {
 public:
  virtual ~GitObjects() = default;

  // Objects of one type; an object of another type is reported as missing.
  virtual base::Result<GitTree> GetTree(const plumbing::Hash& id) = 0;
  virtual base::Result<GitCommit> GetCommit(const plumbing::Hash& id) = 0;
  virtual base::Result<GitTag> GetTag(const plumbing::Hash& id) = 0;
  virtual base::Result<GitBlob> GetBlob(const plumbing::Hash& id) = 0;
  // The type of an object of any type.
  virtual base::Result<plumbing::ObjectType> TypeOf(const plumbing::Hash& id) = 0;
  // The recorded size without reading the content.
  virtual base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) = 0;
  // Where a packed object is made from; none for an object in no pack, or a storage that does not say.
  virtual std::optional<GitReadPlace> ReadPlace(const plumbing::Hash&) { return std::nullopt; }
  // EncodedObjectSize, then ReadPlace, of one object, for a storage that finds both with one search.
  struct SizedPlace {
    base::Result<int64_t> size;
    std::optional<GitReadPlace> place;
  };
  virtual SizedPlace SizeAndReadPlace(const plumbing::Hash& id) {
    base::Result<int64_t> size = EncodedObjectSize(id);
    return SizedPlace{std::move(size), ReadPlace(id)};
  }
  // Calls `fn` with the id of every stored object (loose and packed; an id may come more than once) until it
  // gives an error, which is returned.
  virtual base::Error ForEachObjectId(const std::function<base::Error(const plumbing::Hash&)>& fn) = 0;

  // One reference as stored, not resolved (`HEAD` included).
  virtual base::Result<plumbing::ReferencePtr> Ref(const plumbing::ReferenceName& name) = 0;
  // A reference with its symbolic targets followed.
  virtual base::Result<plumbing::ReferencePtr> ResolveReference(const plumbing::ReferenceName& name) = 0;
  // Calls `fn` with every reference until it answers true (stop).
  virtual base::Error ForEachReference(const std::function<bool(const plumbing::ReferencePtr&)>& fn) = 0;

  // The value of extensions.objectformat in the repository configuration ("" when unset), or nullopt when the
  // configuration cannot be read or decoded.
  virtual std::optional<std::string> ObjectFormat() = 0;

  virtual base::Error Close() = 0;
};

// "object type mismatch": an id names an object, but not of the type its use asks for.
extern const base::Error ErrObjectTypeMismatch;

// `err`, the failure of reading `id` as an object of type `want`, named better where it can be: the storages
// report an object of another type as missing ("object not found"); when `id` does name an object, the result is
// "object is a <type>, not a <want>", wrapping ErrObjectTypeMismatch. Any other failure is returned as it is.
base::Error NameMistypedObject(GitObjects& store, const plumbing::Hash& id, plumbing::ObjectType want,
                               const base::Error& err);

}  // namespace tovrik::scanner

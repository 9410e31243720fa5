#include "forest/commit_details.h"

#include "gitvault/cache/object_lru.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/object/object.h"
#include "gitvault/plumbing/hash.h"

namespace tovrik::forest {
namespace {

constexpr int64_t kObjectCacheBytes = int64_t{96} << 20;

}  // namespace

base::Result<CommitDetails> readCommitDetails(const std::shared_ptr<platform::FileSystem>& root,
                                              std::string_view gitDir, std::string_view commit) {
  namespace gv = gitvault;
  if (!gv::plumbing::IsHash(commit)) return base::NewError("commit " + std::string(commit) + ": malformed id");
  // A view confined to the Git directory below the forest's root: the object store can reach nothing else.
  TOVRIK_ASSIGN_OR_RETURN(auto view, platform::NewSubFileSystem(root, gitDir));
  std::shared_ptr<gv::cache::Object> cache = gv::cache::NewObjectLRU(kObjectCacheBytes);
  auto storage = gv::filesystem::NewStorageWithOptions(view, cache, gv::filesystem::Options{});
  auto c = gv::object::GetCommit(*storage, gv::plumbing::NewHash(commit));
  base::Error closeErr = storage->Close();
  if (!c.ok()) return c.error();
  TOVRIK_RETURN_IF_ERROR(closeErr);
  CommitDetails d;
  d.Tree = c->TreeHash.String();
  d.CommitterTime = c->Committer.When.Unix;
  return d;
}

}  // namespace tovrik::forest

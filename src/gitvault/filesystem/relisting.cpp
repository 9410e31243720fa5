// The object store's answers to a repository that git repacks while it is read. `git gc` and `git repack` write a
// new pack (the pack file first, its index last), then delete what it replaces: the old packs (index first) and
// the loose files now packed. A reader may so list a pack whose index is not there yet or no longer there, open a
// pack that is gone, or find a loose object whose file is pruned before its content is read. As git does, the
// store then lists the directory again and looks once more, within a bound, before it reports anything missing.

#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "gitvault/filesystem/storage.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::filesystem {

using plumbing::Hash;
using plumbing::ObjectType;
using storer::ObjectPtr;

namespace {

// How many times the first listing is taken while a pack in it lacks its index; the waits between them double
// from 1 ms, 15 ms in all (git renames a new pack's index into place right after the pack, and deletes an old
// pack right after its index).
constexpr int kMaxFirstListings = 5;

}  // namespace

base::Error ObjectStorage::LoadFirstListing() {
  std::set<Hash> loaded;
  for (int listing = 1;; ++listing) {
    TOVRIK_ASSIGN_OR_RETURN(std::vector<Hash> packs, dir_->ObjectPacks());
    // Until the last listing, a pack without its index is left for the next one (LoadListedPack); in the last,
    // a pack still without one is damage, and its error ends the loading.
    const bool last = listing == kMaxFirstListings;
    bool left_out = false;
    for (const Hash& id : packs) {
      if (loaded.count(id)) continue;
      const size_t before = index_->size();
      TOVRIK_RETURN_IF_ERROR(LoadListedPack(id, !last));
      if (index_->size() == before) {
        left_out = true;
      } else {
        loaded.insert(id);
      }
    }
    if (!left_out) return base::Error();
    std::this_thread::sleep_for(std::chrono::milliseconds(1 << (listing - 1)));
  }
}

base::Result<bool> ObjectStorage::RescanPacks() {
  // Only a store whose packs were listed can be behind the directory; its listing error stays its own.
  if (!index_ || index_err_) return false;
  auto packs = dir_->ObjectPacks();
  if (!packs.ok()) return false;  // the miss stands: the packs known are all there is to search
  std::map<Hash, size_t> known;
  for (size_t i = 0; i < index_->size(); ++i) known.emplace((*index_)[i].first, i);
  const size_t before = index_->size();
  bool back = false;
  for (const Hash& id : *packs) {
    auto it = known.find(id);
    if (it == known.end()) {
      TOVRIK_RETURN_IF_ERROR(LoadListedPack(id, true));
    } else if (it->second < gone_.size() && gone_[it->second]) {
      // A pack of the same name holds the same bytes, so the index loaded for it serves again.
      gone_[it->second] = false;
      back = true;
    }
  }
  return back || index_->size() > before;
}

ObjectPtr ObjectStorage::LargeLooseObject(const Hash& id, ObjectType type, int64_t size) {
  // Read when asked for, maybe after git packed the object and pruned its file: the object is then looked up
  // again by a store made for that read, which lists the packs afresh, and read from where it is now; an object
  // found nowhere stays "object not found".
  Options options = options_;
  options.KeepDescriptors = false;
  options.MaxOpenDescriptors = 0;
  options.Shared = shared_;
  std::shared_ptr<dotgit::EncodedObject> obj = dotgit::NewEncodedObject(dir_, id, type, size);
  obj->ReadElsewhere([dir = dir_, cache = object_cache_, options = std::move(options), id,
                      type]() -> base::Result<std::unique_ptr<ioutil::ReadCloser>> {
    ObjectStorage again(dir, cache, options);
    TOVRIK_ASSIGN_OR_RETURN(ObjectPtr found, again.GetEncodedObject(type, id));
    // Found loose once more (written again meanwhile): that file is read, and the lookup is not repeated.
    if (auto* loose = dynamic_cast<dotgit::EncodedObject*>(found.get())) return loose->FileReader();
    return found->Reader();
  });
  return obj;
}

}  // namespace tovrik::gitvault::filesystem

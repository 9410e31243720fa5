/*
 * Builds one Git directory's object, reference and configuration storages over a single shared
 * DotGit, and answers reference and configuration reads through it. Reference writes, packing and
 * the loose count return ErrNotSupported without touching the directory.
 */
#include "gitvault/filesystem/storage.h"

namespace tovrik::gitvault::filesystem {

base::Result<plumbing::ReferencePtr> ReferenceStorage::Reference(const plumbing::ReferenceName& name) {
  return dir_->Ref(name);
}

base::Result<std::unique_ptr<storer::ReferenceIter>> ReferenceStorage::IterReferences() {
  // The listing finishes before the iterator exists, so its failure is returned here and not
  // midway through the iteration.
  TOVRIK_ASSIGN_OR_RETURN(auto refs, dir_->Refs());
  return storer::NewReferenceSliceIter(std::move(refs));
}

base::Error ReferenceStorage::CheckAndSetReference(const plumbing::ReferencePtr&, const plumbing::ReferencePtr&) {
  return dotgit::ErrNotSupported;
}
base::Result<int> ReferenceStorage::CountLooseRefs() { return dotgit::ErrNotSupported; }
base::Error ReferenceStorage::PackRefs() { return dotgit::ErrNotSupported; }
base::Error ReferenceStorage::RemoveReference(const plumbing::ReferenceName&) { return dotgit::ErrNotSupported; }
base::Error ReferenceStorage::SetReference(const plumbing::ReferencePtr&) { return dotgit::ErrNotSupported; }

base::Result<config::Config> ConfigStorage::Config() {
  auto file = dir_->Config();
  if (!file.ok()) {
    // Only a missing file means defaults; any other open error is returned, so an unreadable
    // configuration is not mistaken for an absent one.
    if (base::Is(file.error(), platform::ErrNotExist)) return config::NewConfig();
    return file.error();
  }
  TOVRIK_ASSIGN_OR_RETURN(std::string data, platform::ReadAllBounded(**file, config::kMaxConfigFileBytes));
  ioutil::BytesReader r(data);
  return config::ReadConfig(r);
}

// Members initialize in declaration order, so dir_ must stay declared ahead of the three storages
// that receive it.
Storage::Storage(std::shared_ptr<platform::FileSystem> fs, std::shared_ptr<cache::Object> cache, Options options)
    : fs_(fs),
      dir_(dotgit::NewWithOptions(fs, dotgit::Options{options.ExclusiveAccess, false, options.AlternatesFS})),
      objects_(dir_, std::move(cache), options),
      refs_(dir_),
      config_(dir_) {}

std::unique_ptr<Storage> NewStorageWithOptions(std::shared_ptr<platform::FileSystem> fs,
                                               std::shared_ptr<cache::Object> cache, Options options) {
  return std::make_unique<Storage>(std::move(fs), std::move(cache), std::move(options));
}

}  // namespace tovrik::gitvault::filesystem

// A test store: every object of a real repository as `git cat-file --batch-all-objects --batch` prints it, decoded
// by the Git reader's decoders, and references read from the repository's Git directory. Tests only.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "gitvault/dotgit/dotgit.h"
#include "gitvault/plumbing/errors.h"
#include "platform/fs.h"
#include "scanner/git_objects.h"
#include "scanner/git_test_fixture.h"

namespace tovrik::scanner::gittest {

// Serves a repository's objects from memory through the GitObjects interface. The constructor
// splits one git listing into a map from id to type and content; typed lookups pass through Find,
// and trees, commits and tags are then wrapped by Stored for decoding. Blobs instead open a fresh
// StringReader over a copy of their content. References are read from the Git directory through
// dir_, not from the map. Public fields let a test break blobs, choose the object format or close
// error, and count reads and closes.
class StringReader final : public gitvault::ioutil::ReadCloser {
 public:
  explicit StringReader(std::string data) : data_(std::move(data)) {}
  gitvault::ioutil::IoResult Read(uint8_t* p, size_t len) override {
    // The end is reported by a separate read that returns 0 bytes, never together with the last
    // data; an empty string reports it at once.
    if (pos_ >= data_.size()) return {0, gitvault::ioutil::ErrEndOfStream};
    const size_t n = std::min(len, data_.size() - pos_);
    std::copy_n(data_.data() + pos_, n, p);
    pos_ += n;
    return {n, base::Error()};
  }
  base::Error Close() override {
    ++*closes_;
    return base::Error();
  }
  // Starts as a private counter; GetBlob swaps in the store's shared one, which stays valid even
  // if a stream outlives the store.
  std::shared_ptr<std::atomic<int>> closes_ = std::make_shared<std::atomic<int>>(0);

 private:
  std::string data_;
  size_t pos_ = 0;
};

class FakeObjects : public GitObjects {
 public:
  struct Object {
    plumbing::ObjectType type;
    std::string content;
  };

  // Loads every object of the repository whose Git directory is `git_dir`.
  explicit FakeObjects(const std::string& git_dir) {
    const std::string batch = Sh(git_dir, "git --git-dir=. cat-file --batch-all-objects --batch");
    size_t pos = 0;
    while (pos < batch.size()) {
      const size_t nl = batch.find('\n', pos);
      const std::string head = batch.substr(pos, nl - pos);
      const size_t s1 = head.find(' '), s2 = head.rfind(' ');
      const std::string id = head.substr(0, s1), type = head.substr(s1 + 1, s2 - s1 - 1);
      // The content is cut by its stated size, not by searching for a newline, because it may
      // contain newlines itself.
      const size_t size = std::stoul(head.substr(s2 + 1));
      objects[plumbing::NewHash(id)] = {*plumbing::ParseObjectType(type), batch.substr(nl + 1, size)};
      // Skips the content and the newline after it. For a 40-digit id and the header "<id> blob 5"
      // at position 0, nl is 47, the content starts at 48 and the next header at 54.
      pos = nl + 1 + size + 1;
    }
    auto fs = platform::NewOSFileSystem(git_dir);
    // If the directory cannot be opened, dir_ stays null: the objects remain usable, single
    // references are reported missing and the reference walk visits nothing.
    if (fs.ok()) dir_ = gitvault::dotgit::New(*fs);
  }

  base::Result<GitTree> GetTree(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(const Object* o, Find(id, plumbing::ObjectType::ObjectTree));
    // Counts only trees that were found, since a failed lookup has already returned.
    ++tree_reads;
    return gitvault::object::DecodeTree(nullptr, *Stored(id, *o));
  }
  base::Result<GitCommit> GetCommit(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(const Object* o, Find(id, plumbing::ObjectType::ObjectCommit));
    return gitvault::object::DecodeCommit(nullptr, *Stored(id, *o));
  }
  base::Result<GitTag> GetTag(const plumbing::Hash& id) override {
    TOVRIK_ASSIGN_OR_RETURN(const Object* o, Find(id, plumbing::ObjectType::ObjectTag));
    return gitvault::object::DecodeTag(nullptr, *Stored(id, *o));
  }
  base::Result<GitBlob> GetBlob(const plumbing::Hash& id) override {
    // Tested before the lookup, so the id need not be stored. Type and size queries ignore this
    // set and still answer for a broken blob.
    if (broken_blobs.count(id)) return base::NewError("zlib: invalid header");
    TOVRIK_ASSIGN_OR_RETURN(const Object* o, Find(id, plumbing::ObjectType::ObjectBlob));
    GitBlob b;
    b.Hash = id;
    b.Size = static_cast<int64_t>(o->content.size());
    std::string content = o->content;
    auto closes = blob_closes;
    // Captures the content and counter by value, so the opener does not depend on the store, and
    // every call starts a new stream at the first byte.
    b.Reader = [content, closes]() -> base::Result<std::unique_ptr<gitvault::ioutil::ReadCloser>> {
      auto r = std::make_unique<StringReader>(content);
      r->closes_ = closes;
      return std::unique_ptr<gitvault::ioutil::ReadCloser>(std::move(r));
    };
    return b;
  }
  base::Result<plumbing::ObjectType> TypeOf(const plumbing::Hash& id) override {
    auto it = objects.find(id);
    if (it == objects.end()) return plumbing::ErrObjectMissing;
    return it->second.type;
  }
  base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) override {
    auto it = objects.find(id);
    if (it == objects.end()) return plumbing::ErrObjectMissing;
    return static_cast<int64_t>(it->second.content.size());
  }
  base::Error ForEachObjectId(const std::function<base::Error(const plumbing::Hash&)>& fn) override {
    // Visits each id once, in the map's key order, and stops at the first error.
    for (const auto& [id, o] : objects) TOVRIK_RETURN_IF_ERROR(fn(id));
    return base::Error();
  }
  base::Result<plumbing::ReferencePtr> Ref(const plumbing::ReferenceName& name) override {
    if (!dir_) return plumbing::ErrReferenceMissing;
    return dir_->Ref(name);
  }
  base::Result<plumbing::ReferencePtr> ResolveReference(const plumbing::ReferenceName& name) override {
    plumbing::ReferenceName current = name;
    // The bound ends a cycle of symbolic references with an error. HEAD pointing at a branch takes
    // two rounds: one reads HEAD, the next the branch.
    for (int i = 0; i < 1026; ++i) {
      TOVRIK_ASSIGN_OR_RETURN(plumbing::ReferencePtr ref, Ref(current));
      if (ref->Type() != plumbing::ReferenceType::ReferenceSymbolic) return ref;
      current = ref->Target();
    }
    return base::NewError("max. recursion level reached");
  }
  base::Error ForEachReference(const std::function<bool(const plumbing::ReferencePtr&)>& fn) override {
    if (!dir_) return base::Error();
    TOVRIK_ASSIGN_OR_RETURN(auto refs, dir_->Refs());
    for (const auto& r : refs) {
      if (fn(r)) break;
    }
    return base::Error();
  }
  std::optional<std::string> ObjectFormat() override { return object_format; }
  base::Error Close() override {
    ++closed;
    return close_error;
  }

  std::map<plumbing::Hash, Object> objects;
  std::set<plumbing::Hash> broken_blobs;
  // The empty string stands for an unset format; setting nullopt imitates a configuration that
  // cannot be read.
  std::optional<std::string> object_format = std::string();
  // Counted from every thread the walk and the workers read on.
  std::shared_ptr<std::atomic<int>> blob_closes = std::make_shared<std::atomic<int>>(0);
  std::atomic<int> tree_reads = 0;
  int closed = 0;
  base::Error close_error;

 private:
  // The object as the Git reader's decoders take it.
  static std::shared_ptr<plumbing::MemoryObject> Stored(const plumbing::Hash& id, const Object& o) {
    auto obj = std::make_shared<plumbing::MemoryObject>();
    obj->SetType(o.type);
    obj->SetHash(id);
    (void)obj->Write(reinterpret_cast<const uint8_t*>(o.content.data()), o.content.size());
    return obj;
  }
  base::Result<const Object*> Find(const plumbing::Hash& id, plumbing::ObjectType type) {
    auto it = objects.find(id);
    // A type mismatch gives the same error as an absent id, as the interface requires; TypeOf can
    // tell the two apart.
    if (it == objects.end() || it->second.type != type) return plumbing::ErrObjectMissing;
    // Points into the map, so it is valid only while that entry stays in place.
    return &it->second;
  }

  std::shared_ptr<gitvault::dotgit::DotGit> dir_;
};

}  // namespace tovrik::scanner::gittest

#include "forest/commit_details.h"

#include <charconv>

#include "base/strings.h"
#include "gitvault/cache/object_lru.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/plumbing/object.h"

namespace tovrik::forest {
namespace {

constexpr int64_t kObjectCacheBytes = int64_t{96} << 20;
// A commit's header is small; a larger "commit" is not read past this.
constexpr size_t kMaxCommitBytes = size_t{16} << 20;

// The tree line and the committer time of a commit object's header.
base::Result<CommitDetails> ParseCommit(std::string_view content) {
  CommitDetails d;
  bool tree = false, committer = false;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    if (nl == std::string_view::npos) nl = content.size();
    std::string_view line = content.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) break;  // end of the header
    if (!tree && base::HasPrefix(line, "tree ")) {
      std::string_view id = line.substr(5);
      if (id.size() != 40) return base::NewError("commit: malformed tree line");
      d.Tree = base::ToLowerASCII(id);
      tree = true;
    } else if (!committer && base::HasPrefix(line, "committer ")) {
      size_t gt = line.rfind('>');
      if (gt == std::string_view::npos) return base::NewError("commit: malformed committer line");
      std::string_view rest = base::TrimSpaceASCII(line.substr(gt + 1));
      std::string_view secs = rest.substr(0, rest.find(' '));
      int64_t t = 0;
      auto [p, ec] = std::from_chars(secs.data(), secs.data() + secs.size(), t);
      if (ec != std::errc() || p != secs.data() + secs.size()) return base::NewError("commit: malformed time");
      d.CommitterTime = t;
      committer = true;
    }
  }
  if (!tree) return base::NewError("commit: no tree");
  return d;
}

}  // namespace

base::Result<CommitDetails> readCommitDetails(const std::shared_ptr<platform::FileSystem>& root,
                                              std::string_view gitDir, std::string_view commit) {
  namespace gv = gitvault;
  if (!gv::plumbing::IsHash(commit)) return base::NewError("commit: malformed id");
  TOVRIK_ASSIGN_OR_RETURN(auto view, platform::NewSubFileSystem(root, gitDir));
  std::shared_ptr<gv::cache::Object> cache = gv::cache::NewObjectLRU(kObjectCacheBytes);
  auto storage = gv::filesystem::NewStorageWithOptions(view, cache, gv::filesystem::Options{});
  auto result = [&]() -> base::Result<CommitDetails> {
    TOVRIK_ASSIGN_OR_RETURN(auto obj, storage->GetEncodedObject(gv::plumbing::ObjectType::ObjectCommit,
                                                                gv::plumbing::NewHash(commit)));
    if (obj->Size() < 0 || static_cast<size_t>(obj->Size()) > kMaxCommitBytes) {
      return base::NewError("commit: too large");
    }
    TOVRIK_ASSIGN_OR_RETURN(auto reader, obj->Reader());
    std::string content;
    base::Error err = gv::ioutil::ReadAll(*reader, &content);
    base::Error closeErr = reader->Close();
    TOVRIK_RETURN_IF_ERROR(err);
    TOVRIK_RETURN_IF_ERROR(closeErr);
    return ParseCommit(content);
  }();
  base::Error closeErr = storage->Close();
  if (!result.ok()) return result.error();
  TOVRIK_RETURN_IF_ERROR(closeErr);
  return result;
}

}  // namespace tovrik::forest

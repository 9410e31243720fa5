#include "forest/confined_dirs.h"

#include <optional>
#include <utility>

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::forest {
namespace {

class ForestDirectories final : public platform::Directories {
 public:
  ForestDirectories(std::shared_ptr<platform::FileSystem> root, std::string dir)
      : root_(std::move(root)), dir_(base::path::Clean(dir)) {}

  base::Result<std::string> Absolute(std::string_view path) override {
    if (base::path::IsAbs(path)) return std::string(path);
    if (path.empty()) return dir_;
    return base::path::Join({dir_, path});
  }

  base::Result<std::string> Canonical(std::string_view path) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string rel, Inside(path));
    TOVRIK_ASSIGN_OR_RETURN(platform::FileInfo info, root_->Lstat(rel));
    (void)info;
    return rel == "." ? dir_ : base::path::Join({dir_, rel});
  }

  base::Result<std::shared_ptr<platform::FileSystem>> OpenDir(const std::string& dir) override {
    TOVRIK_ASSIGN_OR_RETURN(std::string rel, Inside(dir));
    return platform::NewSubFileSystem(root_, rel);
  }

 private:
  // The forest-relative form of `path` ("." for the forest itself), or the refusal of a path outside it.
  base::Result<std::string> Inside(std::string_view path) {
    TOVRIK_ASSIGN_OR_RETURN(std::string abs, Absolute(path));
    const std::string clean = base::path::Clean(abs);
    if (clean == dir_) return std::string(".");
    const std::string prefix = dir_ == "/" ? dir_ : dir_ + "/";
    if (!base::HasPrefix(clean, prefix)) {
      return base::WrapWithText(ErrOutsideForest, clean + ": " + ErrOutsideForest.message());
    }
    return clean.substr(prefix.size());
  }

  std::shared_ptr<platform::FileSystem> root_;
  std::string dir_;
};

}  // namespace

std::shared_ptr<platform::Directories> NewForestDirectories(std::shared_ptr<platform::FileSystem> root,
                                                            std::string forestDir) {
  return std::make_shared<ForestDirectories>(std::move(root), std::move(forestDir));
}

}  // namespace tovrik::forest

#include "scanner/source.h"

#if !__has_include("scanner/git_snapshot.h")

#include "base/context.h"

namespace tovrik::scanner {

// Stands in while the Git snapshot source (git_snapshot.h) is not part of the build: every run reads the
// directory, and a run that requires Git fails. Once the real one exists this definition drops out; a build that
// still sees both fails to link rather than silently reading directories (a compiler cache that kept this object
// can cause that: rebuild source.cpp).
base::Result<GitOpening> openGitSnapshotWithAttributeRoot(const base::Context& ctx, const std::string&, bool, int,
                                                          const Options& options) {
  if (options.Source == kSourceDirectory) return GitOpening{};
  if (ctx.Done()) return ctx.Err();
  if (options.Source == kSourceAuto && options.Revision.empty() && options.Tree.empty()) return GitOpening{};
  return base::NewError("open Git repository: Git snapshot source not available in this build");
}

}  // namespace tovrik::scanner

#endif

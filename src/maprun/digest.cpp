/*
 * Turns a tree hash of a plain directory into the map's digest and its source_binding coverage,
 * and tells separately whether a directory may be a Git repository. The digest is filled in only
 * once the setting, the opening of the root and the hash have all succeeded. An outcome carries
 * either `err` or `binding`, not both.
 */
#include "maprun/digest.h"

#include "platform/system.h"
#include "scanner/git_snapshot_source.h"
#include "treehash/digest.h"
#include "treehash/root.h"

namespace tovrik::maprun {
namespace {

mapdoc::Coverage Unknown(std::vector<std::string> reasons) {
  return {mapdoc::CoverageStatus::kUnknown, std::move(reasons)};
}

}  // namespace

DigestOutcome DirectorySourceDigest(const base::Context& ctx, const std::string& dir,
                                    const ResolvedMapSettings& settings) {
  DigestOutcome out;
  if (settings.DigestScope.empty()) {
    out.binding = Unknown({"source_digest_disabled"});
    return out;
  }
  auto root = treehash::OpenRoot(dir);
  if (!root.ok()) {
    out.binding = Unknown({std::string(treehash::kStopUnreadable)});
    return out;
  }
  treehash::Options opts;
  opts.Format = settings.DigestFormat;
  opts.Scope = settings.DigestScope;
  opts.MaxEntries = settings.MaxFiles;
  opts.MaxBytes = settings.DigestBytes;
  opts.Workers = settings.Workers;
  auto result = treehash::Compute(ctx, *root, opts);
  if (!result.ok()) {
    out.err = result.error();
    return out;
  }
  // Must come before the digest is filled in: three files under a limit of two end here, with the
  // reason and no tree id.
  if (result->Status == treehash::kStatusUnavailable) {
    out.binding = Unknown(result->Reasons);
    return out;
  }
  out.digest = mapdoc::Digest{result->Algorithm, std::string(treehash::ScopeFilter(result->Scope)),
                              std::string(treehash::Normalization(result->Scope)), result->TreeID};
  if (result->Status == treehash::kStatusPartial) {
    out.binding = mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, result->Reasons};
  } else {
    out.binding = mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}};
  }
  return out;
}

bool MayBeGitRoot(const std::string& dir) {
  // An empty `dir` is the current directory; joined with "/.git" it would name an entry at the
  // filesystem root.
  if (platform::LookupPath(dir.empty() ? std::string(".git") : dir + "/.git", false).err == 0) return true;
  return scanner::isBareGitDirectory(*platform::OSDirectories(), dir.empty() ? std::string(".") : dir);
}

}  // namespace tovrik::maprun

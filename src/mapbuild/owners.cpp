// Which component owns a declared path: the components rooted at the path itself or, when ancestors count, at the
// nearest directory above it that has any; which component scopes a cluster resource; which repository an image
// names.
#include <string>
#include <string_view>
#include <utility>

#include "base/nearest_owner.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "deployables/report.h"
#include "mapbuild/deploy.h"
#include "mapbuild/observers.h"

namespace tovrik::mapbuild {

Owners componentAncestorOwners(const RootIndex& index, std::string_view path) {
  Owners out;
  if (base::path::ClimbsOut(path)) return out;
  if (const std::vector<std::string>* ids = base::NearestIn(index, path)) {
    if (ids->size() == 1) {
      out.owners = *ids;
    } else {
      out.ambiguous = true;
    }
  }
  return out;
}

std::pair<std::string, std::string> localPathOwner(const RootIndex& index, std::string_view path, bool ancestors) {
  if (base::path::ClimbsOut(path)) return {"", "path_outside_repository"};
  std::vector<std::string> owners;
  bool ambiguous = false;
  if (auto it = index.find(path); it != index.end()) owners = it->second;
  if (owners.empty() && ancestors) {
    Owners found = componentAncestorOwners(index, path);
    owners = std::move(found.owners);
    ambiguous = found.ambiguous;
  }
  if (ambiguous || owners.size() > 1) return {"", "ambiguous_component_root"};
  if (owners.size() == 1) return {owners.front(), ""};
  return {"", ""};
}

}  // namespace tovrik::mapbuild

namespace tovrik::mapbuild {

namespace {

// Whether the content of the snapshot is known in full: a missing directory is then truly missing.
bool contentComplete(const mapdoc::Document& doc) {
  for (const mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.question != mapdoc::questions::kContent) continue;
    if (q.coverage.status == mapdoc::CoverageStatus::kComplete) return true;
    if (q.coverage.status != mapdoc::CoverageStatus::kPartial || q.coverage.reasons.empty()) return false;
    for (const std::string& r : q.coverage.reasons) {
      if (r != "format_observations_incomplete") return false;
    }
    return true;
  }
  return false;
}

}  // namespace

std::string k8sComponentScope(const RootIndex& index, std::string_view dir) {
  const auto here = [&index](const std::string& d) -> const std::vector<std::string>* {
    auto it = index.find(d);
    return it == index.end() || it->second.empty() ? nullptr : &it->second;
  };
  std::string scope;
  bool decided = false, top = false;
  base::ForEachDirectoryUp(dir, [&](const std::string& d) {
    if (d == ".") {
      top = true;
      return false;
    }
    if (const auto* ids = here(d)) {
      scope = ids->size() == 1 ? ids->front() : d;
      decided = true;
      return false;
    }
    return true;
  });
  if (decided) return scope;
  // A directory that is its own parent ("/", or text the cleaning cannot shorten) has no scope.
  if (!top) return "";
  const auto* ids = here(".");
  if (!ids) return "";
  if (ids->size() == 1) return ids->front();
  // Several components at the top: a resource of the top directory itself is scoped to it, others to nothing.
  return dir == "." || dir.empty() ? "." : "";
}

std::pair<std::string, std::string> workingDirectoryOwner(const mapdoc::Document& doc,
                                                          const deployables::Report& report, const RootIndex& index,
                                                          std::string_view path, const deployables::Reference& ref) {
  if (base::path::ClimbsOut(path)) return localPathOwner(index, path, true);
  std::string rewritten(path);
  if (!ref.Checkout.empty()) {
    if (ref.CheckoutNamed) return {"", "named_repository_checkout"};
    if (rewritten == ref.Checkout) {
      rewritten = ".";
    } else if (base::HasPrefix(rewritten, ref.Checkout + "/")) {
      rewritten = rewritten.substr(ref.Checkout.size() + 1);
    }
  } else if (path != "." && !report.Directories.empty() && !report.Directories.contains(std::string(path)) &&
             contentComplete(doc)) {
    return {"", "path_not_in_repository"};
  }
  return localPathOwner(index, rewritten, true);
}

std::string normalizedImageRepository(std::string_view image) {
  std::string_view s = base::unicode::TrimSpace(image);
  if (size_t at = s.find('@'); at != std::string_view::npos) s = s.substr(0, at);
  const size_t colon = s.rfind(':');
  const size_t slash = s.rfind('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon > slash)) s = s.substr(0, colon);
  return base::unicode::ToLower(s);
}

}  // namespace tovrik::mapbuild

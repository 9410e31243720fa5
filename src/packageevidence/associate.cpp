// Association of an imported inventory with the scanned snapshot: the source match, the mapping of reported
// paths into inventory coordinates and the nearest enclosing project of each location.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "packageevidence/internal.h"
#include "profile/section.h"

namespace tovrik::packageevidence {
namespace internal {
namespace {

// Longest path, in bytes, that is accepted as a coordinate, both before and after mapping.
constexpr size_t kMaxCoordinateBytes = 4096;

// Compares whole segments, so "a/../b" is caught while "a/..b" is not.
bool HasParentSegment(std::string_view s) {
  size_t start = 0;
  for (;;) {
    const size_t slash = s.find('/', start);
    const std::string_view segment =
        s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

bool HasRefusedByte(std::string_view s) {
  // The explicit length is needed because a plain string literal would end at the embedded NUL.
  constexpr std::string_view kRefused("\\:\0\r\n?#", 7);  // NUL among them
  return s.find_first_of(kRefused) != std::string_view::npos;
}

}  // namespace

// Accepts paths that are not yet in clean form, such as "a//./b", so callers clean them before
// comparing. The refused colon also rules out drive prefixes such as "C:/x".
bool Relative(std::string_view text) {
  return base::utf8::Valid(text) && !HasControl(text) && !text.empty() && text.size() <= kMaxCoordinateBytes &&
         text[0] != '/' && !HasRefusedByte(text) && !HasParentSegment(text);
}

bool ValidReportRoot(std::string_view text) {
  // Accepted before the slash is stripped, since the empty rest would fail the relative check.
  // Only one slash is removed, so "//srv" is still refused.
  if (text == "/") return true;
  if (!text.empty() && text[0] == '/') text.remove_prefix(1);
  return Relative(text);
}

bool ValidIdentity(const Identity& id) {
  // Three empty fields mean that no identity was given, which is valid. A partly filled one has to
  // pass the checks below.
  if (id.kind.empty() && id.algorithm.empty() && id.digest.empty()) return true;
  if (!IsIdentifier(id.kind) || !IsIdentifier(id.algorithm) || !IsHex(id.digest)) return false;
  const std::string& a = id.algorithm;
  if (a == "sha1" || a == "sha-1" || a == "git-sha1") return id.digest.size() == 40;
  if (a == "sha256" || a == "sha-256") return id.digest.size() == 64;
  return false;
}

// Translates a reported path into an inventory path by removing the report root and putting the
// inventory root in front. With root "/srv/app" and inventory root "sub", "/srv/app/x" becomes "x"
// and then "sub/x". A path outside the root, or one that breaks a path rule, gives nullopt.
std::optional<std::string> MapPath(std::string_view path, std::string_view report_root,
                                   std::string_view inventory_root) {
  if (!base::utf8::Valid(path)) return std::nullopt;
  std::string_view unrooted = path;
  if (!unrooted.empty() && unrooted[0] == '/') unrooted.remove_prefix(1);
  if (!SafeTextAccepts(unrooted)) return std::nullopt;
  // These checks must see the path before it is cleaned: cleaning "/a/../b" would resolve the
  // parent step and hide it.
  if (HasControl(path) || path.empty() || path.size() > kMaxCoordinateBytes || HasRefusedByte(path) ||
      HasParentSegment(path)) {
    return std::nullopt;
  }
  const std::string root = base::path::Clean(report_root);
  const std::string clean = base::path::Clean(path);
  std::string rel;
  // A report rooted at "/" holds absolute paths only, and one rooted at "." relative paths only;
  // the other kind is refused rather than guessed at.
  if (root == "/") {
    if (clean.empty() || clean[0] != '/') return std::nullopt;
    rel = clean.substr(1);
  } else if (root == ".") {
    if (!clean.empty() && clean[0] == '/') return std::nullopt;
    rel = clean;
  } else if (clean == root) {
    // The slash after the prefix is required, otherwise "/srv/application/x" would count as lying
    // under "/srv/app".
    rel = ".";
  } else if (clean.size() > root.size() && clean.compare(0, root.size(), root) == 0 && clean[root.size()] == '/') {
    rel = clean.substr(root.size() + 1);
  } else {
    return std::nullopt;
  }
  // A path that cleans to "/" itself leaves nothing under root "/", and the root is written as
  // ".".
  if (rel.empty()) rel = ".";
  if (!Relative(rel)) return std::nullopt;
  std::string result = base::path::Clean(std::string(inventory_root) + "/" + rel);
  // Joining can make the path longer than the limit again, so the result is checked as well.
  if (!Relative(result)) return std::nullopt;
  return result;
}

}  // namespace internal

base::Error Mapping::Validate() const {
  if (!internal::Relative(InventoryRoot) || !internal::ValidReportRoot(ReportRoot)) return ErrInvalidContext;
  return base::Error();
}

namespace {

using internal::MapPath;
using internal::Relative;

// The diagnostics that Associate adds itself. They are dropped from an imported report, so
// associating a result again does not repeat them.
constexpr std::string_view kAssociationCodes[] = {"source-identity-mismatch", "partial-project-inventory",
                                                  "unknown-project-inventory"};

// Places single locations for one Associate call. It refers to the caller's report, status text
// and mapping without owning them, so these must outlive it. Projects are added before the first
// location is placed, because lookups are cached.
class Associator {
 public:
  Associator(const Report& report, std::string_view status, const Mapping* mapping)
      : report_(report), status_(status), mapping_(mapping) {}

  base::Error AddProjects(const std::vector<Project>& projects) {
    std::unordered_map<std::string, bool> seen;
    for (const Project& p : projects) {
      // A project ID may occur once only, but several projects may share a root.
      if (!Relative(p.ID) || !Relative(p.Root) || !seen.emplace(p.ID, true).second) return ErrInvalidContext;
      roots_[base::path::Clean(p.Root)].push_back(p.ID);
    }
    // Sorting makes the reported IDs independent of the order in which the projects were given.
    for (auto& [root, ids] : roots_) std::sort(ids.begin(), ids.end());
    return base::Error();
  }

  Location One(const Location& in);

 private:
  const std::vector<std::string>& Nearest(const std::string& path);

  // A reference, not a copy: One sees the source match that Associate sets after constructing this
  // object.
  const Report& report_;
  std::string_view status_;
  const Mapping* mapping_;
  // Cleaned project root to the IDs of the projects there.
  std::unordered_map<std::string, std::vector<std::string>> roots_;
  // Directory to its nearest project IDs, with an empty list remembered when no project encloses
  // it.
  std::unordered_map<std::string, std::vector<std::string>> directories_;
};

// Walks up from the directory of the path to "." and stops at the first directory that is a
// project root. With projects at "src" and ".", "src/lib/a.py" tries "src/lib", then "src", and
// never reaches the outer project.
const std::vector<std::string>& Associator::Nearest(const std::string& path) {
  const std::string start = path == "." ? std::string(".") : base::path::Dir(path);
  if (auto cached = directories_.find(start); cached != directories_.end()) return cached->second;
  std::vector<std::string> ids;
  for (std::string dir = start;;) {
    if (auto it = roots_.find(dir); it != roots_.end()) {
      ids = it->second;
      break;
    }
    if (dir == ".") break;
    dir = base::path::Dir(dir);
  }
  // References to elements of an unordered_map survive later insertions, so returning one is
  // sound.
  return directories_.emplace(start, std::move(ids)).first->second;
}

// Builds the location anew from its raw fields and ignores any earlier placement. The checks run
// in order, from source type through path and access path to the projects, and each early return
// leaves the later fields unset.
Location Associator::One(const Location& in) {
  Location l;
  l.original_sha256 = in.original_sha256;
  l.evidence = in.evidence;
  l.rawPath = in.rawPath;
  l.rawAccess = in.rawAccess;
  auto set = [&l](std::string_view state, std::string_view association) {
    l.state = std::string(state);
    l.association = std::string(association);
  };
  if (report_.source.type != "directory") {
    set("external", "external");
    return l;
  }
  // Without a mapping or a raw path the location keeps its initial state.
  if (mapping_ == nullptr || in.rawPath.empty()) return l;
  const std::string& root = mapping_->ReportRoot;
  const std::string& inventory = mapping_->InventoryRoot;
  std::optional<std::string> mapped = MapPath(in.rawPath, root, inventory);
  if (!mapped) {
    set("external", "external");
    return l;
  }
  // An empty access path means that the location was reached through its own path.
  const std::string& access = in.rawAccess.empty() ? in.rawPath : in.rawAccess;
  // A colon separates an archive from the member inside it. This has to come before the access
  // path is mapped, because MapPath refuses colons.
  if (const size_t colon = access.find(':'); colon != std::string::npos) {
    set("nested-archive", "nested-archive");
    l.path = *mapped;
    const std::string_view inner = std::string_view(access).substr(colon + 1);
    std::optional<std::string> archive = MapPath(std::string_view(access).substr(0, colon), root, inventory);
    // With root "/srv/app", "/srv/app/x.jar:META-INF/pom.xml" becomes "x.jar:META-INF/pom.xml". An
    // inner part with a further colon is not relative, so the access path stays empty while the
    // state remains nested-archive.
    if (archive && Relative(inner)) l.access_path = *archive + ":" + base::path::Clean(inner);
    return l;
  }
  // The addresses are equal only when the raw path stands in for the access path, and then its
  // mapping is reused.
  std::optional<std::string> mapped_access = &access == &in.rawPath ? mapped : MapPath(access, root, inventory);
  if (!mapped_access) {
    set("external-access-path", "external");
    l.path = *mapped;
    return l;
  }
  l.path = *mapped;
  l.access_path = *mapped_access;
  // Two different files are named, as with a link and its target, so both paths are kept but no
  // project is assigned.
  if (*mapped_access != *mapped) {
    set("ambiguous-access-path", "ambiguous");
    return l;
  }
  const bool matched = report_.source.match == "matched";
  // A source mismatch outranks an incomplete inventory, and neither case assigns projects.
  if (report_.source.match == "mismatched") {
    set("mapped", "source-mismatch");
  } else if (status_ != "complete") {
    set("mapped", "project-inventory-incomplete");
  } else {
    const std::vector<std::string>& ids = Nearest(*mapped);
    if (ids.empty()) {
      set("mapped", "unassigned");
    } else if (ids.size() == 1) {
      set("mapped", matched ? "matched" : "source-unverified");
    } else {
      set("mapped", matched ? "ambiguous" : "ambiguous-source-unverified");
    }
    l.project_ids = ids;
  }
  return l;
}

}  // namespace

// Validates its input, settles the source match, and only then places each package and file
// location. The imported report is not modified, and invalid input gives ErrInvalidContext instead
// of a partial result.
base::Result<Report> Associate(const Report* imported, std::string_view status, const std::vector<Project>& projects,
                               const Identity& selected, const Mapping* mapping, const Binding* binding) {
  if (imported == nullptr || projects.size() > kMaxProjects) return ErrInvalidContext;
  if (status != "" && !base::ParseWord<profile::Status>(status) && status != "unknown") {
    return ErrInvalidContext;
  }
  if (!internal::ValidIdentity(selected)) return ErrInvalidContext;

  Report r;
  r.status = imported->status;
  r.report_sha256 = imported->report_sha256;
  r.report_bytes = imported->report_bytes;
  r.provider = imported->provider;
  r.source = imported->source;
  r.coverage = imported->coverage;
  r.limits = imported->limits;
  r.relationships = imported->relationships;

  Associator associator(r, status, mapping);
  TOVRIK_RETURN_IF_ERROR(associator.AddProjects(projects));
  if (mapping != nullptr) TOVRIK_RETURN_IF_ERROR(mapping->Validate());

  // The status is worked out afresh: it starts as complete, and any kept diagnostic, incomplete
  // import, source mismatch or incomplete inventory lowers it to partial.
  r.status = profile::Spell(profile::Status::kComplete);
  for (const Diagnostic& d : imported->diagnostics) {
    if (std::find(std::begin(kAssociationCodes), std::end(kAssociationCodes), d.code) != std::end(kAssociationCodes)) {
      continue;
    }
    r.diagnostics.push_back(d);
    r.status = profile::Spell(profile::Status::kPartial);
  }
  if (r.coverage.import != "complete") r.status = profile::Spell(profile::Status::kPartial);

  // Clears the outcome of an earlier association, so only the binding given now counts.
  r.source.identity.reset();
  r.source.match = "unknown";
  r.source.match_basis = "No digest-bound source snapshot identity was supplied";
  if (binding != nullptr) {
    // ValidIdentity lets an entirely empty identity pass, so a binding must be checked for a
    // digest separately.
    if (binding->ReportSHA256.size() != 64 || !internal::IsHex(binding->ReportSHA256) ||
        !internal::ValidIdentity(binding->SourceIdentity) || binding->SourceIdentity.digest.empty()) {
      return ErrInvalidContext;
    }
    r.source.identity = binding->SourceIdentity;
    // The report digest is compared first; a binding for another report is a mismatch even if its
    // source identity equals the selected one.
    if (!base::EqualFoldASCII(binding->ReportSHA256, r.report_sha256)) {
      r.source.match = "mismatched";
      r.source.match_basis = "Caller binding identifies a different report digest";
    } else if (!selected.digest.empty()) {
      // Kind and algorithm must be equal byte for byte, while the digest may differ in ASCII
      // letter case. Without a selected digest the match stays unknown.
      if (selected.kind == binding->SourceIdentity.kind && selected.algorithm == binding->SourceIdentity.algorithm &&
          base::EqualFoldASCII(selected.digest, binding->SourceIdentity.digest)) {
        r.source.match = "matched";
        r.source.match_basis = "Trusted caller binding matches this report digest and selected source identity";
      } else {
        r.source.match = "mismatched";
        r.source.match_basis = "Caller-bound report source differs from the selected source identity";
      }
    }
  }
  r.coverage.snapshot = r.source.match;
  if (r.source.match == "mismatched") {
    r.diagnostics.push_back({"source-identity-mismatch", 1});
    r.status = profile::Spell(profile::Status::kPartial);
  }
  if (!profile::Is(status, profile::Status::kComplete)) {
    r.diagnostics.push_back(
        {profile::Is(status, profile::Status::kPartial) || profile::Is(status, profile::Status::kSkipped)
             ? "partial-project-inventory"
             : "unknown-project-inventory",
         1});
    r.status = profile::Spell(profile::Status::kPartial);
  }

  r.packages.reserve(imported->packages.size());
  for (const Package& p : imported->packages) {
    Package copy;
    copy.id = p.id;
    copy.name = p.name;
    copy.version = p.version;
    copy.type = p.type;
    copy.language = p.language;
    copy.purl = p.purl;
    copy.found_by = p.found_by;
    copy.basis = p.basis;
    copy.metadata = p.metadata;
    copy.locations.reserve(p.locations.size());
    // The match must be final by now, since One reads it for every location.
    for (const Location& l : p.locations) copy.locations.push_back(associator.One(l));
    r.packages.push_back(std::move(copy));
  }
  r.files.reserve(imported->files.size());
  for (const File& f : imported->files) r.files.push_back({f.id, associator.One(f.location)});
  std::sort(r.diagnostics.begin(), r.diagnostics.end(),
            [](const Diagnostic& a, const Diagnostic& b) { return a.code < b.code; });
  return r;
}

}  // namespace tovrik::packageevidence

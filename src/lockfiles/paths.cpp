// The path and text rules the lockfile analysis trusts, the omission scope (whether a manifest the declarations
// left out could change an association), and the project records the analysis starts from.
#include <algorithm>

#include "base/path.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "declarations/readers.h"
#include "lockfiles/internal.h"
#include "profile/section.h"

namespace tovrik::lockfiles {

// Exact and case-sensitive, unlike the NuGet name rules below.
bool IsAlternativeNPMMarker(std::string_view name) {
  for (std::string_view m :
       {"yarn.lock", "pnpm-lock.yaml", "bun.lock", "bun.lockb", "pnpm-workspace.yaml", "rush.json"}) {
    if (name == m) return true;
  }
  return false;
}

// Takes only three project types, fewer than isMSBuildProjectExtension, and ignores case.
bool IsNuGetLockProject(std::string_view path) {
  const std::string_view ext = base::path::Ext(path);
  return base::EqualFoldASCII(ext, ".csproj") || base::EqualFoldASCII(ext, ".fsproj") ||
         base::EqualFoldASCII(ext, ".vbproj");
}

bool IsNuGetLockCandidateName(std::string_view name) {
  if (base::EqualFoldASCII(name, "packages.lock.json")) return true;
  // The prefix has 9 characters and the suffix 10, so a length of 20 demands at least one between
  // them and keeps the two from overlapping: "packages.a.lock.json" passes, "packages..lock.json"
  // does not.
  return name.size() >= 20 && base::HasPrefixFoldASCII(name, "packages.") &&
         base::HasSuffixFoldASCII(name, ".lock.json");
}

bool IsLockfileName(std::string_view name) {
  return name == "package-lock.json" || name == "npm-shrinkwrap.json" || IsNuGetLockCandidateName(name);
}

namespace internal {

std::string_view baseName(std::string_view path) { return base::path::Base(path); }

// Everything before the last slash, cleaned: unlike base::path::Dir, "/a" gives "." (the lockfile rules read
// every path as root-relative).
std::string dirName(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return base::path::Clean(path.substr(0, slash));
}

// The limit counts bytes. NUL is tested separately because it is valid UTF-8.
bool validText(std::string_view text, size_t max) {
  return text.size() <= max && base::utf8::Valid(text) && text.find('\0') == std::string_view::npos;
}

std::string replaceBackslashes(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Literal mode keeps a backslash as a byte of a name; the normalising mode refuses it.
bool cleanSelectedRelative(std::string_view path, bool literal) {
  return base::path::IsRootRelative(path, {.max_bytes = 8192,
                                           .utf8 = true,
                                           .backslash = literal,
                                           .controls = base::path::RelativeRule::Controls::kNul});
}

// Leaves the byte bound and the UTF-8 rule at IsRootRelative's defaults, where
// cleanSelectedRelative sets both.
bool validSelectedRelative(std::string_view path, bool literal) {
  return base::path::IsRootRelative(path, {.backslash = literal, .controls = base::path::RelativeRule::Controls::kNul});
}

// Gives the id and root in the form used for comparison, or nothing if either is malformed or the
// root is not the id's own directory. Without literal mode, "src\app\a.csproj" with root "src\app"
// becomes "src/app/a.csproj" and "src/app".
std::optional<std::pair<std::string, std::string>> cleanProjectPathsMode(std::string_view id, std::string_view root,
                                                                         bool literal) {
  std::string i = literal ? std::string(id) : replaceBackslashes(id);
  std::string r = literal ? std::string(root) : replaceBackslashes(root);
  if (!cleanSelectedRelative(i, literal)) return std::nullopt;
  // "." is let through by hand: it is what dirName gives for a file at the top level.
  if (r != "." && !cleanSelectedRelative(r, literal)) return std::nullopt;
  if (dirName(i) != r) return std::nullopt;
  return std::make_pair(std::move(i), std::move(r));
}

namespace {

// Drops slashes at both ends so that "/a/b" and "a/b" compare equal. The result can be empty,
// which is why relativeTo accepts both "." and the empty string as the root.
std::string stripSlashes(std::string_view p) {
  std::string c = base::path::Clean(p);
  std::string_view v = c;
  while (!v.empty() && v.front() == '/') v.remove_prefix(1);
  while (!v.empty() && v.back() == '/') v.remove_suffix(1);
  return std::string(v);
}

}  // namespace

std::optional<std::string> relativeTo(std::string_view base, std::string_view target) {
  const std::string b = stripSlashes(base);
  const std::string t = stripSlashes(target);
  if (b == "." || b.empty()) return (t == "." || t.empty()) ? std::string(".") : t;
  if (b == t) return std::string(".");
  // The byte after the prefix must be a slash, or "src" would seem to contain "srclib/a". For
  // "src" and "src/a" the result is "a".
  if (t.size() > b.size() && base::HasPrefix(t, b) && t[b.size()] == '/') return t.substr(b.size() + 1);
  return std::nullopt;
}

// Equal paths give "." and so do not count as inside.
bool strictlyInside(std::string_view dir, std::string_view path) {
  auto rel = relativeTo(dir, path);
  return rel && *rel != ".";
}

// Works on the number's text as written, so the form matters as well as the value. Any leading
// minus is refused, even in "-0"; zero is accepted, and callers must apply their own range.
std::optional<int64_t> integer(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  const std::string& t = v.number_text();
  if (t.empty() || t.front() == '-') return std::nullopt;
  return json::ParseInt64(t);
}

// Wider than IsNuGetLockProject: the omission checks use it to spot any project file that might
// own a lockfile.
bool isMSBuildProjectExtension(std::string_view path) {
  const std::string ext = base::ToLowerASCII(base::path::Ext(path));
  for (std::string_view e : {".proj", ".csproj", ".fsproj", ".vbproj", ".shproj", ".sqlproj", ".vcxproj", ".wixproj"}) {
    if (ext == e) return true;
  }
  return false;
}

// Turns the input's omission lists into a scope. It is attributed only if nothing was omitted or
// if every listed omission could be normalised.
OmissionScope newOmissionScope(const LockfileInput& input) {
  OmissionScope s;
  const declarations::Report* d = input.Declarations.get();
  s.declarations = d != nullptr && !d->Status.empty() && !profile::Is(d->Status, profile::Status::kSkipped);
  const int64_t omitted = d != nullptr ? d->Coverage.OmittedFiles : 0;
  // Also taken when there is no declarations report. The scope is then attributed although
  // declarations is false, so readers must test both.
  if (omitted == 0) {
    s.attributed = true;
    return s;
  }
  // Lists that are incomplete, or that hold more entries than the report counted, cannot account
  // for the omissions, so the scope stays unattributed.
  if (!input.OmissionsComplete ||
      omitted < static_cast<int64_t>(input.OmittedManifests.size() + input.OmittedTrees.size())) {
    return s;
  }
  // Paths follow the same backslash rule as cleanProjectPathsMode: kept as they are in literal
  // mode, turned into slashes otherwise.
  const bool literal = input.WorkspaceLocks;
  auto admit = [&](const std::string& p, std::vector<std::string>& into) {
    std::string c = literal ? p : replaceBackslashes(p);
    if (!cleanSelectedRelative(c, literal)) return false;
    into.push_back(std::move(c));
    return true;
  };
  for (const std::string& p : input.OmittedManifests) {
    if (!declarations::IsManifest(p)) continue;
    // One path that cannot be admitted discards those already gathered, so a partial list is never
    // taken for a full one.
    if (!admit(p, s.paths)) return OmissionScope{s.declarations, false, {}, {}};
  }
  for (const std::string& t : input.OmittedTrees) {
    if (!admit(t, s.trees)) return OmissionScope{s.declarations, false, {}, {}};
  }
  s.attributed = true;
  return s;
}

bool OmissionScope::nugetOwnersKnown(std::string_view directory) const {
  if (!declarations) return false;
  // Only omissions that could put an MSBuild project in exactly this directory matter, hence the
  // two tests handed to blocks.
  return !blocks([](std::string_view name) { return isMSBuildProjectExtension(name); },
                 [&](std::string_view dir) { return dir == directory; });
}

// Stricter than nugetOwnersKnown, as it is not tied to a directory: any omitted tree, or an
// omitted MSBuild project anywhere, makes the answer no.
bool OmissionScope::nugetCustomOwnersKnown() const {
  if (!declarations || !attributed || !trees.empty()) return false;
  for (const std::string& p : paths) {
    if (isMSBuildProjectExtension(p)) return false;
  }
  return true;
}

// Records given in the input win, and the declarations report is used only when there are none.
// With neither, the result is empty.
std::vector<ProjectRecord> recordsFor(const LockfileInput& input) {
  std::vector<ProjectRecord> out;
  if (!input.ProjectRecords.empty()) {
    out = input.ProjectRecords;
  } else if (input.Declarations) {
    const declarations::Report& d = *input.Declarations;
    // One flag serves every record built from the report: a single omitted file makes them all
    // incomplete, and compareNPM then reports "indeterminate".
    const bool complete = profile::Is(d.Status, profile::Status::kComplete) && d.Coverage.OmittedFiles == 0;
    for (const declarations::Project& p : d.Projects) out.push_back(ProjectRecord{p, true, complete, false, false});
  }
  // Stable, so records with the same ID keep their input order and the result is repeatable.
  std::stable_sort(out.begin(), out.end(),
                   [](const ProjectRecord& a, const ProjectRecord& b) { return a.Project.ID < b.Project.ID; });
  return out;
}

}  // namespace internal
}  // namespace tovrik::lockfiles

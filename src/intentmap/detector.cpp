/*
 * Passes each selected file to its readers and turns what they saw into one sorted report. Detect
 * counts the file, takes the result of the first reader that recognises it, and stores the
 * observations, cleaned and keyed, in a bounded heap shared by the scan workers. Finish works on a
 * sorted copy: it fills in owning projects and binary names, rebuilds the keys those edits may
 * have changed, sorts again and drops neighbours with the same identity. Methods ending in Locked
 * take no lock themselves, so their caller must hold mu_.
 */
#include "intentmap/detector.h"

#include <algorithm>
#include <utility>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"

namespace tovrik::intentmap {
namespace {

// Finish looks at its context once per this many observations: a look costs one load, an observation far more.
constexpr size_t kCheckEvery = 256;

// Directories whose files are documentation or samples, not the project's own intent.
bool UnderDocumentation(std::string_view lower_path) {
  // The prefixes match at the start of the path alone, so "docs/x.go" is skipped and
  // "pkg/docs/x.go" is not.
  return base::HasPrefix(lower_path, "docs/") || base::HasPrefix(lower_path, "doc/") ||
         base::HasPrefix(lower_path, "examples/") || base::HasPrefix(lower_path, "samples/");
}

// Keys are joined by NUL bytes: a NUL inside a field would let two different observations share a key or split
// one identity's run, so repository text carrying one has it replaced by U+FFFD.
void ReplaceNul(std::string& s) {
  if (s.find('\0') == std::string::npos) return;
  std::string out;
  // Each replacement turns one byte into three, so the eight spare bytes cover four NULs before
  // the string has to grow.
  out.reserve(s.size() + 8);
  for (char c : s) {
    if (c == '\0') {
      out += "\xEF\xBF\xBD";
    } else {
      out.push_back(c);
    }
  }
  s = std::move(out);
}

void Sanitise(Observation& o) {
  for (std::string* f : {&o.Kind, &o.Name, &o.ProjectID, &o.ProjectAttribution, &o.State, &o.Basis, &o.Path}) {
    ReplaceNul(*f);
  }
  bool dirty = false;
  for (const auto& [k, v] : o.Properties) {
    if (k.find('\0') != std::string::npos || v.find('\0') != std::string::npos) dirty = true;
  }
  if (!dirty) return;
  // Map keys cannot be changed in place, so a map with a NUL is rebuilt. If two keys become equal,
  // the later one in map order wins.
  std::map<std::string, std::string> clean;
  for (const auto& [key, value] : o.Properties) {
    std::string k = key, v = value;
    ReplaceNul(k);
    ReplaceNul(v);
    clean[std::move(k)] = std::move(v);
  }
  o.Properties = std::move(clean);
}

std::string NormaliseRoot(std::string_view root) {
  std::string r(root);
  std::replace(r.begin(), r.end(), '\\', '/');
  // Spaces go before slashes, since a trailing space would hide the slash: " svc/api/ " becomes
  // "svc/api". A root given as "." or "/" becomes the empty string.
  std::string_view v = base::TrimSpaceASCII(r);
  while (!v.empty() && v.front() == '/') v.remove_prefix(1);
  while (!v.empty() && v.back() == '/') v.remove_suffix(1);
  if (v == ".") return "";
  return std::string(v);
}

std::string_view TrimDotsAndSlashes(std::string_view s) {
  while (!s.empty() && (s.front() == '.' || s.front() == '/')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '.' || s.back() == '/')) s.remove_suffix(1);
  return s;
}

}  // namespace

int64_t ClampMaxObservations(int64_t requested) {
  if (requested < 1) return kDefaultMaxObservations;
  return std::min(requested, kMaxObservationsSetting);
}

namespace internal {

std::string CleanObservationPath(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string c = base::path::Clean(p);
  if (base::HasPrefix(c, "./")) c.erase(0, 2);
  return c;
}

}  // namespace internal

Detector::Detector(int64_t max_observations) : Detector(max_observations, RegisteredObservers()) {}

// max_obs_ is declared before observations_, so it is already clamped when it sizes the heap; keep
// that order.
Detector::Detector(int64_t max_observations, std::vector<const Observer*> observers)
    : max_obs_(ClampMaxObservations(max_observations)),
      observers_(std::move(observers)),
      observations_(static_cast<std::size_t>(max_obs_)) {}

base::Error Detector::Detect(const base::Context& ctx, const profile::File& file, std::vector<profile::Finding>&) {
  if (ctx.Done()) return ctx.Err();
  const std::string lower = base::ToLowerASCII(file.Path);
  bool any = false;
  for (const Observer* o : observers_) {
    if (o->Selects(lower)) {
      any = true;
      break;
    }
  }
  if (!any || UnderDocumentation(lower)) return {};
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted before the size check, so a file that is omitted here still shows as selected,
    // though not as inspected.
    ++selected_;
    if (file.Size != static_cast<int64_t>(file.Content.size()) || file.Size > max_bytes_) {
      OmitLocked(kOmitFileBytes);
      return {};
    }
  }
  ReadResult read;
  read.Recognised = false;
  for (const Observer* o : observers_) {
    if (!o->Selects(lower)) continue;
    // A result that is not recognised gives way to the next reader that selects the path. If none
    // recognises the file, it still counts as inspected but adds nothing.
    read = o->Read(file.Path, file.Content);
    if (read.Recognised) break;
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (read.Recognised && read.Omission != nullptr) OmitLocked(read.Omission);
  if (read.Recognised) {
    for (const char* reason : read.MoreOmissions) OmitLocked(reason);
  }
  ++inspected_;
  if (!read.Recognised) return {};
  for (auto& obs : read.Observations) AddLocked(std::move(obs));
  return {};
}

void Detector::AddLocked(Observation o) {
  if (o.Name.empty() || o.Path.empty()) return;
  o.Path = internal::CleanObservationPath(o.Path);
  // Must run before SortKey, because a NUL left in a field would blur where that field ends in the
  // key.
  Sanitise(o);
  any_observation_ = true;
  // A full heap loses one entry on each offer, either the newcomer or the one that sorts last, so
  // one omission is counted in both cases.
  if (observations_.full()) OmitLocked(kOmitObservationLimit);
  std::string key = SortKey(o);
  observations_.Offer(Entry{std::move(key), std::move(o)});
}

Detector::ProjectRoots Detector::ProjectRootsLocked() const {
  ProjectRoots roots;
  for (const auto& [id, raw_root] : projects_) {
    const std::string root = NormaliseRoot(raw_root);
    roots.Add(root.empty() ? std::string(".") : root, id);
  }
  roots.Finish(std::less<>());
  return roots;
}

// The project whose root is the nearest directory at or above the path (the path itself included); none when two
// projects share that root.
std::string Detector::OwningProjectLocked(ProjectRoots& roots, std::string_view path) {
  const ProjectRoots::List* owners = roots.Lookup(std::string(path), [] { return true; });
  return owners != nullptr && owners->size() == 1 ? owners->front() : std::string();
}

base::Result<Report> Detector::Finish(const base::Context& ctx) const {
  if (ctx.Done()) return ctx.Err();
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Entry> entries = observations_.Sorted();
  ProjectRoots roots = ProjectRootsLocked();
  size_t seen = 0;
  for (Entry& e : entries) {
    if (++seen % kCheckEvery == 0 && ctx.Done()) return ctx.Err();
    Observation& o = e.obs;
    if (o.ProjectID.empty()) {
      std::string owner = OwningProjectLocked(roots, o.Path);
      if (!owner.empty()) {
        o.ProjectID = std::move(owner);
        o.ProjectAttribution = "directory_containment";
      }
    }
    if (o.Kind == kInterface) {
      // Needs the project ID set above. A binary whose file lies directly in its project's root
      // takes the project's short name: for "main.go" under root "." both sides trim to the empty
      // string and match.
      auto kind = o.Properties.find("interface_kind");
      if (kind != o.Properties.end() && kind->second == "binary") {
        auto name = project_names_.find(o.ProjectID);
        auto root = projects_.find(o.ProjectID);
        if (name != project_names_.end() && !name->second.empty() && name->second != "." && root != projects_.end() &&
            TrimDotsAndSlashes(base::path::Dir(o.Path)) == TrimDotsAndSlashes(root->second)) {
          o.Name = name->second;
        }
      }
    }
    e.key = SortKey(o);
  }
  if (ctx.Done()) return ctx.Err();
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  if (ctx.Done()) return ctx.Err();
  Report report;
  report.HasObservations = any_observation_;
  std::string last;
  for (Entry& e : entries) {
    std::string id = IdentityKey(e.obs);
    // Equal identities are neighbours after the sort, so comparing with the last kept one is
    // enough, and the entry with the smallest key survives.
    if (!report.Observations.empty() && id == last) continue;
    last = std::move(id);
    report.Observations.push_back(std::move(e.obs));
  }
  report.Coverage.SelectedFiles = selected_;
  report.Coverage.InspectedFiles = inspected_;
  report.Coverage.Omissions = omissions_;
  // Sums every reason, so dropped observations count here as well as files.
  for (const auto& [reason, count] : omissions_) report.Coverage.OmittedFiles += count;
  report.Coverage.Status = omissions_.empty() ? "complete" : "partial";
  report.Coverage.RetainedObservations = static_cast<int64_t>(report.Observations.size());
  return report;
}

}  // namespace tovrik::intentmap

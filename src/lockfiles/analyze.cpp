// The lockfile analysis: input checks, the admission of the inventory under its limits, the classification of
// lockfile candidates, the project records, then one context per npm or NuGet project (association,
// corrections, one bounded read and parse per lockfile, the named check, boundaries), and the end of the run
// (order, output bound, validation).
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "base/context.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/strings.h"
#include "lockfiles/internal.h"
#include "lockfiles/nuget.h"
#include "profile/section.h"

namespace tovrik::lockfiles {
namespace {

using internal::ParsedLock;
using internal::ProjectRecord;

constexpr std::string_view kUnsupportedExplanation =
    "The lockfile could not be safely interpreted within the supported bounded subset.";
constexpr std::string_view kMemberMissingExplanation =
    "The selected workspace lockfile has no package descriptor for this member path; no member declaration "
    "comparison was made.";
constexpr std::string_view kAdmissionExplanation =
    "The bounded lockfile admission limit was reached before this file could be inspected.";
constexpr std::string_view kOmittedDiagnosticsExplanation =
    "Declaration diagnostics were omitted, so the complete direct package table cannot be established.";
// Begins with a space because it is appended to the explanation of the comparison, whereas the
// text above replaces that explanation.
constexpr std::string_view kFieldDiagnosticsAddition =
    " The selected package manifest has dependency-field diagnostics, so its complete direct declaration table is "
    "unknown.";
constexpr std::string_view kShrinkwrapAddition =
    " Shrinkwrap selection follows npm v11 static precedence; npm v12 ignores project npm-shrinkwrap.json files, so "
    "this does not establish which lockfile npm v12 would use.";

// Reasons without a text of their own, such as "lockfile-unreadable" or "file-read-error", fall
// through to the general explanation.
std::string explanationFor(std::string_view reason) {
  if (reason == "invalid-lockfile-json") {
    return "The selected lockfile is invalid or contains duplicate JSON keys; no comparison was made.";
  }
  if (reason == "unsupported-npm-lockfile-version") {
    return "Only npm lockfile versions 2 and 3 are supported; no dependency-resolution claim is made.";
  }
  if (reason == "unsupported-nuget-lockfile-version") {
    return "Only NuGet packages.lock.json format versions 1 and 2 are supported; v2 Project and CentralTransitive "
           "records remain outside the direct-package presence check.";
  }
  return std::string(kUnsupportedExplanation);
}

// Tells a cancelled or timed-out run from a failed read: the first ends the run whatever the error
// policy says, the second may be recorded and passed over.
bool contextEnded(const base::Error& err) {
  return base::Is(err, base::kErrCanceled) || base::Is(err, base::kErrDeadlineExceeded);
}

base::Error Fail(std::string text) { return base::NewError(std::move(text)); }

// The form of a full SHA-1 object name as Git prints it: an abbreviated or uppercase id is
// refused.
bool lowerHex40(std::string_view t) {
  if (t.size() != 40) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The state of one analysis, made for a single call of Do(). Admission fills the path maps,
// keepRecords() the projects, and contextStep() then runs per project against the counters in
// `rep_`, which also serve as the used part of each budget. Context, input and report are held by
// reference and must outlive the object.
class run {
 public:
  run(const base::Context& ctx, const LockfileInput& in, const Limits& lim, Report& rep)
      : ctx_(ctx), in_(in), lim_(lim), rep_(rep), literal_(in.WorkspaceLocks) {}

  base::Error Do();

 private:
  // Nothing in this class sets the status back, so a single call leaves the report partial.
  void partial() { rep_.Status = profile::Spell(profile::Status::kPartial); }
  void diagnostic(std::string path, std::string code, std::string message) {
    rep_.Diagnostics.push_back(Diagnostic{std::move(path), std::move(code), std::move(message)});
  }
  base::Error admit();
  base::Error admitSelected();
  std::vector<ProjectRecord> keepRecords();
  base::Error contextStep(const ProjectRecord& record);
  base::Result<const ParsedLock*> lockfile(const std::string& path, const std::string& ecosystem);
  void finishNuGet(Context& c, const ProjectRecord& record, const Association& a, const std::string& ownership,
                   const std::vector<NuGetCause>& causes, const std::vector<std::string>* check_reasons);
  base::Error prepareNuGet();

  const base::Context& ctx_;
  const LockfileInput& in_;
  const Limits lim_;
  Report& rep_;
  // When set, paths are taken as they stand; otherwise backslashes become slashes before a path is
  // checked.
  const bool literal_;

  internal::OmissionScope scope_;
  std::unordered_map<std::string, File> inventory_;
  // `inventory_` has no order of its own, so this keeps the order of admission, which decides the
  // lockfiles that fit under the limit.
  std::vector<std::string> admissionOrder_;
  std::unordered_map<std::string, File> selected_;
  bool selectedAdmitted_ = false;
  // Whether a path handed in is rewritten by the path rules (backslashes in normalising mode); only then is
  // `given_` kept: clean path -> the path as handed in, which the read function knows.
  bool rewritten_ = false;
  std::unordered_map<std::string, std::string> given_;
  // Stays false when the selected list was never admitted, and is cleared by a bad path, a
  // conflict or the path limit.
  bool selectedComplete_ = false;
  bool inventoryComplete_ = false;
  // Lockfiles that may be read: the first candidates up to the limit, plus NuGet lockfiles
  // admitted later because a project points at them.
  std::set<std::string, std::less<>> admitted_;
  // NuGet lockfiles that admission did not count as candidates but a project uses; two projects
  // sharing one raise the candidate count once.
  std::set<std::string, std::less<>> counted_;
  internal::DirectoryLists locks_;
  internal::DirectoryLists markers_;
  // One entry per path, failures included. lockfile() returns pointers into it, which hold because
  // an unordered_map does not move its elements when it grows.
  std::unordered_map<std::string, ParsedLock> cache_;
  std::unique_ptr<internal::NPMResolver> npm_;
  std::unique_ptr<internal::NuGetRun> nuget_;  // null when no kept project is a .NET one
  std::vector<ProjectRecord> kept_;
};

// With a fixed order, a limit cuts the same paths however the caller listed them. The stable sort
// keeps the caller's order among equal paths, so the first of two duplicates is the one that
// stays.
std::vector<File> sortedByPath(const std::vector<File>& files) {
  std::vector<File> sorted = files;
  std::stable_sort(sorted.begin(), sorted.end(), [](const File& a, const File& b) { return a.Path < b.Path; });
  return sorted;
}

bool anyBackslash(const std::vector<File>& files) {
  return std::any_of(files.begin(), files.end(), [](const File& f) { return base::ContainsByte(f.Path, '\\'); });
}

// Runs at most once: from admit() when paths are rewritten, otherwise from prepareNuGet().
// Problems are not reported here; they only clear `selectedComplete_`, which weakens what the
// NuGet evaluation may conclude.
base::Error run::admitSelected() {
  selectedAdmitted_ = true;
  const std::vector<File> selected = sortedByPath(in_.Selected);
  if (ctx_.Done()) return ctx_.Err();
  selectedComplete_ = in_.SelectedComplete;
  for (const File& f : selected) {
    std::string p = literal_ ? f.Path : internal::replaceBackslashes(f.Path);
    // A negative size rules the entry out here, while admit() keeps such a file and leaves it to
    // lockfile() to refuse the read.
    if (!internal::cleanSelectedRelative(p, literal_) || f.Size < 0) {
      selectedComplete_ = false;
      continue;
    }
    auto it = selected_.find(p);
    if (it == selected_.end()) {
      if (static_cast<int64_t>(selected_.size()) < lim_.InventoryPaths) {
        // "a/b" and "a\b" both become a/b. The sort works on the text as handed in and puts the
        // slash first, so "a/b" is the text kept for reads.
        if (rewritten_) given_.emplace(p, f.Path);
        selected_.emplace(p, File{p, f.Size, f.NonRegular});
      } else {
        selectedComplete_ = false;
      }
    } else if (it->second.Size != f.Size || it->second.NonRegular != f.NonRegular) {
      selectedComplete_ = false;
    }
  }
  return base::Error();
}

// First admits paths in sorted order, then sorts the admitted ones by name into lock candidates
// and alternative npm markers. Only an ended context is an error; any other problem is counted or
// reported and clears `inventoryComplete_`.
base::Error run::admit() {
  const std::vector<File> files = sortedByPath(in_.Files);
  if (ctx_.Done()) return ctx_.Err();
  // Only the NuGet evaluation reads the selected index, so it is admitted when a .NET project needs it, unless
  // paths are rewritten: then the first selected text of a clean path is the one reads use, so it comes first.
  rewritten_ = !literal_ && (anyBackslash(in_.Files) || anyBackslash(in_.Selected));
  if (rewritten_) TOVRIK_RETURN_IF_ERROR(admitSelected());
  for (const File& f : files) {
    if (ctx_.Done()) return ctx_.Err();
    // Tested before the duplicate lookup, so once the limit is reached even a repeated path counts
    // as omitted: with a limit of 2, the paths a, b, b add one omitted file.
    if (rep_.Coverage.InventoryPaths >= lim_.InventoryPaths) {
      partial();
      ++rep_.Coverage.OmittedFiles;
      inventoryComplete_ = false;
      continue;
    }
    std::string p = literal_ ? f.Path : internal::replaceBackslashes(f.Path);
    if (!internal::cleanSelectedRelative(p, literal_)) {
      partial();
      // Filed under "." so the rejected text does not appear in the report.
      diagnostic(".", "invalid-inventory-path", "An inventory path was not a confined root-relative path.");
      inventoryComplete_ = false;
      continue;
    }
    auto it = inventory_.find(p);
    if (it == inventory_.end()) {
      // Has no effect if the selected list already recorded this clean path.
      if (rewritten_) given_.emplace(p, f.Path);
      inventory_.emplace(p, File{p, f.Size, f.NonRegular});
      admissionOrder_.push_back(p);
      ++rep_.Coverage.InventoryPaths;
    } else if (it->second.Size != f.Size || it->second.NonRegular != f.NonRegular) {
      partial();
      ++rep_.Coverage.OmittedFiles;
      diagnostic(p, "conflicting-inventory-entry",
                 "Conflicting metadata was supplied for the same selected inventory path.");
      inventoryComplete_ = false;
    }
  }

  for (const std::string& p : admissionOrder_) {
    const std::string_view name = internal::baseName(p);
    if (IsAlternativeNPMMarker(name)) {
      markers_[internal::dirName(p)].push_back(p);
    } else if (IsLockfileName(name)) {
      ++rep_.Coverage.LockCandidates;
      locks_[internal::dirName(p)].push_back(p);
      // The count includes the candidates that are cut: with a limit of 1 and two candidates it is
      // 2, with one admitted and one omitted. The cut one stays in `locks_`, so its project can
      // still be associated with it and is told about the limit.
      if (rep_.Coverage.LockCandidates > lim_.Lockfiles) {
        partial();
        ++rep_.Coverage.OmittedFiles;
      } else {
        admitted_.insert(p);
      }
    }
  }
  for (auto* lists : {&locks_, &markers_}) {
    // Admission followed the text as handed in, so after rewriting the lists need not be in order
    // of their clean paths.
    for (auto& [dir, list] : *lists) std::sort(list.begin(), list.end());
  }
  return base::Error();
}

// Yields one record per clean project ID, in the order received. A record with a bad path is
// dropped; a repeat is dropped too and also weakens the record that was kept.
std::vector<ProjectRecord> run::keepRecords() {
  std::vector<ProjectRecord> records = internal::recordsFor(in_);
  rep_.Coverage.ProjectRecords = static_cast<int64_t>(records.size());
  std::vector<ProjectRecord> kept;
  std::unordered_map<std::string, size_t> at;
  std::set<std::string> repeated;
  for (ProjectRecord& r : records) {
    auto clean = internal::cleanProjectPathsMode(r.Project.ID, r.Project.Root, literal_);
    if (!clean) {
      partial();
      ++rep_.Coverage.OmittedContexts;
      diagnostic(".", "invalid-project-record",
                 "A project record had an invalid or inconsistent root-relative path and was omitted.");
      continue;
    }
    auto it = at.find(clean->first);
    if (it != at.end()) {
      ProjectRecord& first = kept[it->second];
      // The copies may declare different packages, so the first one can no longer stand as full
      // evidence for the project.
      first.Parsed = false;
      first.Complete = false;
      partial();
      ++rep_.Coverage.OmittedContexts;
      // Three records for one project add 2 omitted contexts but only one diagnostic.
      if (repeated.insert(clean->first).second) {
        diagnostic(clean->first, "duplicate-project-record",
                   "Duplicate project records were found; their dependency evidence was treated as incomplete.");
      }
      continue;
    }
    r.Project.ID = clean->first;
    r.Project.Root = clean->second;
    // The position is taken before the push, so it is the slot the record is about to fill. An
    // index stays valid when the vector reallocates; a pointer would not.
    at.emplace(r.Project.ID, kept.size());
    kept.push_back(std::move(r));
  }
  return kept;
}

// Reads and parses a lockfile at most once. An unusable file is no error but a result whose state
// is not "supported", with a reason; an error means that the context ended or that a read failed
// under a policy other than continue.
base::Result<const ParsedLock*> run::lockfile(const std::string& path, const std::string& ecosystem) {
  if (auto it = cache_.find(path); it != cache_.end()) return &it->second;
  ParsedLock parsed;
  const File* f = nullptr;
  if (auto it = inventory_.find(path); it != inventory_.end()) {
    f = &it->second;
  } else if (auto s = selected_.find(path); s != selected_.end()) {
    // A NuGet project can point at a lockfile that is only in the selected list.
    f = &s->second;
  }
  // What is left of the input limit. The NuGet walker adds its XML reads to the same counter, so
  // large project files leave less for lockfiles.
  const int64_t budget = lim_.InputBytes - rep_.Coverage.InputBytes;
  // The listed size is tested first, so an oversized file is refused without being opened. A path
  // in neither list leaves `f` null and ends as "lockfile-unreadable".
  if (f != nullptr && !f->NonRegular && f->Size >= 0 && f->Size <= lim_.FileBytes && f->Size <= budget && in_.Read) {
    auto given = given_.find(path);
    // The extra byte keeps a file that outgrew the limit from passing for a complete one. The read
    // function knows paths as they were handed in, so a rewritten path is translated back.
    auto got = in_.Read(ctx_, given != given_.end() ? given->second : path, lim_.FileBytes + 1);
    // Comes before the read error is looked at, so a cancelled run is not recorded as an
    // unreadable file.
    if (ctx_.Done()) return ctx_.Err();
    if (!got.ok()) {
      const base::Error err = got.error();
      if (contextEnded(err)) return err;
      if (in_.ErrorPolicy != profile::ErrorPolicy::kContinue) {
        return base::WrapWithText(err, "read selected lockfile " + base::Quote(path) + ": " + err.message());
      }
      parsed.state = "indeterminate";
      parsed.reason = "file-read-error";
      ++rep_.Coverage.OmittedFiles;
      diagnostic(path, "file-read-error", "Selected lockfile could not be read.");
    } else if (static_cast<int64_t>(got->data.size()) == got->size && got->size == f->Size &&
               got->size <= lim_.FileBytes && got->size <= budget) {
      // Reached only when the data length, the size reported by the read and the listed size
      // agree. A file listed with 500 bytes that now has 400 goes to the branch below and is not
      // charged to the budget.
      rep_.Coverage.InputBytes += got->size;
      ++rep_.Coverage.LockfilesRead;
      parsed = internal::parseLock(ecosystem, got->data);
      if (ctx_.Done()) return ctx_.Err();
    } else {
      parsed.state = "indeterminate";
      parsed.reason = "incomplete-lockfile-read";
      diagnostic(path, "incomplete-lockfile-read",
                 "Selected lockfile changed, was incomplete, or exceeded the read limit.");
    }
  } else {
    parsed.state = "indeterminate";
    parsed.reason = "lockfile-unreadable";
  }
  // Failures are stored as well, so a second project with the same lockfile causes neither another
  // read nor another diagnostic.
  return &cache_.emplace(path, std::move(parsed)).first->second;
}

// Has to run once the boundaries and checks of `c` are final, because the evidence is built from
// them. `ownership` is the association state before a failed lockfile check replaced it in `c`;
// `check_reasons` is null when no comparison was made.
void run::finishNuGet(Context& c, const ProjectRecord& record, const Association& a, const std::string& ownership,
                      const std::vector<NuGetCause>& causes, const std::vector<std::string>* check_reasons) {
  c.Evidence = internal::makeNuGetEvidence(nuget_->eval(record.Project.ID), nuget_->index(), ownership, a.LockPathBasis,
                                           causes, record, c, check_reasons);
}

base::Error run::prepareNuGet() {
  // Only a .NET project's context reads the index and the evaluations: without one, no copy of the paths is made.
  if (std::none_of(kept_.begin(), kept_.end(), [](const ProjectRecord& r) { return r.Project.Kind == "dotnet"; })) {
    return base::Error();
  }
  if (!selectedAdmitted_) TOVRIK_RETURN_IF_ERROR(admitSelected());
  // The index sees every path the run knows; for a path in both lists the selected entry wins.
  std::map<std::string, File> files;
  for (const auto& [path, f] : inventory_) files[path] = f;
  for (const auto& [path, f] : selected_) files[path] = f;
  internal::WalkerInput w;
  if (in_.Read) {
    // The walker asks by clean path, so the path as handed in is looked up here. The view into
    // `given_` holds because nothing is added to that map after admission.
    w.read = [this](const base::Context& c, std::string_view path, int64_t n) {
      auto given = given_.find(std::string(path));
      return in_.Read(c, given != given_.end() ? std::string_view(given->second) : path, n);
    };
  }
  w.errorPolicy = in_.ErrorPolicy;
  w.fileBytes = lim_.FileBytes;
  w.inputBytes = lim_.InputBytes;
  // Passed as a pointer so that XML and lockfile reads draw on one running total.
  w.inputBytesRead = &rep_.Coverage.InputBytes;
  nuget_ = std::make_unique<internal::NuGetRun>(ctx_, std::move(w), files, selectedComplete_ && inventoryComplete_);
  return nuget_->prepare(kept_);
}

// Builds at most one context: choose the ecosystem, associate a lockfile, correct the association
// where the evidence is incomplete, then read and compare. Missing or unusable lockfiles are
// recorded and return success; an error ends the whole run.
base::Error run::contextStep(const ProjectRecord& record) {
  if (ctx_.Done()) return ctx_.Err();
  const std::string manifest = literal_ ? record.Project.ID : internal::replaceBackslashes(record.Project.ID);
  std::string ecosystem;
  if (record.Project.Kind == "npm" && internal::baseName(manifest) == "package.json") {
    ecosystem = "npm";
  } else if (record.Project.Kind == "dotnet" && IsNuGetLockProject(manifest)) {
    ecosystem = "nuget";
  } else {
    // Other kinds of project get no context and do not count as omitted.
    return base::Error();
  }
  const bool isNuGet = ecosystem == "nuget";
  // Tested after the ecosystem, so only projects that would have had a context count as omitted.
  if (static_cast<int64_t>(rep_.Contexts.size()) >= lim_.Contexts) {
    partial();
    ++rep_.Coverage.OmittedContexts;
    return base::Error();
  }
  Context c;
  c.ProjectID = record.Project.ID;
  c.Ecosystem = ecosystem;
  c.ManifestPath = manifest;

  Association a;
  if (isNuGet) {
    // `nuget_` is set here, because a kept record of kind "dotnet" makes prepareNuGet() create it.
    // An unreadable project is reported but still goes through association.
    const internal::NuGetEval* ev = nuget_->eval(record.Project.ID);
    if (ev == nullptr || ev->projectUnreadable) {
      partial();
      ++rep_.Coverage.OmittedFiles;
      diagnostic(manifest, "nuget-project-config-unresolved",
                 "The selected project XML could not be fully inspected within the bounded input limits.");
    }
    a = internal::associateNuGetStatic(ev, nuget_->claims(), nuget_->index(), selectedComplete_, record, scope_);
  } else {
    a = npm_->associate(record);
  }
  // Taken before the corrections below, so the shrinkwrap boundary is reported even if the
  // association is then downgraded.
  const bool shrinkwrap =
      !isNuGet && a.State == "observed" && internal::baseName(a.LockfilePath) == "npm-shrinkwrap.json";

  // Downgrades the association and drops the details that explained the old state. The lockfile
  // path is kept, so the boundary for the new reason can still name it.
  auto correct = [&](std::string reason) {
    a.State = "indeterminate";
    a.Reason = std::move(reason);
    a.OwnerRoot.clear();
    a.ReasonPath.clear();
    a.Detail.clear();
  };
  // Each of these corrections needs a state that is still "observed", so the first that applies
  // supplies the reason.
  if (isNuGet && a.State == "observed" && !scope_.nugetOwnersKnown(record.Project.Root)) {
    correct("project-inventory-incomplete-association");
  }
  if (a.State == "observed" && !inventoryComplete_) correct("inventory-incomplete-association");
  if (isNuGet && a.State == "observed" && admitted_.count(a.LockfilePath) == 0) {
    auto inv = inventory_.find(a.LockfilePath);
    const bool classified = inv != inventory_.end() && IsNuGetLockCandidateName(internal::baseName(a.LockfilePath));
    // A classified candidate was counted during admission; any other lockfile is added here once,
    // however many projects share it.
    if (!classified && counted_.insert(a.LockfilePath).second) ++rep_.Coverage.LockCandidates;
    // The total decides, not the number admitted: with a limit of 100 and 100 candidates counted,
    // a further custom lockfile makes 101 and is refused.
    if (rep_.Coverage.LockCandidates > lim_.Lockfiles) {
      correct("lockfile-limit");
    } else {
      admitted_.insert(a.LockfilePath);
    }
  }
  // A lockfile can be called missing only if the whole inventory was seen.
  if (a.State == "missing" && !inventoryComplete_) correct("inventory-incomplete");

  c.AssociationState = a.State;
  c.LockfilePath = a.LockfilePath;
  // Kept apart because a failed check overwrites the state in `c`, while the evidence needs the
  // one found by association.
  const std::string ownership = a.State;
  std::vector<NuGetCause> causes = a.Causes;
  // For "observed" and "not_applicable" the reason becomes a boundary below but not a cause.
  if (isNuGet && !a.Reason.empty() && !a.ReasonPath.empty() && a.State != "observed" && a.State != "not_applicable") {
    causes.push_back(NuGetCause{a.Reason, a.ReasonPath, internal::nugetDetail(a.Detail)});
  }
  if (!a.Reason.empty()) {
    c.Boundaries.push_back(Boundary{a.ReasonPath.empty() ? a.LockfilePath : a.ReasonPath, a.Reason, a.Detail});
  }
  for (const Boundary& b : a.Boundaries) c.Boundaries.push_back(b);
  if (shrinkwrap) c.Boundaries.push_back(Boundary{a.LockfilePath, "npm-v11-shrinkwrap-selection", ""});

  // Closes the context with a check that compared nothing. It moves `c` into the report, so the
  // caller has to return right after the call.
  auto indeterminateCheck = [&](std::string state, std::string reason, std::string explanation) {
    c.AssociationState = std::move(state);
    c.Boundaries.push_back(Boundary{a.LockfilePath, std::move(reason), ""});
    c.Checks.push_back(
        Check{internal::checkName(ecosystem), std::string(kCheckIndeterminate), 0, {}, {}, {}, std::move(explanation)});
    partial();
    if (isNuGet) finishNuGet(c, record, a, ownership, causes, nullptr);
    rep_.Contexts.push_back(std::move(c));
  };

  if (a.State == "observed" && admitted_.count(a.LockfilePath) != 0) {
    TOVRIK_ASSIGN_OR_RETURN(const ParsedLock* lock, lockfile(a.LockfilePath, ecosystem));
    // Stored before the state is tested, so a context for an unsupported lockfile carries the
    // version too.
    c.LockfileVersion = lock->version;
    if (lock->state != "supported") {
      indeterminateCheck(lock->state, lock->reason, explanationFor(lock->reason));
      return base::Error();
    }
    // The root tables in the cache serve unless the project is a workspace member; then this
    // points at the local copy of the member's tables, which must live until the comparison is
    // done.
    const internal::Tables* tables = &lock->npmRoot;
    internal::Tables member_tables;
    if (!a.OwnerRoot.empty()) {
      auto rel = internal::relativeTo(a.OwnerRoot, record.Project.Root);
      internal::MemberOutcome m;
      // With no usable path below the owner there is no member entry to look up, so the root
      // tables are not used in its place.
      if (!rel || *rel == ".") {
        m = {internal::Tables(), "indeterminate", "npm-workspace-lock-member-entry-missing"};
      } else {
        m = internal::npmMember(*lock, *rel);
      }
      if (m.state != "supported") {
        indeterminateCheck(m.state, m.reason,
                           m.state == "unsupported" ? explanationFor(m.reason)
                                                    : std::string(kMemberMissingExplanation));
        return base::Error();
      }
      member_tables = std::move(m.tables);
      tables = &member_tables;
      c.Boundaries.push_back(Boundary{a.LockfilePath, "npm-workspace-lock-ownership-observed",
                                      "Workspace owner " + base::path::Join({a.OwnerRoot, "package.json"}) +
                                          " declares member " + manifest + "."});
    }
    const int64_t budget = lim_.PackageNames - rep_.Coverage.PackageNames;
    internal::Comparison cmp;
    std::vector<NuGetCause> checkCauses;
    if (isNuGet) {
      NuGetComparison n = internal::compareNuGet(nuget_->eval(record.Project.ID), budget, record, lock->nuget);
      cmp = internal::Comparison{n.Consumed, n.Reason, std::move(n.Result)};
      checkCauses = std::move(n.Causes);
    } else {
      cmp = internal::compare(ecosystem, budget, record, *tables);
    }
    if (!a.OwnerRoot.empty()) {
      std::string& e = cmp.check.Explanation;
      constexpr std::string_view kRoot = "the root package entry's direct tables";
      // The comparison is not told whose tables it was given and may speak of the root entry; the
      // phrase is replaced only if it occurs.
      if (size_t at = e.find(kRoot); at != std::string::npos) {
        e.replace(at, kRoot.size(), "the selected workspace member package entry's direct tables");
      }
    }
    if (ctx_.Done()) return ctx_.Err();
    if (!isNuGet) {
      // Omitted diagnostics cannot be tied to a manifest, so they affect each npm project that
      // gets this far and replace its explanation. A diagnostic on this very manifest only extends
      // it. Either way even a match becomes indeterminate.
      if (npm_->omittedDiagnostics()) {
        cmp.check.Status = kCheckIndeterminate;
        cmp.check.Explanation = std::string(kOmittedDiagnosticsExplanation);
        c.Boundaries.push_back(Boundary{manifest, "npm-manifest-declarations-unresolved", ""});
      } else if (npm_->declarationDiagnostics(manifest)) {
        cmp.check.Status = kCheckIndeterminate;
        cmp.check.Explanation += kFieldDiagnosticsAddition;
        c.Boundaries.push_back(Boundary{manifest, "npm-manifest-declarations-unresolved", ""});
      }
    }
    if (shrinkwrap) cmp.check.Explanation += kShrinkwrapAddition;
    std::vector<std::string> checkReasons;
    if (isNuGet) {
      std::set<std::string> seen;
      for (const NuGetCause& cause : checkCauses) {
        causes.push_back(cause);
        // Three causes with the same reason are all kept as causes but give one boundary, with the
        // path and detail of the first.
        if (seen.insert(cause.Reason).second) c.Boundaries.push_back(Boundary{cause.Path, cause.Reason, cause.Detail});
      }
      checkReasons = internal::nugetCheckReasons(cmp.reason, checkCauses, record, cmp.check);
    }
    // Charged after the comparison, so the next project gets only what remains of the name budget.
    rep_.Coverage.PackageNames += cmp.consumed;
    if (!cmp.reason.empty()) {
      c.Boundaries.push_back(Boundary{a.LockfilePath, cmp.reason, ""});
      partial();
    }
    if (cmp.check.Status == kCheckIndeterminate) partial();
    c.Checks.push_back(std::move(cmp.check));
    if (isNuGet) finishNuGet(c, record, a, ownership, causes, &checkReasons);
    rep_.Contexts.push_back(std::move(c));
    return base::Error();
  }
  // Only npm gets here: a NuGet lockfile that is still "observed" was admitted above.
  if (a.State == "observed") {
    indeterminateCheck("indeterminate", "lockfile-limit", std::string(kAdmissionExplanation));
    return base::Error();
  }
  // A missing lockfile is a result in itself and leaves the status alone.
  if (a.State == "indeterminate" || a.State == "unsupported") partial();
  if (isNuGet) finishNuGet(c, record, a, ownership, causes, nullptr);
  rep_.Contexts.push_back(std::move(c));
  return base::Error();
}

// The steps depend on each other: admission fills the lists the npm resolver is given, and the
// kept records decide whether the NuGet evaluation is created, which contextStep() then relies on.
base::Error run::Do() {
  rep_.Semantics = {std::string(kSemanticsNPM), std::string(kSemanticsNuGet)};
  if (in_.WorkspaceLocks) rep_.Semantics.emplace_back(kSemanticsWorkspace);
  rep_.Limits = lim_;
  rep_.Source = in_.Source;
  rep_.Tree = in_.Tree;
  rep_.Coverage.OmittedFiles = in_.OmittedFiles;
  if (!in_.InventoryComplete || in_.OmittedFiles > 0) partial();
  if (const declarations::Report* d = in_.Declarations.get()) {
    // An empty declarations status is not taken as a gap; a status other than complete or any
    // omission is.
    if ((!d->Status.empty() && !profile::Is(d->Status, profile::Status::kComplete)) || d->Coverage.OmittedFiles > 0 ||
        d->Coverage.OmittedDiagnostics > 0) {
      partial();
    }
  }
  scope_ = internal::newOmissionScope(in_);
  // Set before admission, which can only clear it.
  inventoryComplete_ = in_.InventoryComplete && in_.OmittedFiles == 0;
  TOVRIK_RETURN_IF_ERROR(admit());

  kept_ = keepRecords();
  if (ctx_.Done()) return ctx_.Err();
  npm_ = std::make_unique<internal::NPMResolver>(kept_, locks_, markers_, in_, scope_);
  TOVRIK_RETURN_IF_ERROR(prepareNuGet());
  // Projects go in record order and share the budgets, so the later ones lose out when a limit is
  // reached. Sorting follows afterwards and affects only the output.
  for (const ProjectRecord& r : kept_) TOVRIK_RETURN_IF_ERROR(contextStep(r));
  std::stable_sort(rep_.Contexts.begin(), rep_.Contexts.end(), [](const Context& a, const Context& b) {
    if (a.ManifestPath != b.ManifestPath) return a.ManifestPath < b.ManifestPath;
    return a.Ecosystem < b.Ecosystem;
  });
  if (ctx_.Done()) return ctx_.Err();
  return base::Error();
}

}  // namespace

// Refuses inconsistent input before any work is done, then runs the analysis, fits the output and
// validates it. Gaps in the evidence give a partial report; an error means bad input or limits, an
// ended context, a fatal read failure or a report that fails validation.
base::Result<std::shared_ptr<Report>> Analyze(const base::Context& ctx, const Limits& limits,
                                              const LockfileInput& input) {
  if (ctx.Done()) return ctx.Err();
  const declarations::Report* d = input.Declarations.get();
  if (input.OmittedFiles < 0 ||
      (d != nullptr && (d->Coverage.OmittedFiles < 0 || d->Coverage.OmittedDiagnostics < 0))) {
    return Fail("lockfile input omission counts cannot be negative");
  }
  // Explicit project records take the place of the declared projects in this count; the two are
  // not added up.
  const size_t records = !input.ProjectRecords.empty() ? input.ProjectRecords.size()
                         : d != nullptr                ? d->Projects.size()
                                                       : 0;
  if (input.Files.size() > static_cast<size_t>(kMaxInventoryPaths) ||
      records > static_cast<size_t>(kMaxInventoryPaths)) {
    return Fail("lockfile input exceeds the supported inventory maximum");
  }
  // A directory must come without a tree id, and a git source needs a full one.
  const bool identity =
      (input.Source == "directory" && input.Tree.empty()) || (input.Source == "git" && lowerHex40(input.Tree));
  if (!identity) return Fail("lockfile input source identity is invalid");
  // Declarations with neither source nor tree are accepted; once one of them is set, both must
  // equal those of the input.
  if (d != nullptr && (!d->Source.empty() || !d->Tree.empty()) &&
      (d->Source != input.Source || d->Tree != input.Tree)) {
    return Fail("lockfile declaration source identity does not match selected input");
  }
  Limits lim = limits;
  const Limits def = DefaultLimits();
  const std::pair<int64_t*, int64_t> fields[] = {
      {&lim.InventoryPaths, def.InventoryPaths}, {&lim.Lockfiles, def.Lockfiles},       {&lim.FileBytes, def.FileBytes},
      {&lim.InputBytes, def.InputBytes},         {&lim.PackageNames, def.PackageNames}, {&lim.Contexts, def.Contexts},
      {&lim.OutputBytes, def.OutputBytes}};
  for (const auto& [value, max] : fields) {
    // Zero or less selects the default, which is also the maximum, so a caller can only lower a
    // limit: FileBytes 0 becomes the default, and the default plus 1 is refused.
    if (*value < 1) *value = max;
    if (*value > max) return Fail("lockfile limits exceed the supported maximum");
  }
  auto report = std::make_shared<Report>();
  run r(ctx, input, lim, *report);
  TOVRIK_RETURN_IF_ERROR(r.Do());
  // Comes before validation, so the report that is checked is the one returned.
  internal::fitOutput(*report);
  base::Error bad = ValidateReport(report.get());
  if (bad) return base::WrapWithText(bad, "validate lockfile report: " + bad.message());
  return report;
}

}  // namespace tovrik::lockfiles

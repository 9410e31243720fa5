// Which NuGet lockfile a .NET project uses (from its possible lock-path values, the file index and what the
// other projects of the run may claim), the direct-package presence check against a read lockfile, and the
// evidence every NuGet context carries.
#include <algorithm>

#include "base/strings.h"
#include "lockfiles/nuget.h"

namespace tovrik::lockfiles::internal {

// ---- claims ----

NuGetClaims::NuGetClaims(const std::map<std::string, std::unique_ptr<NuGetEval>>& evals, const NuGetFileIndex& index)
    : index_(index) {
  // The map yields manifests in ascending order and each is handled in one go, so the lists come
  // out ascending and repeats of a manifest lie side by side.
  for (const auto& [manifest, ev] : evals) {
    const std::string dir = dirName(manifest);
    // Added before the test for open projects, so that an unreadable project still counts when
    // associateDefault asks whose default name a file bears.
    projects_[dir].push_back(manifest);
    // A project that could not be read, or whose configuration is invalid, might keep its lockfile anywhere:
    // it stays a possible owner of every lockfile.
    if (ev->uninspected || ev->projectUnreadable || !ev->invalid.empty()) {
      open_.push_back(manifest);
      continue;
    }
    for (const LockValue& v : ev->finalLock()) {
      // Literal and pattern values are stored lower-cased because others() compares them with a
      // lower-cased path. Outside and unmodeled values add no claim.
      switch (v.kind) {
        case LockKind::kConventional: byDir_[dir].push_back(manifest); break;
        case LockKind::kLiteral: literal_[lowerText(v.value)].push_back(manifest); break;
        case LockKind::kPattern: pattern_.emplace_back(lowerText(v.value), manifest); break;
        case LockKind::kOpen: open_.push_back(manifest); break;
        default: break;
      }
    }
  }
  // One project can give several values that end in the same list. std::unique removes only
  // neighbours, which is enough here because of the insertion order.
  for (auto& [k, list] : literal_) list.erase(std::unique(list.begin(), list.end()), list.end());
  for (auto& [k, list] : byDir_) list.erase(std::unique(list.begin(), list.end()), list.end());
  open_.erase(std::unique(open_.begin(), open_.end()), open_.end());
}

const std::vector<std::string>& NuGetClaims::projectsIn(std::string_view dir) const {
  // The shared empty list lets the function return a reference for a directory without projects
  // too.
  static const std::vector<std::string> kNone;
  auto it = projects_.find(dir);
  return it == projects_.end() ? kNone : it->second;
}

// Collects claims from four sources: literal paths, the default names of projects in the
// lockfile's directory, patterns, and the open projects, which count for any path. Matches ignore
// letter case except for the directory of a conventional claim, so a doubtful owner is reported
// rather than overlooked.
std::vector<std::string> NuGetClaims::others(std::string_view manifest, std::string_view lockPath) const {
  std::vector<std::string> out;
  const std::string lower = lowerText(lockPath);
  if (auto it = literal_.find(lower); it != literal_.end()) out = it->second;
  const std::string dir = dirName(lockPath);
  const std::string last = lowerText(baseName(lockPath));
  if (auto it = byDir_.find(dir); it != byDir_.end()) {
    for (const std::string& m : it->second) {
      const std::string own = nugetDefaultName(m);
      // For src/App.csproj the default name is packages.App.lock.json, so that project claims
      // src/packages.App.lock.json.
      if (last == lowerText(own)) {
        out.push_back(m);
      } else if (last == "packages.lock.json") {
        // The shared packages.lock.json is only the second choice of a project. One whose own
        // named file exists, in whatever letter case, does not claim it.
        const std::string named = joinDir(dir, own);
        if (!index_.regular(named) && index_.caseVariants(named).empty()) out.push_back(m);
      }
    }
  }
  for (const auto& [pattern, m] : pattern_) {
    if (nugetGlobMatch(pattern, lower)) out.push_back(m);
  }
  out.insert(out.end(), open_.begin(), open_.end());
  // The asking project usually appears among its own claims and must go, or it would compete with
  // itself.
  out.erase(std::remove(out.begin(), out.end(), manifest), out.end());
  std::sort(out.begin(), out.end());
  // A project may match through several sources, for example a literal and a pattern. Sorting
  // first makes such repeats adjacent, and the length of the result then counts distinct projects.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- association ----

namespace {

constexpr std::string_view kCheckExplanation =
    "Checks that the PackageReference identities kept by a static evaluation of the project and its selected "
    "MSBuild imports occur as Direct entries in the lockfile target groups; it does not compare requested/resolved "
    "versions, run MSBuild, or establish restore consistency.";

// Absence of a reference or a lockfile means something only for a record that was both parsed and
// complete; the functions below ask this before they draw such conclusions.
bool settled(const ProjectRecord& r) { return r.Parsed && r.Complete; }

// Leaves LockfilePath unset; the callers that settle on a file, or name a disputed one, fill it in
// afterwards.
Association state(std::string s, std::string reason = "", std::string reasonPath = "", std::string detail = "") {
  Association a;
  a.State = std::move(s);
  a.Reason = std::move(reason);
  a.ReasonPath = std::move(reasonPath);
  a.Detail = std::move(detail);
  return a;
}

Association fromCause(std::string s, std::string reason, const NuGetCause& c) {
  return state(std::move(s), std::move(reason), c.Path, c.Detail);
}

// The order is the precedence: associateDefault takes the first path that exists, so the
// project-named file wins over the shared packages.lock.json.
std::vector<std::string> conventionalPaths(std::string_view manifest) {
  const std::string dir = dirName(manifest);
  return {joinDir(dir, nugetDefaultName(manifest)), joinDir(dir, "packages.lock.json")};
}

// Handles a project whose only possible value is the conventional one. It looks for the two
// conventional files first, then for stray lockfiles in the directory, and only then decides
// between missing and not_applicable.
Association associateDefault(const NuGetEval* ev, const NuGetClaims& claims, const NuGetFileIndex& index,
                             const ProjectRecord& record) {
  if (!settled(record)) return state("indeterminate", "project-declarations-incomplete");
  const std::string& manifest = record.Project.ID;
  for (const std::string& p : conventionalPaths(manifest)) {
    // Checked before the exact path: when a second file differs only in letter case, which one is
    // used depends on the file system, so even an exact match is not accepted.
    if (auto v = index.caseVariants(p); !v.empty()) {
      return state("indeterminate", "nuget-lockfile-case-unresolved", v.front());
    }
    if (index.regular(p)) {
      Association a = state("observed");
      a.LockfilePath = p;
      return a;
    }
    // The path is in the index but is not a regular file, so it can neither be read as a lockfile
    // nor count as absent.
    if (index.has(p)) return state("indeterminate", "nuget-lockfile-owner-unresolved", p);
  }
  const std::string dir = dirName(manifest);
  // Neither conventional file was found, but another lockfile here may still belong to this
  // project. It is passed over only if it bears the default name of another project in the
  // directory.
  for (const std::string& f : index.inDir(dir)) {
    const std::string_view name = baseName(f);
    if (!IsNuGetLockCandidateName(name) || lowerText(name) == "packages.lock.json") continue;
    const std::string lowerName = lowerText(name);
    bool claimed = false;
    for (const std::string& other : claims.projectsIn(dir)) {
      // With App.csproj and Lib.csproj side by side, packages.Lib.lock.json belongs to Lib and
      // does not disturb App. Without Lib.csproj nobody accounts for it, and App becomes
      // indeterminate.
      if (other != manifest && lowerText(nugetDefaultName(other)) == lowerName) claimed = true;
    }
    if (!claimed) return state("indeterminate", "nuget-lockfile-owner-unresolved", f);
  }
  // A missing lockfile is reported only for a project that references packages, or may do so
  // through dynamic or unmodeled input; otherwise there is nothing to lock.
  if (ev != nullptr && ev->referencesPackages()) return state("missing", "lockfile-not-present");
  return state("not_applicable");
}

// Handles a project with one literal lock path. Unlike a conventional name, such a path can be
// shared by projects anywhere in the tree, so it needs stronger knowledge of the other projects
// before it counts as observed.
Association associateLiteral(const NuGetEval* ev, const std::string& path, const NuGetFileIndex& index,
                             bool selectedComplete, const ProjectRecord& record, const OmissionScope& scope) {
  if (!settled(record)) return state("indeterminate", "project-declarations-incomplete");
  if (auto v = index.caseVariants(path); !v.empty()) {
    return state("indeterminate", "nuget-lockfile-case-unresolved", v.front());
  }
  if (index.regular(path)) {
    // A project that was left out could name the same file. The file is therefore accepted only
    // when the selection is complete and the scope knows the possible custom owners.
    if (selectedComplete && scope.nugetCustomOwnersKnown()) {
      Association a = state("observed");
      a.LockfilePath = path;
      return a;
    }
    return state("indeterminate", "project-inventory-incomplete-association", path);
  }
  if (index.has(path)) return state("indeterminate", "nuget-custom-lock-path-unresolved", path);
  // With an incomplete index, not finding the file does not prove that it is absent.
  if (!index.complete()) return state("indeterminate", "inventory-incomplete", path);
  if (ev != nullptr && ev->referencesPackages()) return state("missing", "lockfile-not-present", path);
  return state("not_applicable");
}

// Applied after an association was found: another possible user turns observed into indeterminate.
// Other states pass through unchanged, as they have no settled file to dispute.
Association checkClaims(const NuGetClaims& claims, const ProjectRecord& record, Association a) {
  if (a.State != "observed") return a;
  const std::vector<std::string> o = claims.others(record.Project.ID, a.LockfilePath);
  if (o.empty()) return a;
  Association out = state("indeterminate", "ambiguous-nuget-lockfile-owner", o.front(),
                          nugetDetail(std::to_string(o.size()) + " other MSBuild project(s) may use " + a.LockfilePath +
                                      ", including " + o.front()));
  // The file is known even though its owner is not, so the path is carried over to the new result.
  out.LockfilePath = a.LockfilePath;
  return out;
}

}  // namespace

// Lists existing files only, case variants included. The result follows the precedence of the
// conventional paths and is not sorted.
std::vector<std::string> nugetConventionalCandidates(const NuGetFileIndex& index, std::string_view manifest) {
  std::vector<std::string> out;
  for (const std::string& p : conventionalPaths(manifest)) {
    if (index.regular(p)) out.push_back(p);
    for (std::string& v : index.caseVariants(p)) out.push_back(std::move(v));
  }
  return out;
}

// The checks run from the least to the most certain: no evaluation, invalid configuration,
// unmodeled input, an open value, one definite value, several values. An earlier outcome hides the
// later ones, so their order decides the reported reason and basis.
Association associateNuGetStatic(const NuGetEval* ev, const NuGetClaims& claims, const NuGetFileIndex& index,
                                 bool selectedComplete, const ProjectRecord& record, const OmissionScope& scope) {
  Association a;
  if (ev == nullptr) {
    a = state("indeterminate", "nuget-project-config-unresolved");
    a.LockPathBasis = "unresolved";
    return a;
  }
  if (!ev->invalid.empty()) {
    std::vector<NuGetCause> causes = sortNuGetCauses(ev->invalid);
    a = fromCause("indeterminate", "nuget-project-config-unresolved", causes.front());
    a.LockPathBasis = "unresolved";
    a.Causes = std::move(causes);
    return a;
  }
  const std::vector<LockValue> values = ev->finalLock();
  std::vector<NuGetCause> causes;
  for (const LockValue& v : values) {
    // A value without a reason, such as the plain default, has nothing to explain and is left out.
    if (!v.cause.Reason.empty()) causes.push_back(v.cause);
  }
  causes = sortNuGetCauses(std::move(causes));
  // Input outside the static model could assign the lock path itself, so the values found so far
  // cannot be relied on, not even a single literal.
  if (!ev->unmodeled.empty()) {
    std::vector<NuGetCause> u = sortNuGetCauses(ev->unmodeled);
    a = fromCause("indeterminate", "nuget-msbuild-input-unmodeled", u.front());
    a.LockPathBasis = "open_unmodeled";
    a.Causes = causes;
    // Causes from the lock values stay in front of the unmodeled ones; the joined list is not
    // sorted again here.
    a.Causes.insert(a.Causes.end(), u.begin(), u.end());
    return a;
  }
  // Adds the basis and the lock causes to a result. It reads `causes` by reference, so that list
  // must not change from here on.
  auto finish = [&](Association r, std::string basis) {
    r.LockPathBasis = std::move(basis);
    r.Causes = causes;
    return r;
  };
  // One open value is enough: the lockfile could be anywhere, whatever the other values say.
  for (const LockValue& v : values) {
    if (v.kind == LockKind::kOpen) {
      return finish(fromCause("indeterminate", "nuget-custom-lock-path-unresolved", v.cause), "open_evidence");
    }
  }
  if (values.size() == 1) {
    const LockValue& v = values.front();
    if (v.kind == LockKind::kConventional) {
      return finish(checkClaims(claims, record, associateDefault(ev, claims, index, record)), "conventional");
    }
    if (v.kind == LockKind::kLiteral) {
      return finish(checkClaims(claims, record, associateLiteral(ev, v.value, index, selectedComplete, record, scope)),
                    "custom_literal");
    }
    if (v.kind == LockKind::kOutside) {
      return finish(fromCause("indeterminate", "nuget-custom-lock-path-unresolved", v.cause), "outside_snapshot");
    }
  }
  std::vector<std::string> candidates;
  // A value outside the snapshot rules out the missing and not_applicable results below, since the
  // index says nothing about files out there.
  bool outside = false;
  for (const LockValue& v : values) {
    if (v.kind == LockKind::kConventional) {
      for (std::string& c : nugetConventionalCandidates(index, record.Project.ID)) candidates.push_back(std::move(c));
    } else if (v.kind == LockKind::kLiteral) {
      if (index.regular(v.value)) candidates.push_back(v.value);
      for (std::string& c : index.caseVariants(v.value)) candidates.push_back(std::move(c));
    } else if (v.kind == LockKind::kOutside) {
      outside = true;
    }
  }
  // A literal may name the conventional file as well. Removing repeats keeps the number in the
  // detail text a count of distinct files.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  if (candidates.empty() && !outside && index.complete() && settled(record)) {
    if (ev->referencesPackages()) {
      return finish(state("missing", "lockfile-not-present", "",
                          "no lockfile exists at any possible NuGetLockFilePath value"),
                    "conditional");
    }
    return finish(state("not_applicable"), "conditional");
  }
  // Several possible values normally bring their own causes; without any, the reason points at the
  // project file.
  Association r = causes.empty() ? state("indeterminate", "nuget-lock-path-conditional", record.Project.ID)
                                 : fromCause("indeterminate", "nuget-lock-path-conditional", causes.front());
  if (!candidates.empty()) {
    // Replaces the detail taken from the cause, because existing files help the reader more than
    // the text of the condition.
    r.Detail = nugetDetail(std::to_string(candidates.size()) + " existing possible lockfile(s), including " +
                           candidates.front());
  }
  return finish(std::move(r), "conditional");
}

// ---- the check ----

NuGetComparison compareNuGet(const NuGetEval* ev, int64_t budget, const ProjectRecord& record, const NuGetLock& lock) {
  NuGetComparison out;
  Check& c = out.Result;
  c.Name = std::string(kCheckNuGet);
  c.Status = kCheckMatch;
  c.Explanation = std::string(kCheckExplanation);
  if (budget <= 0) {
    c.Status = kCheckIndeterminate;
    c.Explanation = "The package-name comparison budget was exhausted.";
    out.Reason = "package-name-limit";
    return out;
  }
  if (ev == nullptr) {
    c.Status = kCheckIndeterminate;
    out.Reason = "nuget-project-config-unresolved";
    return out;
  }
  std::vector<NuGetCause> k = ev->packageCauses();
  const std::vector<std::string> ids = ev->presentIDs();
  // Both lists must be empty. If there are causes but no identities, the project may still
  // reference packages, and the result is indeterminate instead.
  if (k.empty() && ids.empty()) {
    c.Status = kCheckNotApplicable;
    c.Explanation = "The static evaluation kept no PackageReference identities for this project.";
    return out;
  }
  if (!k.empty()) {
    c.Explanation +=
        " Some PackageReference items are conditional, computed, or come from MSBuild input outside the static "
        "model; check_reasons names them.";
  }
  // Set before the loop so that the names are still compared and Missing is filled, while the
  // verdict stays open. A lockfile without exactly one target group falls under this too.
  if (!settled(record) || !k.empty() || lock.Targets != 1) c.Status = kCheckIndeterminate;
  for (const std::string& id : ids) {
    // With a budget of 3 and five identities, three are compared and the fourth ends the loop with
    // Compared and Consumed at 3. Exactly three identities finish normally, without the limit
    // reason.
    if (c.Compared >= budget) {
      c.Status = kCheckIndeterminate;
      out.Consumed = budget;
      out.Reason = "package-name-limit";
      out.Causes = std::move(k);
      return out;
    }
    ++c.Compared;
    // The binary search needs lock.Direct in ascending order and its names in the same letter case
    // as the identities.
    if (!std::binary_search(lock.Direct.begin(), lock.Direct.end(), id)) c.Missing.push_back(id);
  }
  // An indeterminate status is never turned into different: a missing name proves little when the
  // reference list or the target groups are in doubt.
  if (!c.Missing.empty() && c.Status != kCheckIndeterminate) c.Status = kCheckDifferent;
  // Only one reason fits here, and uncompared entry kinds take precedence over an incomplete
  // record and over several target groups.
  if (!lock.ExtendedKinds.empty()) {
    c.Explanation += " Project/CentralTransitive entries are present but not compared.";
    out.Reason = "nuget-project-or-central-transitive-unexamined";
  } else if (lock.Targets <= 1) {
    out.Reason = settled(record) ? "" : "project-declarations-incomplete";
  } else {
    out.Reason = "multiple-target-frameworks";
  }
  out.Consumed = c.Compared;
  out.Causes = std::move(k);
  return out;
}

std::vector<std::string> nugetCheckReasons(const std::string& reason, const std::vector<NuGetCause>& causes,
                                           const ProjectRecord& record, const Check& check) {
  std::vector<std::string> out;
  if (!reason.empty()) out.push_back(reason);
  for (const NuGetCause& c : causes) out.push_back(c.Reason);
  // compareNuGet may have reported another reason in place of this one, so an incomplete record is
  // added again. If it was already there, the steps below drop the repeat.
  if (check.Status == kCheckIndeterminate && !settled(record)) out.emplace_back("project-declarations-incomplete");
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- evidence ----

NuGetEvidence makeNuGetEvidence(const NuGetEval* ev, const NuGetFileIndex& index, const std::string& ownership,
                                const std::string& basis, const std::vector<NuGetCause>& causes,
                                const ProjectRecord& record, const Context& context,
                                const std::vector<std::string>* checkReasons) {
  // Answers three questions separately: whether any candidate file exists, whether its owner is
  // settled, and how the package check went. Presence can thus be observed while ownership is
  // still indeterminate.
  NuGetEvidence e;
  e.PresenceState = "not_observed";
  e.OwnershipState = ownership;
  e.LockPathBasis = basis.empty() ? "unresolved" : basis;
  const bool configUnresolved = ev == nullptr || !ev->invalid.empty();
  std::vector<LockValue> values;
  bool open = false;
  if (configUnresolved) {
    // A default LockValue is a conventional one, so the project's directory is still searched. The
    // open flag keeps an empty search from being taken as proof of absence.
    values.push_back(LockValue{});
    open = true;
  } else {
    values = ev->finalLock();
  }
  std::vector<std::string> candidates;
  std::vector<std::string> presence;
  const std::string dir = dirName(record.Project.ID);
  for (const LockValue& v : values) {
    switch (v.kind) {
      case LockKind::kLiteral:
        if (index.regular(v.value)) {
          candidates.push_back(v.value);
        } else if (index.has(v.value)) {
          // Something lies at the path but it is no candidate. The reason survives only if no real
          // candidate turns up.
          presence.emplace_back("nuget-candidate-not-regular");
        }
        for (std::string& c : index.caseVariants(v.value)) candidates.push_back(std::move(c));
        break;
      case LockKind::kPattern:
        for (std::string& c : index.matching(v.value)) candidates.push_back(std::move(c));
        break;
      case LockKind::kOutside: open = true; break;
      default:
        // Takes in every lockfile-like name in the directory, also files that belong to a
        // neighbouring project, because this list shows what exists and not who owns it.
        for (const std::string& f : index.inDir(dir)) {
          if (!IsNuGetLockCandidateName(baseName(f))) continue;
          if (index.regular(f)) {
            candidates.push_back(f);
          } else {
            presence.emplace_back("nuget-candidate-not-regular");
          }
        }
        if (v.kind != LockKind::kConventional) open = true;
        break;
    }
  }
  // The file the context settled on is listed even if no value led to it; a repeat disappears in
  // the next steps.
  if (!context.LockfilePath.empty() && index.regular(context.LockfilePath)) candidates.push_back(context.LockfilePath);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  // Counted before the list is cut: 20 candidates give a count of 20, the first 16 paths in sorted
  // order and 4 omitted.
  e.CandidateCount = static_cast<int64_t>(candidates.size());
  constexpr size_t kListed = 16;
  if (candidates.size() > kListed) {
    e.OmittedCandidatePaths = static_cast<int64_t>(candidates.size() - kListed);
    candidates.resize(kListed);
  }
  e.CandidatePaths = std::move(candidates);
  if (e.CandidateCount > 0) {
    e.PresenceState = "observed";
    // Reasons for doubt gathered along the way no longer matter once a candidate exists.
    presence.clear();
  } else if (!presence.empty() || !index.complete() || open) {
    e.PresenceState = "unknown";
    if (!index.complete()) presence.emplace_back("inventory-incomplete");
    if (open) {
      if (configUnresolved) {
        presence.emplace_back("nuget-project-config-unresolved");
      } else if (!ev->unmodeled.empty()) {
        presence.emplace_back("nuget-msbuild-input-unmodeled");
      } else {
        presence.emplace_back("nuget-custom-lock-path-unresolved");
      }
    }
  }
  // The same reason can be added once per file and per value, so repeats are removed.
  std::sort(presence.begin(), presence.end());
  presence.erase(std::unique(presence.begin(), presence.end()), presence.end());
  e.PresenceReasons = std::move(presence);

  const std::string r = context.OutcomeReason();
  // The outcome's reason may concern the check and not the owner. It is recorded for ownership
  // only if that state is itself unsettled or differs from the context's association; observed in
  // both leaves the list empty.
  if (!r.empty() &&
      ((ownership != "observed" && ownership != "not_applicable") || ownership != context.AssociationState)) {
    e.OwnershipReasons = {r};
  }
  if (!context.Checks.empty()) {
    e.CheckState = context.Checks.front().Status;
    if (checkReasons != nullptr) e.CheckReasons = *checkReasons;
    // An indeterminate check without reasons of its own borrows the outcome's reason, if there is
    // one.
    if (e.CheckState == "indeterminate" && e.CheckReasons.empty() && !r.empty()) e.CheckReasons = {r};
  } else {
    e.CheckState = "not_compared";
    // No comparison took place, so the explanation falls back step by step from the outcome's
    // reason to the ownership state, and the list is never empty.
    if (!r.empty()) {
      e.CheckReasons = {r};
    } else if (ownership == "not_applicable") {
      e.CheckReasons = {"no-direct-declarations"};
    } else {
      e.CheckReasons = {"lockfile-not-associated"};
    }
  }
  std::vector<NuGetCause> sorted = sortNuGetCauses(causes);
  constexpr size_t kCauses = 8;
  // With 11 causes, the first 8 after sorting are kept and 3 are counted as omitted.
  if (sorted.size() > kCauses) {
    e.OmittedCauses = static_cast<int64_t>(sorted.size() - kCauses);
    sorted.resize(kCauses);
  }
  e.Causes = std::move(sorted);
  return e;
}

}  // namespace tovrik::lockfiles::internal

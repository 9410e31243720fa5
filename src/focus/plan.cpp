// The plan: request checks, bounded inventory, barriers and records, ownership by the nearest project manifest
// directory, the boundaries that touch the selection, then the evidence and the final order and bound.
#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "base/nearest_owner.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "focus/internal.h"

namespace tovrik::focus {

using namespace internal;

namespace {

// These ceilings apply to the raw input counts and are checked in Build before the inputs are
// copied or sorted. Going over one is an error, whereas going over a configured limit trims the
// input and leaves a partial report. Exactly 200000 entries still pass.
constexpr size_t kHardInventory = 200000;
constexpr size_t kHardRecords = 4096;
// Goes into Scope.Rule before scopeID reads the scope, so the rule has to be set first.
constexpr std::string_view kOwnershipBasis = "nearest-project-manifest-directory-v1";

// The planner's paths: at most 8,192 bytes of UTF-8, without NUL, CR or LF; not the root.
bool validPath(std::string_view p) {
  // Inputs such as "../x", "a/./b" and "bad//path" fail here. Inventory entries that fail are
  // dropped and counted; a failing affected-by path is an error.
  return base::path::IsRootRelative(p, {.max_bytes = 8192,
                                        .utf8 = true,
                                        .controls = base::path::RelativeRule::Controls::kNulAndLineBreaks});
}

// Looks at the base name alone and is wider than supported(): a go.mod or package.json cannot be
// selected as a project, yet it still claims its directory and so cuts those files off from a
// project higher up.
bool projectCandidate(std::string_view path) {
  if (dotnetProjectCandidate(path)) return true;
  const std::string_view name = base::path::Base(path);
  return name == "go.mod" || name == "pom.xml" || name == "Cargo.toml" || name == "build.gradle" ||
         name == "build.gradle.kts" || name == "package.json" || name == "pyproject.toml";
}

// Decides what may be selected and what may own files. A "python" record needs a project name,
// while a "python-workspace" record passes without one. Null and unparsed records are refused.
bool supported(const ProjectRecord* rec) {
  if (rec == nullptr || !rec->Parsed) return false;
  const declarations::Project& p = rec->Project;
  const std::string_view name = base::path::Base(p.ID);
  if (p.Kind == "dotnet") return dotnetProjectCandidate(p.ID);
  if (p.Kind == "python") return name == "pyproject.toml" && !p.Name.empty();
  if (p.Kind == "python-workspace") return name == "pyproject.toml";
  return false;
}

// Swapping a.Parsed and b.Parsed reverses that one key: with a parsed and b not, the tuples end in
// false and true, so a comes first. This matters when the record limit cuts the tail.
bool compareRecord(const ProjectRecord& a, const ProjectRecord& b) {
  // Parsed records sort before unparsed ones of the same id and kind.
  return std::tie(a.Project.ID, a.Project.Kind, b.Parsed) < std::tie(b.Project.ID, b.Project.Kind, a.Parsed);
}

Project projectView(const ProjectRecord& rec) {
  return Project{rec.Project.ID, rec.Project.Root, rec.Project.Kind, rec.Parsed};
}

// One manifest's claim on the directory root. A claim without a project record has a null record
// and is not eligible, but it still counts as an owner during lookup.
struct candidate {
  std::string id;
  std::string root;
  std::string kind;
  bool parsed = false;
  bool eligible = false;
  const ProjectRecord* record = nullptr;
};

bool compareCandidate(const candidate& a, const candidate& b) {
  return std::tie(a.id, a.kind, b.parsed) < std::tie(b.id, b.kind, a.parsed);
}

using CandidateList = base::NearestOwner<candidate>::List;
using RecordsByID = std::map<std::string, std::vector<const ProjectRecord*>, std::less<>>;

// Two records with one id are refused even if just one of them is eligible, because picking one
// would hide the conflict. The returned pointer is borrowed from the record list that Build holds.
base::Result<const ProjectRecord*> selectedRecord(const std::string& id, const RecordsByID& byID) {
  auto it = byID.find(id);
  if (it == byID.end()) {
    return base::NewError("project " + base::Quote(id) + " was not retained from the selected declarations");
  }
  if (it->second.size() > 1) {
    return base::NewError("project " + base::Quote(id) + " is ambiguous across " + std::to_string(it->second.size()) +
                          " declaration records");
  }
  return it->second.front();
}

// Returns the kept files and the number lost for whatever reason. Five entries with one negative
// size, one duplicate and a limit of 2 leave three after cleaning and two after the cut, so the
// loss is 3.
std::pair<std::vector<File>, int64_t> boundedInventory(const std::vector<File>& in, int64_t limit) {
  std::vector<File> kept;
  kept.reserve(in.size());
  for (const File& f : in) {
    if (f.Size >= 0 && validPath(f.Path)) kept.push_back(f);
  }
  // Sorting has to precede std::unique, which drops adjacent duplicates only. It also makes the
  // cut keep the lowest paths whatever the input order, and Build's binary search relies on it.
  std::sort(kept.begin(), kept.end(), [](const File& a, const File& b) { return a.Path < b.Path; });
  kept.erase(std::unique(kept.begin(), kept.end(), [](const File& a, const File& b) { return a.Path == b.Path; }),
             kept.end());
  if (static_cast<int64_t>(kept.size()) > limit) kept.resize(static_cast<size_t>(limit));
  return {std::move(kept), static_cast<int64_t>(in.size()) - static_cast<int64_t>(kept.size())};
}

// Works like boundedInventory, but a path that does not name a manifest is dropped and counted
// too, which is enough to make the report partial.
std::pair<std::vector<std::string>, int64_t> boundedBarriers(const std::vector<std::string>& in, int64_t limit) {
  std::vector<std::string> kept;
  for (const std::string& p : in) {
    if (IsProjectManifestCandidate(p)) kept.push_back(p);
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (static_cast<int64_t>(kept.size()) > limit) kept.resize(static_cast<size_t>(limit));
  return {std::move(kept), static_cast<int64_t>(in.size()) - static_cast<int64_t>(kept.size())};
}

// One Build call's ownership state.
class planner {
 public:
  planner(const base::Context& ctx, Report& report, const Limits& limits)
      : ctx_(ctx), report_(report), limits_(limits) {}

  // Candidate roots; false when the budget ran out (the map is then incomplete).
  base::Result<bool> candidateRoots(const std::vector<File>& inventory, const std::vector<std::string>& barriers,
                                    const RecordsByID& byID) {
    // The budget is charged before the name is looked at, so ordinary files use up work here as
    // well as manifests.
    for (const File& f : inventory) {
      TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx_, report_.Coverage, limits_.Work));
      if (!spent) return false;
      if (!projectCandidate(f.Path)) continue;
      const std::string root = base::path::Dir(f.Path);
      auto recs = byID.find(f.Path);
      // A manifest without a record must still claim its directory. Otherwise the lookup would
      // walk past it and give its files to an enclosing project.
      if (recs == byID.end()) {
        candidates_.Add(root, candidate{f.Path, root, "unparsed-candidate", false, false, nullptr});
        continue;
      }
      // Records of the same path each add a candidate with their own kind and eligibility. The
      // root comes from the manifest's path, not from the record's Root.
      for (const ProjectRecord* rec : recs->second) {
        candidates_.Add(root, candidate{rec->Project.ID, root, rec->Project.Kind, rec->Parsed, supported(rec), rec});
      }
    }
    for (const std::string& b : barriers) {
      TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx_, report_.Coverage, limits_.Work));
      if (!spent) return false;
      const std::string root = base::path::Dir(b);
      candidates_.Add(root, candidate{b, root, "nonregular-candidate", false, false, nullptr});
    }
    // Reached only after both loops have run to the end. When false is returned instead, Build
    // does no lookups on the unfinished map.
    candidates_.Finish(compareCandidate);
    return true;
  }

  // The candidates of the nearest directory at or above `start` that has any; nullptr when the walk was cut
  // short (cancelled or out of work).
  const CandidateList* nearestCandidates(const std::string& start) {
    return candidates_.Lookup(start, [this] {
      // The budget is tested before it is charged, so a walk cannot push Work above the limit. A
      // refusal makes the lookup return nullptr, which differs from an empty list: that means no
      // manifest was found on the way up.
      if (ctx_.Done() || report_.Coverage.Work >= limits_.Work) return false;
      ++report_.Coverage.Work;
      return true;
    });
  }

 private:
  // These are references, so the context, report and limits must outlive the planner. Charging
  // report_.Coverage makes ownership share one work budget with the evidence index.
  const base::Context& ctx_;
  Report& report_;
  const Limits& limits_;
  base::NearestOwner<candidate> candidates_;
};

}  // namespace

namespace internal {

// Takes the text from the last dot of the base name and lowers ASCII letters: "App.CSPROJ"
// matches, "App.csproj.user" does not.
bool dotnetProjectCandidate(std::string_view path) {
  const std::string_view name = base::path::Base(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".csproj" || ext == ".fsproj" || ext == ".vbproj";
}

}  // namespace internal

bool IsProjectManifestCandidate(std::string_view path) { return validPath(path) && projectCandidate(path); }

// Bad requests, inputs over a hard ceiling and cancellation return errors. Trimmed inputs and
// exhausted work still give a report, marked partial with SelectionComplete false. After the
// shared preparation, an affected-by request returns early and a project request goes on to
// ownership.
base::Result<Result> Build(const base::Context& ctx, const Request& request, const Input& input) {
  TOVRIK_ASSIGN_OR_RETURN(const Limits limits, normalizeLimits(input.Limits));
  if (ctx.Done()) return ctx.Err();
  if (input.Inventory.size() > kHardInventory) {
    return base::NewError("focus inventory exceeds hard limit " + std::to_string(kHardInventory));
  }
  if (input.OwnershipBarriers.size() > kHardInventory) {
    return base::NewError("focus ownership barriers exceed hard limit " + std::to_string(kHardInventory));
  }
  if (input.Records.size() > kHardRecords) {
    return base::NewError("focus project records exceed hard limit " + std::to_string(kHardRecords));
  }
  if (input.Source != "directory" && input.Source != "git") {
    return base::NewError("focus source must be directory or git");
  }
  if (input.Source == "git" && input.Tree.empty()) return base::NewError("git focus source requires a selected tree");
  // The two tests are equal when both fields are empty or both are set, so one comparison refuses
  // both cases.
  if (request.Project.empty() == request.AffectedBy.empty()) {
    return base::NewError("focus requires exactly one of project or affected-by");
  }
  if (!request.AffectedBy.empty()) {
    if (!request.Related.empty()) return base::NewError("affected-by focus cannot select related projects");
    if (!validPath(request.AffectedBy)) return base::NewError("affected-by path must be a clean root-relative path");
  }

  Result result;
  result.Report = std::make_shared<Report>();
  Report& r = *result.Report;
  r.Source = input.Source;
  r.Tree = input.Tree;
  r.Limits = limits;
  // r and cov refer into the shared report, so the steps below add to the same counters, Work
  // included.
  Coverage& cov = r.Coverage;

  auto [inventory, droppedFiles] = boundedInventory(input.Inventory, limits.InventoryPaths);
  auto [barriers, droppedBarriers] = boundedBarriers(input.OwnershipBarriers, limits.InventoryPaths);
  cov.OwnershipBarriers = static_cast<int64_t>(barriers.size());
  cov.InventoryFiles = static_cast<int64_t>(inventory.size());
  cov.OmittedFiles = droppedFiles + droppedBarriers;
  // The omission carries the real loss when there is one. If the caller reports an incomplete
  // inventory but nothing was dropped, the count is 1, so it does not read as zero.
  if (!input.InventoryComplete || cov.OmittedFiles > 0) {
    result.SelectionComplete = false;
    partial(r);
    r.Omissions.push_back({"incomplete-inventory", cov.OmittedFiles > 0 ? cov.OmittedFiles : 1});
  }
  cov.OmittedProjects = input.OmittedProjects;
  if (!input.DeclarationsComplete || cov.OmittedProjects > 0) {
    result.SelectionComplete = false;
    partial(r);
    r.Omissions.push_back({"incomplete-declarations", cov.OmittedProjects > 0 ? cov.OmittedProjects : 1});
  }
  for (const File& f : inventory) cov.InventoryBytes += f.Size;

  // Works on a sorted copy. byID, the candidates and the selection keep pointers into this vector,
  // so it must not be resized or reordered once byID is filled.
  std::vector<ProjectRecord> records = input.Records;
  std::sort(records.begin(), records.end(), compareRecord);
  // A record cut here can no longer be selected: asking for it gives the "was not retained" error,
  // and its manifest in the inventory becomes an unparsed candidate.
  if (static_cast<int64_t>(records.size()) > limits.ProjectRecords) {
    cov.OmittedRecords += static_cast<int64_t>(records.size()) - limits.ProjectRecords;
    records.resize(static_cast<size_t>(limits.ProjectRecords));
    result.SelectionComplete = false;
    partial(r);
    r.Omissions.push_back({"project-record-limit", cov.OmittedRecords});
  }
  cov.ProjectRecords = static_cast<int64_t>(records.size());
  for (const ProjectRecord& rec : records) cov.ParsedProjectRecords += rec.Parsed ? 1 : 0;

  RecordsByID byID;
  for (const ProjectRecord& rec : records) {
    // A record with an invalid id still counts in ProjectRecords but cannot be selected or matched
    // to a manifest.
    if (validPath(rec.Project.ID)) byID[rec.Project.ID].push_back(&rec);
  }

  evidenceIndex index;
  bool indexComplete = false;
  // Running out of work here is not an error; it comes back through indexComplete. What the index
  // spends is gone for the ownership steps.
  TOVRIK_RETURN_IF_ERROR(buildEvidenceIndex(ctx, inventory, records, cov, limits.Work, index, indexComplete));
  if (!indexComplete) {
    result.SelectionComplete = false;
    markWorkLimit(r);
  }

  // This role skips ownership. Evidence from the supported records is added first, then
  // indexQueries runs, then the query, and the answer is stored before sorting and bounding so
  // that both see it.
  if (!request.AffectedBy.empty()) {
    r.Scope.Role = "affected-by";
    r.Scope.Rule = "direct-context-impact-v1";
    r.Scope.AffectedBy = request.AffectedBy;
    r.Scope.ID = scopeID(input.Source, input.Tree, r.Scope);
    for (const ProjectRecord& rec : records) {
      if (!supported(&rec)) continue;
      TOVRIK_RETURN_IF_ERROR(addProjectEvidence(ctx, result, rec, index, limits));
    }
    TOVRIK_RETURN_IF_ERROR(indexQueries(ctx, result, limits));
    TOVRIK_ASSIGN_OR_RETURN(ImpactQuery answer, result.AffectedProjects(ctx, request.AffectedBy, limits.Relations));
    r.AffectedProjects = std::move(answer);
    sortReport(r);
    TOVRIK_RETURN_IF_ERROR(boundOutput(ctx, r));
    return result;
  }

  // The selection.
  TOVRIK_ASSIGN_OR_RETURN(const ProjectRecord* primary, selectedRecord(request.Project, byID));
  if (!supported(primary)) {
    return base::NewError("project " + base::Quote(request.Project) +
                          " is not an eligible parsed .NET or Python/uv project");
  }
  // The search needs the path order left by boundedInventory. The comparator ignores Size, so the
  // 0 in the probe has no effect.
  const bool inInventory = std::binary_search(inventory.begin(), inventory.end(), File{request.Project, 0},
                                              [](const File& a, const File& b) { return a.Path < b.Path; });
  if (!inInventory) {
    return base::NewError("selected project " + base::Quote(request.Project) + " is outside the retained inventory");
  }
  // The list c, b, c becomes b, c, so request order and repeats do not change the scope. The
  // binary search below needs this order.
  std::vector<std::string> related = request.Related;
  std::sort(related.begin(), related.end());
  related.erase(std::unique(related.begin(), related.end()), related.end());
  if (std::binary_search(related.begin(), related.end(), request.Project)) {
    return base::NewError("primary project must not also be requested as related");
  }
  std::map<std::string, const ProjectRecord*, std::less<>> selected;
  selected.emplace(request.Project, primary);
  std::vector<const ProjectRecord*> relatedRecords;
  for (const std::string& id : related) {
    auto rec = selectedRecord(id, byID);
    if (!rec.ok()) return base::WrapWithText(rec.error(), "related " + rec.error().message());
    if (!supported(*rec)) {
      return base::NewError("related project " + base::Quote(id) +
                            " is not an eligible parsed .NET or Python/uv project");
    }
    selected.emplace(id, *rec);
    relatedRecords.push_back(*rec);
  }

  r.PrimaryProject = projectView(*primary);
  r.Scope.Role = "project";
  r.Scope.Rule = std::string(kOwnershipBasis);
  r.Scope.PrimaryProject = request.Project;
  r.Scope.RelatedProjects = related;
  // Computed after the other scope fields are filled, since it reads them.
  r.Scope.ID = scopeID(input.Source, input.Tree, r.Scope);
  std::map<std::string, size_t, std::less<>> relatedIndex;
  // related, relatedRecords and r.Related share the same positions, which is what relatedIndex
  // maps an id to.
  for (size_t i = 0; i < related.size(); ++i) {
    r.Related.push_back(RelatedPopulation{projectView(*relatedRecords[i]), {}});
    // The bare subscript creates an empty entry, so a related project that owns no files is still
    // present.
    result.RelatedPaths[related[i]];
    relatedIndex.emplace(related[i], i);
  }

  // Ownership.
  planner plan(ctx, r, limits);
  TOVRIK_ASSIGN_OR_RETURN(const bool mapComplete, plan.candidateRoots(inventory, barriers, byID));
  bool workRanOut = !mapComplete;
  // A file touches the selection if a selected project is among its candidates or if it lies under
  // a selected root. With "app" selected, lib/l.cs does neither; with a project rooted at ".", it
  // is inside.
  auto touchesSelection = [&selected](const std::string& path, const CandidateList& list) {
    for (const candidate& c : list) {
      if (selected.count(c.id) != 0) return true;
    }
    for (const auto& [id, rec] : selected) {
      if (base::path::Within(path, rec->Project.Root)) return true;
    }
    return false;
  };
  for (const File& f : inventory) {
    if (ctx.Done()) return ctx.Err();
    // With an incomplete map a nested manifest could be missing and its files would go to the
    // wrong project, so the files are counted as unresolved instead.
    if (!mapComplete) {
      ++cov.UnresolvedFiles;
      continue;
    }
    const CandidateList* list = plan.nearestCandidates(base::path::Dir(f.Path));
    if (list == nullptr) {
      // A null list has two causes. Cancellation ends the call with an error; exhausted work is
      // recorded, and the loop goes on counting.
      if (ctx.Done()) return ctx.Err();
      ++cov.UnresolvedFiles;
      workRanOut = true;
      continue;
    }
    // No manifest at or above the file means it belongs to no project. That is a normal result and
    // adds to no counter.
    if (list->empty()) continue;
    std::string reason;
    if (list->size() == 1) {
      const candidate& only = list->front();
      // A single eligible owner settles the file. If that owner is neither primary nor related,
      // the file is skipped silently, as for a nested project.
      if (only.eligible) {
        if (only.id == request.Project) {
          r.Primary.push_back(PopulationFile{f.Path, f.Size, only.id});
          result.PrimaryPaths.insert(f.Path);
          ++cov.PrimaryFiles;
          cov.PrimaryBytes += f.Size;
        } else if (auto rel = relatedIndex.find(only.id); rel != relatedIndex.end()) {
          r.Related[rel->second].Files.push_back(PopulationFile{f.Path, f.Size, only.id});
          result.RelatedPaths[only.id].insert(f.Path);
          ++cov.RelatedFiles;
          cov.RelatedBytes += f.Size;
        }
        continue;
      }
      reason = "ineligible-project-boundary";
      ++cov.UnresolvedFiles;
    } else {
      reason = "ambiguous-project-ownership";
      ++cov.AmbiguousFiles;
    }
    // The counters above cover the whole inventory, but a problem away from the selection leaves
    // no boundary and does not make the selection incomplete.
    if (!touchesSelection(f.Path, *list)) continue;
    result.SelectionComplete = false;
    // Past the limit a boundary is merely counted; the selection is already marked incomplete by
    // then.
    if (static_cast<int64_t>(r.Boundaries.size()) < limits.Relations) {
      Boundary b;
      b.Path = f.Path;
      b.Reason = reason;
      for (const candidate& c : *list) b.Candidates.push_back(c.id);
      r.Boundaries.push_back(std::move(b));
    } else {
      ++cov.OmittedRelations;
    }
    partial(r);
  }
  // If the evidence index was cut short too, this is the second markWorkLimit call on the report.
  if (workRanOut) {
    result.SelectionComplete = false;
    markWorkLimit(r);
  }

  // Runs even when work has run out, so the primary's manifest can still appear as context.
  TOVRIK_RETURN_IF_ERROR(addProjectEvidence(ctx, result, *primary, index, limits));
  for (const ProjectRecord* rec : relatedRecords) {
    TOVRIK_RETURN_IF_ERROR(addProjectEvidence(ctx, result, *rec, index, limits));
  }
  TOVRIK_RETURN_IF_ERROR(indexQueries(ctx, result, limits));
  sortReport(r);
  TOVRIK_RETURN_IF_ERROR(boundOutput(ctx, r));
  return result;
}

}  // namespace tovrik::focus

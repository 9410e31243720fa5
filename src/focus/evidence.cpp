// Context evidence, relations and the query index: every evidence project's own manifest, the .NET configuration
// files that apply to it by name and location, the uv workspaces that declare it as a member and the paths its
// references point to, read from the declaration records and the inventory only.
#include <algorithm>
#include <tuple>

#include "base/path.h"
#include "focus/internal.h"
#include "projects/kinds.h"

namespace tovrik::focus::internal {

namespace kinds = projects::kinds;

namespace {

// Gathers a project's context entries and relations in three steps that must run in order.
// buildEvidenceIndex makes one lookup index from the records and the inventory, addProjectEvidence
// reads that index to append one project's entries to the report, and indexQueries turns the
// gathered context into the path-to-project map behind AffectedProjects. All three draw on the
// work counter in Coverage. Running out of budget keeps what was collected and returns no error,
// whereas a cancelled context returns one. The index points into the records, so these must stay
// in place while it is used.
std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Only A to Z change, so the result does not depend on the locale and UTF-8 bytes pass through
    // as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isPackagesConfig(std::string_view path) { return lowerASCII(base::path::Base(path)) == "packages.config"; }

// Either sign is enough: a reference in state "declared" with the condition "extra=='x'" is still
// conditional.
std::string applicabilityOf(const declarations::Reference& r) {
  return !r.Condition.empty() || r.State == "conditional" ? "conditional" : "declared";
}

// Appends while the context list holds fewer entries than the relations limit; otherwise counts the entry.
void appendContext(Report& r, const Limits& limits, Context c) {
  // The bound covers the context of the whole report, not of one project. r.Relations is held to
  // the same number separately, yet both lists count their losses in OmittedRelations.
  if (static_cast<int64_t>(r.Context.size()) < limits.Relations) {
    r.Context.push_back(std::move(c));
    return;
  }
  ++r.Coverage.OmittedRelations;
  partial(r);
}

// The initialiser is positional and every member is a string, so a changed member order in
// Relation would still compile and silently swap values.
Relation relationFrom(const std::string& source, const declarations::Reference& ref, std::string cls) {
  return Relation{source,    ref.Target,       ref.Kind,     std::move(cls), ref.Value,
                  ref.State, ref.TargetStatus, ref.Evidence, ref.Condition};
}

}  // namespace

bool configurationCandidate(std::string_view path) {
  // Only the file name is folded, so the names it is compared with must be written in lower case.
  const std::string name = lowerASCII(base::path::Base(path));
  return name == "global.json" || name == "nuget.config" || name == "packages.config" ||
         name == "directory.build.props" || name == "directory.build.targets" || name == "directory.packages.props";
}

// An empty class makes addProjectEvidence drop the reference without counting it as omitted. A new
// reference kind therefore stays invisible until it gets a branch here.
std::string relationClass(std::string_view referenceKind, std::string_view projectKind) {
  const bool dotnet = projectKind == "dotnet";
  const bool python = projectKind == "python" || projectKind == "python-workspace";
  if (referenceKind == "import") return dotnet ? "configuration" : "";
  if (referenceKind == kinds::kProjectReference) return dotnet ? "declaration" : "";
  if (referenceKind == kinds::kUvLockfile) return python ? "configuration" : "";
  // The prefix "uv-source-" has exactly 10 characters, so "uv-source-git" and "uv-source-path"
  // both match; substr from 0 also accepts shorter kinds.
  if (referenceKind == kinds::kUvLocalDependency || referenceKind == kinds::kUvWorkspaceMember ||
      referenceKind.substr(0, 10) == "uv-source-") {
    return python ? "declaration" : "";
  }
  return "";
}

// Costs one unit per record, per workspace reference and per inventory file. When the budget runs
// out it returns no error but leaves `complete` false, with the index half filled and its lists
// unsorted.
base::Error buildEvidenceIndex(const base::Context& ctx, const std::vector<File>& inventory,
                               const std::vector<ProjectRecord>& records, Coverage& coverage, int64_t workLimit,
                               evidenceIndex& index, bool& complete) {
  complete = false;
  // This pass must finish before the inventory pass, which looks up parsedIDs to set each entry's
  // state.
  for (const ProjectRecord& rec : records) {
    TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx, coverage, workLimit));
    if (!spent) return base::Error();
    if (!rec.Parsed) continue;
    index.parsedIDs.insert(rec.Project.ID);
    if (rec.Project.Kind != "python-workspace") continue;
    for (const declarations::Reference& ref : rec.Project.References) {
      TOVRIK_ASSIGN_OR_RETURN(bool ref_spent, spend(ctx, coverage, workLimit));
      if (!ref_spent) return base::Error();
      if (ref.Kind == kinds::kUvWorkspaceMember && !ref.Target.empty()) {
        // Keyed by the member's manifest path, so a member finds its workspaces without a search
        // through all records. The stored addresses go stale if `records` is changed or moved.
        index.workspaceParents[ref.Target].push_back(workspaceParent{&rec, &ref});
      }
    }
  }
  for (const File& f : inventory) {
    TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx, coverage, workLimit));
    if (!spent) return base::Error();
    if (!configurationCandidate(f.Path)) continue;
    const bool parsed = index.parsedIDs.count(f.Path) != 0;
    Context c;
    // ProjectID stays empty because one entry can serve several projects; addProjectEvidence fills
    // it in on a copy.
    c.Path = f.Path;
    c.Kind = "dotnet-configuration";
    c.Basis = "supported-ancestor-configuration-name";
    c.Applicability = "candidate";
    c.Evidence = f.Path;
    c.State = parsed ? "parsed" : "unparsed";
    c.Parsed = parsed;
    index.configurationContexts[base::path::Dir(f.Path)].push_back(std::move(c));
  }
  // With ProjectID empty throughout, this orders each directory by path, which fixes the entries
  // that survive once the context list is full.
  for (auto& [dir, list] : index.configurationContexts) std::sort(list.begin(), list.end(), compareContext);
  complete = true;
  return base::Error();
}

// The manifest comes first, then configuration files, workspace parents and the project's own
// references. This order decides what is kept when a limit is reached.
base::Error addProjectEvidence(const base::Context& ctx, Result& result, const ProjectRecord& record,
                               const evidenceIndex& index, const Limits& limits) {
  Report& r = *result.Report;
  Coverage& cov = r.Coverage;
  const std::string& id = record.Project.ID;
  const std::string& kind = record.Project.Kind;
  // Assigns the size of the whole list instead of adding to it, so calls for several projects end
  // with the right total.
  auto finishInputs = [&r] { r.Coverage.ContextInputs = static_cast<int64_t>(r.Context.size()); };

  Context manifest;
  manifest.ProjectID = id;
  manifest.Path = id;
  manifest.Kind = "project-manifest";
  manifest.Basis = "selected-project";
  manifest.Applicability = "selected";
  manifest.Evidence = id;
  manifest.State = "declared";
  manifest.Parsed = true;
  appendContext(r, limits, std::move(manifest));

  if (kind == "dotnet") {
    const std::string& root = record.Project.Root;
    std::string dir = root;
    // Walks from the project root upwards: for "src/app" it looks in "src/app", "src" and then
    // ".", at one unit per directory and one per entry found.
    for (;;) {
      TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx, cov, limits.Work));
      if (!spent) {
        markWorkLimit(r);
        // Leaves only the walk, so the later steps and the closing finishInputs still run; marking
        // the limit again adds no second omission.
        break;
      }
      auto found = index.configurationContexts.find(dir);
      if (found != index.configurationContexts.end()) {
        for (const Context& entry : found->second) {
          TOVRIK_ASSIGN_OR_RETURN(bool entry_spent, spend(ctx, cov, limits.Work));
          if (!entry_spent) {
            markWorkLimit(r);
            finishInputs();
            return base::Error();
          }
          const bool packages = isPackagesConfig(entry.Path);
          // A packages.config counts only in the project's own directory: for root "src/app",
          // "src/packages.config" is passed over.
          if (packages && dir != root) continue;
          Context c = entry;
          c.ProjectID = id;
          if (packages) c.Basis = "supported-project-local-configuration-name";
          appendContext(r, limits, std::move(c));
        }
      }
      // Tested after the lookup so that the top directory is searched too. The parent comparison
      // below ends the loop for a path that Dir cannot shorten.
      if (dir == ".") break;
      std::string parent = base::path::Dir(dir);
      if (parent == dir) break;
      dir = std::move(parent);
    }
  }

  // A "python-workspace" does not enter here; it reports its members through its own references
  // further down.
  if (kind == "python") {
    auto parents = index.workspaceParents.find(id);
    if (parents != index.workspaceParents.end()) {
      for (const workspaceParent& wp : parents->second) {
        TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx, cov, limits.Work));
        if (!spent) {
          markWorkLimit(r);
          break;
        }
        // A full relation list drops the context entry as well but counts one omission. The loop
        // goes on so that every remaining parent is counted.
        if (cov.Relations >= limits.Relations) {
          ++cov.OmittedRelations;
          partial(r);
          continue;
        }
        const declarations::Reference& ref = *wp.reference;
        // The source is the declaring workspace, although the evidence is gathered for the member.
        r.Relations.push_back(relationFrom(wp.project->Project.ID, ref, "declaration"));
        ++cov.Relations;
        Context c;
        c.ProjectID = id;
        c.Path = wp.project->Project.ID;
        c.Kind = "workspace-declaration";
        c.Basis = kinds::kUvWorkspaceMember;
        c.Applicability = applicabilityOf(ref);
        c.Evidence = ref.Evidence;
        c.State = ref.TargetStatus;
        c.Condition = ref.Condition;
        c.Parsed = wp.project->Parsed;
        appendContext(r, limits, std::move(c));
      }
    }
  }

  for (const declarations::Reference& ref : record.Project.References) {
    TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx, cov, limits.Work));
    if (!spent) {
      markWorkLimit(r);
      finishInputs();
      return base::Error();
    }
    // Checked before the class is known, so once the list is full even references that do not
    // apply to this project kind count as omitted.
    if (cov.Relations >= limits.Relations) {
      ++cov.OmittedRelations;
      partial(r);
      continue;
    }
    std::string cls = relationClass(ref.Kind, kind);
    if (cls.empty()) continue;
    // Must be read before `cls` is moved into the relation on the next line.
    const bool configuration = cls == "configuration";
    r.Relations.push_back(relationFrom(id, ref, std::move(cls)));
    ++cov.Relations;
    if (ref.Target.empty()) continue;
    Context c;
    c.ProjectID = id;
    c.Path = ref.Target;
    c.Kind = configuration ? "declared-configuration" : "declared-project";
    c.Basis = ref.Kind;
    c.Applicability = applicabilityOf(ref);
    c.Evidence = ref.Evidence;
    c.State = ref.TargetStatus;
    c.Condition = ref.Condition;
    // Tells whether the target has a parsed record; a target that is present but has no record
    // gives false.
    c.Parsed = index.parsedIDs.count(ref.Target) != 0;
    appendContext(r, limits, std::move(c));
  }
  finishInputs();
  return base::Error();
}

base::Error indexQueries(const base::Context& ctx, Result& result, const Limits& limits) {
  Report& r = *result.Report;
  for (const Context& c : r.Context) {
    TOVRIK_ASSIGN_OR_RETURN(bool spent, spend(ctx, r.Coverage, limits.Work));
    if (!spent) {
      markWorkLimit(r);
      // Falls through to the sorting below, so even a cut-off index holds ordered lists without
      // duplicates.
      break;
    }
    result.projectsByContext[c.Path].push_back(ProjectImpact{c.ProjectID, c.Basis, c.Applicability, c.Evidence});
  }
  for (auto& [path, list] : result.projectsByContext) {
    // Sorting spends no units, so cancellation has to be checked here directly.
    if (ctx.Done()) return ctx.Err();
    // Applicability breaks the remaining ties, so that equal impacts are neighbours and the order is fixed.
    std::sort(list.begin(), list.end(), [](const ProjectImpact& a, const ProjectImpact& b) {
      return std::tie(a.ProjectID, a.Basis, a.Evidence, a.Applicability) <
             std::tie(b.ProjectID, b.Basis, b.Evidence, b.Applicability);
    });
    // Removes neighbours only, which is why the sort key covers all four fields that equality
    // compares.
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return base::Error();
}

}  // namespace tovrik::focus::internal

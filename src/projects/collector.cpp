/*
 * Turns a stream of inventoried files and their parsed manifests into one project report. Parse
 * picks the reader for a path; Add then gathers files, projects, configurations and diagnostics as
 * they arrive. Sorting, resolving and attribution wait for Finish, because a reference or a file
 * may depend on a path that arrives later. The owner lists run parallel to the report's projects
 * and configurations, so each pair must be reordered together. Add belongs before Finish, which
 * does its work once and afterwards hands back the same report.
 */
#include <algorithm>
#include <deque>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/path.h"
#include "base/strings.h"
#include "json/tokenizer.h"
#include "profile/section.h"
#include "projects/internal.h"
#include "projects/kinds.h"
#include "projects/projects.h"

namespace tovrik::projects {
namespace {

// A path that cleaning leaves as it is: elements between single slashes, none empty, "." or "..".
bool CleanRelative(std::string_view p) { return base::path::IsRootRelative(p, {.backslash = true}); }

using internal::BaseName;
using internal::DirOf;

// DirOf without cleaning a path that is clean already: the text before its last slash, or ".".
std::string ParentOf(std::string_view p) {
  // Cutting an unclean path at its last slash would be wrong: "a/b/../c" would give "a/b/.." and
  // not "a".
  if (!CleanRelative(p)) return DirOf(p);
  const size_t slash = p.rfind('/');
  return slash == std::string_view::npos ? std::string(".") : std::string(p.substr(0, slash));
}

// A name that may stand as an element of a clean path: not empty, ".", ".." and without a slash.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The outer object counts as a level, so an object holding 63 nested arrays still passes.
constexpr size_t kJSONDepthLimit = 64;

// True when the whole content is one JSON object. The depth cap keeps a hostile document from costing more than
// an ordinary diagnostic.
bool IsJSONObject(std::string_view content) {
  json::Options opts;
  // Repeated keys and malformed text are tolerated, so {"a":1,"a":2} counts as an object.
  opts.duplicates = json::Duplicates::kLastWins;
  opts.invalid_utf8 = json::InvalidText::kReplace;
  opts.lone_surrogates = json::InvalidText::kReplace;
  opts.max_depth = kJSONDepthLimit;
  json::Tokenizer tok(content, opts);
  auto first = tok.Next();
  if (!first.ok() || first->kind != json::TokenKind::kBeginObject) return false;
  // The first token alone does not settle it: "{} {}" begins with an object and is refused during
  // this read to the end.
  for (;;) {
    auto t = tok.Next();
    if (!t.ok()) return false;
    if (t->kind == json::TokenKind::kEnd) return true;
  }
}

// Builds a document from the path: it is the project's ID and its one piece of evidence, and its
// directory is the root. The manifest-discovery requirement is the mark by which
// FilenameOnlyProject later recognises the project for merging, so both functions must use the
// same strings.
Document FilenameOnly(std::string_view path, std::string_view kind, std::string_view content) {
  Document doc;
  Project p;
  p.ID = std::string(path);
  p.Root = DirOf(path);
  p.Kind = std::string(kind);
  p.Evidence = {std::string(path)};
  p.Requirements.push_back({"manifest-discovery", "filename-only", "declared", std::string(path), "", ""});
  doc.Projects.push_back(std::move(p));
  // An invalid package.json keeps its project; the diagnostic is added beside it and makes a
  // complete report partial in Finish.
  if (BaseName(path) == "package.json" && !IsJSONObject(content)) {
    doc.Diagnostics.push_back({std::string(path), "invalid-manifest", "invalid package.json object"});
  }
  return doc;
}

// True when each requirement is the mark set by FilenameOnly and there are no references. An empty
// requirement list is refused first, as the loop would otherwise accept a project that never
// carried the mark.
bool FilenameOnlyProject(const Project& p) {
  if (p.Requirements.empty() || !p.References.empty()) return false;
  for (const Requirement& r : p.Requirements) {
    if (r.Kind != "manifest-discovery" || r.Value != "filename-only") return false;
  }
  return true;
}

// Evidence leads the key, so the requirements of a merged project stand grouped by the file they
// came from. Entries equal in these five fields keep the order they were gathered in.
void SortRequirements(std::vector<Requirement>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Requirement& a, const Requirement& b) {
    return std::tie(a.Evidence, a.Kind, a.Value, a.Condition, a.State) <
           std::tie(b.Evidence, b.Kind, b.Value, b.Condition, b.State);
  });
}

// Target, State and TargetStatus are part of the key, and resolving changes them, so a list must
// be resolved before it is sorted.
void SortReferences(std::vector<Reference>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Reference& a, const Reference& b) {
    return std::tie(a.Evidence, a.Kind, a.Value, a.Target, a.Condition, a.State, a.TargetStatus) <
           std::tie(b.Evidence, b.Kind, b.Value, b.Target, b.Condition, b.State, b.TargetStatus);
  });
}

// std::unique drops only neighbouring repeats, hence the sort before it.
void SortUnique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Expects a cleaned target. Refuses absolute paths, paths that climb above the root, and those
// with a backslash, colon, NUL or line break; the colon catches "C:/x".
bool InvalidTarget(std::string_view t) {
  if (base::path::IsAbs(t) || base::path::ClimbsOut(t)) return true;
  // The length is given because the set contains a NUL, where a view made from the bare literal
  // would end.
  return t.find_first_of(std::string_view("\\:\0\r\n", 5)) != std::string_view::npos;
}

}  // namespace

// The order decides who reads a path that more than one test accepts: .NET, then JVM, then the
// kinds known by file name. A path that none of them takes gives an empty document, not an error.
Document Parse(std::string_view path, std::string_view content) {
  if (IsDotnet(path)) return ParseDotnet(path, content);
  if (IsJVM(path)) return ParseJVM(path, content);
  const std::string_view kind = internal::FilenameOnlyKind(path);
  if (!kind.empty()) return FilenameOnly(path, kind, content);
  return Document();
}

// Gives the kind of project a configuration file serves and the directory it counts for; an empty
// kind means the path is not one of these files. The .NET names are compared in lower case and the
// others exactly, so "Global.JSON" matches but "Toolchains.xml" does not.
ConfigurationLocation configurationLocation(std::string_view path) {
  const std::string_view base = BaseName(path);
  const std::string lower = base::ToLowerASCII(base);
  for (std::string_view name : {"global.json", "nuget.config", "packages.config", "directory.build.props",
                                "directory.build.targets", "directory.packages.props"}) {
    if (lower == name) return {"dotnet", DirOf(path)};
  }
  if (base == "toolchains.xml") return {"maven", DirOf(path)};
  if (base == "settings.gradle" || base == "settings.gradle.kts" || base == "gradle.properties") {
    return {"gradle", DirOf(path)};
  }
  // In gradle/wrapper the file counts for the directory above both:
  // "x/gradle/wrapper/gradle-wrapper.properties" gives "x", and the same path without "x/" gives
  // ".". Elsewhere, as in "build/wrapper", it counts for its own directory.
  if (base == "gradle-wrapper.properties") {
    const std::string dir = DirOf(path);
    if (BaseName(dir) == "wrapper") {
      const std::string gradle = DirOf(dir);
      if (dir != "." && BaseName(gradle) == "gradle" && gradle != ".") return {"gradle", DirOf(gradle)};
    }
    return {"gradle", dir};
  }
  return {};
}

// The report exists from the start and is filled in place; Finish returns this object, not a copy.
Collector::Collector(std::string source, std::string tree) : report_(std::make_shared<Report>()) {
  report_->Source = std::move(source);
  report_->Tree = std::move(tree);
}

// Each file is counted under its role and kept for attribution, even when its document is empty.
// The document's lists are copied into the report, while `owner`, which may be null, is remembered
// so that Finish can write the final lists back to it.
void Collector::Add(const std::string& path, int64_t size, const std::string& role, const Document& doc,
                    std::shared_ptr<Document> owner) {
  files_.push_back({path, size});
  Counts& c = roles_[role];
  c.Files += 1;
  c.Bytes += size;
  for (const Project& p : doc.Projects) {
    report_->Projects.push_back(p);
    // An entry is pushed even for a null owner, to keep the indexes equal to those of the report's
    // projects.
    project_owners_.push_back({owner});
  }
  if (!configurationLocation(path).kind.empty() || !doc.Requirements.empty() || !doc.References.empty()) {
    report_->Configurations.push_back({path, doc.Requirements, doc.References});
    config_owners_.push_back({owner});
  }
  report_->Diagnostics.insert(report_->Diagnostics.end(), doc.Diagnostics.begin(), doc.Diagnostics.end());
}

// An omitted file leaves a count and no path, so it takes no part in attribution or look-ups.
void Collector::Omit() { report_->OmittedFiles += 1; }

void Collector::Skip() { SkipWith("tree_size_limit", "inventory omitted"); }

// May also be called after Finish, as it writes to the same report; its diagnostic then stays at
// the end, since the list is not sorted again.
void Collector::SkipWith(std::string_view code, std::string_view message) {
  report_->Status = profile::Spell(profile::Status::kSkipped);
  report_->Diagnostics.push_back({".", std::string(code), std::string(message)});
}

// The steps build on each other: projects are sorted and merged before anything keeps their
// indexes, references are resolved before they are sorted, and the owner documents are updated
// last.
std::shared_ptr<Report> Collector::Finish() {
  // A second run would find the inventory and the owner lists already emptied.
  if (finished_) return report_;
  finished_ = true;
  Report& r = *report_;

  // Sort the projects and merge the filename-only projects of one kind and root.
  std::vector<size_t> order(r.Projects.size());
  // Positions are sorted rather than the projects themselves, so that each owner can be carried
  // along with its project.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return r.Projects[a].ID < r.Projects[b].ID; });
  std::vector<Project> projects;
  std::vector<Owned> owners;
  projects.reserve(order.size());
  // Maps a kind and root to the position in `projects` of the first such project; entries are only
  // appended, so the position stays right.
  std::map<std::pair<std::string, std::string>, size_t> kept;
  for (size_t i : order) {
    Project& p = r.Projects[i];
    if (FilenameOnlyProject(p)) {
      // projects.size() is the position the push_back below gives this project when its key is
      // new. When it is not, the project is folded into the kept one and its owner entry is
      // dropped. The loop runs in ID order, so tools/pyproject.toml survives and takes in the
      // evidence of tools/setup.py.
      auto [it, fresh] = kept.try_emplace({p.Kind, p.Root}, projects.size());
      if (!fresh) {
        Project& k = projects[it->second];
        k.Evidence.insert(k.Evidence.end(), p.Evidence.begin(), p.Evidence.end());
        k.Requirements.insert(k.Requirements.end(), p.Requirements.begin(), p.Requirements.end());
        continue;
      }
    }
    projects.push_back(std::move(p));
    owners.push_back(project_owners_[i]);
  }
  r.Projects = std::move(projects);
  project_owners_ = std::move(owners);

  // Sort the configurations and index them by kind and location.
  std::vector<size_t> corder(r.Configurations.size());
  for (size_t i = 0; i < corder.size(); ++i) corder[i] = i;
  std::stable_sort(corder.begin(), corder.end(),
                   [&](size_t a, size_t b) { return r.Configurations[a].Path < r.Configurations[b].Path; });
  {
    std::vector<Configuration> configs;
    std::vector<Owned> cowners;
    configs.reserve(corder.size());
    for (size_t i : corder) {
      configs.push_back(std::move(r.Configurations[i]));
      cowners.push_back(config_owners_[i]);
    }
    r.Configurations = std::move(configs);
    config_owners_ = std::move(cowners);
  }
  // Kind, then directory, then the configuration paths there. Configurations without a kind,
  // listed only for their requirements or references, stay out.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> index;
  for (const Configuration& c : r.Configurations) {
    ConfigurationLocation loc = configurationLocation(c.Path);
    if (!loc.kind.empty()) index[loc.kind][loc.location].push_back(c.Path);
  }

  // The inventoried paths and their directories, made on the first reference that needs them.
  std::unordered_set<std::string_view> present;
  // Views into the inventoried paths, or into `madeDirs` for a path that had to be cleaned.
  std::unordered_set<std::string_view> directories;
  // A deque does not move its elements when it grows at the end, so the views in `directories`
  // stay valid; a vector could move its strings.
  std::deque<std::string> madeDirs;
  bool presentMade = false;
  bool directoriesMade = false;
  // The set holds views into files_, which must therefore stay unchanged until the last look-up.
  auto isPresent = [&](const std::string& target) {
    if (!presentMade) {
      presentMade = true;
      present.reserve(files_.size());
      for (const InventoryFile& f : files_) present.insert(f.path);
    }
    return present.count(target) > 0;
  };
  // Reached only for a Gradle module whose target is not a file, so most of this work is skipped
  // when there is none.
  auto isDirectory = [&](const std::string& target) {
    if (!directoriesMade) {
      directoriesMade = true;
      for (const InventoryFile& f : files_) {
        if (CleanRelative(f.path)) {
          // The directories of a clean relative path are its prefixes before each slash, and the root.
          std::string_view dir = f.path;
          for (;;) {
            const size_t slash = dir.rfind('/');
            dir = slash == std::string_view::npos ? std::string_view(".") : dir.substr(0, slash);
            // A directory already in the set had its parents added with it, so the walk can stop:
            // after a/b/x, the file a/b/c/y adds a/b/c and ends at a/b.
            if (!directories.insert(dir).second || dir == ".") break;
          }
          continue;
        }
        for (std::string dir = DirOf(f.path);;) {
          if (directories.count(dir) != 0) break;
          // `dir` is overwritten on the next step, so the view must refer to the copy kept in
          // madeDirs.
          directories.insert(madeDirs.emplace_back(dir));
          if (dir == "." || dir == "/") break;
          std::string up = DirOf(dir);
          if (up == dir) break;
          dir = std::move(up);
        }
      }
    }
    return directories.count(target) > 0;
  };
  // Settles the references in place. One with an empty target keeps its State and gets only the
  // target status.
  auto resolve = [&](std::vector<Reference>& refs) {
    for (Reference& ref : refs) {
      if (ref.Target.empty()) {
        ref.TargetStatus = "unresolved";
        continue;
      }
      std::string target = base::path::Clean(ref.Target);
      // Checked after cleaning, so "a/./A.csproj" is accepted as "a/A.csproj". A refused target is
      // emptied and reported against the reference's evidence.
      if (InvalidTarget(target)) {
        ref.Target.clear();
        ref.State = "unresolved";
        ref.TargetStatus = "unresolved";
        r.Diagnostics.push_back({ref.Evidence, "invalid-reference-target",
                                 "Reference target is not a path within the selected inventory."});
        continue;
      }
      // Only a Gradle module may name a directory: with mods/x/y.txt in the inventory, "mods/x" is
      // present for a module and missing for a project reference.
      const bool found = isPresent(target) || (ref.Kind == kinds::kGradleModule && isDirectory(target));
      ref.Target = std::move(target);
      ref.TargetStatus = found ? "present" : "missing";
      // Another state, such as "conditional", is kept, and the result of the look-up shows in
      // TargetStatus alone.
      if (ref.State == "declared") ref.State = found ? "resolved" : "missing";
    }
  };

  // Projects: evidence, references, sort orders, configuration candidates, attribution targets.
  std::unordered_map<std::string, std::vector<size_t>> roots;
  // The projects no longer move, so `roots` can hold their indexes.
  for (size_t i = 0; i < r.Projects.size(); ++i) {
    Project& p = r.Projects[i];
    SortUnique(p.Evidence);
    resolve(p.References);
    SortRequirements(p.Requirements);
    SortReferences(p.References);
    p.ConfigurationCandidates.clear();
    // No configuration is indexed under "solution"; a solution takes the .NET ones.
    auto kind = index.find(p.Kind == "solution" ? std::string("dotnet") : p.Kind);
    if (kind != index.end()) {
      // Gathers from the root directory and each one above it, not just the nearest: a project in
      // src/A looks in src/A, src and ".".
      for (std::string dir = p.Root;;) {
        auto at = kind->second.find(dir);
        if (at != kind->second.end()) {
          p.ConfigurationCandidates.insert(p.ConfigurationCandidates.end(), at->second.begin(), at->second.end());
        }
        if (dir == "." || dir == "/") break;
        std::string up = DirOf(dir);
        if (up == dir) break;
        dir = std::move(up);
      }
      SortUnique(p.ConfigurationCandidates);
    }
    // Solutions and workspaces are left out and so receive no files: README.md beside App.sln
    // stays unassigned.
    if (p.Kind != "solution" && p.Kind != "workspace") roots[p.Root].push_back(i);
  }

  // Configurations.
  for (Configuration& c : r.Configurations) {
    resolve(c.References);
    SortRequirements(c.Requirements);
    SortReferences(c.References);
  }

  // Attribution to the nearest project directory, each directory resolved once.
  constexpr long kUnassigned = -1;
  // Negative, like kUnassigned, so that neither can be taken for a project index.
  constexpr long kAmbiguous = -2;
  std::unordered_map<std::string, long> owner_of;
  std::vector<std::string> walked;
  // `clean`: `dir` is the directory of a clean path, whose own directory is then the text before its last slash.
  auto attribute = [&](std::string dir, bool clean) {
    // Climbs from `dir` until a directory has projects or a remembered outcome, then gives that
    // outcome to each directory passed, so later files there need one look-up.
    walked.clear();
    long outcome = kUnassigned;
    for (;;) {
      auto memo = owner_of.find(dir);
      if (memo != owner_of.end()) {
        outcome = memo->second;
        break;
      }
      walked.push_back(dir);
      auto at = roots.find(dir);
      if (at != roots.end()) {
        // The nearest directory with projects decides: two or more there are ambiguous, even if a
        // directory further up holds exactly one.
        outcome = at->second.size() == 1 ? static_cast<long>(at->second[0]) : kAmbiguous;
        break;
      }
      if (dir == "." || dir == "/") break;
      std::string up;
      if (clean) {
        const size_t slash = dir.rfind('/');
        up = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
      } else {
        up = ParentOf(dir);
      }
      if (up == dir) break;
      dir = std::move(up);
    }
    for (const std::string& d : walked) owner_of.emplace(d, outcome);
    return outcome;
  };
  // The outcome of each directory of a clean path that has a slash, and of the top for a clean path without one:
  // such a directory, a slash and one plain name make a clean path again, found with one look-up.
  struct TextHash {
    using is_transparent = void;
    // Together with std::equal_to<>, is_transparent lets the map be searched by a string_view
    // without building a string per file.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, long, TextHash, std::equal_to<>> clean_dirs;
  std::optional<long> top;
  for (const InventoryFile& f : files_) {
    const size_t slash = f.path.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(f.path) : std::string_view(f.path).substr(slash + 1);
    const bool plain = PlainName(name);
    auto known = clean_dirs.end();
    // Without the test for a plain name, "pkg/a/.." would pass for a file in pkg/a. An unclean
    // spelling such as "pkg//a/k.js" finds no entry here and takes the full route.
    if (plain && slash != std::string::npos) known = clean_dirs.find(std::string_view(f.path).substr(0, slash));
    long outcome = kUnassigned;
    if (plain && slash == std::string::npos && top) {
      outcome = *top;
    } else if (known != clean_dirs.end()) {
      outcome = known->second;
    } else {
      const bool clean = CleanRelative(f.path);
      std::string dir = !clean                       ? DirOf(f.path)
                        : slash == std::string::npos ? std::string(".")
                                                     : f.path.substr(0, slash);
      outcome = attribute(dir, clean);
      // Only clean paths feed the two short cuts; the outcome of an unclean one is remembered in
      // owner_of, under its cleaned directory.
      if (clean && slash == std::string::npos) {
        top = outcome;
      } else if (clean) {
        clean_dirs.emplace(std::move(dir), outcome);
      }
    }
    // A null `c` means the outcome is a project index.
    Counts* c = outcome == kUnassigned ? &r.Unassigned : outcome == kAmbiguous ? &r.Ambiguous : nullptr;
    if (c) {
      c->Files += 1;
      c->Bytes += f.size;
    } else {
      r.Projects[static_cast<size_t>(outcome)].Files += 1;
      r.Projects[static_cast<size_t>(outcome)].Bytes += f.size;
    }
  }

  // Composition.
  for (const auto& [role, counts] : roles_) {
    // Stays for a role that none of the branches below names.
    std::string basis = "not-established";
    if (role == "vendored" || role == "generated" || role == "documentation") {
      basis = "linguist-rules-and-attributes";
    } else if (role == "configuration") {
      basis = "manifest-name";
    } else if (role == "data" || role == "source") {
      basis = "detected-language-type";
    } else if (role == "test") {
      basis = "path-convention";
    } else if (role == "binary") {
      basis = "content-prefix";
    }
    r.Composition.push_back({role, basis, counts});
  }

  // Diagnostics and status.
  std::stable_sort(r.Diagnostics.begin(), r.Diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return std::tie(a.Path, a.Code, a.Message) < std::tie(b.Path, b.Code, b.Message);
  });
  // Only a complete status is lowered, so a skipped report stays skipped although it carries a
  // diagnostic.
  if (!r.Diagnostics.empty() || r.OmittedFiles > 0) {
    if (profile::Is(r.Status, profile::Status::kComplete)) r.Status = profile::Spell(profile::Status::kPartial);
  }

  // The documents see their lists as the report has them.
  for (size_t i = 0; i < r.Projects.size(); ++i) {
    // Merging, resolving and sorting worked on the report's copies, so the results are copied
    // back. They go to the document's first project; a null owner or a document without projects
    // is passed over.
    Document* doc = project_owners_[i].doc.get();
    if (doc && !doc->Projects.empty()) {
      doc->Projects[0].Requirements = r.Projects[i].Requirements;
      doc->Projects[0].References = r.Projects[i].References;
    }
  }
  for (size_t i = 0; i < r.Configurations.size(); ++i) {
    if (Document* doc = config_owners_[i].doc.get()) {
      doc->Requirements = r.Configurations[i].Requirements;
      doc->References = r.Configurations[i].References;
    }
  }
  // `present` and `directories` may hold views into these paths, so neither may be read from here
  // on.
  files_.clear();
  files_.shrink_to_fit();
  project_owners_.clear();
  config_owners_.clear();
  return report_;
}

}  // namespace tovrik::projects

/*
 * Extracts requirements, references and application interfaces from .NET manifests by reading them
 * as text, without evaluating MSBuild. ParseDotnet sends global.json, .sln and .slnf files to
 * their own parsers and reads the rest as an XML tree, which one Walker visits depth first,
 * carrying the combined condition downward. Metadata from Aspire updates is only remembered during
 * the walk, so Settle has to run afterwards to apply it to the collected references. One budget
 * covers the whole walk; when it runs out, the walk stops, what was collected stays, and a
 * diagnostic is added.
 */
#include "projects/dotnet.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "base/strings.h"
#include "projects/internal.h"
#include "projects/kinds.h"
#include "projects/projects.h"

namespace tovrik::projects {
namespace {

using internal::Trim;

constexpr std::string_view kLimitMessage =
    "Declaration extraction exceeded its condition, observation, or expanded-text limit; remaining declarations "
    "were omitted.";

int64_t Len(std::string_view s) { return static_cast<int64_t>(s.size()); }

// Expects a name already lowered by the caller, since the comparison is exact.
bool NamingName(std::string_view lower) {
  return lower == "name" || lower == "projectname" || lower == "aspireprojectmetadatatypename";
}

// One walk over one document's element tree.
class Walker {
 public:
  Walker(std::string path, bool slnx, bool nuget, bool packages)
      : path_(std::move(path)), slnx_(slnx), nuget_(nuget), packages_(packages) {}

  void Walk(const dotnetNode& node, const std::string& inherited, std::string_view parent);
  void Settle(const dotnetNode& root);

  // Shared by all the methods below and read by ParseDotnet after the walk to decide whether to
  // report the limit.
  dotnetBudget budget;
  std::vector<Requirement> requirements;
  std::vector<Reference> references;
  std::vector<Interface> interfaces;

 private:
  void Rule(const dotnetNode& node, const std::string& name, std::string_view parent, const std::string& cond,
            std::string_view text);
  void AddRequirement(std::string_view kind, std::string_view value, const std::string& cond);
  void AddReference(Reference ref);
  // Checks the budget before each part, so a long semicolon list stops early instead of running to
  // its end once the limit is hit.
  template <typename F>
  void Split(std::string_view list, F each) {
    for (std::string_view part : base::Split(list, ";")) {
      if (budget.exhausted) return;
      each(part);
    }
  }
  void PackageItem(const dotnetNode& node, const std::string& cond);
  void ProjectReference(const dotnetNode& node, const std::string& cond);
  void AssemblyReference(const dotnetNode& node, const std::string& cond);
  void LocalArtifact(std::string_view value, const std::string& cond);
  void OutputType(const dotnetNode& node, const std::string& cond, std::string_view text);
  void AspireItem(const dotnetNode& node, const std::string& cond, Reference& ref);
  void AspireUpdate(const dotnetNode& node, const std::string& cond, std::string_view update);

  std::string path_;
  bool slnx_, nuget_, packages_;
  // Aspire walk state.
  std::set<std::string> custom_targets_;
  // Maps a resolved project path to the value set by Update items. Two updates that disagree on
  // one path leave "unresolved" there.
  std::map<std::string, std::string> resource_by_target_;
  // Set when an Update cannot be tied to a path; it and the next flag then apply to all project
  // references in the document.
  bool every_custom_ = false;
  bool every_unresolved_ = false;
  bool project_name_ = false;
};

// Trims first and drops empty values, so callers can pass a missing attribute or a blank list part
// without checking it.
void Walker::AddRequirement(std::string_view kind, std::string_view value, const std::string& cond) {
  value = Trim(value);
  if (value.empty()) return;
  // The path and condition count towards the cost because each record carries them. Charging
  // happens before the push, so a refused record is not stored.
  if (!budget.observation(Len(path_) + Len(kind) + Len(value) + Len(cond) + 128)) return;
  requirements.push_back({std::string(kind), std::string(value), dotnetState(value, cond), path_, cond, std::string()});
}

void Walker::AddReference(Reference ref) {
  const int64_t cost = Len(ref.Kind) + Len(ref.Value) + Len(ref.Target) + Len(path_) + Len(ref.Condition) + 128;
  if (!budget.observation(cost)) return;
  references.push_back(std::move(ref));
}

// Handles the node itself before its children, so records come out in document order. Children
// receive the combined condition and this node's name as spelled in the file, not the canonical
// name.
void Walker::Walk(const dotnetNode& node, const std::string& inherited, std::string_view parent) {
  const std::string cond = budget.condition(inherited, node.Attr("Condition"));
  if (budget.exhausted) return;
  const std::string_view text = Trim(node.text);
  const std::string name = dotnetSemanticName(parent, node.name);
  Rule(node, name, parent, cond, text);
  // For nuget.config the walk ends at the root, so its child elements yield no records.
  if (nuget_) return;
  const bool choose = node.name == "Choose";
  std::vector<std::string> whens;
  for (const auto& child : node.children) {
    if (budget.exhausted) return;
    if (choose && child->name == "Otherwise") {
      std::string branch;
      // With no conditional When seen before it, there is nothing to negate, so a fixed phrase
      // stands in as the branch's condition.
      if (whens.empty()) {
        branch = "MSBuild Otherwise branch";
      } else {
        // Otherwise applies when the earlier When branches do not. For conditions a and b
        // collected above, the text becomes "Not ((a) Or (b))".
        branch = "Not (" + base::Join(whens, " Or ") + ")";
        // Many When branches can join into a very long text, so an oversized result ends the walk
        // as budget exhaustion rather than being cut, which would change its meaning.
        if (Len(branch) > kDotnetMaxCondition) {
          budget.exhausted = true;
          return;
        }
        if (!budget.charge(Len(branch))) return;
      }
      const std::string otherwise = budget.condition(cond, branch);
      if (budget.exhausted) return;
      Walk(*child, otherwise, node.name);
      continue;
    }
    Walk(*child, cond, node.name);
    // Collected after the branch is walked, so an Otherwise sees only the When siblings before it.
    // The raw condition is kept rather than the combined one, because the outer condition is
    // joined in again for Otherwise. The extra 2 pays for the parentheses.
    if (choose && child->name == "When") {
      const std::string_view when = Trim(child->Attr("Condition"));
      if (!when.empty()) {
        if (!budget.charge(Len(when) + 2)) return;
        whens.push_back("(" + std::string(when) + ")");
      }
    }
  }
}

// Maps one element to its records; the first matching branch wins, so the order of the tests
// matters. Elements that match no branch are ignored here, but Walk still visits their children.
void Walker::Rule(const dotnetNode& node, const std::string& name, std::string_view parent, const std::string& cond,
                  std::string_view text) {
  // Direct children of Project are accepted as both properties and items. Their names must be
  // spelled exactly, because dotnetSemanticName corrects case only inside the two group elements.
  const bool property = parent == "PropertyGroup" || parent == "Project";
  const bool item = parent == "ItemGroup" || parent == "Project";
  // Leaves the separator out when there is no version: "A" with "1.2" and "/" gives "A/1.2", and
  // "A" alone stays "A".
  auto with_version = [&](std::string_view head, std::string_view sep, std::string_view version) {
    std::string v(head);
    if (!version.empty()) v.append(sep).append(version);
    return v;
  };
  if (name == "Sdk") {
    AddRequirement("dotnet-sdk", with_version(node.Attr("Name"), "/", node.Attr("Version")), cond);
  } else if (name == "Import") {
    const std::string_view project = node.Attr("Project");
    const std::string_view sdk = node.Attr("Sdk");
    if (!project.empty()) {
      Reference ref = dotnetReference(path_, "import", project, cond);
      // A path imported through an SDK is relative to that SDK, not to this manifest, so the
      // target resolved against this file is discarded and only the written value remains.
      if (!sdk.empty()) {
        ref.Target.clear();
        ref.State = "unresolved";
      }
      AddReference(std::move(ref));
    }
    if (!sdk.empty()) AddRequirement("dotnet-sdk", with_version(sdk, "/", node.Attr("Version")), cond);
  } else if (name == "Project" && slnx_) {
    const std::string_view member = node.Attr("Path");
    if (!member.empty()) AddReference(dotnetReference(path_, kinds::kSolutionMember, member, cond));
  } else if (name == "Project") {
    Split(node.Attr("Sdk"), [&](std::string_view part) { AddRequirement("dotnet-sdk", part, cond); });
  } else if (name == "package" && packages_) {
    AddRequirement(kinds::kPackageReference, with_version(node.Attr("id"), "@", node.Attr("version")), cond);
    AddRequirement("target-framework", node.Attr("targetFramework"), cond);
  } else if (item && (name == "PackageReference" || name == "PackageVersion")) {
    PackageItem(node, cond);
  } else if (item && name == "ProjectReference") {
    ProjectReference(node, cond);
  } else if (item && name == "Reference") {
    AssemblyReference(node, cond);
  } else if (item && (name == "Protobuf" || name == "OpenApiReference" || name == "WCFMetadata" ||
                      name == "WCFMetadataStorage")) {
    // Records the element's name as the generator in use, not the files it includes.
    AddRequirement(kinds::kCodeGeneration, node.name, cond);
  } else if (name == "Generator") {
    AddRequirement(kinds::kCodeGeneration, text, cond);
  } else if (property && (name == "TargetFramework" || name == "TargetFrameworks")) {
    Split(text, [&](std::string_view part) { AddRequirement("target-framework", part, cond); });
  } else if (property && (name == "RuntimeIdentifier" || name == "RuntimeIdentifiers")) {
    Split(text, [&](std::string_view part) { AddRequirement("runtime-identifier", part, cond); });
  } else if (property && name == "TargetFrameworkVersion") {
    AddRequirement("target-framework-version", text, cond);
  } else if (property && name == "LangVersion") {
    AddRequirement("language-version", text, cond);
  } else if (property && name == "AssemblyName") {
    AddRequirement("assembly-name", text, cond);
  } else if (property && name == "OutputType") {
    OutputType(node, cond, text);
  } else if (property && name == "ProjectName") {
    // Produces no record; Settle later uses the flag to mark the project references as custom
    // named.
    if (!text.empty()) project_name_ = true;
  }
}

void Walker::PackageItem(const dotnetNode& node, const std::string& cond) {
  const std::string_view include = node.Attr("Include");
  if (include.empty()) return;
  const std::string_view version = node.Attr("Version");
  const std::string_view override_ = node.Attr("VersionOverride");
  if (!version.empty())
    AddRequirement(kinds::kPackageReference, std::string(include) + "@" + std::string(version), cond);
  if (!override_.empty()) {
    AddRequirement(kinds::kPackageReference, std::string(include) + "@" + std::string(override_), cond);
  }
  bool counted = false;
  for (const auto& child : node.children) {
    if (!base::EqualFoldASCII(child->name, "Version") && !base::EqualFoldASCII(child->name, "VersionOverride")) {
      continue;
    }
    const std::string_view t = Trim(child->text);
    if (t.empty()) continue;
    // A child version can have its own condition, which is joined to the item's so that
    // alternative versions stay distinguishable.
    const std::string c = budget.condition(cond, child->Attr("Condition"));
    if (budget.exhausted) return;
    AddRequirement(kinds::kPackageReference, std::string(include) + "@" + std::string(t), c);
    counted = true;
  }
  // The bare package name is recorded only if no version turned up in either form, as happens when
  // versions are managed centrally.
  if (version.empty() && override_.empty() && !counted) AddRequirement(kinds::kPackageReference, include, cond);
}

void Walker::ProjectReference(const dotnetNode& node, const std::string& cond) {
  const std::string_view include = node.Attr("Include");
  const std::string_view update = Trim(node.Attr("Update"));
  // An item with only Update changes references declared elsewhere, so it adds none of its own and
  // just leaves metadata for Settle.
  if (Trim(include).empty() && !update.empty()) {
    AspireUpdate(node, cond, node.Attr("Update"));
    return;
  }
  Split(include, [&](std::string_view part) {
    if (Trim(part).empty()) return;
    Reference ref = dotnetReference(path_, kinds::kProjectReference, part, cond);
    // Starting value for an item that says nothing about it. AspireItem may replace it now and
    // Settle later, so it has to be set before both.
    ref.AspireResource = "default";
    AspireItem(node, cond, ref);
    AddReference(std::move(ref));
  });
}

// Keeps a target only if it is a .dll, compared by lowered extension. A hint such as "lib/A.txt"
// is still recorded with its value, but with no target and as unresolved.
void Walker::LocalArtifact(std::string_view value, const std::string& cond) {
  Reference ref = dotnetReference(path_, kinds::kLocalArtifact, value, cond);
  if (!ref.Target.empty() && internal::LowerExt(ref.Target) != ".dll") {
    ref.Target.clear();
    ref.State = "unresolved";
  }
  AddReference(std::move(ref));
}

void Walker::AssemblyReference(const dotnetNode& node, const std::string& cond) {
  for (std::string_view part : base::Split(node.Attr("Include"), ";")) {
    const size_t comma = part.find(',');
    AddRequirement(kinds::kAssemblyReference, comma == std::string_view::npos ? part : part.substr(0, comma), cond);
  }
  const std::string_view hint = Trim(node.Attr("HintPath"));
  if (!hint.empty()) LocalArtifact(hint, cond);
  for (const auto& child : node.children) {
    if (!base::EqualFoldASCII(child->name, "HintPath")) continue;
    const std::string_view t = Trim(child->text);
    if (t.empty()) continue;
    const std::string c = budget.condition(cond, child->Attr("Condition"));
    if (budget.exhausted) return;
    LocalArtifact(t, c);
  }
}

// Only executables become interfaces, so "Library" returns at once. Dynamic text is kept because
// it might evaluate to an executable type.
void Walker::OutputType(const dotnetNode& node, const std::string& cond, std::string_view text) {
  if (text != "Exe" && text != "WinExe" && !dotnetDynamic(text)) return;
  Interface iface;
  iface.Kind = kinds::kDotnetApplication;
  std::string_view base = internal::BaseName(path_);
  // Cuts at the last dot only, so "src/App.Web.csproj" is named "App.Web". A file called just
  // ".csproj" leaves an empty name and falls back to "application".
  const size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  iface.Name = base.empty() ? "application" : std::string(base);
  iface.Target = std::string(text);
  // A dynamic value outranks the condition: it is unresolved whether or not a condition applies.
  iface.State = dotnetDynamic(text) ? "unresolved" : cond.empty() ? "declared" : "conditional";
  iface.Evidence = path_;
  iface.Condition = cond;
  iface.Line = node.line;
  const int64_t cost = Len(path_) + Len(iface.Kind) + Len(iface.Name) + Len(iface.Target) + Len(cond) + 128;
  if (budget.observation(cost)) interfaces.push_back(std::move(iface));
}

// Reads the metadata written on the reference item itself, from both attributes and child
// elements. Values that agree are kept, while "true" in one place and "false" in another end as
// "unresolved".
void Walker::AspireItem(const dotnetNode& node, const std::string& cond, Reference& ref) {
  bool any = false;
  bool differ = false;
  auto contribute = [&](std::string value) {
    // The check on any keeps the initial "default" from counting as a conflicting value.
    if (any && value != ref.AspireResource) differ = true;
    ref.AspireResource = std::move(value);
    any = true;
  };
  for (const auto& [name, value] : node.attrs) {
    const std::string lower = base::ToLowerASCII(name);
    if (NamingName(lower)) ref.AspireCustomName = true;
    if (lower == "isaspireprojectresource") contribute(aspireResourceValue(value, cond));
  }
  for (const auto& child : node.children) {
    const std::string c = budget.condition(cond, child->Attr("Condition"));
    const std::string lower = base::ToLowerASCII(child->name);
    if (NamingName(lower)) ref.AspireCustomName = true;
    if (lower == "isaspireprojectresource") contribute(aspireResourceValue(Trim(child->text), c));
  }
  if (differ) ref.AspireResource = "unresolved";
}

// Gathers the item's metadata once, then assigns it to each path in the Update list. It changes no
// reference directly, since the matching ones may not have been read yet.
void Walker::AspireUpdate(const dotnetNode& node, const std::string& cond, std::string_view update) {
  bool names = false;
  bool any = false;
  bool differ = false;
  std::string value;
  auto contribute = [&](std::string v) {
    if (any && v != value) differ = true;
    value = std::move(v);
    any = true;
  };
  for (const auto& [name, v] : node.attrs) {
    const std::string lower = base::ToLowerASCII(name);
    if (NamingName(lower)) names = true;
    if (lower == "isaspireprojectresource") contribute(aspireResourceValue(v, cond));
  }
  for (const auto& child : node.children) {
    const std::string lower = base::ToLowerASCII(child->name);
    if (NamingName(lower)) names = true;
    if (lower == "isaspireprojectresource") {
      const std::string c = budget.condition(cond, child->Attr("Condition"));
      contribute(aspireResourceValue(Trim(child->text), c));
    }
  }
  if (differ) value = "unresolved";
  if (!names && !any) return;
  // Used when a part has no usable target or the budget refuses it. The update could then concern
  // any reference, so only the kinds of metadata actually present are widened to all of them.
  auto fall_back = [&] {
    if (names) every_custom_ = true;
    if (any) every_unresolved_ = true;
  };
  for (std::string_view part : base::Split(update, ";")) {
    const std::string_view trimmed = Trim(part);
    if (trimmed.empty()) continue;
    if (!budget.observation(Len(trimmed) + Len(cond) + 128)) {
      fall_back();
      return;
    }
    // Resolved by the same call as the references themselves, so that the Target strings match
    // when Settle looks them up.
    const Reference ref = dotnetReference(path_, kinds::kProjectReference, part, cond);
    if (ref.Target.empty()) {
      fall_back();
      continue;
    }
    if (names) custom_targets_.insert(ref.Target);
    if (any) {
      auto [it, fresh] = resource_by_target_.try_emplace(ref.Target, value);
      // Once "unresolved" is stored it stays: a later "true" differs from it and writes
      // "unresolved" again.
      if (!fresh && it->second != value) it->second = "unresolved";
    }
  }
}

// Applies the remembered updates to project references, wherever they stood in the file relative
// to the Update. The document-wide flag comes first, then the value for the exact target, which
// replaces what the item itself declared.
void Walker::Settle(const dotnetNode& root) {
  for (Reference& ref : references) {
    if (ref.Kind != kinds::kProjectReference) continue;
    if (every_custom_ || custom_targets_.count(ref.Target) > 0) ref.AspireCustomName = true;
    if (every_unresolved_) {
      ref.AspireResource = "unresolved";
    } else if (auto it = resource_by_target_.find(ref.Target); it != resource_by_target_.end()) {
      ref.AspireResource = it->second;
    }
  }
  // A ProjectName property or an item-definition default is not tied to one path, so it marks all
  // project references.
  if (project_name_ || hasAspireReferenceDefaults(root, "")) {
    for (Reference& ref : references) {
      if (ref.Kind == kinds::kProjectReference) ref.AspireCustomName = true;
    }
  }
}

}  // namespace

// Corrects the case of known names so that Rule can compare exactly. Inside ItemGroup
// "packagereference" becomes "PackageReference"; under other parents, or for names not in the
// lists, the text is returned unchanged.
std::string dotnetSemanticName(std::string_view parent, std::string_view name) {
  static constexpr std::array<std::string_view, 8> kItems = {"ProjectReference", "Reference",
                                                             "PackageReference", "PackageVersion",
                                                             "Protobuf",         "OpenApiReference",
                                                             "WCFMetadata",      "WCFMetadataStorage"};
  static constexpr std::array<std::string_view, 8> kProperties = {
      "TargetFramework", "TargetFrameworks",  "TargetFrameworkVersion",
      "LangVersion",     "RuntimeIdentifier", "RuntimeIdentifiers",
      "OutputType",      "ProjectName"};
  const std::array<std::string_view, 8>* names = parent == "ItemGroup"       ? &kItems
                                                 : parent == "PropertyGroup" ? &kProperties
                                                                             : nullptr;
  if (names) {
    for (std::string_view canonical : *names) {
      if (base::EqualFoldASCII(canonical, name)) return std::string(canonical);
    }
  }
  return std::string(name);
}

// Gives a definite answer only for an unconditional literal: " True " becomes "true", but "true"
// under a condition is "unresolved", as is an empty value.
std::string aspireResourceValue(std::string_view value, std::string_view condition) {
  value = Trim(value);
  if (condition.empty() && !dotnetDynamic(value)) {
    const std::string lower = base::ToLowerASCII(value);
    if (lower == "true" || lower == "false") return lower;
  }
  return "unresolved";
}

// Searches the whole tree for ProjectReference defaults inside an ItemDefinitionGroup and stops at
// the first hit. The root is passed with an empty parent name, and each recursion passes the
// current node's name.
bool hasAspireReferenceDefaults(const dotnetNode& node, std::string_view parent) {
  if (base::EqualFoldASCII(parent, "ItemDefinitionGroup") && base::EqualFoldASCII(node.name, "ProjectReference")) {
    auto meta = [](std::string_view n) {
      const std::string lower = base::ToLowerASCII(n);
      return NamingName(lower) || lower == "isaspireprojectresource";
    };
    for (const auto& [name, value] : node.attrs) {
      if (meta(name)) return true;
    }
    for (const auto& child : node.children) {
      if (meta(child->name)) return true;
    }
  }
  for (const auto& child : node.children) {
    if (hasAspireReferenceDefaults(*child, node.name)) return true;
  }
  return false;
}

// Returns an empty document for paths that are not .NET manifests. Oversized content, bad XML and
// a wrong root each return a diagnostic and no declarations.
Document ParseDotnet(std::string_view raw_path, std::string_view content) {
  std::string path(raw_path);
  // Done before the name checks and before the path is stored, so "src\App.csproj" and
  // "src/App.csproj" give the same project ID.
  std::replace(path.begin(), path.end(), '\\', '/');
  Document doc;
  if (!IsDotnet(path)) return doc;
  if (content.size() > kDotnetMaxContent) {
    // The size is written out in the message, so it has to change together with kDotnetMaxContent.
    doc.Diagnostics.push_back({path, "manifest-too-large", "Manifest exceeds the 8 MiB declaration parser limit."});
    return doc;
  }
  const std::string base = base::ToLowerASCII(internal::BaseName(path));
  if (base == "global.json") return parseDotnetGlobal(path, content);
  const std::string ext = internal::LowerExt(path);
  if (ext == ".sln") return parseDotnetSolution(path, content);
  if (ext == ".slnf") return parseDotnetSolutionFilter(path, content);
  auto tree = readDotnetXML(content);
  if (!tree.ok()) {
    doc.Diagnostics.push_back({path, "invalid-xml", tree.error().message()});
    return doc;
  }
  const bool slnx = ext == ".slnx";
  const bool nuget = base == "nuget.config";
  const bool packages = base == "packages.config";
  // The root name is compared exactly, which keeps an unrelated XML file with a known extension
  // from being walked as a manifest.
  const std::string expected = slnx ? "Solution" : nuget ? "configuration" : packages ? "packages" : "Project";
  const std::unique_ptr<dotnetNode>& root = *tree;
  if (!root || root->name != expected) {
    doc.Diagnostics.push_back(
        {path, "unexpected-root", "Manifest does not have the expected " + expected + " root element."});
    return doc;
  }
  Walker w(path, slnx, nuget, packages);
  w.Walk(*root, std::string(), "");
  w.Settle(*root);
  if (w.budget.exhausted) doc.Diagnostics.push_back({path, "declaration-limit", std::string(kLimitMessage)});
  // Project files and .slnx solutions become a Project identified by their path. Other manifests
  // have no project of their own, so their requirements and references go on the document. The
  // lists are moved out of the walker, so Settle must already have run.
  if (isMSBuildProjectExtension(ext) || slnx) {
    Project p;
    p.ID = path;
    p.Root = internal::DirOf(path);
    p.Kind = slnx ? "solution" : "dotnet";
    p.Evidence = {path};
    p.Requirements = std::move(w.requirements);
    p.References = std::move(w.references);
    p.Interfaces = std::move(w.interfaces);
    doc.Projects.push_back(std::move(p));
  } else {
    doc.Requirements = std::move(w.requirements);
    doc.References = std::move(w.references);
  }
  return doc;
}

}  // namespace tovrik::projects

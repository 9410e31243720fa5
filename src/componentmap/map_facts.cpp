// The map form of the component graph: one component node per component, with its declared requirements and
// qualified local references as facts, and one edge per relationship.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "componentmap/componentmap.h"
#include "componentmap/withheld.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::componentmap {

namespace internal {

std::string primaryProjectLanguage(std::string_view manifest) {
  const size_t sep = manifest.find_last_of("/\\");
  const std::string_view file = sep == std::string_view::npos ? manifest : manifest.substr(sep + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return "";
  const std::string ext = base::unicode::ToLower(file.substr(dot));
  if (ext == ".csproj") return "C#";
  if (ext == ".fsproj") return "F#";
  if (ext == ".vbproj") return "Visual Basic .NET";
  return "";
}

}  // namespace internal

namespace {

const mapdoc::Producer kDeclarations{"tovrik/component-declarations", "1.0.0"};
const mapdoc::Producer kGradleWorkspace{"tovrik/gradle-workspace", "1.0.0"};

// A path the map holds as evidence or identity: root-relative ("." allowed), no backslash, no drive prefix.
bool mapPath(std::string_view p) {
  return base::path::IsRootRelative(p, {.root = true,
                                        .controls = base::path::RelativeRule::Controls::kNul,
                                        .colon = base::path::RelativeRule::Colon::kNoDrive});
}

// Documentation files may only evidence documentation: a configuration fact never cites one.
bool documentationFile(std::string_view p) {
  const std::string name = base::unicode::ToLower(base::path::Base(p));
  const std::string_view ext = base::path::Ext(name);
  for (std::string_view doc : {".md", ".mdx", ".markdown", ".rst", ".adoc", ".asciidoc"}) {
    if (ext == doc) return true;
  }
  if (!ext.empty() && ext != ".txt") return false;
  return base::HasPrefix(name, "readme") || base::HasPrefix(name, "changelog") || base::HasPrefix(name, "contributing");
}

bool evidencePath(std::string_view p) { return mapPath(p) && !documentationFile(p); }

class Mapper {
 public:
  explicit Mapper(MapOmissions& omitted) : omitted_(omitted) {}

  // Sets the property, or, for text the map refuses, records under key + "_withheld" why it was left out.
  void set(mapdoc::Properties& props, const std::string& key, const std::string& value) {
    const std::string_view why = WithheldReason(value);
    if (why.empty()) {
      props[key] = value;
      return;
    }
    props[key + "_withheld"] = std::string(why);
    ++omitted_.WithheldValues;
  }

  // The evidence path itself, or the fallback manifest when the map cannot cite it. A path is tested once: the
  // requirements and relationships of a component mostly cite the same few manifests.
  const std::string& path(const std::string& p, const std::string& fallback) {
    auto [at, added] = citable_.try_emplace(p, false);
    if (added) at->second = evidencePath(p);
    if (at->second) return p;
    ++omitted_.EvidencePaths;
    return fallback;
  }

  mapdoc::Evidence evidence(std::string basis, std::string path, bool gradle) {
    return {.basis = std::move(basis),
            .path = std::move(path),
            .span = std::nullopt,
            .source_kind = "configuration",
            .rule = gradle ? kGradleWorkspace : kDeclarations,
            .provider = std::nullopt};
  }

 private:
  MapOmissions& omitted_;
  // Whether each path asked of `path` may be cited; the keys are the graph's own strings.
  std::unordered_map<std::string_view, bool> citable_;
};

mapdoc::Coverage mapCoverage(const std::string& coverage, const char* reason) {
  const mapdoc::CoverageStatus status =
      mapdoc::ParseCoverageStatus(coverage).value_or(mapdoc::CoverageStatus::kUnknown);
  if (status == mapdoc::CoverageStatus::kComplete) return {status, {}};
  return {status, {reason}};
}

}  // namespace

MapResult MapFacts(const ComponentGraph& graph) {
  MapResult out;
  Mapper m(out.Omitted);
  struct Placed {
    std::string id;
    size_t at;
  };
  std::unordered_map<std::string, Placed> nodes;  // component key -> its node
  out.Nodes.reserve(graph.Components.size());
  for (const Component& c : graph.Components) {
    if (!evidencePath(c.Manifest) || nodes.contains(c.Key)) {
      ++out.Omitted.Components;
      continue;
    }
    std::vector<std::string> paths = {c.Manifest};
    if (c.Root != "." && c.Root != c.Manifest) {
      if (mapPath(c.Root)) {
        paths.push_back(c.Root);
      } else {
        ++out.Omitted.Roots;
      }
    }
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, paths, c.Kind);
    if (const std::string_view why = WithheldReason(c.Name); why.empty()) {
      n.name = c.Name;
    } else {
      n.properties["name_withheld"] = std::string(why);
      ++out.Omitted.WithheldValues;
    }
    n.coverage = mapCoverage(c.Coverage, "declaration input was incomplete");
    n.evidence.push_back(m.evidence("declared_config", c.Manifest, c.gradleSettingsRoot));
    m.set(n.properties, "root", c.Root);
    m.set(n.properties, "ecosystem", c.Ecosystem);
    m.set(n.properties, "project_kind", c.Kind);
    if (const std::string language = internal::primaryProjectLanguage(c.Manifest); !language.empty()) {
      n.properties["language"] = language;
      n.properties["language_basis"] = "project_file_extension";
      n.properties["language_scope"] = "declared_primary_project_language";
    }
    if (!c.Version.empty()) m.set(n.properties, "version", c.Version);
    for (const DeclaredRequirement& q : c.Requirements) {
      mapdoc::Fact f;
      f.kind = "declared_requirement";
      f.name = q.Kind;
      f.value = q.Value;
      f.state = q.State;
      f.condition = q.Condition;
      m.set(f.properties, "ecosystem", c.Ecosystem);
      if (q.State == "conditional" || q.State == "unresolved") {
        f.coverage = {mapdoc::CoverageStatus::kPartial, {"declaration_" + q.State}};
      } else {
        f.coverage = {mapdoc::CoverageStatus::kComplete, {}};
      }
      f.evidence.push_back(m.evidence("declared_config", m.path(q.Evidence, c.Manifest), false));
      n.facts.push_back(std::move(f));
    }
    nodes.emplace(c.Key, Placed{n.id, out.Nodes.size()});
    out.Nodes.push_back(std::move(n));
  }

  for (const QualifiedReference& q : graph.QualifiedReferences) {
    auto it = nodes.find(q.From);
    if (it == nodes.end()) {
      ++out.Omitted.References;
      continue;
    }
    mapdoc::Fact f;
    f.kind = "qualified_local_reference";
    f.value = q.Value;
    f.state = q.State;
    f.condition = q.Condition;
    m.set(f.properties, "declaration_kind", q.DeclarationKind);
    m.set(f.properties, "reason", q.Reason);
    if (!q.Target.empty()) m.set(f.properties, "target", q.Target);
    if (!q.TargetStatus.empty()) m.set(f.properties, "target_status", q.TargetStatus);
    f.coverage = {mapdoc::CoverageStatus::kUnknown, {q.Reason.empty() ? std::string("target_unknown") : q.Reason}};
    f.evidence.push_back(m.evidence("declared_config", m.path(q.Evidence, q.From), q.gradleSettingsEvidence));
    out.Nodes[it->second.at].facts.push_back(std::move(f));
  }

  out.Edges.reserve(graph.Relationships.size());
  for (const Relationship& l : graph.Relationships) {
    auto from = nodes.find(l.From), to = nodes.find(l.To);
    if (from == nodes.end() || to == nodes.end()) {
      ++out.Omitted.Relationships;
      continue;
    }
    const std::string discriminator = mapdoc::JoinKey({l.DeclarationKind, l.Evidence, l.State, l.Condition});
    mapdoc::Edge e = mapdoc::NewEdge(l.Type, from->second.id, to->second.id, discriminator);
    e.coverage = mapCoverage(l.Coverage, "relationship requires build evaluation");
    // The declaring manifest stands in for evidence the map cannot cite: the listing workspace of a membership
    // or the parent of a containment (its child's manifest), else the depending component.
    const std::string& declaring = l.Type == mapdoc::EdgeType::kDependsOnLocal ? l.From : l.To;
    e.evidence.push_back(m.evidence(l.DeclarationKind == "root-containment" ? "rule_inferred" : "resolved_reference",
                                    m.path(l.Evidence, declaring), l.gradleSettingsEvidence));
    if (l.gradleSettingsEvidence) {
      const mapdoc::Node& member = out.Nodes[from->second.at];
      if (!member.evidence.empty() && member.evidence.front().path != e.evidence.front().path) {
        e.evidence.push_back(member.evidence.front());
      }
    }
    m.set(e.properties, "declaration_kind", l.DeclarationKind);
    m.set(e.properties, "state", l.State);
    if (!l.Condition.empty()) m.set(e.properties, "condition", l.Condition);
    out.Edges.push_back(std::move(e));
  }
  return out;
}

}  // namespace tovrik::componentmap

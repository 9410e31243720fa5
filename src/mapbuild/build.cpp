// The map build driver: the snapshot's identity and binding, the nine questions, the observers in their fixed
// order, component names, roles and languages, the ledger, the status and normalisation.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "componentmap/componentmap.h"
#include "coverageledger/coverageledger.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "formats/census.h"
#include "intentmap/observation.h"
#include "mapbuild/deploy.h"
#include "mapbuild/mapbuild.h"
#include "mapbuild/observers.h"
#include "mapdoc/owner_index.h"
#include "pathrole/pathrole.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::mapbuild {

namespace {

std::vector<std::string> sortedUnique(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The directory two levels above a path ("." when there is none).
std::string grandparent(std::string_view path) { return base::path::Dir(base::path::Dir(path)); }

mapdoc::Coverage contentQuestion(const profile::Report& report, const discovery::Report& disc) {
  mapdoc::Coverage c;
  // A section status that is no coverage word ("skipped") is unknown coverage.
  c.status = mapdoc::ParseCoverageStatus(disc.status).value_or(mapdoc::CoverageStatus::kUnknown);
  c.reasons = reasons({&disc.omissions, &disc.omitted_candidates});
  static constexpr std::string_view kWarnings[] = {"walk_error",      "file_too_large",    "file_read_error",
                                                   "tree_size_limit", "permission_denied", "unsupported_gitattributes"};
  for (const profile::Warning& w : report.warnings) {
    if (std::find(std::begin(kWarnings), std::end(kWarnings), w.code) == std::end(kWarnings)) continue;
    c.reasons.push_back(w.code);
    c.status = mapdoc::CoverageStatus::kPartial;
  }
  if (const auto* fmt = profile::SectionAs<formats::Report>(report.formats);
      fmt && !profile::Is(fmt->status, profile::Status::kComplete)) {
    c.reasons.push_back("format_observations_incomplete");
    c.status = mapdoc::CoverageStatus::kPartial;
  }
  c.reasons = sortedUnique(std::move(c.reasons));
  if (c.status != mapdoc::CoverageStatus::kComplete && c.reasons.empty()) c.reasons = {"content_inventory_incomplete"};
  return c;
}

// Names, roles and Go module names of the component nodes, then the fixture rule and the root language.
void settleComponents(std::vector<mapdoc::Node>& nodes, const declarations::Report* decl,
                      const std::vector<profile::Language>& languages) {
  std::map<std::string, std::string> rails;
  if (decl) {
    for (const declarations::Project& p : decl->Projects) {
      if (p.Kind == "ruby-rails-app" && !p.Name.empty() && textRefusal(p.Name).empty()) {
        rails[grandparent(p.ID)] = p.Name;
      }
    }
  }
  for (mapdoc::Node& n : nodes) {
    const std::string& ecosystem = n.Property("ecosystem");
    if (base::unicode::TrimSpace(n.name).empty()) {
      std::string root = n.Property("root");
      if (root.empty()) root = ".";
      const bool whiteSpace = !n.name.empty();
      std::string name;
      if (root == ".") {
        if (ecosystem == "ruby") {
          if (auto it = rails.find("."); it != rails.end()) name = it->second;
        }
        if (name.empty() && !whiteSpace) name = "(root)";
      } else {
        if (ecosystem == "ruby") {
          if (auto it = rails.find(base::path::Clean(root)); it != rails.end()) name = it->second;
        }
        if (name.empty() && !whiteSpace) name = std::string(base::path::Base(root));
      }
      if (!name.empty()) n.name = std::move(name);
    }
    if (const std::string_view role = pathrole::Classify(n.paths); !role.empty()) {
      n.properties["role"] = std::string(role);
      n.properties["role_basis"] = "path_name";
    } else if (const std::string placeholder = placeholderNameRole(n.name); !placeholder.empty()) {
      n.properties["role"] = placeholder;
      n.properties["role_basis"] = "declared_name";
    } else {
      n.properties["role"] = "primary";
      n.properties["role_basis"] = "path_name";
    }
    if (ecosystem == "go" && n.name.find('/') != std::string::npos) {
      if (std::string display = goModuleDisplayName(n.name); !display.empty()) {
        n.properties["go_module"] = n.name;
        n.name = std::move(display);
      }
    }
  }

  // Three or more primary components of one name side by side (services/a/app, services/b/app, ...) are copies
  // of one template, not products.
  const auto pairOf = [](const mapdoc::Node& n) {
    return mapdoc::JoinKey({grandparent(base::path::Clean(n.Property("root"))), base::unicode::ToLower(n.name)});
  };
  std::map<std::string, int> pairs;
  for (const mapdoc::Node& n : nodes) {
    if (n.Property("role") == "primary") ++pairs[pairOf(n)];
  }
  for (mapdoc::Node& n : nodes) {
    if (n.Property("role") == "primary" && pairs[pairOf(n)] >= 3) {
      n.properties["role"] = "fixture";
      n.properties["role_basis"] = "repeated_sibling_name";
    }
  }

  if (languages.size() == 1) {
    for (mapdoc::Node& n : nodes) {
      if (n.Property("root") != ".") continue;
      setProperty(n.properties, "language", languages.front().name);
      n.properties["language_basis"] = Spell(mapdoc::LanguageBasis::kRepositoryPopulation);
    }
  }
}

void addReasons(mapdoc::Coverage& c, const std::set<std::string>& extra) {
  if (extra.empty()) return;
  c.reasons.insert(c.reasons.end(), extra.begin(), extra.end());
  c.reasons = sortedUnique(std::move(c.reasons));
}

}  // namespace

std::vector<std::string> reasons(const std::vector<const std::map<std::string, int64_t>*>& counts) {
  std::vector<std::string> out;
  for (const auto* m : counts) {
    if (!m) continue;
    for (const auto& [key, n] : *m) {
      if (n > 0) out.push_back(key);
    }
  }
  return sortedUnique(std::move(out));
}

std::string placeholderNameRole(std::string_view name) {
  const std::string n = base::unicode::ToLower(base::unicode::TrimSpace(name));
  for (std::string_view f : {"foo", "demo", "dummy", "fixture", "fixtures", "my-project", "my_project"}) {
    if (n == f) return "fixture";
  }
  if (n == "test" || n == "tests") return "test";
  for (std::string_view e : {"sample", "samples", "example", "examples"}) {
    if (n == e) return "example";
  }
  return "";
}

std::string goModuleDisplayName(std::string_view name) {
  const std::vector<std::string_view> segments = base::Split(base::Trim(name, "/"), "/");
  if (segments.empty()) return "";
  std::string_view last = segments.back();
  if (segments.size() > 1 && last.size() >= 2 && last[0] == 'v' &&
      std::all_of(last.begin() + 1, last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    last = segments[segments.size() - 2];
  }
  if (last.empty() || last == ".") return "";
  return std::string(last);
}

Components BuildComponents(const profile::Report& report) {
  const auto* decl = profile::SectionAs<declarations::Report>(report.declarations);
  const componentmap::ComponentGraph graph = componentmap::Build(decl);
  componentmap::MapResult facts = componentmap::MapFacts(graph);
  settleComponents(facts.Nodes, decl, report.languages);
  return {std::move(facts.Nodes), std::move(facts.Edges), graph.Status == "complete"};
}

base::Result<mapdoc::Document> Build(const profile::Report* report, const Inputs& in) {
  return Build(base::Context::Background(), report, in);
}

base::Result<mapdoc::Document> Build(const base::Context& ctx, const profile::Report* report, const Inputs& in) {
  const auto* disc = report ? profile::SectionAs<discovery::Report>(report->discovery) : nullptr;
  if (!disc) return kErrNoDiscovery;
  const auto* decl = profile::SectionAs<declarations::Report>(report->declarations);
  Withheld withheld;

  mapdoc::Document doc = mapdoc::New();
  doc.status = mapdoc::CoverageStatus::kUnknown;
  // A scan that states no mode a map knows makes no valid map: refused as Validate words it.
  const std::optional<mapdoc::SourceMode> mode = mapdoc::ParseWord<mapdoc::SourceMode>(disc->source.mode);
  if (!mode) {
    return base::WrapWithText(mapdoc::kErrInvalidMapDocument,
                              "invalid map document: source mode must be git or directory");
  }
  doc.source.mode = *mode;
  if (doc.source.mode == mapdoc::SourceMode::kGit) {
    doc.source.tree = disc->source.tree;
    doc.source.revision = in.Revision.empty() ? "HEAD" : in.Revision;
    doc.source.commit = in.Commit;
    doc.coverage.push_back({mapdoc::questions::kSourceBinding, ".", {mapdoc::CoverageStatus::kComplete, {}}});
  } else {
    doc.source.digest = in.Digest;
    doc.coverage.push_back({mapdoc::questions::kSourceBinding, ".",
                            in.Binding ? *in.Binding
                                       : mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown,
                                                          {"live_directory_has_no_full_content_digest"}}});
  }
  mapdoc::Coverage content = contentQuestion(*report, *disc);

  // Content nodes, then the nodes of referenced artifacts that the inventory does not already hold.
  doc.nodes = contentNodes(*report, &withheld);
  std::unordered_set<std::string> ids;
  for (const mapdoc::Node& n : doc.nodes) ids.insert(n.id);
  for (mapdoc::Node& n : artifactReferenceNodes(decl)) {
    if (ids.insert(n.id).second) doc.nodes.push_back(std::move(n));
  }
  std::vector<mapdoc::Node> trees = summarizedTreeNodes(*report, &withheld);
  // What the content observers withheld belongs to the content question, which the language nodes repeat.
  addReasons(content, withheld.content);
  doc.coverage.push_back({mapdoc::questions::kContent, ".", content});
  for (mapdoc::Node& n : languageNodes(report->languages, content)) doc.nodes.push_back(std::move(n));
  for (mapdoc::Node& n : trees) doc.nodes.push_back(std::move(n));

  if (ctx.Done()) return ctx.Err();
  Components made;
  if (!in.Prepared) made = BuildComponents(*report);
  Components& facts = in.Prepared ? *in.Prepared : made;
  if (ctx.Done()) return ctx.Err();
  // Room for the components and for a node and a few edges per declared deployable, so that the lists are not
  // moved over and over as they grow.
  const size_t definitions = in.Deployables ? in.Deployables->Definitions.size() : 0;
  doc.nodes.reserve(doc.nodes.size() + facts.Nodes.size() + definitions);
  doc.edges.reserve(doc.edges.size() + facts.Edges.size() + 2 * definitions);
  for (mapdoc::Node& n : facts.Nodes) doc.nodes.push_back(std::move(n));
  for (mapdoc::Edge& e : facts.Edges) doc.edges.push_back(std::move(e));

  addArtifactReferenceEdges(doc, decl, &withheld);
  mapdoc::Coverage components{mapdoc::CoverageStatus::kPartial, {"bounded_declaration_catalog"}};
  if (!facts.GraphComplete) {
    components.reasons.push_back("declarations_incomplete_or_local_references_unresolved");
  }
  addReasons(components, withheld.components);
  doc.coverage.push_back({mapdoc::questions::kComponents, ".", std::move(components)});
  doc.coverage.push_back(
      {mapdoc::questions::kDeployables, ".", {mapdoc::CoverageStatus::kUnknown, {"native_observation_unavailable"}}});
  doc.coverage.push_back(
      {mapdoc::questions::kInterfaces, ".", {mapdoc::CoverageStatus::kUnknown, {"native_observation_unavailable"}}});
  doc.coverage.push_back(
      {mapdoc::questions::kCapabilities, ".", {mapdoc::CoverageStatus::kUnknown, {"native_observation_unavailable"}}});
  doc.coverage.push_back(
      {mapdoc::questions::kPackages, ".", {mapdoc::CoverageStatus::kUnknown, {"no_package_report_attached"}}});
  doc.coverage.push_back(
      {mapdoc::questions::kRouting, ".", {mapdoc::CoverageStatus::kUnknown, {"no_route_plan_evaluated"}}});
  doc.coverage.push_back(
      {mapdoc::questions::kAnalyzerCoverage, ".", {mapdoc::CoverageStatus::kUnknown, {"no_analyzer_report_attached"}}});

  if (ctx.Done()) return ctx.Err();
  if (in.Deployables) {
    // The component roots are asked before the deployables join the map; no pass below adds a component. The
    // index's other views read `doc.nodes`, which grows from here on, so only the root view is used.
    const mapdoc::OwnerIndex owners(doc.nodes);
    const RootIndex& roots = owners.componentRoots();
    addDeployables(ctx, doc, *in.Deployables, roots, in.Intent, &withheld.deployables);
    if (ctx.Done()) return ctx.Err();
    addProcfileEdges(doc, *in.Deployables);
    addAspireDeclaredRuns(doc, *in.Deployables, decl);
    addWorkflowComponentEdges(doc, *in.Deployables, roots);
    for (mapdoc::QuestionCoverage& q : doc.coverage) {
      if (q.question == mapdoc::questions::kDeployables && q.scope == ".") addReasons(q.coverage, withheld.deployables);
    }
  }

  if (ctx.Done()) return ctx.Err();
  if (in.Intent) {
    addIntent(ctx, doc, *in.Intent, &withheld);
    if (ctx.Done()) return ctx.Err();
    for (mapdoc::QuestionCoverage& q : doc.coverage) {
      if ((q.question == mapdoc::questions::kInterfaces || q.question == mapdoc::questions::kCapabilities) &&
          q.scope == ".") {
        addReasons(q.coverage, withheld.intent);
      }
    }
  }

  doc.nodes.insert(doc.nodes.end(), in.ExtraNodes.begin(), in.ExtraNodes.end());
  doc.edges.insert(doc.edges.end(), in.ExtraEdges.begin(), in.ExtraEdges.end());
  coverageledger::Reconcile(doc);
  if (ctx.Done()) return ctx.Err();

  doc.status = mapdoc::CoverageStatus::kComplete;
  for (const mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.coverage.status != mapdoc::CoverageStatus::kComplete) doc.status = mapdoc::CoverageStatus::kPartial;
  }
  // Every node and edge the observers made came from NewNode or NewEdge, and no pass changes the fields an id is
  // made of afterwards, so those ids are the ones the fields give and are not hashed again; the caller's extra
  // records are appended untested, and with them every id is verified.
  if (!in.ExtraNodes.empty() || !in.ExtraEdges.empty()) return mapdoc::Normalize(ctx, std::move(doc), in.Workers);
  return mapdoc::NormalizeWithFreshIDs(ctx, std::move(doc), in.Workers);
}

}  // namespace tovrik::mapbuild

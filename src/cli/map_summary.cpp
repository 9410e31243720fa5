/*
 * Turns a map document into a short plain-text report, from a status line through languages,
 * components and deployables to open questions. One function walks the nodes and edges several
 * times and appends lines to a single string. Sets and maps keyed by node id, filled in the early
 * passes, are read by later sections, so the passes cannot be freely reordered. Node labels are
 * trimmed, escaped for a terminal and shortened before printing. Lists are cut to fixed lengths,
 * and the text is written once it is complete.
 */
#include "cli/map_summary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/quote.h"
#include "base/stream.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "cli/output.h"
#include "deployables/kinds.h"

namespace tovrik::cli {
namespace {

// Counted in characters of the escaped text, not in bytes; the ellipsis of a shortened label comes
// on top.
constexpr size_t kLabelRunes = 96;
constexpr size_t kLanguagesShown = 6;
constexpr size_t kComponentsShown = 4;
constexpr size_t kDeployablesShown = 4;
constexpr size_t kLinksShown = 2;
constexpr size_t kLabelsShown = 4;
constexpr size_t kAnalyzersShown = 6;
constexpr size_t kQuestionsShown = 6;

// The roles a component may have without being listed among the components.
bool HiddenComponentRole(std::string_view role) {
  // Matched by exact spelling. A component with one of these roles is still counted, in the
  // bracketed part of the components line.
  return role == "docs" || role == "test" || role == "example" || role == "fixture" || role == "tooling" ||
         role == "vendored";
}

// Counts path levels by slashes: an empty root or "." is 0, "web" is 1 and "services/api" is 2.
// The text is taken as it stands, so a trailing slash adds a level.
int ComponentDepth(const mapdoc::Node& n) {
  const std::string& root = n.Property("root");
  if (root.empty() || root == ".") return 0;
  return static_cast<int>(std::count(root.begin(), root.end(), '/')) + 1;
}

// The whole text must be a number: "12.5" gives 12.5, but "12.5%" or an empty text gives 0, which
// sorts that language towards the end.
double Percentage(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end) return 0;
  return v;
}

// Stops silently at the limit; a caller that wants a "+N more" note adds it itself. Passing the
// list's own size joins everything.
std::string Join(const std::vector<std::string>& items, size_t limit, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size() && i < limit; ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

// Rounds to one decimal, so 41.26 is shown as " 41.3%". snprintf bounds the write to the buffer
// whatever the number.
std::string Percent(const std::string& name, double pct) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %.1f%%", pct);
  return SafeMapLabel(name) + buf;
}

enum class DeployableClass { kRunnable, kWorkflow, kCluster, kSupporting, kAuxiliary };

// The order of the tests decides. A role other than empty or "primary" makes the node auxiliary
// whatever its kind, and a workflow stays a workflow even under a cluster provider. A service from
// Kubernetes is therefore kCluster, while the same kind from another provider is runnable.
DeployableClass Classify(const mapdoc::Node& n) {
  const std::string& role = n.Property("role");
  const std::string& kind = n.Property("kind");
  const std::string& provider = n.Property("provider");
  if (!role.empty() && role != "primary") return DeployableClass::kAuxiliary;
  namespace dk = deployables::kinds;
  namespace dp = deployables::providers;
  if (kind == dk::kWorkflow) return DeployableClass::kWorkflow;
  // What runs by itself: these kinds; a service unless it is a cluster's object; infrastructure as a Helm chart
  // or a Terraform module.
  static constexpr std::string_view kRunnableKinds[] = {dk::kProcess,       dk::kArchive,   dk::kFunction,
                                                        dk::kWorkload,      dk::kContainer, dk::kContainerTask,
                                                        dk::kContainerBuild};
  const bool cluster_provider = provider == dp::kKubernetes || provider == dp::kTekton;
  if (std::find(std::begin(kRunnableKinds), std::end(kRunnableKinds), kind) != std::end(kRunnableKinds) ||
      (kind == dk::kService && !cluster_provider) ||
      (kind == dk::kInfrastructure && (provider == dp::kHelm || provider == dp::kTerraform))) {
    return DeployableClass::kRunnable;
  }
  return cluster_provider ? DeployableClass::kCluster : DeployableClass::kSupporting;
}

bool Has(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

struct Linked {
  int runs = 0;
  int builds = 0;
};

}  // namespace

// A role can settle the matter alone; otherwise one matching path is enough, even if the node has
// others elsewhere. Roles such as "docs" and "tooling" do not count here.
bool AuxiliaryMapNode(const mapdoc::Node& node) {
  const std::string& role = node.Property("role");
  if (role == "test" || role == "fixture" || role == "example" || role == "vendored") return true;
  for (const std::string& p : node.paths) {
    // Lower-casing lets "Tests/a" match as well. The prefixes apply at the start of the path,
    // while testdata and fixtures are also found deeper: "src/testdata/a" matches, "src/tests/a"
    // does not.
    const std::string lower = base::ToLowerASCII(p);
    for (std::string_view prefix : {"test/", "tests/", "testdata/", "fixtures/", "examples/", "vendor/"}) {
      if (base::HasPrefix(lower, prefix)) return true;
    }
    if (lower.find("/testdata/") != std::string::npos || lower.find("/fixtures/") != std::string::npos) return true;
  }
  return false;
}

std::string SafeMapLabel(std::string_view text) {
  // Escaping comes before measuring, because an escape can be longer than the character it
  // replaces and the limit is meant for what is printed.
  std::string safe = base::TerminalValue(base::unicode::TrimSpace(text));
  if (base::utf8::RuneCount(safe) <= kLabelRunes) return safe;
  size_t at = 0;
  // Steps over whole characters to find the byte position of the cut, so a multi-byte character is
  // not split. The text is known to hold more than 96 characters here, so the loop cannot run off
  // its end.
  for (size_t runes = 0; runes < kLabelRunes; ++runes)
    at += base::utf8::DecodeRune(std::string_view(safe).substr(at)).width;
  safe.resize(at);
  return safe + "…";
}

// Uses the node's name, or the last part of its root when the name is blank or "?". Thus
// "services/api/" becomes "api", "." becomes "(root)", and a root made of slashes alone becomes
// "/".
std::string MapNodeLabel(const mapdoc::Node& node) {
  std::string_view name = base::unicode::TrimSpace(node.name);
  std::string label(name);
  if (name.empty() || name == "?") {
    const std::string& root = node.Property("root");
    if (root.empty() || root == ".") {
      label = "(root)";
    } else {
      const std::string_view trimmed = base::TrimRight(root, "/");
      if (trimmed.empty()) {
        label = "/";
      } else {
        const size_t slash = trimmed.rfind('/');
        label = std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
      }
    }
  }
  return SafeMapLabel(label);
}

namespace {

// What a question's line may depend on besides the question.
struct QuestionFacts {
  // Held by reference, so a value of this type must not outlive the list it was built from; it is
  // made for a single call.
  const std::vector<std::string>& reasons;
  std::string_view source_mode;
  int helm_charts;
};

// A node kind's heading, as a summary line begins with it.
std::string Headed(mapdoc::NodeKind kind) { return std::string(mapdoc::Heading(kind)) + ": "; }

std::string DeployablesLine(const QuestionFacts& f) {
  const std::string heading = Headed(mapdoc::NodeKind::kDeployable);
  // Without unrendered charts there is no number to report, so the general wording is used.
  if (f.helm_charts == 0) return heading + "some build or deployment declarations may be unrecognized";
  return heading + std::to_string(f.helm_charts) + (f.helm_charts == 1 ? " Helm chart" : " Helm charts") +
         " not rendered (templates require evaluation for complete coverage)";
}

std::string SourceBindingLine(const QuestionFacts& f) {
  return f.source_mode == "directory" ? "Source identity: live directory has no full-content digest"
                                      : "Source identity: snapshot could not be fully verified";
}

std::string AnalyzerCoverageLine(const QuestionFacts& f) {
  return Has(f.reasons, "no_analyzer_report_attached")
             ? "Analyzer coverage: no analyzer report attached"
             : "Analyzer coverage: supplied reports do not prove exhaustive coverage";
}

// The line of each question the map records, keyed by the question: a fixed text, or one made from the facts.
// Any other question reads "needs review".
struct QuestionLine {
  std::string_view question;
  std::string_view text;
  // When set, this function supplies the line and the fixed text is ignored, which is why such
  // table rows leave the text empty.
  std::string (*made)(const QuestionFacts&) = nullptr;
};
constexpr QuestionLine kQuestionLines[] = {
    {mapdoc::questions::kContent, "Content: some selected files were omitted or unreadable"},
    {mapdoc::questions::kRouting, "Routing: follow-up plans have not been evaluated"},
    {mapdoc::questions::kPackages, "Packages: no complete package inventory is established"},
    {mapdoc::questions::kComponents, "Components: some project declarations or references may be unresolved"},
    {mapdoc::questions::kInterfaces, "Interfaces: some entry points or contracts may be unrecognized"},
    {mapdoc::questions::kDeployables, "", DeployablesLine},
    {mapdoc::questions::kCapabilities, "Capabilities: some service dependencies may be unrecognized"},
    {mapdoc::questions::kSourceBinding, "", SourceBindingLine},
    {mapdoc::questions::kAnalyzerCoverage, "", AnalyzerCoverageLine},
};

}  // namespace

// Returns the line of the first table row with this question. Scope and status do not enter the
// text, so the same question recorded for two scopes reads alike.
std::string MapCoverageSummary(std::string_view question, std::string_view /*scope*/, mapdoc::CoverageStatus /*status*/,
                               const std::vector<std::string>& reasons, std::string_view source_mode, int helm_charts) {
  for (const QuestionLine& l : kQuestionLines) {
    if (l.question != question) continue;
    return l.made ? l.made({reasons, source_mode, helm_charts}) : std::string(l.text);
  }
  // An unlisted question comes from the document, so it is escaped and shortened first;
  // "new_check" would read "new check: needs review".
  std::string label = SafeMapLabel(question);
  std::replace(label.begin(), label.end(), '_', ' ');
  return label + ": needs review";
}

// Keeps pointers into the document's nodes while it works, so the document must stay unchanged
// during the call. Nothing is written here; the caller receives the complete text.
std::string MapSummaryText(const mapdoc::Document& doc) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };

  // Ids of non-auxiliary nodes of all kinds. The relationship counts use it to drop edges that
  // touch an auxiliary node.
  std::set<std::string> visible;
  std::map<std::string, std::string> component_roles;  // every component node, auxiliary or not
  std::map<std::string, const mapdoc::Node*> visible_components;
  for (const mapdoc::Node& n : doc.nodes) {
    const bool aux = AuxiliaryMapNode(n);
    if (!aux) visible.insert(n.id);
    if (n.kind == mapdoc::NodeKind::kComponent) {
      component_roles[n.id] = n.Property("role");
      if (!aux) visible_components[n.id] = &n;
    }
  }

  line("Directory map: " + base::TerminalValue(Spell(doc.status)) + " (" + base::TerminalValue(Spell(doc.source.mode)) +
       " source)");

  // Languages.
  std::vector<std::pair<std::string, double>> languages;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind == mapdoc::NodeKind::kContent && n.Property("role") == "language_population")
      languages.emplace_back(n.name, Percentage(n.Property("percentage")));
  }
  // Largest share first, with equal shares ordered by name so that they do not depend on the order
  // of nodes in the document.
  std::sort(languages.begin(), languages.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  if (languages.empty()) {
    line("Languages: none observed");
  } else {
    std::vector<std::string> shown;
    for (size_t i = 0; i < languages.size() && i < kLanguagesShown; ++i)
      shown.push_back(Percent(languages[i].first, languages[i].second));
    std::string more;
    // With eight languages, six are shown and this adds " (+2 more)".
    if (languages.size() > kLanguagesShown)
      more = " (+" + std::to_string(languages.size() - kLanguagesShown) + " more)";
    line("Languages: " + Join(shown, kLanguagesShown, ", ") + more);
  }

  // Counts, and the declared runs and builds of the counted relationships.
  int populations = 0;
  int packages = 0;
  for (const mapdoc::Node& n : doc.nodes) {
    // Populations and packages are counted over the whole document, auxiliary nodes included,
    // unlike the relationships below.
    if (n.kind == mapdoc::NodeKind::kContent && n.Property("scope") == "inventory_population") ++populations;
    if (n.kind == mapdoc::NodeKind::kPackage) ++packages;
  }
  int relationships = 0;
  int runs = 0;
  int builds = 0;
  std::map<std::string, Linked> linked;
  for (const mapdoc::Edge& e : doc.edges) {
    // Both ends must be visible. An edge to an id that is not in the document is dropped by the
    // same test.
    if (!visible.count(e.from) || !visible.count(e.to)) continue;
    ++relationships;
    if (e.type == mapdoc::EdgeType::kRuns) {
      ++runs;
      // Credited to the node the edge starts from; these totals later rank the deployables.
      ++linked[e.from].runs;
    } else if (e.type == mapdoc::EdgeType::kBuilds) {
      ++builds;
      ++linked[e.from].builds;
    }
  }
  line("Content populations: " + std::to_string(populations) + "   Relationships: " + std::to_string(relationships) +
       "   Packages: " + std::to_string(packages));
  line("Relationship declarations: " + std::to_string(runs) + " runs, " + std::to_string(builds) + " builds");

  // Components.
  std::vector<const mapdoc::Node*> candidates;
  std::map<std::string, int> hidden;
  std::map<std::string, int> ecosystems;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind != mapdoc::NodeKind::kComponent) continue;
    const std::string& role = n.Property("role");
    // Tested before the role list, so a component hidden for its path is counted under whatever
    // role it has, or under "other" if it has none.
    if (AuxiliaryMapNode(n)) {
      ++hidden[role.empty() ? "other" : role];
    } else if (HiddenComponentRole(role)) {
      ++hidden[role];
    } else {
      candidates.push_back(&n);
      const std::string& eco = n.Property("ecosystem");
      ++ecosystems[eco.empty() ? "other" : eco];
    }
  }
  std::string hidden_part;
  if (!hidden.empty()) {
    std::vector<std::string> parts;
    for (const auto& [role, count] : hidden) parts.push_back(std::to_string(count) + " " + base::TerminalValue(role));
    hidden_part = " (+" + Join(parts, parts.size(), ", ") + ")";
  }
  if (candidates.empty()) {
    line(Headed(mapdoc::NodeKind::kComponent) + "0" + hidden_part);
  } else {
    std::vector<std::string> parts;
    for (const auto& [eco, count] : ecosystems) parts.push_back(SafeMapLabel(eco) + " " + std::to_string(count));
    line(Headed(mapdoc::NodeKind::kComponent) + std::to_string(candidates.size()) + " (" +
         Join(parts, parts.size(), ", ") + ")" + hidden_part);
  }

  struct Listed {
    const mapdoc::Node* node;
    std::string label;
    std::string key;
    std::string root;
  };
  // Labels are computed once here, so that the comparison below does not rebuild them each time.
  std::vector<std::pair<const mapdoc::Node*, std::string>> ordered;
  for (const mapdoc::Node* n : candidates) ordered.emplace_back(n, MapNodeLabel(*n));
  // Shallow components come first, which the folding step below relies on: an outer root has to be
  // recorded before the roots inside it are examined. Components equal in depth, label and root
  // keep their document order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    const int da = ComponentDepth(*a.first);
    const int db = ComponentDepth(*b.first);
    if (da != db) return da < db;
    if (a.second != b.second) return a.second < b.second;
    return a.first->Property("root") < b.first->Property("root");
  });
  std::map<std::string, std::vector<std::string>> roots_by_key;
  std::vector<Listed> listed;
  for (const auto& [node, label] : ordered) {
    // The zero character keeps label and ecosystem apart, so "ab" with "c" and "a" with "bc" give
    // different keys.
    std::string key = label + '\0' + node->Property("ecosystem");
    const std::string& raw_root = node->Property("root");
    std::string root = raw_root.empty() ? "." : base::path::Clean(raw_root);
    std::vector<std::string>& seen = roots_by_key[key];
    bool covered = false;
    for (const std::string& earlier : seen) {
      // A component at or below an already listed root with the same label and ecosystem is folded
      // into it. Two components labelled "api" at "services/api" and "services/api/v2" give one
      // entry, though both remain in the total printed above.
      if (base::path::Within(root, earlier)) covered = true;
    }
    if (covered) continue;
    seen.push_back(root);
    // `seen` was looked up with the key and has its own copy of the root, so both strings can be
    // moved away now.
    listed.push_back(Listed{node, label, std::move(key), std::move(root)});
  }
  for (size_t i = 0; i < listed.size() && i < kComponentsShown; ++i) {
    const Listed& c = listed[i];
    std::string label = c.label;
    // Done in a second loop because the roots for a key must be complete: the first of two
    // components with the same label needs its root shown as much as the second.
    if (roots_by_key[c.key].size() > 1) label += " (" + (c.root == "." ? std::string("(root)") : c.root) + ")";
    line("  " + SafeMapLabel(label) + " [" + SafeMapLabel(c.node->Property("ecosystem")) + "]");
  }
  if (listed.size() > kComponentsShown)
    line("  (+" + std::to_string(listed.size() - kComponentsShown) + " more components)");

  // Deployables.
  std::vector<const mapdoc::Node*> runnable;
  std::vector<const mapdoc::Node*> workflows;
  int deployables = 0;
  int cluster = 0;
  int supporting = 0;
  int auxiliary = 0;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind != mapdoc::NodeKind::kDeployable || AuxiliaryMapNode(n)) continue;
    // The total covers all the classes below, so the amounts in brackets are shares of it and not
    // additions to it.
    ++deployables;
    switch (Classify(n)) {
      case DeployableClass::kRunnable: runnable.push_back(&n); break;
      case DeployableClass::kWorkflow: workflows.push_back(&n); break;
      case DeployableClass::kCluster: ++cluster; break;
      case DeployableClass::kSupporting: ++supporting; break;
      case DeployableClass::kAuxiliary: ++auxiliary; break;
    }
  }
  std::vector<std::string> suffix;
  // Workflows go in brackets when there is something runnable to list. Otherwise they are
  // themselves the list further down, and a note would repeat them.
  if (!runnable.empty() && !workflows.empty())
    suffix.push_back("+" + std::to_string(workflows.size()) + " CI workflows");
  if (cluster > 0) suffix.push_back("+" + std::to_string(cluster) + " cluster resources");
  if (supporting > 0) suffix.push_back("+" + std::to_string(supporting) + " supporting declarations");
  if (auxiliary > 0) suffix.push_back("+" + std::to_string(auxiliary) + " tooling, test or example");
  line(Headed(mapdoc::NodeKind::kDeployable) + std::to_string(deployables) +
       (suffix.empty() ? std::string() : " (" + Join(suffix, suffix.size(), ", ") + ")"));

  std::map<std::string, std::vector<std::string>> links;
  for (const mapdoc::Edge& e : doc.edges) {
    if (e.type != mapdoc::EdgeType::kBuilds && e.type != mapdoc::EdgeType::kRuns) continue;
    // Only links to visible components get a text. An edge to some other visible node still counts
    // in the ranking but shows no arrow.
    auto it = visible_components.find(e.to);
    if (it != visible_components.end())
      links[e.from].push_back(std::string(mapdoc::Spell(e.type)) + " " + MapNodeLabel(*it->second));
  }
  struct ShownDeployable {
    const mapdoc::Node* node;
    std::string label;
    Linked counts;
  };
  std::vector<ShownDeployable> shown;
  // Workflows stand in when nothing is runnable, so a repository with CI definitions alone still
  // gets a list.
  for (const mapdoc::Node* n : runnable.empty() ? workflows : runnable) {
    auto it = linked.find(n->id);
    shown.push_back(ShownDeployable{n, MapNodeLabel(*n), it == linked.end() ? Linked{} : it->second});
  }
  // Most links first, then more runs, then label. The id settles the remaining ties, which
  // std::sort would otherwise leave in no fixed order.
  std::sort(shown.begin(), shown.end(), [](const ShownDeployable& a, const ShownDeployable& b) {
    const int ta = a.counts.runs + a.counts.builds;
    const int tb = b.counts.runs + b.counts.builds;
    if (ta != tb) return ta > tb;
    if (a.counts.runs != b.counts.runs) return a.counts.runs > b.counts.runs;
    if (a.counts.builds != b.counts.builds) return a.counts.builds > b.counts.builds;
    if (a.label != b.label) return a.label < b.label;
    return a.node->id < b.node->id;
  });
  for (size_t i = 0; i < shown.size() && i < kDeployablesShown; ++i) {
    std::string link_text;
    auto it = links.find(shown[i].node->id);
    if (it != links.end()) {
      // Sorted in a copy so that the two links shown do not depend on edge order; further links
      // are left out without a note.
      std::vector<std::string> sorted = it->second;
      std::sort(sorted.begin(), sorted.end());
      link_text = " → " + Join(sorted, kLinksShown, ", ");
    }
    line("  " + shown[i].label + " [" + SafeMapLabel(shown[i].node->Property("kind")) + "]" + link_text);
  }
  if (shown.size() > kDeployablesShown)
    line("  (+" + std::to_string(shown.size() - kDeployablesShown) + " more runnable deployables)");

  // Interfaces and capabilities of the primary content.
  for (const mapdoc::NodeKind kind : {mapdoc::NodeKind::kInterface, mapdoc::NodeKind::kCapability}) {
    // A set both sorts the labels and merges equal ones, so the "more" figure below counts
    // distinct labels rather than nodes.
    std::set<std::string> labels;
    for (const mapdoc::Node& n : doc.nodes) {
      if (n.kind != kind || AuxiliaryMapNode(n)) continue;
      auto owner = component_roles.find(n.Property("owning_component"));
      // Drops entries whose owning component has a role other than "primary", for example "docs".
      // An entry with no known owner, or an owner without a role, stays.
      if (owner != component_roles.end() && !owner->second.empty() && owner->second != "primary") continue;
      labels.insert(MapNodeLabel(n));
    }
    if (labels.empty()) {
      line(Headed(kind) + "none observed");
      continue;
    }
    const std::vector<std::string> sorted(labels.begin(), labels.end());
    std::string more;
    if (sorted.size() > kLabelsShown) more = " (+" + std::to_string(sorted.size() - kLabelsShown) + " more)";
    line(Headed(kind) + Join(sorted, kLabelsShown, ", ") + more);
  }

  // What could run next, and what was attached.
  std::set<std::string> next;
  for (const mapdoc::AnalyzerCoverageEntry& a : doc.analyzer_coverage) {
    // Needs both conditions: the analyzer is expected to apply, and it was not run. A tool listed
    // several times appears once.
    if (a.expected_applicable && a.not_covered == mapdoc::NotCovered::kNotRun) next.insert(base::TerminalValue(a.tool));
  }
  if (!next.empty())
    line("Possible next analyzers: " + Join(std::vector<std::string>(next.begin(), next.end()), kAnalyzersShown, ", "));
  line("Attached provider runs: " + std::to_string(doc.coverage_ledger.size()));

  // Uncertain questions.
  int helm = 0;
  for (const mapdoc::Node& n : doc.nodes) {
    // Counts partially covered deployables that give this reason, auxiliary ones included; the
    // number feeds the deployables line among the open questions.
    if (n.kind == mapdoc::NodeKind::kDeployable && n.coverage.status == mapdoc::CoverageStatus::kPartial &&
        Has(n.coverage.reasons, "helm_templates_not_rendered"))
      ++helm;
  }
  std::vector<std::string> uncertain;
  for (const mapdoc::QuestionCoverage& q : doc.coverage) {
    // Anything short of complete coverage is listed, so partial and unknown are treated the same.
    if (q.coverage.status == mapdoc::CoverageStatus::kComplete) continue;
    uncertain.push_back(
        MapCoverageSummary(q.question, q.scope, q.coverage.status, q.coverage.reasons, Spell(doc.source.mode), helm));
  }
  // Sorted by finished text, so when there are more than six lines it is the alphabetically last
  // ones that are folded into the count.
  std::sort(uncertain.begin(), uncertain.end());
  if (!uncertain.empty()) {
    line("Still uncertain:");
    for (size_t i = 0; i < uncertain.size() && i < kQuestionsShown; ++i) line("  " + uncertain[i]);
    if (uncertain.size() > kQuestionsShown)
      line("  (+" + std::to_string(uncertain.size() - kQuestionsShown) + " more questions)");
  }
  line("Use --json for evidence and full coverage details.");
  return out;
}

// The summary is built in full before the stream is touched; a failed write comes back as the
// returned error.
base::Error WriteMapSummary(std::ostream& out, const mapdoc::Document& doc) {
  return WriteWhole(out, MapSummaryText(doc));
}

}  // namespace tovrik::cli

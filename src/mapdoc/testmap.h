// Generated map documents for tests and benchmarks: valid maps of any size, drawn from a seed, with every record
// kind, optional member and vocabulary in use. Header-only so that the library does not carry it.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc::testing {

// Sizes and switches for GenerateMap. The per-node counts apply to the drawn nodes only: one
// tool-run node is added on top when nodes is above zero, and the ledger and question coverage do
// not scale with the shape.
struct MapShape {
  size_t nodes = 50;
  // Multiplied by nodes and truncated, so 3 nodes at 0.5 give one edge.
  double edges_per_node = 1;
  // Must stay above zero for a valid map with nodes, since Validate rejects a node without
  // evidence.
  size_t evidence_per_node = 2;
  size_t facts_per_node = 1;
  size_t properties_per_node = 3;
  bool spans = true;         // evidence may carry a span
  bool second_paths = true;  // a third of the nodes get a second path
};

// Every choice comes from one generator, so adding, removing or reordering a draw changes
// everything drawn after it for the same seed. Lists are left in the order they were made, not
// sorted.
inline Document GenerateMap(uint64_t seed, const MapShape& shape = MapShape()) {
  std::mt19937_64 rng(seed);
  auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
  // No word holds a slash, so each can serve as one segment of a clean relative path. The
  // non-ASCII words and the one with markup characters exercise text encoding and escaping.
  static constexpr std::string_view kWords[] = {"alpha", "beta", "gamma", "svc", "api",          "caf\xc3\xa9",
                                                "web",   "core", "lib",   "cmd", "\xe6\x97\xa5", "x<y>&z"};
  auto word = [&] { return std::string(pick(kWords)); };
  // provider_reported is absent because Validate accepts that basis only with a provider; the
  // evidence lambda sets it itself.
  static constexpr std::string_view kRuleBases[] = {"declared_config", "code_syntax", "resolved_reference",
                                                    "rule_inferred", "filename_hint"};
  // Only sources that are valid on every record: directory evidence is limited to content nodes,
  // and documentation sources to content nodes with the documentation role.
  static constexpr std::string_view kSources[] = {"file", "configuration", "code"};
  static constexpr NodeKind kKinds[] = {NodeKind::kComponent,  NodeKind::kDeployable, NodeKind::kInterface,
                                        NodeKind::kCapability, NodeKind::kPackage,    NodeKind::kContent};

  Document d = New();
  d.status = static_cast<CoverageStatus>(rng() % std::size(kCoverageStatuses));
  d.source.mode = SourceMode::kGit;
  d.source.revision = "refs/heads/main";
  d.source.tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  d.source.commit = "0123456789abcdef0123456789ABCDEF01234567";
  for (std::string_view q : questions::kRecorded) {
    // Starts as partial with reasons, since any status but complete needs at least one; the next
    // line may replace the whole value.
    QuestionCoverage c{std::string(q), ".", {CoverageStatus::kPartial, {"reason-" + word(), "limit"}}};
    if (rng() % 2) c.coverage = {CoverageStatus::kComplete, {}};
    d.coverage.push_back(c);
  }
  // A second entry for this question is no duplicate, because question and scope together form the
  // key.
  d.coverage.push_back({questions::kComponents, "services/" + word(), {CoverageStatus::kUnknown, {"unavailable"}}});

  // The flag picks basis and producer together, so each evidence has exactly one of rule and
  // provider.
  auto evidence = [&](bool provider) {
    Evidence e;
    e.basis = provider ? "provider_reported" : std::string(pick(kRuleBases));
    e.path = "src/" + word() + "/" + word() + std::to_string(rng() % 1000) + ".go";
    e.source_kind = pick(kSources);
    if (shape.spans && rng() % 2) {
      // Lines start at 1 and the end is 0 to 39 lines later, so a span never ends on an earlier
      // line. Columns are drawn separately: on a single line the end column can be below the start
      // column, which Validate accepts.
      int64_t line = 1 + static_cast<int64_t>(rng() % 5000);
      e.span = Span{line, static_cast<int64_t>(rng() % 3), line + static_cast<int64_t>(rng() % 40),
                    static_cast<int64_t>(rng() % 3)};
    }
    Producer p{(provider ? "semgrep" : "tovrik/" + word()), "1." + std::to_string(rng() % 3) + ".0"};
    if (provider) {
      e.provider = p;
    } else {
      e.rule = p;
    }
    return e;
  };

  // Ids of the component nodes, the only nodes that analyzer coverage may refer to.
  std::vector<std::string> components;
  for (size_t i = 0; i < shape.nodes; ++i) {
    NodeKind kind = kKinds[rng() % std::size(kKinds)];
    // The index keeps paths, and so node ids, distinct when words repeat, as in
    // services/web-7/api.json.
    std::vector<std::string> paths = {"services/" + word() + "-" + std::to_string(i) + "/" + word() + ".json"};
    if (shape.second_paths && rng() % 3 == 0) paths.push_back("services/" + word() + "-" + std::to_string(i));
    Node n = NewNode(kind, paths, rng() % 4 == 0 ? word() : "");
    if (rng() % 3) n.name = word() + " " + std::to_string(i);
    n.coverage =
        rng() % 2 ? Coverage{CoverageStatus::kComplete, {}} : Coverage{CoverageStatus::kPartial, {"limit", word()}};
    bool providerOnly = rng() % 10 == 0;
    for (size_t k = 0; k < shape.evidence_per_node; ++k) n.evidence.push_back(evidence(providerOnly));
    for (size_t k = 0; k < shape.properties_per_node; ++k) n.properties[word() + std::to_string(k)] = word();
    // A value with a leading slash passes as a property only under the key route.
    if (kind == NodeKind::kInterface) n.properties["route"] = "/api/" + word();
    for (size_t k = 0; k < shape.facts_per_node; ++k) {
      Fact f;
      f.kind = rng() % 2 ? "declared_requirement" : "qualified_local_reference";
      f.name = word();
      if (rng() % 2) f.value = "^" + std::to_string(rng() % 10) + ".0";
      if (rng() % 3 == 0) f.state = "declared";
      if (rng() % 4 == 0) f.condition = "os == linux";
      if (rng() % 2) f.properties["scope"] = word();
      f.coverage = {CoverageStatus::kComplete, {}};
      f.evidence.push_back(evidence(rng() % 5 == 0));
      n.facts.push_back(f);
    }
    // The id has to be copied before the node is moved on the next line.
    if (kind == NodeKind::kComponent) components.push_back(n.id);
    d.nodes.push_back(std::move(n));
  }
  if (shape.nodes > 0) {
    Node run = NewNode(NodeKind::kToolRun, {"."}, "semgrep");
    run.coverage = {CoverageStatus::kComplete, {}};
    run.evidence.push_back(evidence(true));
    d.nodes.push_back(run);
  }
  size_t edges = static_cast<size_t>(static_cast<double>(shape.nodes) * shape.edges_per_node);
  for (size_t i = 0; i < edges && d.nodes.size() > 1; ++i) {
    // Both ends are drawn independently, so an edge may join a node to itself or touch the tool
    // run.
    const Node& from = d.nodes[rng() % d.nodes.size()];
    const Node& to = d.nodes[rng() % d.nodes.size()];
    // The index as discriminator separates edges that share type and ends.
    Edge e = NewEdge(static_cast<EdgeType>(rng() % std::size(kEdgeTypes)), from.id, to.id, std::to_string(i));
    e.coverage =
        rng() % 2 ? Coverage{CoverageStatus::kComplete, {}} : Coverage{CoverageStatus::kUnknown, {"unresolved"}};
    e.evidence.push_back(evidence(e.type == EdgeType::kAnalyzedBy));
    if (rng() % 2) e.properties["declaration_kind"] = word();
    d.edges.push_back(std::move(e));
  }
  for (size_t i = 0; i < 3; ++i) {
    CoverageLedgerEntry l{"semgrep",
                          "sarif",
                          i == 0 ? "." : "services/" + word(),
                          static_cast<LedgerBinding>(rng() % std::size(kLedgerBindings)),
                          rng() % 2 == 0,
                          {"src/b.go", "src/a.go"},
                          "ran",
                          i == 1 ? "" : "exit 0"};
    d.coverage_ledger.push_back(l);
  }
  // Tallies entries by reason as they are added, because Validate requires the blind spots to
  // match these counts exactly and to omit no reason.
  std::map<NotCovered, int64_t> blind;
  auto account = [&](const std::string& component, size_t k) {
    AnalyzerCoverageEntry a{component,
                            k % 2 ? "Go" : "C#",
                            static_cast<LanguageBasis>(rng() % std::size(kLanguageBases)),
                            "tool" + std::to_string(k),
                            "1.0.0",
                            "builtin",
                            rng() % 2 == 0,
                            rng() % 2 == 0,
                            {"src/z.go", "src/a.go"},
                            static_cast<NotCovered>(rng() % std::size(kNotCoveredValues)),
                            "reason-" + word()};
    ++blind[a.not_covered];
    d.analyzer_coverage.push_back(a);
  };
  // Validate accepts the id repository without a node; the differing k gives the two entries
  // different languages and tools, hence different keys.
  account("repository", 0);
  account("repository", 1);
  for (size_t i = 0; i < components.size() && i < 20; ++i) account(components[i], i);
  for (const auto& [reason, count] : blind) d.analyzer_blind_spots.push_back({reason, count});
  return d;
}

}  // namespace tovrik::mapdoc::testing

/*
 * Runs small directed graphs through the component and cycle searches and compares whole results,
 * order included. Adjacency lists are checked directly on one graph, and a long ring tests depth.
 * Each graph is built from a set of edges, so duplicates never reach FromEdges.
 */
#include "base/graph_components.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace tovrik::base {
namespace {

using Lists = std::vector<std::vector<size_t>>;
using Edges = std::set<std::pair<size_t, size_t>>;

TEST(GraphComponents, Cases) {
  struct Case {
    const char* name;
    size_t nodes;
    Edges edges;
    Lists weak;
    Lists cycles;
  };
  // A node without a self edge or a cycle shows up in weak but not in cycles, as node 2 does in
  // "two-cycle and a tail".
  const Case cases[] = {
      {"empty", 0, {}, {}, {}},
      {"lone nodes", 3, {}, {{0}, {1}, {2}}, {}},
      {"chain", 3, {{0, 1}, {1, 2}}, {{0, 1, 2}}, {}},
      {"edges against the numbering", 3, {{2, 0}, {1, 0}}, {{0, 1, 2}}, {}},
      {"self edge", 2, {{1, 1}}, {{0}, {1}}, {{1}}},
      {"two-cycle and a tail", 4, {{0, 1}, {1, 0}, {1, 2}}, {{0, 1, 2}, {3}}, {{0, 1}}},
      {"cycles found late come in node order",
       6,
       {{5, 3}, {3, 5}, {0, 4}, {4, 2}, {2, 0}, {1, 1}},
       {{0, 2, 4}, {1}, {3, 5}},
       {{0, 2, 4}, {1}, {3, 5}}},
      {"two cycles joined one way", 4, {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 2}}, {{0, 1, 2, 3}}, {{0, 1}, {2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Digraph g = Digraph::FromEdges(c.nodes, c.edges);
    EXPECT_EQ(WeakComponents(g), c.weak);
    EXPECT_EQ(Cycles(g), c.cycles);
  }
}

TEST(GraphComponents, AdjacencyListsAreSortedBothWays) {
  // Each edge has its reverse here, so both tables hold the same lists.
  const Digraph g = Digraph::FromEdges(3, {{2, 0}, {0, 2}, {0, 1}, {1, 0}});
  EXPECT_EQ(g.outgoing, (Lists{{1, 2}, {0}, {0}}));
  EXPECT_EQ(g.incoming, (Lists{{1, 2}, {0}, {0}}));
}

// A ring of 200,000 nodes is one component and one cycle: the passes keep their own stacks, not the call stack.
TEST(GraphComponents, LongRingNeedsNoRecursion) {
  const size_t n = 200000;
  Edges edges;
  // The modulo closes the ring: the last edge runs from 199999 to 0.
  for (size_t i = 0; i < n; ++i) edges.emplace(i, (i + 1) % n);
  const Digraph g = Digraph::FromEdges(n, edges);
  const Lists weak = WeakComponents(g);
  const Lists cycles = Cycles(g);
  // ASSERT, because weak[0] must exist for the next check.
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_EQ(weak[0].size(), n);
  ASSERT_EQ(cycles.size(), 1u);
  EXPECT_EQ(cycles[0].size(), n);
  EXPECT_EQ(cycles[0].back(), n - 1);
}

}  // namespace
}  // namespace tovrik::base

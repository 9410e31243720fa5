// The components of a directed graph on the nodes 0..n-1: its weakly connected components and its cycles
// (strongly connected sets with more than one node, or one node with an edge to itself). Both run without
// recursion (breadth-first and explicit-stack depth-first passes), so a long chain of nodes cannot exhaust the
// stack; time and memory are linear in nodes plus edges.
//
//   std::set<std::pair<size_t, size_t>> edges = {{0, 1}, {1, 0}, {2, 2}};
//   base::Digraph g = base::Digraph::FromEdges(4, edges);
//   base::WeakComponents(g);  // {{0, 1}, {2}, {3}}
//   base::Cycles(g);          // {{0, 1}, {2}}
//
// Every list of nodes is sorted; the lists themselves are in the order of their smallest node, so a caller whose
// node numbers follow its sort key gets its records in that order.
#pragma once

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

namespace tovrik::base {

struct Digraph {
  std::vector<std::vector<size_t>> outgoing;  // outgoing[u]: the targets of u's edges, sorted, each once
  std::vector<std::vector<size_t>> incoming;  // incoming[v]: the sources of the edges to v, sorted, each once

  // The graph of `nodes` nodes and the (from, to) edges; every number is below `nodes`.
  static Digraph FromEdges(size_t nodes, const std::set<std::pair<size_t, size_t>>& edges);
  size_t size() const { return outgoing.size(); }
};

std::vector<std::vector<size_t>> WeakComponents(const Digraph& g);
std::vector<std::vector<size_t>> Cycles(const Digraph& g);

}  // namespace tovrik::base

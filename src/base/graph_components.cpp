#include "base/graph_components.h"

#include <algorithm>
#include <cassert>
#include <deque>

namespace tovrik::base {

Digraph Digraph::FromEdges(size_t nodes, const std::set<std::pair<size_t, size_t>>& edges) {
  Digraph g;
  g.outgoing.resize(nodes);
  g.incoming.resize(nodes);
  // The set is ordered by (from, to), so each list fills in ascending order.
  for (const auto& [from, to] : edges) {
    assert(from < nodes && to < nodes);
    g.outgoing[from].push_back(to);
    g.incoming[to].push_back(from);
  }
  return g;
}

std::vector<std::vector<size_t>> WeakComponents(const Digraph& g) {
  const size_t n = g.size();
  std::vector<std::vector<size_t>> out;
  std::vector<bool> seen(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (seen[i]) continue;
    std::vector<size_t> members;
    std::deque<size_t> queue = {i};
    seen[i] = true;
    while (!queue.empty()) {
      const size_t u = queue.front();
      queue.pop_front();
      members.push_back(u);
      for (const auto* list : {&g.outgoing[u], &g.incoming[u]}) {
        for (size_t v : *list) {
          if (!seen[v]) {
            seen[v] = true;
            queue.push_back(v);
          }
        }
      }
    }
    std::sort(members.begin(), members.end());
    out.push_back(std::move(members));
  }
  return out;
}

std::vector<std::vector<size_t>> Cycles(const Digraph& g) {
  // Kosaraju: the finishing order of a depth-first pass over the edges, then the sets reached backwards from
  // each node in reverse finishing order.
  struct Frame {
    size_t node;
    size_t next;
  };
  const size_t n = g.size();
  std::vector<size_t> finished;
  finished.reserve(n);
  std::vector<bool> visited(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (visited[i]) continue;
    std::vector<Frame> stack = {{i, 0}};
    visited[i] = true;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < g.outgoing[f.node].size()) {
        const size_t v = g.outgoing[f.node][f.next++];
        if (!visited[v]) {
          visited[v] = true;
          stack.push_back({v, 0});
        }
      } else {
        finished.push_back(f.node);
        stack.pop_back();
      }
    }
  }
  std::vector<std::vector<size_t>> out;
  std::vector<bool> placed(n, false);
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    if (placed[*it]) continue;
    std::vector<size_t> members;
    std::vector<size_t> stack = {*it};
    placed[*it] = true;
    while (!stack.empty()) {
      const size_t u = stack.back();
      stack.pop_back();
      members.push_back(u);
      for (size_t v : g.incoming[u]) {
        if (!placed[v]) {
          placed[v] = true;
          stack.push_back(v);
        }
      }
    }
    const std::vector<size_t>& self = g.outgoing[members[0]];
    if (members.size() == 1 && !std::binary_search(self.begin(), self.end(), members[0])) continue;
    std::sort(members.begin(), members.end());
    out.push_back(std::move(members));
  }
  std::sort(out.begin(), out.end(),
            [](const std::vector<size_t>& a, const std::vector<size_t>& b) { return a.front() < b.front(); });
  return out;
}

}  // namespace tovrik::base

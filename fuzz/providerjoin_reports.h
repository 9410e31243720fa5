// The check the report-reader fuzz targets share: whatever a report holds, the reader either refuses it with an
// error or returns nodes, edges and entries that keep the map valid once joined.
#pragma once

#include <cstdlib>
#include <string_view>

#include "mapdoc/mapdoc.h"
#include "providerjoin/internal.h"

namespace fuzzjoin {

using namespace tovrik;

// Builds the small fixed map that reports are joined to: two components with a root property, "."
// and "svc", and a deployable without one. Source, coverage and evidence are constants, so the map
// is the same for every input.
inline mapdoc::Document fuzzMap() {
  mapdoc::Document d = mapdoc::New();
  d.source.mode = mapdoc::SourceMode::kGit;
  d.source.revision = "HEAD";
  d.source.tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  d.source.commit = "0123456789abcdef0123456789abcdef01234567";
  d.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kComplete, {}}});
  const auto add = [&](mapdoc::NodeKind kind, std::vector<std::string> paths, const char* root) {
    mapdoc::Node n = mapdoc::NewNode(kind, paths, "");
    if (root) n.properties["root"] = root;
    n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    mapdoc::Evidence e;
    e.basis = "declared_config";
    // The last path serves as the evidence, so the svc component cites svc/go.mod rather than its
    // directory.
    e.path = paths.back();
    e.source_kind = "file";
    e.rule = mapdoc::Producer{"fuzz", "1"};
    n.evidence.push_back(e);
    d.nodes.push_back(n);
  };
  add(mapdoc::NodeKind::kComponent, {"package.json"}, ".");
  add(mapdoc::NodeKind::kComponent, {"svc", "svc/go.mod"}, "svc");
  add(mapdoc::NodeKind::kDeployable, {"svc/Dockerfile"}, nullptr);
  return d;
}

// The base map and its owner index are built once and reused by later inputs. A reader error ends
// the check quietly, and so does a truthy result from deduplication; only what passes both has to
// normalize.
template <typename Reader>
void checkReader(std::string_view bytes, Reader read) {
  static const mapdoc::Document base = fuzzMap();
  const providerjoin::JoinInput in = providerjoin::InputOf(base, false);
  static const providerjoin::internal::OwnerIndex owners(base.nodes);
  auto r = read(base::Context(), std::string(bytes), 3, std::string("attachment:0"), in, owners);
  if (!r.ok()) return;
  providerjoin::internal::qualifyUnbound(*r);
  if (providerjoin::internal::deduplicateResult(*r)) return;
  // Joining into a copy leaves the shared base unchanged, so nodes from one input cannot reach the
  // next.
  mapdoc::Document d = base;
  d.nodes.insert(d.nodes.end(), r->nodes.begin(), r->nodes.end());
  d.edges.insert(d.edges.end(), r->edges.begin(), r->edges.end());
  for (const auto& e : r->entries) d.coverage_ledger.push_back(providerjoin::LedgerEntry(e));
  if (!mapdoc::Normalize(std::move(d)).ok()) std::abort();
}

}  // namespace fuzzjoin

// The map builder: turns one finished scan into a normalised map document.
//
//   mapbuild::Inputs in;
//   in.Revision = "HEAD";
//   in.Deployables = &deployablesReport;   // optional
//   in.Intent = &intentReport;             // optional
//   TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document doc, mapbuild::Build(&report, in));
//
// `Build` fixes the snapshot's identity and how firmly it is bound, gives each of the nine coverage questions its
// first status and reasons, and runs the observers in a fixed order over one growing document: content nodes,
// artifact reference nodes, language nodes, summarised trees, component nodes with their names, roles and
// languages and their edges, artifact reference edges, deployable nodes and edges (with the Dockerfile, Procfile, .NET
// Aspire and workflow edges), intent nodes and edges, the caller's extra nodes and edges,
// the analyzer coverage ledger, the document status; then `mapdoc::Normalize`.
//
// Repository text never makes a build fail: a value the map cannot hold (text that reads as an absolute path,
// control characters, more than 8,192 bytes, a path that is not root-relative, documentation named as evidence of
// a non-documentation statement) is withheld where it is produced, and the reason is recorded on the node
// (a "<key>_withheld" property) or among the reasons of the question the missing statement belongs to. Only the
// caller's extra nodes and edges, appended without any test, can make `Normalize` refuse the document.
//
// `Build` reads only what it is handed: it opens no file, runs nothing, starts no task, takes no lock and keeps no
// state between calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::profile {
struct Report;
}
namespace tovrik::deployables {
struct Report;
}
namespace tovrik::intentmap {
struct Report;
}

namespace tovrik::mapbuild {

inline const base::Error kErrNoDiscovery = base::NewSentinel("map requires a discovery inventory");

// The component nodes (named, given their roles and the root language) and the relationship edges of a scan's
// declared projects, with whether their graph came out complete: the part of the map that reads the report alone,
// so that a caller may make it beside the other inputs (the deployables' and intent reports) and hand it to Build.
struct Components {
  std::vector<mapdoc::Node> Nodes;
  std::vector<mapdoc::Edge> Edges;
  bool GraphComplete = false;
};
Components BuildComponents(const profile::Report& report);

// Everything `Build` reads besides the profile report; every member may be left empty.
struct Inputs {
  std::string Revision;                     // the revision label of a Git source; empty means "HEAD"
  std::string Commit;                       // the commit id of a Git source
  std::optional<mapdoc::Digest> Digest;     // the digest of a directory source
  std::optional<mapdoc::Coverage> Binding;  // how far that digest binds the directory snapshot
  const deployables::Report* Deployables = nullptr;
  const intentmap::Report* Intent = nullptr;
  std::vector<mapdoc::Node> ExtraNodes;  // appended unchanged
  std::vector<mapdoc::Edge> ExtraEdges;  // appended unchanged
  // BuildComponents of the same report, moved into the map; Build makes them itself when this is null.
  Components* Prepared = nullptr;
  // The run's worker setting, which bounds the threads of the normalisation (below 1, the processors).
  int Workers = 0;
};

// The map of one scan. A missing report or discovery section gives kErrNoDiscovery; a document `Normalize`
// refuses gives its error; a cancelled `ctx` gives the context's error (it is looked at between the observers,
// within the long ones record by record, and through normalisation). With an error the document is empty.
base::Result<mapdoc::Document> Build(const base::Context& ctx, const profile::Report* report, const Inputs& inputs);
// Build under a context that is never cancelled.
base::Result<mapdoc::Document> Build(const profile::Report* report, const Inputs& inputs);

}  // namespace tovrik::mapbuild

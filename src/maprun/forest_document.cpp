/*
 * Reduces a root's map to the few facts a summary needs, and writes a finished forest document as
 * JSON. ForestJSON passes the document to a compact writer, which reaches the overload for the
 * document and, through its roots, the overload for one root. The calls' order is the members'
 * order in the output, so moving a line changes the format.
 */
#include "maprun/forest_document.h"

#include <algorithm>
#include <utility>

#include "base/strings.h"

namespace tovrik::maprun {
void SummarizeRootMap(const mapdoc::Document& map, ForestRoot& root) {
  root.components = 0;
  std::vector<std::pair<int64_t, std::string>> languages;
  for (const mapdoc::Node& n : map.nodes) {
    if (n.kind == mapdoc::NodeKind::kComponent) ++root.components;
    if (n.kind != mapdoc::NodeKind::kContent) continue;
    const std::string& language = n.Property("language");
    if (n.Property("role") != "language_population" || language.empty()) continue;
    int64_t bytes = 0;
    // A count that does not parse becomes 0: the language stays in the running but sorts behind
    // those with bytes.
    if (!base::ParseInt64(n.Property("bytes"), &bytes)) bytes = 0;
    languages.emplace_back(bytes, language);
  }
  // Largest first; equal byte counts by name, so the column never depends on the order of the nodes.
  std::sort(languages.begin(), languages.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;
  });
  // Cleared first, so a second call on the same root replaces its languages instead of adding to
  // them.
  root.languages.clear();
  for (auto& [bytes, name] : languages) {
    if (root.languages.size() == kRootLanguages) break;
    root.languages.push_back(std::move(name));
  }
}

void WriteJson(json::Writer& w, const ForestRoot& root) {
  const forest::RootIdentity& id = root.identity;
  json::ObjectWriter o(w);
  o.Field("path", id.Path).Field("kind", id.Kind).Field("head", id.HEAD);
  o.FieldOmitEmpty("commit", id.Commit).FieldOmitEmpty("tree", id.Tree);
  if (id.CommitterTime != 0) o.Field("committer_time", id.CommitterTime);
  o.Field("remotes", id.Remotes);
  o.FieldOmitEmpty("submodule_of", id.SubmoduleOf);
  o.Field("identity_status", id.IdentityStatus).FieldOmitEmpty("identity_reason", id.IdentityReason);
  o.FieldOmitEmpty("map_status", root.mapStatus).FieldOmitEmpty("map_reason", root.mapReason);
  if (root.workingTreeOnlyFiles > 0) o.Field("working_tree_only_files", root.workingTreeOnlyFiles);
  if (root.symlinkFiles > 0) o.Field("symlink_files", root.symlinkFiles);
  if (root.specialFiles > 0) o.Field("special_files", root.specialFiles);
  if (root.map) o.Field("map", *root.map);
}

void WriteJson(json::Writer& w, const ForestDocument& doc) {
  json::ObjectWriter o(w);
  o.Field("schema_version", "1.0.0").Field("kind", "forest").Field("status", doc.status);
  {
    // The inner block closes the source object before the next member of the outer one is written.
    json::ObjectWriter source(o.Key("source"));
    source.Field("mode", "directory").Field("path", ".");
    if (doc.digest) source.Field("digest", *doc.digest);
  }
  o.Field("coverage", doc.coverage);
  o.Field("roots", doc.roots);
  if (!doc.environmentTrees.empty()) o.Field("environment_trees", doc.environmentTrees);
  if (doc.residual) {
    o.Field("residual", *doc.residual);
  } else {
    // The member is written even without a residual, as an empty map.
    o.Field("residual", mapdoc::New());
  }
  const ForestTotals totals = doc.residualTotals.value_or(ForestTotals{});
  // Declared after the outer writer, so it is destroyed first and its object closes inside the
  // outer one.
  json::ObjectWriter residual_totals(o.Key("residual_totals"));
  residual_totals.Field("files", totals.files).Field("bytes", totals.bytes);
}

base::Result<std::string> ForestJSON(const ForestDocument& doc) {
  json::Writer w(json::Style::kCompact);
  w.Write(doc);
  return w.Document();
}

}  // namespace tovrik::maprun

// Definition aggregation: the Terraform files of one directory become the definition of that directory, and the
// cluster resources that describe one object under one component become one definition. Both kinds of aggregate
// keep their first kAggregateEvidence evidence items and count the rest, so that a directory of thousands of
// files gives a node of bounded size.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.h"
#include "mapbuild/deploy.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapbuild {

namespace {

using deployables::Definition;

// The cap is tested against the aggregate's own list, so it holds across all members together:
// once the list is full, a further member with two items only adds 2 to evidenceOmitted.
void keepEvidence(Aggregated& a, const Definition& member) {
  for (const deployables::Evidence& e : member.Evidence) {
    if (a.merged.Evidence.size() < kAggregateEvidence) {
      a.merged.Evidence.push_back(e);
    } else {
      ++a.evidenceOmitted;
    }
  }
}

}  // namespace

// Each entry points into defs instead of copying, so defs must stay alive and must not be resized
// while an entry may still be read through source.
std::vector<Aggregated> aggregationInput(const std::vector<Definition>& defs) {
  std::vector<Aggregated> out(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) out[i].source = &defs[i];
  return out;
}

// Entries of other providers pass through in their order and come first; the directory aggregates
// follow, in the order in which their first files appeared.
std::vector<Aggregated> aggregateTerraformDefs(std::vector<Aggregated> defs) {
  std::vector<Aggregated> out;
  out.reserve(defs.size());
  std::vector<Aggregated> dirs;
  // A position stays right when dirs grows and moves its elements, which a pointer would not.
  std::map<std::string, size_t, std::less<>> at;  // directory -> position in dirs
  for (Aggregated& a : defs) {
    const Definition& d = a.def();
    if (d.Provider != "terraform") {
      out.push_back(std::move(a));
      continue;
    }
    // The directory is both the group key and part of the ID: "net/main.tf" gives
    // "infrastructure:terraform:net#net", and "main.tf" at the root gives
    // "infrastructure:terraform:.#(root)".
    const std::string dir = base::path::Dir(d.Path);
    auto [it, fresh] = at.emplace(dir, dirs.size());
    if (fresh) {
      Aggregated& g = dirs.emplace_back();
      g.merged.Kind = "infrastructure";
      g.merged.Provider = "terraform";
      const std::string_view last = base::path::Base(dir);
      g.merged.Name = last == "." || last.empty() ? "(root)" : std::string(last);
      g.merged.Path = d.Path;
      g.merged.Coverage = d.Coverage;
      g.merged.ID = g.merged.Kind + ":" + g.merged.Provider + ":" + dir + "#" + g.merged.Name;
    }
    Aggregated& g = dirs[it->second];
    keepEvidence(g, d);
    // A member may itself be an aggregate that left evidence out, so its count is carried over.
    g.evidenceOmitted += a.evidenceOmitted;
    g.merged.References.insert(g.merged.References.end(), d.References.begin(), d.References.end());
    // Coverage only goes down: one incomplete member qualifies the whole directory, and a later
    // complete member does not restore it.
    if (d.Coverage != deployables::kCoverageComplete) g.merged.Coverage = std::string(deployables::kCoverageQualified);
  }
  for (Aggregated& g : dirs) out.push_back(std::move(g));
  return out;
}

std::vector<Aggregated> aggregateKubernetesDefs(std::vector<Aggregated> defs, const RootIndex& index) {
  std::vector<Aggregated> out;
  out.reserve(defs.size());
  std::vector<Aggregated> groups;
  std::vector<std::set<std::string, std::less<>>> seenRefs;
  std::map<std::string, size_t, std::less<>> at;  // group key -> position in groups
  for (Aggregated& a : defs) {
    const Definition& d = a.def();
    // Without a K8sKind there is no object to group by, so such a definition passes through
    // unchanged.
    if ((d.Provider != "kubernetes" && d.Provider != "tekton") || d.K8sKind.empty()) {
      out.push_back(std::move(a));
      continue;
    }
    // The component scope is part of the key, so objects of the same kind, name and namespace
    // under different components stay apart.
    const std::string key = mapdoc::JoinKey(
        {d.Provider, d.K8sKind, d.Name, d.Namespace, k8sComponentScope(index, base::path::Dir(d.Path))});
    auto [it, fresh] = at.emplace(key, groups.size());
    if (fresh) {
      Aggregated& g = groups.emplace_back();
      // The remaining fields come from the first member. Evidence, references and count are
      // emptied because that member then goes through the same merging steps as later ones and
      // would otherwise be counted twice.
      g.merged = d;
      g.merged.Evidence.clear();
      g.merged.References.clear();
      g.merged.Count = 0;
      // Grows in step with groups, so one position serves both lists.
      seenRefs.emplace_back();
    }
    Aggregated& g = groups[it->second];
    keepEvidence(g, d);
    g.evidenceOmitted += a.evidenceOmitted;
    for (const deployables::Reference& r : d.References) {
      // A reference is kept once per kind and value, in order of first appearance.
      if (seenRefs[it->second].insert(mapdoc::JoinKey({r.Kind, r.Value})).second) {
        g.merged.References.push_back(r);
      }
    }
    ++g.merged.Count;
    if (d.Coverage != deployables::kCoverageComplete) g.merged.Coverage = std::string(deployables::kCoverageQualified);
  }
  for (Aggregated& g : groups) out.push_back(std::move(g));
  return out;
}

}  // namespace tovrik::mapbuild

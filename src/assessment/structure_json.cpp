// The structural summary's JSON form and the compact costs its evidence bound charges.
#include "assessment/structure.h"
#include "json/writer.h"

namespace tovrik::assessment {

void WriteJson(json::Writer& w, const StructurePopulation& p) {
  json::ObjectWriter o(w);
  o.Field("population", p.population).Field("ecosystem", p.ecosystem).Field("role", p.role).Field("metric", p.metric);
}

void WriteJson(json::Writer& w, const StructureCoverage& c) {
  json::ObjectWriter o(w);
  o.Field("scope", c.scope).Field("ecosystem", c.ecosystem).Field("status", c.status).Field("reasons", c.reasons);
}

void WriteJson(json::Writer& w, const StructureUnresolvedMember& m) {
  json::ObjectWriter o(w);
  o.FieldOmitEmpty("target", m.target)
      .FieldOmitEmpty("value", m.value)
      .Field("state", m.state)
      .Field("resolution", m.resolution)
      .FieldOmitEmpty("reason", m.reason)
      .FieldOmitEmpty("evidence", m.evidence);
}

namespace {

// A group with its member lists written as given, or as null when costed.
void writeGroup(json::Writer& w, const StructureGroup& g, bool lists) {
  json::ObjectWriter o(w);
  o.Field("id", g.id).Field("ecosystem", g.ecosystem).Field("role", g.role).Field("kind", g.kind);
  o.Field("member_count", g.member_count);
  if (lists) {
    o.Field("members", g.members);
  } else {
    o.Key("members").Null();
  }
  o.Field("omitted_members", g.omitted_members).Field("unresolved_member_count", g.unresolved_member_count);
  if (lists) {
    o.Field("unresolved_members", g.unresolved_members);
  } else {
    o.Key("unresolved_members").Null();
  }
  o.Field("omitted_unresolved_members", g.omitted_unresolved_members)
      .Field("membership_coverage", g.membership_coverage);
}

void writeComponent(json::Writer& w, const StructureConnectedComponent& c, bool lists) {
  json::ObjectWriter o(w);
  o.Field("id", c.id).Field("project_count", c.project_count).Field("edge_count", c.edge_count);
  if (lists) {
    o.Field("projects", c.projects);
  } else {
    o.Key("projects").Null();
  }
  o.Field("omitted_projects", c.omitted_projects);
}

template <typename F>
int64_t counted(F write) {
  json::Writer w = json::Writer::Counter();
  write(w);
  if (w.error()) return -1;
  return static_cast<int64_t>(w.size());
}

}  // namespace

void WriteJson(json::Writer& w, const StructureGroup& g) { writeGroup(w, g, true); }

void WriteJson(json::Writer& w, const StructureEdge& e) {
  json::ObjectWriter o(w);
  o.Field("from", e.from)
      .Field("to", e.to)
      .Field("ecosystem", e.ecosystem)
      .Field("kind", e.kind)
      .FieldOmitEmpty("evidence", e.evidence);
}

void WriteJson(json::Writer& w, const StructureQualifiedCount& c) {
  json::ObjectWriter o(w);
  o.Field("ecosystem", c.ecosystem)
      .Field("kind", c.kind)
      .Field("state", c.state)
      .Field("resolution", c.resolution)
      .Field("count", c.count);
}

void WriteJson(json::Writer& w, const StructureConnectedComponent& c) { writeComponent(w, c, true); }

void WriteJson(json::Writer& w, const StructureEntryPoint& e) {
  json::ObjectWriter o(w);
  o.FieldOmitEmpty("project_id", e.project_id)
      .Field("evidence_path", e.evidence_path)
      .Field("ecosystem", e.ecosystem)
      .Field("role", e.role)
      .Field("kind", e.kind)
      .FieldOmitEmpty("name", e.name)
      .FieldOmitEmpty("target", e.target)
      .Field("basis", e.basis)
      .FieldOmitEmpty("reason", e.reason)
      .Field("state", e.state);
}

void WriteJson(json::Writer& w, const StructureDependencies& d) {
  json::ObjectWriter o(w);
  o.Field("projects", d.projects)
      .Field("definite_edges", d.definite_edges)
      .Field("connected_groups", d.connected_groups)
      .Field("connected_groups_with_qualified", d.connected_groups_with_qualified)
      .Field("qualified_references", d.qualified_references)
      .Field("qualified_reference_count", d.qualified_reference_count)
      .Field("omitted_qualified_reference_count", d.omitted_qualified_reference_count)
      .Field("qualified_reference_group_count", d.qualified_reference_group_count)
      .Field("edges", d.edges)
      .Field("components", d.components)
      .Field("omitted_edges", d.omitted_edges)
      .Field("omitted_components", d.omitted_components)
      .Field("omitted_qualified_reference_groups", d.omitted_qualified_reference_groups);
}

void StructureReport::WriteJson(json::Writer& w) const {
  json::ObjectWriter o(w);
  o.Field("populations", populations)
      .Field("coverage", coverage)
      .Field("workspace_groups", workspace_groups)
      .Field("solution_groups", solution_groups)
      .Field("workspace_group_count", workspace_group_count)
      .Field("solution_group_count", solution_group_count)
      .Field("dependencies", dependencies)
      .Field("entry_points", entry_points)
      .Field("entry_point_count", entry_point_count)
      .Field("entry_point_row_count", entry_point_row_count)
      .Field("entry_point_association_count", entry_point_association_count)
      .Field("omitted_workspace_groups", omitted_workspace_groups)
      .Field("omitted_solution_groups", omitted_solution_groups)
      .Field("omitted_entry_points", omitted_entry_points)
      .FieldOmitEmpty("excluded_non_entry_kinds", excluded_non_entry_kinds);
}

namespace internal {

int64_t StructureCost(const StructureGroup& g) {
  return counted([&g](json::Writer& w) { writeGroup(w, g, false); });
}
int64_t StructureCost(const StructureUnresolvedMember& m) {
  return counted([&m](json::Writer& w) { w.Write(m); });
}
int64_t StructureCost(const StructureEdge& e) {
  return counted([&e](json::Writer& w) { w.Write(e); });
}
int64_t StructureCost(const StructureConnectedComponent& c) {
  return counted([&c](json::Writer& w) { writeComponent(w, c, false); });
}
int64_t StructureCost(const StructureEntryPoint& e) {
  return counted([&e](json::Writer& w) { w.Write(e); });
}

}  // namespace internal
}  // namespace tovrik::assessment

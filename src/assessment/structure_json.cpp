// The structural summary's JSON form and the compact costs its evidence bound charges.
#include "assessment/structure.h"
#include "json/writer.h"

namespace tovrik::assessment {

namespace {

// A group with its member lists written as given, or as null when costed.
void writeGroup(json::Writer& w, const StructureGroup& g, bool lists) {
  json::ObjectWriter o(w);
  o.Field("id", g.id).Field("ecosystem", g.ecosystem).Field("role", g.role).Field("kind", g.kind);
  o.Field("member_count", g.member_count);
  if (lists) {
    o.Field("members", g.members);
  } else {
    // The key is still written with a null value, so the cost covers the fixed part of the record
    // without its list entries. Unresolved members have a cost of their own below.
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

// Follows the same split as writeGroup: the project list is written in full for output and as null
// for costing.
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

// Runs the real writing code against a counting writer, so a cost follows any change to the
// format. A writer error yields -1, which callers must tell apart from a size.
template <typename F>
int64_t counted(F write) {
  json::Writer w = json::Writer::Counter();
  write(w);
  if (w.error()) return -1;
  return static_cast<int64_t>(w.size());
}

}  // namespace

void WriteJson(json::Writer& w, const StructureGroup& g) { writeGroup(w, g, true); }

void WriteJson(json::Writer& w, const StructureConnectedComponent& c) { writeComponent(w, c, true); }

// The qualifier is needed, because an unqualified name would find this member function itself.
void StructureReport::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

namespace internal {

// The cost does not include the group's list entries, however many it holds.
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

#include "projects/records.h"

#include "json/writer.h"

namespace tovrik::projects {

void WriteJson(json::Writer& w, const Requirement& r) {
  json::ObjectWriter o(w);
  o.Field("kind", r.Kind).Field("value", r.Value).Field("state", r.State).Field("evidence", r.Evidence);
  o.FieldOmitEmpty("condition", r.Condition);
}

void WriteJson(json::Writer& w, const Reference& r) {
  json::ObjectWriter o(w);
  o.FieldOmitEmpty("target_status", r.TargetStatus).Field("kind", r.Kind).Field("value", r.Value);
  o.FieldOmitEmpty("target", r.Target).Field("state", r.State).Field("evidence", r.Evidence);
  o.FieldOmitEmpty("condition", r.Condition);
}

void WriteJson(json::Writer& w, const Interface& i) {
  json::ObjectWriter o(w);
  o.Field("kind", i.Kind).Field("name", i.Name).FieldOmitEmpty("target", i.Target).Field("state", i.State);
  o.Field("evidence", i.Evidence).FieldOmitEmpty("condition", i.Condition);
  if (i.Line != 0) o.Field("line", i.Line);
}

void WriteJson(json::Writer& w, const Project& p) {
  json::ObjectWriter o(w);
  o.Field("configuration_candidates", p.ConfigurationCandidates).Field("id", p.ID).Field("root", p.Root);
  o.Field("kind", p.Kind).Field("evidence", p.Evidence).Field("requirements", p.Requirements);
  o.Field("references", p.References).Field("files", p.Files).Field("bytes", p.Bytes);
}

void WriteJson(json::Writer& w, const Configuration& c) {
  json::ObjectWriter o(w);
  o.Field("path", c.Path).Field("requirements", c.Requirements).Field("references", c.References);
}

void WriteJson(json::Writer& w, const Counts& c) {
  json::ObjectWriter o(w);
  o.Field("files", c.Files).Field("bytes", c.Bytes);
}

void WriteJson(json::Writer& w, const Role& r) {
  json::ObjectWriter o(w);
  o.Field("name", r.Name).Field("basis", r.Basis).Field("files", r.Count.Files).Field("bytes", r.Count.Bytes);
}

void Report::WriteJson(json::Writer& w) const {
  json::ObjectWriter o(w);
  o.Field("status", Status).Field("source", Source).FieldOmitEmpty("tree", Tree);
  o.Field("attribution", Attribution).Field("max_manifest_bytes", MaxManifestBytes);
  o.Field("projects", Projects).Field("configurations", Configurations).Field("composition", Composition);
  o.Field("unassigned", Unassigned).Field("ambiguous", Ambiguous).Field("omitted_files", OmittedFiles);
  o.Field("diagnostics", Diagnostics);
}

}  // namespace tovrik::projects

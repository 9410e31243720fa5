/*
 * Makes the module records that builders start from and adds diagnostics and metrics to them as
 * entities. presentRecord is the base the unsupported and section records extend; provenanceCheck
 * may afterwards lower a record to observed only, but never raises one. Entities pass through
 * ModuleData::Add, so a repeated identity sets `duplicate`.
 */
#include "comparison/records.h"

#include <vector>

#include "comparison/fields.h"
#include "json/writer.h"

namespace tovrik::comparison {

ModuleData presentRecord(std::string_view status) {
  ModuleData d;
  d.present = true;
  d.status = std::string(status);
  return d;
}

ModuleData unsupportedRecord(std::string_view status, std::string_view reason) {
  ModuleData d = presentRecord(status);
  d.unsupported = true;
  d.AddReason(reason);
  return d;
}

ModuleData sectionRecord(std::string_view status, bool complete, const Table& policy, const Table& metadata) {
  ModuleData d = presentRecord(status);
  d.complete = complete;
  d.observed_only = !complete;
  d.policy = policy;
  d.metadata = metadata;
  return d;
}

void provenanceCheck(ModuleData& d, std::initializer_list<std::string_view> required, std::string_view mode,
                     std::string_view tree, std::string_view reason) {
  // An empty tree matters only in "git" mode, while an empty required value counts in every mode.
  bool missing = mode == "git" && tree.empty();
  for (std::string_view s : required) missing = missing || s.empty();
  if (!missing) return;
  d.complete = false;
  d.observed_only = true;
  d.AddReason(reason);
}

void addDiagnostic(ModuleData& d, const profile::Diagnostic& g) {
  // Two diagnostics with equal path, code and message share one identity. An empty path is left
  // out of the evidence.
  d.Add("diagnostic:" + key({g.Path, g.Code, g.Message}), encoded(g), paths({g.Path}));
}

json::Value writtenMetrics(const profile::MetricsReport& m) {
  json::Writer w;
  json::WriteJson(w, m);
  return readBack(w);
}

void addMetrics(ModuleData& d, const profile::MetricsReport& m, std::string_view prefix) {
  // Must stay a named local, because at and items return references into it.
  const json::Value rows = writtenMetrics(m);
  const std::string p(prefix);
  d.Add(p + "totals", at(rows, "totals"), {});
  const std::vector<json::Value>& languages = items(rows, "languages");
  for (size_t i = 0; i < m.languages.size(); ++i) {
    // Typed row i supplies the identity and JSON row i the value, so the writer must keep the
    // length and order of the list; the same holds for directories and files below.
    d.Add(p + "language:" + key({m.languages[i].language, m.languages[i].grammar}), languages[i], {});
  }
  const std::vector<json::Value>& directories = items(rows, "directories");
  for (size_t i = 0; i < m.directories.size(); ++i) {
    d.Add(p + "directory:" + m.directories[i].path, directories[i], {m.directories[i].path});
  }
  if (!m.files) return;
  const std::vector<json::Value>& files = items(rows, "files");
  for (size_t i = 0; i < m.files->size(); ++i) {
    d.Add(p + "file:" + (*m.files)[i].path, files[i], {(*m.files)[i].path});
  }
}

}  // namespace tovrik::comparison

/*
 * Turns a finished assessment report into the forms other code reads: a flat list of named
 * metrics, JSON, and the byte length of that JSON. It also supplies the shared glossary and a
 * joined key for one sampled relationship. Every function reads its input through const access and
 * keeps no state between calls, apart from the glossary table, which is built once. The
 * whole-section length is obtained by running the report's own `WriteJson` into a counting writer,
 * so a change to the written fields changes the measured length with it.
 */
#include "assessment/report.h"

#include "json/writer.h"

namespace tovrik::assessment {

std::string RelationshipEvidence::Key() const {
  std::string k;
  // Five extra bytes for the separators between six parts. With kind "a", source_project "b",
  // state "x" and the rest empty, the key is 3 + 5 = 8 bytes long.
  k.reserve(kind.size() + source_project.size() + target_path.size() + source_root.size() + target_root.size() +
            state.size() + 5);
  // The target path comes before the source root here, unlike the field and JSON order, so
  // reordering this list changes how keys compare. Empty fields still take their place, which
  // keeps a value in target_path distinct from the same value in source_root.
  for (const std::string* part : {&kind, &source_project, &target_path, &source_root, &target_root, &state}) {
    // The address comparison skips the separator before the first part only. Without separators,
    // "ab" followed by "c" would give the same key as "a" followed by "bc". The NUL is pushed as a
    // character because appending the literal "\0" as a C string would add nothing.
    if (part != &kind) k.push_back('\0');
    k += *part;
  }
  return k;
}

const std::vector<Definition>& Glossary() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference. Initialisation of a local static is thread-safe.
  static const std::vector<Definition> rows = {
      {"inventory_bytes",
       "Logical file bytes count selected regular-file sizes, including lockfiles and data, without archive "
       "expansion."},
      {"inventory_vendored",
       "Vendored files match Linguist's vendor path rules (for example node_modules/, vendor/, dist/, "
       "test/fixtures/, and .github/) or a linguist-vendored attribute. Installed environments outside those "
       "rules, such as .venv, stay in the unvendored remainder."},
      {"manifest_candidate_population",
       "Manifest candidates are selected files with a filename the declarations parser reads, excluding installed "
       "node_modules. Each group names an ecosystem and a kind: manifest, workspace, solution, configuration, or "
       "toolchain. Projects use the same ecosystem table."},
      {"unparsed_manifest_candidates",
       "Unparsed candidates are selected manifests that the declaration parser did not read in full and interpret, "
       "including manifests it reported as invalid or unsupported. A manifest merged into another project record, "
       "read in full and found to hold no declarations, or parsed and then dropped at the declaration report size "
       "limit is not counted; the last makes project counts lower bounds instead."},
      {"filename_candidate_population",
       "Filename candidate counts are exact across selected files; bounded candidate evidence does not reduce "
       "these totals. Lockfiles and checksum files form the lockfile kind."},
      {"projects",
       "Projects are parsed package and project records. Virtual workspace roots (go.work, a Cargo manifest with "
       "only [workspace], a uv workspace without [project]) are excluded but still contribute workspace "
       "membership. Configuration, solution, and annotation records (such as config/application.rb), Cargo "
       "manifests without a package or workspace table, and pyproject.toml files with neither a project nor a "
       "build-system table and no Python lockfile beside them are also excluded."},
      {"project_roles",
       "Roles come from conventional path names, such as test/, fixtures/, examples/, vendor/, docs/, tools/, and "
       ".NET *.Tests projects; other paths are primary. A root takes the highest-priority role among its projects, "
       "in the order vendored, fixture, example, test, docs, tooling."},
      {"project_roots",
       "Distinct roots are counted only from counted projects; declaration parser caps can make this a lower "
       "bound."},
      {"workspace_membership",
       "Only explicit supported workspace or module references are counted; Cargo default-member selection "
       "remains a distinct declaration and is not counted as general workspace membership. Selected "
       "pnpm-workspace.yaml, lerna.json, and rush.json files are not parsed and make this and local_dependencies "
       "lower bounds."},
      {"local_dependencies",
       "Only explicit supported local dependency or project references with a confined target are counted."},
      {"lockfile_association",
       "Covered means a static project-to-lockfile association was observed; it does not establish consistency or "
       "a successful locked restore. npm associations follow npm's workspace-root selection: the nearest ancestor "
       "whose workspaces list a project owns its lockfile."},
      {"lockfile_eligible",
       "Eligible counts npm and NuGet projects whose outcome is covered, missing, or unknown. Not_applicable "
       "projects declare no direct dependencies; unsupported projects use another package manager or an "
       "unsupported lockfile. Eligibility is descriptive, not a policy requirement."},
      {"lockfile_states",
       "Covered, missing, not_applicable, unsupported, and unknown partition the project population. Outcome "
       "reasons name the lockfile boundary reason behind each non-covered project, and no-direct-declarations for "
       "each not_applicable project; by_role partitions each row by project role."},
      {"source_consistency", "Directory mode uses live metadata; Git mode refers to the selected Git tree."},
      {"unsupported_ecosystems",
       "Parsed projects outside npm and NuGet static lockfile association are counted as unsupported; this is not "
       "a health judgment."},
  };
  return rows;
}

std::vector<NamedMetric> Metrics(const Report& r) {
  std::vector<NamedMetric> out;
  // The exact final size: with 3 ecosystem rows and 5 structure populations it is 12 + 7 * 4 + (5
  // + 4) = 49. Adding a metric below should change the matching number here; a stale one costs
  // only a reallocation or spare room.
  out.reserve(12 + 7 * (r.lockfiles.size() + 1) + (r.structure ? r.structure->populations.size() + 4 : 0));
  // Holds pointers into the report, so no metric is copied until it is pushed into the result.
  const std::pair<std::string_view, const Metric*> top[] = {
      {"inventory:files", &r.inventory.files},
      {"inventory:bytes", &r.inventory.bytes},
      {"inventory:vendored_files", &r.inventory.vendored_files},
      {"inventory:vendored_bytes", &r.inventory.vendored_bytes},
      {"manifest_candidate_population", &r.manifest_candidate_population},
      {"unparsed_manifest_candidates", &r.unparsed_manifest_candidates},
      {"filename_candidate_population", &r.filename_candidate_population},
      {"projects", &r.projects},
      {"project_roots", &r.project_roots},
      {"workspace_membership", &r.workspace_membership},
      {"local_dependencies", &r.local_dependencies},
      {"unsupported_ecosystem_projects", &r.unsupported_ecosystem_projects},
  };
  for (const auto& [name, m] : top) out.push_back({std::string(name), "", *m});
  // Row metrics reuse plain names: "projects" also appears at the top level with an empty
  // Ecosystem. A lookup therefore has to match Name and Ecosystem together.
  auto row = [&out](const LockfileEcosystem& e) {
    const std::pair<std::string_view, const Metric*> metrics[] = {
        {"projects", &e.projects},
        {"eligible", &e.eligible},
        {"covered", &e.covered},
        {"missing", &e.missing},
        {"not_applicable", &e.not_applicable},
        {"unsupported", &e.unsupported},
        {"unknown", &e.unknown},
    };
    for (const auto& [name, m] : metrics) out.push_back({std::string(name), e.ecosystem, *m});
  };
  row(r.lockfiles_overall);
  for (const LockfileEcosystem& e : r.lockfiles) row(e);
  // A section without a structural summary has a null pointer here and ends after the lockfile
  // rows.
  if (r.structure) {
    for (const StructurePopulation& p : r.structure->populations) {
      // The ecosystem goes into the name and the Ecosystem field stays empty. For example,
      // population "p", ecosystem "npm" and role "test" give "structure:population:p:npm:test".
      out.push_back({"structure:population:" + p.population + ":" + p.ecosystem + ":" + p.role, "", p.metric});
    }
    const StructureDependencies& d = r.structure->dependencies;
    out.push_back({"structure:dependency_projects", "", d.projects});
    out.push_back({"structure:definite_edges", "", d.definite_edges});
    out.push_back({"structure:connected_groups", "", d.connected_groups});
    out.push_back({"structure:connected_groups_with_qualified", "", d.connected_groups_with_qualified});
  }
  return out;
}

// The `json::` qualifier is needed: an unqualified call would find this one-argument member
// instead of the free function.
void Report::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

namespace {

// Encodes one value into a counting writer and returns the resulting size, or -1 if the writer
// reports an error. The small overloads below share that result, so a caller adding up lengths
// must test for -1 first, or a failure would lower its total by one.
template <typename T>
int64_t Counted(const T& value) {
  json::Writer w = json::Writer::Counter();
  w.Write(value);
  if (w.error()) return -1;
  return static_cast<int64_t>(w.size());
}

}  // namespace

int64_t CompactLength(const discovery::Candidate& c) { return Counted(c); }
// Measures the encoded JSON string, not `s.size()`: the two quotes and any escapes count, so the
// two letters ab take 4 bytes.
int64_t CompactLength(std::string_view s) { return Counted(s); }
int64_t CompactLength(const RelationshipEvidence& e) { return Counted(e); }
// Calls the virtual `WriteJson` directly instead of going through `Counted`, so a class derived
// from Report is measured by its own override.
int64_t CompactLength(const Report& r) {
  json::Writer w = json::Writer::Counter();
  r.WriteJson(w);
  if (w.error()) return -1;
  return static_cast<int64_t>(w.size());
}

}  // namespace tovrik::assessment

// The module records of the base members and of the sections compared field by field, built from the typed
// records the saved report was bound into: decisions read the typed members, and every entity value is the row
// as its own writer writes it into the report.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "availability/report.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "environments/environments.h"
#include "explain/explain.h"
#include "formats/census.h"
#include "lockfiles/lockfiles.h"
#include "packageevidence/packageevidence.h"
#include "profile/report.h"
#include "projects/graph.h"
#include "projects/records.h"
#include "registries/registries.h"
#include "reportdiff/fields.h"
#include "reportdiff/module_data.h"
#include "reportdiff/section_modules.h"
#include "rules/rules.h"
#include "structure/section.h"

namespace tovrik::reportdiff {
namespace {

// Every count of an omissions-style table is 0 (an empty table passes).
template <typename Map>
bool zeroCounts(const Map& table) {
  return std::all_of(table.begin(), table.end(), [](const auto& m) { return m.second == 0; });
}

// Sets complete false and observed_only true with `reason` when any of `required` is empty, or the source is a
// Git tree that is not named.
void provenanceCheck(ModuleData& d, std::initializer_list<std::string_view> required, std::string_view mode,
                     std::string_view tree, std::string_view reason) {
  bool missing = mode == "git" && tree.empty();
  for (std::string_view s : required) missing = missing || s.empty();
  if (!missing) return;
  d.complete = false;
  d.observed_only = true;
  d.AddReason(reason);
}

// The record of a base section that every report has.
ModuleData alwaysPresent(std::string_view reason) {
  ModuleData d;
  d.present = true;
  d.status = "complete";
  d.observed_only = true;
  d.AddReason(reason);
  return d;
}

// The members a section's writer makes from fixed texts of its own or writes only as its members (not held by a
// typed record with a writer of its own): the section written with nothing but what `fill` copies in, read back.
template <typename S, typename Fill>
json::Value fixedMembers(Fill fill) {
  S shell;
  fill(shell);
  return encodedSection(shell);
}

// An environments or lockfiles diagnostic.
void addDiagnostic(ModuleData& d, const profile::Diagnostic& g) {
  d.Add("diagnostic:" + key({g.Path, g.Code, g.Message}), encoded(g), paths({g.Path}));
}

}  // namespace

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

ModuleData LanguagesModule(const profile::Report& r) {
  ModuleData d = alwaysPresent("language_provider_and_selection_provenance_unavailable");
  d.complete =
      r.warnings.empty() && (!r.languages.empty() || r.summary.analyzed_files > 0 || r.summary.language_bytes > 0);
  d.metadata.emplace("warnings", encoded(r.warnings));
  const json::Value denominator = json::Value::Int(r.summary.language_bytes);
  for (const profile::Language& row : r.languages) {
    d.Add(row.name,
          extended(encoded(row), {{"population", textValue("included_language_statistics")},
                                  {"denominator_language_bytes", denominator}}),
          row.files);
  }
  return d;
}

ModuleData SummaryModule(const profile::Report& r) {
  ModuleData d = alwaysPresent("summary_source_and_selection_provenance_unavailable");
  d.complete = r.warnings.empty();
  d.metadata.emplace("warnings", encoded(r.warnings));
  d.Add("inventory", encoded(r.summary), {});
  return d;
}

ModuleData FindingsModule(const std::vector<profile::Finding>& findings) {
  ModuleData d = alwaysPresent("finding_provider_version_and_selection_provenance_unavailable");
  for (const profile::Finding& f : findings) d.Add(key({f.kind, f.name, f.root, f.detector}), encoded(f), f.evidence);
  return d;
}

ModuleData FormatsModule(const formats::Report& s) {
  ModuleData d = presentRecord(s.status);
  const formats::Coverage& c = s.coverage;
  d.complete = d.status == "complete" && c.omitted_files == 0 && zeroCounts(s.omissions);
  if (c.inspected_files != c.selected_files || c.retained_observations != c.inspected_files ||
      static_cast<int64_t>(s.observations.size()) != c.retained_observations || c.complete_reads > c.inspected_files ||
      c.prefix_reads != c.inspected_files - c.complete_reads) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("format_population_or_evidence_incomplete");
  }
  provenanceCheck(d, {s.provider, s.provider_version, s.scope.population, s.scope.selection, s.source.consistency},
                  s.source.mode, s.source.tree, "format_provenance_incomplete");
  d.policy = {{"provider", textValue(s.provider)},
              {"provider_version", textValue(s.provider_version)},
              {"source_mode", textValue(s.source.mode)},
              {"source_consistency", textValue(s.source.consistency)},
              {"scope", encoded(s.scope)},
              {"limits", encoded(s.limits)}};
  d.metadata = {{"tree", textValue(s.source.tree)}, {"coverage", encoded(c)}, {"omissions", encoded(s.omissions)}};
  for (const formats::Observation& o : s.observations) d.Add(o.path, encoded(o), paths({o.path}));
  return d;
}

ModuleData DeclarationsModule(const declarations::Report& s) {
  ModuleData d = presentRecord(s.Status);
  d.complete = d.status == "complete" && s.Coverage.OmittedFiles == 0 && s.Coverage.OmittedDiagnostics == 0 &&
               s.Diagnostics.empty();
  d.policy = {{"provider", textValue(s.Provider)},
              {"provider_version", textValue(s.ProviderVersion)},
              {"source", textValue(s.Source)},
              {"selection", textValue(s.Selection)},
              {"supported_ecosystems", encoded(s.SupportedEcosystems)},
              {"limits", encoded(s.Limits)}};
  d.metadata = {{"tree", textValue(s.Tree)},
                {"coverage", encoded(s.Coverage)},
                {"diagnostics", encoded(s.Diagnostics)}};
  if (s.Provider.empty() || s.ProviderVersion.empty() || s.Selection.empty() || s.SupportedEcosystems.empty()) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("declaration_provenance_incomplete");
  }
  if (s.Source == "git" && s.Tree.empty()) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("selected_git_tree_unavailable");
  }
  for (const declarations::Project& p : s.Projects) d.Add(p.ID, encoded(p), paths({p.ID}));
  return d;
}

ModuleData ProjectsModule(const projects::Report& s) {
  ModuleData d = presentRecord(s.Status);
  d.observed_only = true;
  d.AddReason("project_parser_and_selection_versions_unavailable");
  d.complete = d.status == "complete" && s.OmittedFiles == 0 && s.Diagnostics.empty();
  d.policy = {{"source", textValue(s.Source)},
              {"attribution", textValue(s.Attribution)},
              {"max_manifest_bytes", json::Value::Int(s.MaxManifestBytes)}};
  d.metadata = {{"tree", textValue(s.Tree)},
                {"omitted_files", json::Value::Int(s.OmittedFiles)},
                {"diagnostics", encoded(s.Diagnostics)}};
  for (const projects::Project& p : s.Projects) d.Add("project:" + p.ID, encoded(p), p.Evidence);
  for (const projects::Configuration& c : s.Configurations) {
    d.Add("configuration:" + c.Path, encoded(c), paths({c.Path}));
  }
  for (const projects::Role& role : s.Composition) {
    d.Add("composition:" + key({role.Name, role.Basis}), encoded(role), {});
  }
  d.Add("unassigned", encoded(s.Unassigned), {});
  d.Add("ambiguous", encoded(s.Ambiguous), {});
  return d;
}

ModuleData DiscoveryModule(const discovery::Report& s) {
  ModuleData d = presentRecord(s.status);
  d.complete = d.status == "complete" && zeroCounts(s.omissions) && zeroCounts(s.omitted_candidates);
  d.policy = {{"engine", textValue(s.engine)},
              {"rule_version", textValue(s.rule_version)},
              {"linguist_data_commit", textValue(s.linguist_data_commit)},
              {"source_mode", textValue(s.source.mode)},
              {"source_consistency", textValue(s.source.consistency)},
              {"scope", encoded(s.scope)}};
  d.metadata = {{"tree", textValue(s.source.tree)},
                {"omissions", encoded(s.omissions)},
                {"omitted_candidates", encoded(s.omitted_candidates)},
                {"classification_bytes_read", json::Value::Int(s.classification_bytes_read)}};
  provenanceCheck(d,
                  {s.engine, s.rule_version, s.linguist_data_commit, s.source.consistency, s.scope.population,
                   s.scope.content_inspection, s.scope.attributes},
                  s.source.mode, s.source.tree, "discovery_provenance_incomplete");
  d.Add("inventory", encoded(s.inventory), {});
  for (const auto& [groups, prefix] :
       {std::pair<const std::vector<discovery::Group>*, std::string_view>{&s.categories, "category:"},
        {&s.roles, "role:"},
        {&s.candidate_counts, "candidate-count:"}}) {
    for (const discovery::Group& g : *groups) d.Add(std::string(prefix) + key({g.name, g.basis}), encoded(g), {});
  }
  for (const discovery::Candidate& c : s.candidates) {
    d.Add("candidate:" + key({c.path, c.kind, c.format}), encoded(c), paths({c.path}));
  }
  return d;
}

ModuleData RegistriesModule(const registries::Report& s) {
  ModuleData d = presentRecord(s.status);
  d.complete = d.status == "complete" && s.coverage.enumeration_complete && zeroCounts(s.omissions);
  for (const registries::Configuration& c : s.configurations) {
    if (c.status != "complete" || !c.declaration_count_complete || c.omitted_declarations > 0) d.complete = false;
  }
  // The scope object holds the section's fixed texts (population, evaluation, supported configurations) beside
  // its one typed member; the coverage object is written only as a member of the section.
  const json::Value fixed = fixedMembers<registries::Report>([&](registries::Report& r) {
    r.scope = s.scope;
    r.coverage = s.coverage;
  });
  d.policy = {{"engine", textValue(s.engine)},
              {"rule_version", textValue(s.rule_version)},
              {"source_mode", textValue(s.source.mode)},
              {"source_consistency", textValue(s.source.consistency)},
              {"scope", member(fixed, "scope", json::Value::Object())}};
  d.metadata = {{"tree", textValue(s.source.tree)},
                {"coverage", member(fixed, "coverage", json::Value::Object())},
                {"omissions", encoded(s.omissions)}};
  // An empty list of supported configurations is missing provenance as much as an empty text.
  const json::Value& scope = at(fixed, "scope");
  const std::string supported = length(scope, "supported_configurations") == 0 ? "" : "listed";
  provenanceCheck(d,
                  {s.engine, s.rule_version, s.source.consistency, text(scope, "population"), text(scope, "evaluation"),
                   supported},
                  s.source.mode, s.source.tree, "registry_provenance_incomplete");
  for (const registries::Configuration& c : s.configurations) {
    d.Add(key({c.path, c.ecosystem}), encoded(c), paths({c.path}));
  }
  return d;
}

ModuleData PackageEvidenceModule(const packageevidence::Report& s) {
  ModuleData d = presentRecord(s.status);
  d.observed_only = true;
  d.AddReason("package_import_observations_do_not_prove_provider_scan_completeness");
  d.complete = d.status == "complete" && s.coverage.import == "complete" && s.coverage.provider_scan == "complete" &&
               s.coverage.snapshot == "verified";
  d.policy = {{"provider", encoded(s.provider)},
              {"source_type", textValue(s.source.type)},
              {"limits", encoded(s.limits)}};
  d.metadata = {{"coverage", encoded(s.coverage)},
                {"source", encoded(s.source)},
                {"report_sha256", textValue(s.report_sha256)},
                {"diagnostics", encoded(s.diagnostics)}};
  for (const packageevidence::Package& p : s.packages) {
    std::vector<std::string> evidence;
    for (const packageevidence::Location& l : p.locations) {
      if (!l.path.empty()) evidence.push_back(l.path);
    }
    d.Add("package:" + p.id, encoded(p), std::move(evidence));
  }
  for (const packageevidence::Relationship& r : s.relationships) {
    d.Add("relationship:" + key({r.parent, r.child, r.type, r.parent_kind, r.child_kind}), encoded(r), {});
  }
  for (const packageevidence::File& f : s.files) d.Add("file:" + f.id, encoded(f), paths({f.location.path}));
  return d;
}

ModuleData RulesModule(const rules::Report& s) {
  ModuleData d = presentRecord(s.status);
  // Unlike the other sections, any entry in the omissions table (even a zero count) leaves the rules incomplete.
  d.complete = d.status == "complete" && s.omitted_matches == 0 && s.content_omitted_files == 0 && s.omissions.empty();
  // The provider, versions, scope, order and limits are the section's fixed texts beside its content limit.
  const json::Value fixed = fixedMembers<rules::Report>([&](rules::Report& r) { r.limits = s.limits; });
  d.policy = {{"rules_sha256", textValue(s.rules_sha256)},
              {"source_kind", textValue(s.source.kind)},
              {"source_consistency", textValue(s.source_consistency)}};
  for (std::string_view name : {"provider", "evaluator_version", "rules_schema_version", "scope", "order"}) {
    d.policy.emplace(name, member(fixed, name));
  }
  d.policy.emplace("limits", member(fixed, "limits", json::Value::Object()));
  d.metadata.emplace("tree", textValue(s.source.tree));
  d.metadata.emplace("omissions", encoded(s.omissions));
  for (const auto& [name, value] : {std::pair<std::string_view, uint64_t>{"omitted_matches", s.omitted_matches},
                                    {"content_omitted_files", s.content_omitted_files},
                                    {"inventory_files", s.inventory_files},
                                    {"candidate_files", s.candidate_files},
                                    {"content_candidate_files", s.content_candidate_files},
                                    {"content_eligible_files", s.content_eligible_files},
                                    {"content_admitted_files", s.content_admitted_files},
                                    {"content_evaluated_files", s.content_evaluated_files},
                                    {"total_matches", s.total_matches}}) {
    d.metadata.emplace(name, json::Value::Uint(value));
  }
  provenanceCheck(d,
                  {text(fixed, "provider"), text(fixed, "evaluator_version"), text(fixed, "rules_schema_version"),
                   s.rules_sha256, s.source_consistency, text(fixed, "scope")},
                  s.source.kind, s.source.tree, "rule_provenance_incomplete");
  for (const rules::RuleSummary& rule : s.rules) d.Add("rule:" + rule.id, encoded(rule), {});
  for (const rules::Observation& o : s.observations) {
    d.Add("observation:" + key({o.rule_id, o.path, o.evidence}), encoded(o), paths({o.path}));
  }
  return d;
}

namespace {
constexpr std::string_view kUnsupported = "detailed_comparison_not_supported_for_this_module";
}  // namespace

ModuleData GraphModule(const projects::GraphReport& s) { return unsupportedRecord(s.Status, kUnsupported); }

ModuleData StructureModule(const structure::StructureReport& s) { return unsupportedRecord(s.status, kUnsupported); }

ModuleData ExplanationModule(const explain::Report& s) {
  return unsupportedRecord(s.status, "semantic_trace_comparison_not_supported");
}

ModuleData EnvironmentsModule(const environments::Report& s) {
  ModuleData d = presentRecord(s.status);
  d.observed_only = true;
  d.AddReason(
      "environment declarations are observations; installed versions and project applicability were not "
      "evaluated");
  d.policy = {{"provider", textValue(s.provider)}};
  d.metadata = {{"provider_version", textValue(s.provider_version)},
                {"semantics_reference", textValue(s.semantics_reference)},
                {"source", textValue(s.source)},
                {"tree", textValue(s.tree)},
                {"limits", encoded(s.limits)},
                {"coverage", encoded(s.coverage)},
                {"diagnostics", encoded(s.diagnostics)}};
  d.complete = d.status == "complete" && s.coverage.omitted_files == 0 && s.coverage.omitted_requirements == 0 &&
               s.coverage.omitted_toolchain_files == 0;
  for (const profile::Diagnostic& g : s.diagnostics) {
    // Lenient global.json syntax is read as the SDK reads it; nothing is lost.
    if (g.Code != "global-json-lenient-syntax") d.complete = false;
  }
  for (const environments::Requirement& q : s.requirements) {
    d.Add("requirement:" + key({q.project_id, q.context_id, q.dimension, q.kind, q.value, q.condition}), encoded(q),
          paths({q.evidence}));
    if (q.state == "unresolved") d.complete = false;
  }
  for (const environments::Selection& q : s.selections) {
    d.Add("selection:" + key({q.context_id, q.project_id, q.start_directory, q.start_basis}), encoded(q),
          paths({q.global_json}));
    if (q.state == "unresolved") d.complete = false;
  }
  for (const environments::ToolchainDeclaration& q : s.toolchain_declarations) {
    d.Add("toolchain:" + key({q.source_path, q.tool, q.kind, q.scope_directory}), encoded(q), paths({q.source_path}));
    if (q.state != "declared") d.complete = false;
  }
  for (const environments::Conflict& c : s.conflicts) {
    const std::vector<std::string> evidence = sortedStrings(c.evidence);
    std::string joined;
    for (size_t i = 0; i < evidence.size(); ++i) {
      if (i > 0) joined += '\0';
      joined += evidence[i];
    }
    d.Add("conflict:" + key({c.context_id, c.dimension, joined}), encoded(c), evidence);
  }
  for (const environments::Boundary& b : s.boundaries) {
    d.Add("boundary:" + key({b.reason, b.path, b.project_id, b.context_id}), encoded(b), {b.path});
  }
  for (const profile::Diagnostic& g : s.diagnostics) addDiagnostic(d, g);
  return d;
}

ModuleData LockfilesModule(const lockfiles::Report& s) {
  ModuleData d = presentRecord(s.Status);
  d.observed_only = true;
  d.AddReason(
      "lockfile checks cover named static subsets; resolved dependency graphs and restore success were not "
      "evaluated");
  d.policy = {{"provider", textValue(s.Provider)},
              {"provider_version", textValue(s.ProviderVersion)},
              {"semantics", encoded(s.Semantics)},
              {"limits", encoded(s.Limits)}};
  d.metadata = {{"source", textValue(s.Source)},
                {"tree", textValue(s.Tree)},
                {"coverage", encoded(s.Coverage)},
                {"diagnostics", encoded(s.Diagnostics)}};
  d.complete = d.status == "complete" && s.Coverage.OmittedFiles == 0 && s.Coverage.OmittedContexts == 0 &&
               s.Diagnostics.empty();
  for (const lockfiles::Context& c : s.Contexts) {
    if (c.AssociationState == "indeterminate" || c.AssociationState == "unsupported") d.complete = false;
    for (const lockfiles::Check& check : c.Checks) {
      if (check.Status == "indeterminate") d.complete = false;
    }
    d.Add("context:" + c.ProjectID, encoded(c), paths({c.ManifestPath, c.LockfilePath}));
  }
  for (const profile::Diagnostic& g : s.Diagnostics) addDiagnostic(d, g);
  return d;
}

namespace {

// The declarations section leaves nothing out.
bool declarationCoverage(const declarations::Report* d) {
  return d != nullptr && d->Status == "complete" && d->Coverage.OmittedFiles == 0 &&
         d->Coverage.OmittedDiagnostics == 0 && d->Diagnostics.empty();
}

json::Value declarationInput(const declarations::Report* d) {
  json::Value out = json::Value::Object();
  out.Set("retained", json::Value::Bool(d != nullptr));
  if (d == nullptr) return out;
  for (const auto& [name, value] : {std::pair<std::string_view, const std::string*>{"provider", &d->Provider},
                                    {"provider_version", &d->ProviderVersion},
                                    {"source", &d->Source},
                                    {"selection", &d->Selection}}) {
    out.Set(std::string(name), textValue(*value));
  }
  return out;
}

}  // namespace

void AvailabilityModules(const availability::Report& s, const declarations::Report* declaration_section,
                         ModuleTable& t) {
  const availability::Coverage& c = s.coverage;
  const Table policy = {{"provider", textValue(s.provider)},
                        {"provider_version", textValue(s.provider_version)},
                        {"source_mode", textValue(s.source.mode)},
                        {"source_consistency", textValue(s.source.consistency)},
                        {"checkout_metadata", textValue(s.source.checkout_metadata)},
                        {"bounds", encoded(s.bounds)}};
  const Table metadata = {{"tree", textValue(s.source.tree)},
                          {"coverage", encoded(c)},
                          {"counts", encoded(s.counts)},
                          {"omissions", encoded(s.omissions)}};
  const bool base =
      s.status == "complete" && c.selected_inventory_complete && c.omitted_evidence == 0 && c.omitted_diagnostics == 0;
  const bool boundary = base && c.omitted_boundary_paths == 0;
  // A present record observed only exactly when it is not complete.
  auto record = [&](bool complete) {
    ModuleData d = presentRecord(s.status);
    d.complete = complete;
    d.observed_only = !complete;
    d.policy = policy;
    d.metadata = metadata;
    return d;
  };

  ModuleData lfs = record(base && c.omitted_pointer_files == 0);
  for (const availability::LFSObservation& o : s.lfs) lfs.Add(o.path, encoded(o), paths({o.path}));
  t["availability_lfs"] = std::move(lfs);

  ModuleData gitlinks = record(boundary);
  for (const availability::Gitlink& g : s.gitlinks) gitlinks.Add(g.path, encoded(g), paths({g.path}));
  t["availability_gitlinks"] = std::move(gitlinks);

  ModuleData submodules = record(boundary);
  for (const availability::SubmoduleDeclaration& m : s.submodules) {
    submodules.Add(m.path, encoded(m), paths({m.path, m.evidence}));
  }
  t["availability_submodules"] = std::move(submodules);

  ModuleData sparse = record(s.source.mode == "directory" && c.checkout_metadata_inspected &&
                             c.checkout_metadata_complete && c.omitted_boundary_paths == 0 && c.omitted_evidence == 0);
  if (s.source.mode == "git") {
    sparse.status = "unavailable";
    sparse.unsupported = true;
    sparse.AddReason("checkout_metadata_not_inspected_for_git_tree");
  }
  for (const availability::SparseIndication& i : s.sparse) {
    sparse.Add(key({i.kind, i.path, i.evidence}), encoded(i), {i.path, i.evidence});
  }
  t["availability_sparse"] = std::move(sparse);

  const bool declarations = declarationCoverage(declaration_section);
  ModuleData references = record(boundary && c.omitted_correlations == 0 && declarations);
  references.policy.emplace("declaration_input", declarationInput(declaration_section));
  if (!declarations) references.AddReason("retained_declaration_coverage_required_for_reference_absence");
  for (const availability::ReferenceCorrelation& r : s.references) {
    references.Add(key({r.project, r.kind, r.target, r.evidence}), encoded(r), {r.evidence, r.boundary_path});
  }
  t["availability_references"] = std::move(references);

  ModuleData diagnostics = record(false);
  for (const profile::Diagnostic& g : s.diagnostics) {
    diagnostics.Add(key({g.Path, g.Code, g.Message}), encoded(g), paths({g.Path}));
  }
  t["availability_diagnostics"] = std::move(diagnostics);
}

}  // namespace tovrik::reportdiff

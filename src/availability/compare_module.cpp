/*
 * Turns the availability section of a report into six comparison records, one for each row of
 * kRows. The builder in kCompareModules fetches that section, and compareModules fills the module
 * table from it and from a few facts of the declarations section. The records share one policy,
 * one metadata table and one status; they differ in their entries and in the condition that lets
 * each count as complete. The names in kRows and the keys used on the table must match as text.
 * Without an availability section the table is left as it was.
 */
#include "availability/compare_module.h"

#include <optional>
#include <string>
#include <utility>

#include "availability/report.h"
#include "comparison/fields.h"
#include "comparison/records.h"
#include "profile/section.h"

namespace tovrik::availability {
namespace {

using comparison::encoded;
using comparison::key;
using comparison::ModuleData;
using comparison::paths;
using comparison::Table;
using comparison::TextKey;
using comparison::textValue;

constexpr std::string_view kBoundaryScope =
    "Committed-tree acquisition-boundary observations; checkout sparsity is kept separate.";
// The number equals the count of parts compareModules passes to key() for the same module: three
// here (kind, path, evidence), four for references and three for diagnostics. Change both
// together.
constexpr TextKey kSparseKeys[] = {{"", 3}};
constexpr TextKey kReferenceKeys[] = {{"", 4}};
constexpr TextKey kDiagnosticKeys[] = {{"", 3}};
constexpr comparison::ModuleRow kRows[] = {
    {"availability_lfs", false,
     "Selected-file LFS pointer observations; attributed non-pointer content does not prove successful hydration."},
    {"availability_gitlinks", false, kBoundaryScope},
    {"availability_submodules", false, kBoundaryScope},
    {"availability_sparse", false,
     "Local checkout metadata observations for directory sources; these are unavailable for committed-tree sources.",
     kSparseKeys},
    {"availability_references", false,
     "Missing declaration references correlated only with explicitly observed acquisition boundaries.", kReferenceKeys},
    {"availability_diagnostics", false,
     "Retained availability diagnostics; omission is never evidence that a diagnostic was resolved.", kDiagnosticKeys},
};

// What the references module reads of the report's declarations section, from the section as its writer writes
// it (the section's folder sits above this one): whether it leaves nothing out, and the provenance texts the
// module's policy names.
struct DeclarationFacts {
  bool complete = false;  // status "complete", no file or diagnostic omitted, no diagnostic
  std::string provider;
  std::string provider_version;
  std::string source;
  std::string selection;
};

// Reads the facts from the section's encoded form. A report without the section gives nullopt,
// which stays distinct from a section that is present but has gaps: that one still yields its
// texts, with complete set to false.
std::optional<DeclarationFacts> declarationFacts(const profile::Report& r) {
  const profile::SectionPtr& section = profile::SlotOf(r, profile::SectionId::kDeclarations);
  if (section == nullptr) return std::nullopt;
  const json::Value v = comparison::encodedSection(*section);
  const json::Value& coverage = comparison::at(v, "coverage");
  DeclarationFacts f;
  f.complete = comparison::text(v, "status") == "complete" && comparison::count(coverage, "omitted_files") == 0 &&
               comparison::count(coverage, "omitted_diagnostics") == 0 && comparison::length(v, "diagnostics") == 0;
  f.provider = comparison::text(v, "provider");
  f.provider_version = comparison::text(v, "provider_version");
  f.source = comparison::text(v, "source");
  f.selection = comparison::text(v, "selection");
  return f;
}

// Without a section the object holds only "retained" as false. With one, complete or not, it holds
// "retained" as true and the four texts, so the two cases can be told apart in the references
// policy.
json::Value declarationInput(const std::optional<DeclarationFacts>& d) {
  json::Value out = json::Value::Object();
  out.Set("retained", json::Value::Bool(d.has_value()));
  if (!d) return out;
  // The pairs hold pointers so that the texts are not copied into the list. They stay valid
  // because d outlives the loop.
  for (const auto& [name, value] : {std::pair<std::string_view, const std::string*>{"provider", &d->provider},
                                    {"provider_version", &d->provider_version},
                                    {"source", &d->source},
                                    {"selection", &d->selection}}) {
    out.Set(std::string(name), textValue(*value));
  }
  return out;
}

// The six records; the references record reads the report's declarations.
void compareModules(const Report& s, const std::optional<DeclarationFacts>& facts, comparison::ModuleTable& t) {
  const Coverage& c = s.coverage;
  // Passed to every record. Only the references record adds an entry, and it does so on its own
  // policy, so a change in the declarations input does not show in the other five.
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
  // The common floor for completeness, used by all records but sparse and diagnostics; boundary
  // adds that no boundary path was left out. With omitted_boundary_paths at 2 and everything else
  // in order, the lfs record can still be complete, while gitlinks, submodules, references and
  // sparse cannot.
  const bool base = profile::Is(s.status, profile::Status::kComplete) && c.selected_inventory_complete &&
                    c.omitted_evidence == 0 && c.omitted_diagnostics == 0;
  const bool boundary = base && c.omitted_boundary_paths == 0;
  auto record = [&](bool complete) { return comparison::sectionRecord(s.status, complete, policy, metadata); };

  ModuleData lfs = record(base && c.omitted_pointer_files == 0);
  for (const LFSObservation& o : s.lfs) lfs.Add(o.path, encoded(o), paths({o.path}));
  t["availability_lfs"] = std::move(lfs);

  ModuleData gitlinks = record(boundary);
  for (const Gitlink& g : s.gitlinks) gitlinks.Add(g.path, encoded(g), paths({g.path}));
  t["availability_gitlinks"] = std::move(gitlinks);

  ModuleData submodules = record(boundary);
  for (const SubmoduleDeclaration& m : s.submodules) submodules.Add(m.path, encoded(m), paths({m.path, m.evidence}));
  t["availability_submodules"] = std::move(submodules);

  // Does not build on base: what counts here is the inspection of the checkout metadata, so an
  // incomplete file inventory does not clear this flag.
  ModuleData sparse = record(s.source.mode == "directory" && c.checkout_metadata_inspected &&
                             c.checkout_metadata_complete && c.omitted_boundary_paths == 0 && c.omitted_evidence == 0);
  // A "git" source has already failed the condition above by its mode. Marking the record
  // unavailable, with a reason, keeps an empty list from being read as a checkout without sparse
  // entries. A mode that is neither "git" nor "directory" is only incomplete.
  if (s.source.mode == "git") {
    sparse.status = "unavailable";
    sparse.unsupported = true;
    sparse.AddReason("checkout_metadata_not_inspected_for_git_tree");
  }
  for (const SparseIndication& i : s.sparse) {
    sparse.Add(key({i.kind, i.path, i.evidence}), encoded(i), {i.path, i.evidence});
  }
  t["availability_sparse"] = std::move(sparse);

  // A missing declarations section and one with gaps count alike here: either one keeps the record
  // from being complete and adds the reason below.
  const bool declarations = facts && facts->complete;
  ModuleData references = record(boundary && c.omitted_correlations == 0 && declarations);
  references.policy.emplace("declaration_input", declarationInput(facts));
  if (!declarations) references.AddReason("retained_declaration_coverage_required_for_reference_absence");
  // The boundary path is not part of the key, so a reference keeps its key when it is matched to
  // another boundary.
  for (const ReferenceCorrelation& r : s.references) {
    references.Add(key({r.project, r.kind, r.target, r.evidence}), encoded(r), {r.evidence, r.boundary_path});
  }
  t["availability_references"] = std::move(references);

  // Passes false whatever the coverage says, so even a section with nothing omitted does not make
  // this record complete.
  ModuleData diagnostics = record(false);
  for (const profile::Diagnostic& g : s.diagnostics) {
    diagnostics.Add(key({g.Path, g.Code, g.Message}), encoded(g), paths({g.Path}));
  }
  t["availability_diagnostics"] = std::move(diagnostics);
}

}  // namespace

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    // Report is the availability type of this namespace,
                                                    // while r is the profile report that holds the
                                                    // sections.
                                                    const auto* s = comparison::sectionOf<Report>(
                                                        r, profile::SectionId::kAvailability);
                                                    if (s == nullptr) return;
                                                    compareModules(*s, declarationFacts(r), t);
                                                  },
                                                  comparison::Population::kTargeted};

}  // namespace tovrik::availability

/*
 * Builds a plan of analysis steps from a saved report without running any of them. The input is
 * validated, the requested modules are selected, and one source identity is derived from the
 * retained sections. Each selected module then has its evidence collected and gets a decision,
 * plus a step with a command template unless the report already answers it. The results are
 * capped, joined by evidence ids, deduplicated and measured as JSON before the report is returned.
 * The JSON writers fix the field order, and a last pass over the text escapes invisible
 * characters.
 */
#include "planning/planning.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/path.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "json/writer.h"
#include "profile/report.h"
#include "profile/section.h"
#include "profile/sections.h"
#include "savedreport/savedreport.h"
#include "sections/catalog.h"
#include "structure/capabilities.h"

namespace tovrik::planning {
namespace {

// Copied into the cost of each step, so that the candidate counts are not read as a forecast of
// the work.
constexpr std::string_view kQualification =
    "candidate quantities describe retained evidence only; shared traversal, runtime, and memory are not predicted";

bool IsDigest(std::string_view s) { return s.size() == 64 && base::IsLowerHex(s); }

// A Git object id as a tree may carry it: 40 (SHA-1) or 64 (SHA-256) lower-case hexadecimal digits.
bool IsObjectID(std::string_view s) { return (s.size() == 40 || s.size() == 64) && base::IsLowerHex(s); }

std::vector<std::string> CleanSorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

bool Contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// An empty string counts as out of bounds too, so ValidateInput answers it with kErrLimit and not
// with kErrInvalidInput.
bool InBounds(const std::string& s) { return !s.empty() && s.size() <= static_cast<size_t>(kMaxKeyBytes); }

// The modules selected by id or by question, in id order, each once. Unknown names select nothing.
std::vector<const capabilities::Module*> SelectedModules(const PlanInput& in) {
  // The pointers refer into in.Descriptor, which must outlive them and keep its module list
  // unchanged.
  std::vector<const capabilities::Module*> out;
  for (const capabilities::Module& m : in.Descriptor.modules) {
    if (Contains(in.Modules, m.id) || Contains(in.Questions, m.question)) out.push_back(&m);
  }
  std::sort(out.begin(), out.end(),
            [](const capabilities::Module* a, const capabilities::Module* b) { return a->id < b->id; });
  return out;
}

// Rejects a request before any evidence is gathered. Counts and key lengths are checked before the
// contents are looked up, which bounds the nested searches below. Too many or badly sized entries
// give kErrLimit; the other failures give kErrInvalidInput. Build relies on this for a non-null
// in.Saved and for project names that can stand in a command.
base::Error ValidateInput(const PlanInput& in) {
  if (in.Saved == nullptr || !IsDigest(in.ReportSHA256)) return kErrInvalidInput;
  const profile::Report& report = in.Saved->profile;
  const std::span<const std::string_view> versions = savedreport::AcceptedVersions();
  if (std::find(versions.begin(), versions.end(), report.schema_version) == versions.end()) return kErrInvalidInput;
  if (report.root.size() > kMaxRootBytes) return kErrInvalidInput;
  if (!capabilities::Validate(in.Descriptor).ok()) return kErrInvalidInput;
  if (in.Questions.size() + in.Modules.size() > static_cast<size_t>(kMaxRequests) || in.Inputs.size() > kMaxInputs ||
      in.Projects.size() > static_cast<size_t>(kMaxProjects)) {
    return kErrLimit;
  }
  if (in.Questions.empty() && in.Modules.empty()) return kErrInvalidInput;
  for (const auto* list : {&in.Modules, &in.Questions, &in.Projects, &in.Inputs}) {
    for (const std::string& s : *list) {
      if (!InBounds(s)) return kErrLimit;
    }
  }
  for (const std::string& p : in.Projects) {
    if (!ConfinedProject(p)) return kErrInvalidInput;
  }
  for (const std::string& id : in.Modules) {
    if (capabilities::FindModule(in.Descriptor, id) == nullptr) return kErrInvalidInput;
  }
  for (const std::string& q : in.Questions) {
    const auto& modules = in.Descriptor.modules;
    if (std::none_of(modules.begin(), modules.end(), [&](const capabilities::Module& m) { return m.question == q; })) {
      return kErrInvalidInput;
    }
  }
  // The selection is made here because "focus" may have been requested by its question as well as
  // by its id; in both cases it permits projects.
  const std::vector<const capabilities::Module*> selected = SelectedModules(in);
  if (!in.Projects.empty() &&
      std::none_of(selected.begin(), selected.end(), [](const capabilities::Module* m) { return m->id == "focus"; })) {
    return kErrInvalidInput;
  }
  // An input is accepted only if a selected module requires it. "source" and "project" are refused
  // even when required, so they cannot be declared as supplied through this list.
  for (const std::string& input : in.Inputs) {
    bool allowed = false;
    for (const capabilities::Module* m : selected) {
      for (const std::string& r : m->required_inputs) {
        if (r != "source" && r != "project" && r == input) allowed = true;
      }
    }
    if (!allowed) return kErrInvalidInput;
  }
  return base::Error();
}

// The (mode, tree) of one retained section.
struct Pair {
  std::string mode;
  std::string tree;
  bool operator==(const Pair&) const = default;
};

// Derives one source for the whole report from what its parts state. No statement gives
// kUnavailable, and a single differing mode or tree gives kConflict with both texts left empty, so
// no command can be built from a disputed source. Two sections that both say "git" but name
// different trees are a conflict.
SourceIdentity SourceIdentityOf(const profile::Report& r) {
  std::vector<Pair> pairs;
  auto add = [&](std::string_view mode, std::string_view tree) {
    // Any other mode is dropped before the comparison, so it can neither cause a conflict nor
    // count as provenance.
    if (mode == "git" || mode == "directory") pairs.push_back({std::string(mode), std::string(tree)});
  };
  if (r.metrics) add(r.metrics->source, r.metrics->tree);
  // Every pair must agree, so the order the sections are taken in does not matter.
  for (const sections::SectionFunctions& row : sections::Catalog()) {
    if (!row.source_use.plan) continue;
    if (const auto stated = row.source(r)) add(stated->mode, stated->tree);
  }
  if (pairs.empty()) return SourceIdentity{"", "", SourceStatus::kUnavailable};
  for (const Pair& p : pairs) {
    // Comparing with the first pair is enough: if all equal it, they equal one another.
    if (!(p == pairs.front())) return SourceIdentity{"", "", SourceStatus::kConflict};
  }
  return SourceIdentity{pairs.front().mode, pairs.front().tree, SourceStatus::kConsistent};
}

using Retained = profile::Retained;

// Adds `v` to `*sum` unless it is negative or the sum would leave the signed 64-bit range.
bool AddCount(int64_t* sum, int64_t v) {
  // The limit is compared by subtraction because adding first could itself overflow, which is
  // undefined for signed integers. With a sum of max - 5, a `v` of 6 is refused since max - 5 >
  // max - 6, while 5 still fits. The sign test must come first, as subtracting a negative `v` from
  // max would overflow.
  if (v < 0 || *sum > std::numeric_limits<int64_t>::max() - v) return false;
  *sum += v;
  return true;
}

// What one module draws from the saved report. `overflow` is never reset once set; Decide must
// check it before using the counts, because a refused addition leaves its sum too low.
struct Collected {
  Scope scope;
  std::vector<Evidence> evidence;
  bool overflow = false;

  void Count(int64_t files, int64_t bytes) {
    if (!AddCount(&scope.candidate_files, files)) overflow = true;
    if (!AddCount(&scope.candidate_bytes, bytes)) overflow = true;
  }
};

// The id is hashed from `id_text`, not from `value`, so the two may differ. A candidate is
// identified by kind and path while its value shows kind and format; two candidates of the same
// format thus keep separate ids.
Evidence Observation(EvidenceKind kind, std::string path, std::string value, std::string_view id_text) {
  Evidence e;
  e.id = EvidenceID(Spell(kind), id_text);
  e.kind = kind;
  e.path = std::move(path);
  e.value = std::move(value);
  return e;
}

using Projects = std::vector<std::string>;

// The line counter's module is no section of its own.
constexpr std::string_view kMetricsModule = "metrics";

using PlannerEvidence = profile::PlannerEvidence;

// The line counter's module counts every language row.
constexpr PlannerEvidence kMetricsEvidence = {.languages = PlannerEvidence::Languages::kAll};

// The discovery evidence a capability module takes: its section's (the registry's capability record), or the
// line counter's; a module without either takes none.
const PlannerEvidence& EvidenceOf(std::string_view module) {
  // Static storage is needed because the function returns a reference to it.
  static constexpr PlannerEvidence kNone = {};
  if (module == kMetricsModule) return kMetricsEvidence;
  const profile::SectionRow* section = profile::FindSection(module);
  if (section == nullptr || section->capability == nullptr) return kNone;
  return section->capability->evidence;
}

// The two lists treat emptiness in opposite ways: an empty kind list takes no candidate, while an
// empty format list accepts every format. When `projects` is set, the candidate's path must also
// equal a requested project exactly.
bool Takes(const PlannerEvidence& e, const discovery::Candidate& c, const Projects& projects) {
  auto among = [](std::span<const std::string_view> list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  if (!among(e.candidate_kinds, c.kind)) return false;
  if (!e.candidate_formats.empty() && !among(e.candidate_formats, c.format)) return false;
  return !e.projects || Contains(projects, c.path);
}

// The evidence of the discovery section a module takes beyond its candidates.
void Discovered(PlannerEvidence::Inventory inventory, const discovery::Report& d, Collected& out) {
  switch (inventory) {
    case PlannerEvidence::Inventory::kNone: return;
    case PlannerEvidence::Inventory::kScannedFiles:
      out.evidence.push_back(Observation(EvidenceKind::kProfileSummary, "", "scanned_files", "scanned-files"));
      return;
    case PlannerEvidence::Inventory::kWhole:
      // The totals of the inventory are added as they stand, in addition to any candidates the
      // module has already counted.
      out.Count(d.inventory.files, d.inventory.bytes);
      out.evidence.push_back(
          Observation(EvidenceKind::kDiscoveryInventory, "", d.source.mode, d.source.mode + ":" + d.source.tree));
      return;
    case PlannerEvidence::Inventory::kDataCandidates:
      for (const discovery::Group& g : d.categories) {
        // More than one group may carry this name. Each is counted, and the basis in the text
        // gives groups with different bases different ids.
        if (g.name != "data_candidate") continue;
        out.Count(g.files, g.bytes);
        const std::string text = g.name + ":" + g.basis;
        out.evidence.push_back(Observation(EvidenceKind::kDiscoveryCategory, "", text, text));
      }
      return;
  }
}

// The status of a module's retained section and whether it answers the request as it stands.
Retained RetainedStatus(const profile::Report& r, std::string_view module, const Projects& projects) {
  if (module == kMetricsModule) {
    if (r.metrics) return Retained{r.metrics->status, true};
    return {};
  }
  const profile::SectionRow* row = profile::FindSection(module);
  if (row == nullptr) return {};
  const sections::RetainedStatus retained = sections::Functions(row->id).retained;
  return retained != nullptr ? retained(r, projects) : Retained{};
}

// Collects the scope, counts and evidence of one module. Candidates and inventory need a discovery
// section, but language rows are read from the report itself and count without one. The status
// starts as kAvailable even when discovery is absent; Decide corrects that afterwards.
Collected EvidenceFor(const profile::Report& r, std::string_view module, const Projects& projects) {
  Collected out;
  Scope& scope = out.scope;
  if (module == "focus") {
    scope.kind = ScopeKind::kSelectedProject;
    scope.projects = projects;
  } else {
    scope.kind = ScopeKind::kWholeSelectedSource;
  }
  scope.evidence_status = EvidenceStatus::kAvailable;
  const PlannerEvidence& row = EvidenceOf(module);
  if (auto* d = profile::SectionAs<discovery::Report>(r.discovery)) {
    if (!profile::Is(d->status, profile::Status::kComplete)) scope.evidence_status = EvidenceStatus::kPartial;
    for (const discovery::Candidate& c : d->candidates) {
      if (!Takes(row, c, projects)) continue;
      out.Count(1, c.bytes);
      // Only the list of paths is capped. Counting and evidence go on, so candidate_files may be
      // larger than the number of paths shown.
      if (scope.candidate_paths.size() < kMaxCandidatePaths) scope.candidate_paths.push_back(c.path);
      out.evidence.push_back(
          Observation(EvidenceKind::kDiscoveryCandidate, c.path, c.kind + ":" + c.format, c.kind + ":" + c.path));
    }
    Discovered(row.inventory, *d, out);
  }
  if (row.languages != PlannerEvidence::Languages::kNone) {
    for (const profile::Language& l : r.languages) {
      if (row.languages == PlannerEvidence::Languages::kStructureSupported && !structure::Supports(l.name)) continue;
      out.Count(l.file_count, l.bytes);
      out.evidence.push_back(Observation(EvidenceKind::kLanguage, "", l.name, l.name));
    }
  }
  return out;
}

// The class of a step's cost. The inspection is a word of the capability descriptor, so it stays text here.
CostClass ClassOf(const capabilities::Module& m, const Scope& scope) {
  if (m.cost.external_process) return CostClass::kExternalWorker;
  if (m.cost.inspection == "metadata") return CostClass::kMetadata;
  if (m.cost.inspection == "full-content") return CostClass::kFullContent;
  if (scope.candidate_files != 0) return CostClass::kBoundedContent;
  return CostClass::kBoundedContentUnknownPopulation;
}

struct Decided {
  Decision decision;
  std::optional<Step> step;
  std::vector<Evidence> evidence;
};

// Decides on one module in three stages: collect evidence, apply the rules in order, then build
// the step from the outcome. A module already answered by the report returns early with its
// evidence and no step. A blocked module still gets a step, which carries its unresolved inputs.
// The only error is kErrLimit, for counts that overflowed or were negative.
base::Result<Decided> Decide(const profile::Report& r, const capabilities::Module& m,
                             const std::vector<std::string>& projects, const std::set<std::string>& inputs,
                             const SourceIdentity& source) {
  Decided out;
  Decision& d = out.decision;
  d.id = "decision:" + m.id;
  d.question = m.question;
  d.module = m.id;
  d.applicability = Applicability::kProposed;
  Collected c = EvidenceFor(r, m.id, projects);
  if (c.overflow) return kErrLimit;
  out.evidence = std::move(c.evidence);
  Scope scope = std::move(c.scope);
  const Retained retained = RetainedStatus(r, m.id, projects);
  // Reuse needs a complete section that fits the request and sources that do not contradict each
  // other. An unavailable source still allows reuse, but adds a second reason saying so.
  if (profile::Is(retained.status, profile::Status::kComplete) && retained.match &&
      source.status != SourceStatus::kConflict) {
    d.applicability = Applicability::kAlreadyPresent;
    d.reasons.push_back("the saved report already contains this module");
    if (source.status == SourceStatus::kUnavailable) {
      d.reasons.push_back("saved source provenance is unavailable; reuse is retained evidence only");
    }
    return out;
  }
  // A rule that holds adds its reason and unresolved input, and settles the applicability when it names one.
  constexpr std::optional<Applicability> kKeep;
  // Calls run in order and a later applicability replaces an earlier one, while reasons and
  // unresolved inputs pile up. The order of the calls below is therefore part of the result: a
  // module marked kRetainedPartial can still end as kBlocked, with both reasons listed.
  auto rule = [&](bool when, std::optional<Applicability> applicability, std::string_view unresolved,
                  std::string_view reason) {
    if (!when) return;
    if (applicability) d.applicability = *applicability;
    if (!unresolved.empty()) d.unresolved_inputs.emplace_back(unresolved);
    d.reasons.emplace_back(reason);
  };
  auto* discovery = profile::SectionAs<discovery::Report>(r.discovery);
  auto* declarations = profile::SectionAs<declarations::Report>(r.declarations);
  const bool focus = m.id == "focus";
  // Any retained status that reaches this point was not reusable. That includes a complete section
  // held back by conflicting sources, which the next rule then turns into kBlocked.
  rule(!retained.status.empty(), Applicability::kRetainedPartial, "",
       "retained module evidence is incomplete or has a different requested scope");
  rule(source.status == SourceStatus::kConflict, Applicability::kBlocked, "source-consistency",
       "retained modules identify conflicting selected sources");
  // Without discovery, missing candidates prove nothing, so the applicability is kept and only the
  // evidence status changes. The discovery module itself is exempt because it is the one that
  // would supply this evidence.
  if (discovery == nullptr && m.id != "discovery") {
    rule(true, kKeep, "", "inventory evidence is absent; applicability remains unresolved rather than skipped");
    scope.evidence_status = EvidenceStatus::kUnavailable;
  }
  if (discovery != nullptr && !profile::Is(discovery->status, profile::Status::kComplete)) {
    rule(true, kKeep, "", "inventory evidence is partial or skipped; candidate absence is not established");
    scope.evidence_status = EvidenceStatus::kPartial;
  }
  rule(focus && projects.empty(), Applicability::kBlocked, "project", "a caller-selected project is required");
  rule(focus && declarations == nullptr, Applicability::kBlocked, "declarations",
       "project scope requires declaration evidence");
  rule(focus && declarations != nullptr && !profile::Is(declarations->Status, profile::Status::kComplete),
       Applicability::kBlocked, "complete declarations",
       "incomplete declarations cannot establish a complete focus selection");
  // The pointer test is needed because a rule evaluates its arguments even when its condition is
  // false, so `declarations` must not be read inside one without a guard. A project that is found
  // but is neither "dotnet" nor "python" is blocked just like one that is not found.
  if (focus && projects.size() == 1 && declarations != nullptr) {
    const auto& declared = declarations->Projects;
    auto it = std::find_if(declared.begin(), declared.end(),
                           [&](const declarations::Project& p) { return p.ID == projects.front(); });
    rule(it == declared.end() || (it->Kind != "dotnet" && it->Kind != "python"), Applicability::kBlocked,
         "supported parsed project",
         "the selected project is absent from retained parsed declarations or unsupported by focus");
  }
  rule(m.id == "structure" && inputs.count("structural-worker") == 0, Applicability::kBlocked, "structural-worker",
       "worker availability was not supplied by the caller and was not probed");
  rule(m.id == "discovery", kKeep, "", "a metadata inventory can qualify later scope and cost decisions");
  // Only a module that no earlier rule has moved becomes kUnknown. For a blocked or partly
  // retained module the stronger verdict stays and just the reason is added, so this test must
  // follow the other rules.
  if (out.evidence.empty() && m.id != "discovery") {
    rule(true, d.applicability == Applicability::kProposed ? Applicability::kUnknown : kKeep, "",
         "no retained signal matched this rule; this is not a safe-to-skip conclusion");
  }

  // The module's fixed prefix comes first, then the options, then "--" and the source placeholder.
  // The source options are added only for a consistent identity; otherwise the template leaves the
  // source mode open.
  std::vector<std::string> argv = m.command.argv_prefix;
  if (source.status == SourceStatus::kConsistent && (source.mode == "git" || source.mode == "directory")) {
    argv.insert(argv.end(), {"--source", source.mode});
    // The tree is a value taken from the saved file: only a well-formed object id goes into the vector.
    if (source.mode == "git" && IsObjectID(source.tree)) argv.insert(argv.end(), {"--tree", source.tree});
  }
  if (focus && !projects.empty()) argv.insert(argv.end(), {"--project", projects.front()});
  if (m.id == "structure") argv.insert(argv.end(), {"--structural-worker", std::string(kWorkerPlaceholder)});
  // By the usual convention "--" ends the options, so a source path put in place of the
  // placeholder is not read as an option even if it starts with a dash.
  argv.insert(argv.end(), {"--", std::string(kSourcePlaceholder)});

  Step s;
  s.id = "step:" + m.id;
  s.decision_id = d.id;
  s.question = m.question;
  s.module = m.id;
  s.prerequisites = m.prerequisites;
  // Copied after the last rule has run; an input added to the decision later would be missing from
  // the step.
  s.unresolved_inputs = d.unresolved_inputs;
  s.expected_evidence = m.expected_evidence;
  // The class and the counts are read from `scope` before it is moved into the step at the end.
  s.cost.cost_class = ClassOf(m, scope);
  s.cost.inspection = m.cost.inspection;
  s.cost.candidate_files = scope.candidate_files;
  s.cost.candidate_bytes = scope.candidate_bytes;
  s.cost.external_process = m.cost.external_process;
  s.cost.qualification = std::string(kQualification);
  s.command.argv = std::move(argv);
  // The argument vector still holds placeholders, so the step is marked as not executable and
  // names what must be checked again before use.
  s.command.executable = false;
  s.command.source_placeholder = std::string(kSourcePlaceholder);
  s.command.revalidation_required = {"source identity", "source boundary", "report freshness"};
  s.scope = std::move(scope);
  out.step = std::move(s);
  return out;
}

// The first observation with an id is kept, and the result is ordered by id, so the order in which
// modules were visited does not show. `seen` holds views into the strings of `in`, not of `out`,
// whose elements move as it grows.
std::vector<Evidence> DedupEvidence(const std::vector<Evidence>& in) {
  std::vector<Evidence> out;
  std::set<std::string_view> seen;
  for (const Evidence& e : in) {
    if (seen.insert(e.id).second) out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const Evidence& a, const Evidence& b) { return a.id < b.id; });
  return out;
}

void AppendEscape(std::string* out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->append("\\u");
  // Takes four bits at a time from the top, which always gives four digits: 0x200B becomes "200b"
  // and 0x7F becomes "007f". `unit` must fit in 16 bits, as higher bits would be lost.
  for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kHex[(unit >> shift) & 0xF]);
}

}  // namespace

void WriteJson(json::Writer& w, const SourceIdentity& s) {
  // An empty tree is left out of the object, while mode and status are written even when the mode
  // is empty.
  json::ObjectWriter(w).Field("mode", s.mode).FieldOmitEmpty("tree", s.tree).Field("status", s.status);
}

void WriteJson(json::Writer& w, const Identity& i) {
  json::ObjectWriter(w)
      .Field("report_sha256", i.report_sha256)
      .Field("profile_schema_version", i.profile_schema_version)
      .Field("declared_root", i.declared_root)
      .Field("capability_schema_version", i.capability_schema_version)
      .Field("capability_provider", i.capability_provider)
      .Field("capability_version", i.capability_version)
      .Field("source", i.source);
}

void WriteJson(json::Writer& w, const Limits& l) {
  json::ObjectWriter(w)
      .Field("requests", l.requests)
      .Field("projects", l.projects)
      .Field("evidence_per_step", l.evidence_per_step)
      .Field("evidence", l.evidence)
      .Field("key_bytes", l.key_bytes)
      .Field("output_bytes", l.output_bytes);
}

void WriteJson(json::Writer& w, const Evidence& e) {
  json::ObjectWriter(w)
      .Field("id", e.id)
      .Field("kind", e.kind)
      .FieldOmitEmpty("path", e.path)
      .FieldOmitEmpty("value", e.value);
}

void WriteJson(json::Writer& w, const Decision& d) {
  // Reasons and unresolved inputs keep the order in which the rules added them.
  json::ObjectWriter(w)
      .Field("id", d.id)
      .Field("question", d.question)
      .Field("module", d.module)
      .Field("applicability", d.applicability)
      .Field("reasons", d.reasons)
      .Field("supporting_observation_ids", d.supporting_observation_ids)
      .Field("unresolved_inputs", d.unresolved_inputs);
}

void WriteJson(json::Writer& w, const Scope& s) {
  json::ObjectWriter(w)
      .Field("kind", s.kind)
      .Field("projects", s.projects)
      .Field("candidate_paths", s.candidate_paths)
      .Field("candidate_files", s.candidate_files)
      .Field("candidate_bytes", s.candidate_bytes)
      .Field("evidence_status", s.evidence_status);
}

void WriteJson(json::Writer& w, const Cost& c) {
  json::ObjectWriter(w)
      .Field("class", c.cost_class)
      .Field("inspection", c.inspection)
      .Field("candidate_files", c.candidate_files)
      .Field("candidate_bytes", c.candidate_bytes)
      .Field("external_process", c.external_process)
      .Field("qualification", c.qualification);
}

void WriteJson(json::Writer& w, const Command& c) {
  json::ObjectWriter(w)
      .Field("argv", c.argv)
      .Field("executable", c.executable)
      .Field("source_placeholder", c.source_placeholder)
      .Field("revalidation_required", c.revalidation_required);
}

void WriteJson(json::Writer& w, const Step& s) {
  json::ObjectWriter(w)
      .Field("id", s.id)
      .Field("decision_id", s.decision_id)
      .Field("question", s.question)
      .Field("module", s.module)
      .Field("scope", s.scope)
      .Field("prerequisites", s.prerequisites)
      .Field("unresolved_inputs", s.unresolved_inputs)
      .Field("expected_evidence", s.expected_evidence)
      .Field("supporting_observation_ids", s.supporting_observation_ids)
      .Field("cost", s.cost)
      .Field("command", s.command);
}

void WriteJson(json::Writer& w, const Report& r) {
  json::ObjectWriter(w)
      .Field("schema_version", r.schema_version)
      .Field("kind", r.kind)
      .Field("status", r.status)
      .Field("identity", r.identity)
      .Field("limits", r.limits)
      .Field("evidence", r.evidence)
      .Field("decisions", r.decisions)
      .Field("steps", r.steps);
}

// The id is the kind in clear text plus the first 8 bytes of a SHA-256, written as 16 hexadecimal
// digits. Equal kind and text give the same id on each run, which is what lets DedupEvidence merge
// observations shared by modules.
std::string EvidenceID(std::string_view kind, std::string_view value) {
  base::Sha256 h;
  h.Update(kind);
  // The zero byte separates the two parts, so "ab" with "c" and "a" with "bc" hash differently.
  // Its length is given explicitly because a view made from the literal alone would stop at the
  // zero and be empty.
  h.Update(std::string_view("\0", 1));
  h.Update(value);
  const base::Sha256Digest digest = h.Finish();
  return "obs:" + std::string(kind) + ":" +
         base::Hex(std::string_view(reinterpret_cast<const char*>(digest.data()), 8));
}

// Accepts only a relative path in its cleaned form that does not climb out of the root; "a/../b"
// and "a//b" fail because cleaning changes them. A leading dash is refused because the name
// follows "--project" in the argument vector, where it could be taken for an option.
bool ConfinedProject(std::string_view p) {
  if (p.starts_with("/") || base::path::Clean(p) != p || p == "." || p == ".." || p.starts_with("-") ||
      p.starts_with("../") || p.find("/../") != std::string_view::npos) {
    return false;
  }
  // The explicit length of 4 keeps the zero byte and the characters after it in the set.
  return p.find_first_of(std::string_view("\\\0\r\n", 4)) == std::string_view::npos;
}

std::string EscapeInvisible(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size();) {
    const unsigned char b = static_cast<unsigned char>(json[i]);
    // Printable ASCII is copied without decoding. Everything else, DEL included, goes through the
    // decoder.
    if (b < 0x80 && b >= 0x20 && b != 0x7F) {
      out.push_back(static_cast<char>(b));
      i++;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::DecodeRune(json.substr(i));
    const base::utf8::Rune r = d.rune;
    // A replacement character of width 1 marks a byte that could not be decoded, whereas a genuine
    // U+FFFD takes three bytes. Undecodable bytes are copied unchanged.
    const bool valid = !(r == base::utf8::kRuneError && d.width == 1);
    if (valid && (r <= 0x1F || (r >= 0x7F && r <= 0x9F) || base::unicode::IsFormat(r))) {
      // JSON escapes hold 16 bits, so higher characters need a surrogate pair. For U+E0001, `v` is
      // 0xD0001; its upper bits 0x340 give DB40 and its lower ten bits give DC01.
      if (r > 0xFFFF) {
        const uint32_t v = static_cast<uint32_t>(r) - 0x10000;
        AppendEscape(&out, 0xD800 + (v >> 10));
        AppendEscape(&out, 0xDC00 + (v & 0x3FF));
      } else {
        AppendEscape(&out, static_cast<uint32_t>(r));
      }
    } else {
      out.append(json.substr(i, static_cast<size_t>(d.width)));
    }
    i += static_cast<size_t>(d.width);
  }
  return out;
}

// Escaping comes after serialising; done earlier, the backslashes it adds would themselves be
// escaped by the writer.
base::Result<std::string> Marshal(const Report& r) {
  json::Writer w;
  w.Write(r);
  TOVRIK_ASSIGN_OR_RETURN(std::string text, w.Text());
  return EscapeInvisible(text);
}

// Runs the whole plan and returns either a complete report or an error, never a half-built one.
// Reaching an evidence cap is not an error: the lists are cut, a reason is added and the document
// becomes kPartial. Exceeding the output size is an error.
base::Result<Report> Build(const base::Context& ctx, const PlanInput& in) {
  if (base::Error err = ValidateInput(in)) return err;
  if (base::Error err = ctx.Err()) return err;
  const profile::Report& saved = in.Saved->profile;
  const std::vector<const capabilities::Module*> selected = SelectedModules(in);
  const std::set<std::string> inputs(in.Inputs.begin(), in.Inputs.end());
  // Sorting and removing repeats makes the plan independent of the order in which projects were
  // given, and a project named twice counts as one in Decide.
  const std::vector<std::string> projects = CleanSorted(in.Projects);
  const SourceIdentity source = SourceIdentityOf(saved);

  Report plan;
  plan.identity.report_sha256 = in.ReportSHA256;
  plan.identity.profile_schema_version = saved.schema_version;
  plan.identity.declared_root = saved.root;
  plan.identity.capability_schema_version = in.Descriptor.schema_version;
  plan.identity.capability_provider = in.Descriptor.provider;
  plan.identity.capability_version = in.Descriptor.provider_version;
  plan.identity.source = source;

  for (const capabilities::Module* m : selected) {
    // Checked again for each module, so that a cancelled request stops between modules.
    if (base::Error err = ctx.Err()) return err;
    TOVRIK_ASSIGN_OR_RETURN(Decided decided, Decide(saved, *m, projects, inputs, source));
    std::vector<Evidence>& evidence = decided.evidence;
    // The cap per step comes before the cap for the plan, so one module with much evidence cannot
    // use more than its share of the room. Both cuts drop entries from the end.
    if (evidence.size() > static_cast<size_t>(kMaxEvidencePerStep)) {
      evidence.resize(static_cast<size_t>(kMaxEvidencePerStep));
      decided.decision.reasons.push_back("supporting evidence was capped");
      plan.status = DocumentStatus::kPartial;
    }
    // The room is counted before duplicates are removed, so an observation shared by two modules
    // uses two places here although the final list shows it once.
    const int64_t room = kMaxEvidence - static_cast<int64_t>(plan.evidence.size());
    if (static_cast<int64_t>(evidence.size()) > room) {
      evidence.resize(room > 0 ? static_cast<size_t>(room) : 0);
      decided.decision.reasons.push_back("plan evidence was capped");
      plan.status = DocumentStatus::kPartial;
    }
    // The ids are taken after both cuts, so each one refers to an observation that is kept.
    // Deduplication does not break this, as one entry remains for every id.
    for (const Evidence& e : evidence) decided.decision.supporting_observation_ids.push_back(e.id);
    if (decided.step) {
      // The step copies the ids before the decision is moved into the plan below; swapping the two
      // would leave the step reading a moved-from list.
      decided.step->supporting_observation_ids = decided.decision.supporting_observation_ids;
      plan.steps.push_back(std::move(*decided.step));
    }
    plan.decisions.push_back(std::move(decided.decision));
    plan.evidence.insert(plan.evidence.end(), evidence.begin(), evidence.end());
  }
  plan.evidence = DedupEvidence(plan.evidence);

  // The text is produced only to prove that the plan can be written and that its escaped form fits
  // the limit. It is then dropped, and the caller receives the report itself.
  base::Result<std::string> text = Marshal(plan);
  if (!text.ok()) return kErrInvalidInput;
  if (text->size() > static_cast<size_t>(kMaxOutputBytes)) return kErrLimit;
  return plan;
}

}  // namespace tovrik::planning

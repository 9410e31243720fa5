// The one builder of project documents, and the assembly of a project's facts from the declarations, focus and
// availability sections of a report.
#include <algorithm>

#include "availability/report.h"
#include "declarations/records.h"
#include "explain/explain.h"
#include "explain/internal.h"
#include "focus/focus.h"
#include "profile/section.h"

namespace tovrik::explain {

// Runs its checks in a fixed order (path, source, scope, decision, facts, steps, omissions) and
// returns the first failure, so input with several faults gets the message of the earliest check.
// The report is filled in only after all of them have passed.
base::Result<Report> ProjectReport(const ProjectTrace& t) {
  if (!validPath(t.Path)) return base::NewError("explanation project must be normalized and root-relative");
  if (base::Error err = internal::checkSourceIdentity(t.Source, t.Scope.evidence)) return err;
  const Scope& sc = t.Scope;
  // The scope texts, the source's consistency and the decision reason must be non-empty as well as
  // valid text.
  auto filled = [](const std::string& s) { return !s.empty() && validOptionalText(s); };
  if (!filled(t.Source.consistency) || sc.module != Module::kProjectEvidence || !filled(sc.engine) ||
      !filled(sc.inventory) || !filled(sc.content)) {
    return base::NewError("project explanation scope is incomplete");
  }
  const Decision& d = t.Decision;
  // A project is either reported or unavailable; another status, such as kIncluded, is refused.
  if (d.status != DecisionStatus::kReported && d.status != DecisionStatus::kUnavailable) {
    return base::NewError("project explanation decision status is invalid");
  }
  if (!filled(d.reason)) return base::NewError("project explanation decision reason is required");

  // Only the first kMaxFacts facts are examined: an invalid one among them fails the whole report,
  // while one beyond them is merely counted.
  const std::vector<Fact> received = internal::firstN(t.Facts, kMaxFacts);
  for (const Fact& f : received) {
    if (base::Error err = validateFact(f)) return err;
  }
  // Equal facts are merged after the cut, so 260 equal facts are cut to 256 and leave one, and the
  // marker below still counts 4.
  std::vector<Fact> facts = internal::keptFacts(received);

  std::vector<Omission> omissions = internal::boundReceivedOmissions(t.Omissions);
  if (t.Facts.size() > static_cast<size_t>(kMaxFacts)) {
    internal::recordMarker(omissions, "fact_limit", static_cast<int64_t>(t.Facts.size()) - kMaxFacts);
  }

  // Steps are cut before they are checked, like facts, but keep their order and their duplicates.
  std::vector<Step> steps = internal::firstN(t.Steps, kMaxSteps);
  for (const Step& s : steps) {
    if (!internal::validStep(s)) return base::NewError("project explanation step is invalid");
  }
  if (t.Steps.size() > static_cast<size_t>(kMaxSteps)) {
    internal::recordMarker(omissions, "step_limit", static_cast<int64_t>(t.Steps.size()) - kMaxSteps);
  }
  // An unavailable decision may come without facts or steps; a reported one needs at least one of
  // each.
  if (d.status == DecisionStatus::kReported && (facts.empty() || steps.empty())) {
    return base::NewError("reported project explanation requires facts and a decision step");
  }
  if (!internal::validOmissions(omissions)) return base::NewError("project explanation omission is invalid");
  // No room is reserved for the two markers: when the received omissions already fill the limit,
  // fact_limit and step_limit fall off the end here.
  if (omissions.size() > static_cast<size_t>(kMaxOmissions)) omissions.resize(kMaxOmissions);

  Report r;
  // Must run before the omissions are moved into the report below, since the status is worked out
  // from the final list.
  r.status = internal::statusOf(d, omissions);
  r.source = t.Source;
  r.query = {QueryKind::kProject, t.Path};
  r.scope = sc;
  r.limits.classification_bytes = 0;
  r.facts = std::move(facts);
  r.steps = std::move(steps);
  r.decision = d;
  r.omissions = std::move(omissions);
  // Stays last because it takes the filled report; a field set afterwards could not affect the id.
  r.observation_id = observationID(r);
  return r;
}

namespace {

// The gathering limit of the three readers: true while another fact may be appended; once 256 are held, the
// `remaining` records not yet examined are counted under "fact_limit" and the reader stops.
bool room(ProjectTrace& t, int64_t remaining) {
  // Facts are counted as gathered, before equal ones are merged. Readers filling one trace share
  // this limit, and their remainders add up in one marker: 45 from the first and 9 from the next
  // read as 54.
  if (t.Facts.size() < static_cast<size_t>(kMaxFacts)) return true;
  internal::recordMarker(t.Omissions, "fact_limit", remaining);
  return false;
}

// The result refers to one of the arguments, so it must be copied while both still exist; the
// callers here copy it straight into a fact.
const std::string& orElse(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

int64_t size(size_t n) { return static_cast<int64_t>(n); }

}  // namespace

// Finds the project by exact ID and appends the project itself, then its requirements, references
// and interfaces. Only a duplicate ID is an error. No match adds no facts but still records
// incomplete evidence, and meeting the fact limit returns early as a success.
base::Error addDeclarationFacts(ProjectTrace& t, const declarations::Report& decl, std::string_view path) {
  const declarations::Project* project = nullptr;
  int64_t matches = 0;
  for (const declarations::Project& p : decl.Projects) {
    if (p.ID == path) {
      ++matches;
      project = &p;
    }
  }
  if (matches > 1) return base::NewError("declaration evidence contains duplicate project candidates");
  if (project != nullptr) {
    const std::string p(path);
    const int64_t reqs = size(project->Requirements.size());
    const int64_t refs = size(project->References.size());
    const int64_t ifaces = size(project->Interfaces.size());
    if (!room(t, 1 + reqs + refs + ifaces)) return base::Error();
    t.Facts.push_back({"project", "reported-candidate", p, "", p, "", project->Kind});
    for (int64_t i = 0; i < reqs; ++i) {
      // The remainder includes the current requirement and the lists still to come. With 300
      // requirements and nothing else, the project and 255 requirements fill the limit, so at i =
      // 255 it is 300 - 255 = 45.
      if (!room(t, reqs - i + refs + ifaces)) return base::Error();
      const declarations::Requirement& q = project->Requirements[i];
      t.Facts.push_back({"requirement:" + q.Kind, q.State, p, q.Value, q.Evidence, q.Condition, ""});
    }
    for (int64_t i = 0; i < refs; ++i) {
      if (!room(t, refs - i + ifaces)) return base::Error();
      const declarations::Reference& f = project->References[i];
      // The resolved target is preferred; the value as declared stands in when there is none.
      t.Facts.push_back(
          {"reference:" + f.Kind, f.State, p, orElse(f.Target, f.Value), f.Evidence, f.Condition, f.TargetStatus});
    }
    for (int64_t i = 0; i < ifaces; ++i) {
      if (!room(t, ifaces - i)) return base::Error();
      const declarations::Interface& f = project->Interfaces[i];
      t.Facts.push_back({"interface:" + f.Kind, f.State, p, orElse(f.Target, f.Name), f.Evidence, f.Condition, ""});
    }
  }
  // A complete status is not enough if files or diagnostics were left out. The count of 1 marks
  // the condition and does not say how many were omitted.
  if (!profile::Is(decl.Status, profile::Status::kComplete) || decl.Coverage.OmittedFiles > 0 ||
      decl.Coverage.OmittedDiagnostics > 0) {
    t.Omissions.push_back({"incomplete_declaration_evidence", 1});
  }
  return base::Error();
}

// Goes through contexts, relations and boundaries in that order, keeping those that concern the
// path. Remainders count records of other projects too, because they are computed before the
// records are looked at.
void addFocusFacts(ProjectTrace& t, const focus::Report& focus, std::string_view path) {
  const std::string p(path);
  const int64_t contexts = size(focus.Context.size());
  const int64_t relations = size(focus.Relations.size());
  const int64_t boundaries = size(focus.Boundaries.size());
  for (int64_t i = 0; i < contexts; ++i) {
    if (!room(t, contexts - i + relations + boundaries)) return;
    const focus::Context& c = focus.Context[i];
    // Tested after room(), so once the limit is met even a record of another project stops the
    // reader.
    if (c.ProjectID != path) continue;
    t.Facts.push_back({"focus-context:" + c.Kind, c.State, p, c.Path, c.Evidence, c.Condition, c.Applicability});
  }
  for (int64_t i = 0; i < relations; ++i) {
    if (!room(t, relations - i + boundaries)) return;
    const focus::Relation& r = focus.Relations[i];
    if (r.SourceProject != path) continue;
    t.Facts.push_back(
        {"focus-relation:" + r.Kind, r.State, p, orElse(r.Target, r.Value), r.Evidence, r.Condition, r.TargetStatus});
  }
  for (int64_t i = 0; i < boundaries; ++i) {
    if (!room(t, boundaries - i)) return;
    const focus::Boundary& b = focus.Boundaries[i];
    // A boundary counts if it belongs to the project or lies at the project's own path, even when
    // ProjectID names a different project.
    if (b.ProjectID != path && b.Path != path) continue;
    t.Facts.push_back({"focus-boundary", "boundary", p, b.Path, b.Evidence, "", b.Reason});
  }
  if (!profile::Is(focus.Status, profile::Status::kComplete)) t.Omissions.push_back({"incomplete_focus_evidence", 1});
}

void addAvailabilityFacts(ProjectTrace& t, const availability::Report& availability, std::string_view path) {
  const std::string p(path);
  const int64_t references = size(availability.references.size());
  for (int64_t i = 0; i < references; ++i) {
    if (!room(t, references - i)) return;
    const availability::ReferenceCorrelation& r = availability.references[i];
    if (r.project != path) continue;
    std::string detail = r.boundary_kind;
    // The detail reads kind:path, as in lfs_pointer:lfs/big.csproj, or the kind alone when there
    // is no boundary path.
    if (!r.boundary_path.empty()) detail += ":" + r.boundary_path;
    t.Facts.push_back({"availability-reference:" + r.kind, r.qualification, p, r.target, r.evidence, "", detail});
  }
  if (!profile::Is(availability.status, profile::Status::kComplete))
    t.Omissions.push_back({"incomplete_availability_evidence", 1});
}

// Gathers facts from whichever sections are present, then hands the trace to ProjectReport, which
// validates the path and everything gathered. The readers share one fact limit, so their order
// gives declarations the first claim on it and availability the last.
base::Result<Report> retainedProjectReport(std::string_view path, const RetainedEvidence& evidence) {
  const bool fresh = evidence.Evidence == Evidence::kFresh;
  const std::string none = fresh ? "project_not_reported" : "project_detail_not_retained";

  ProjectTrace t;
  t.Source = evidence.Source;
  t.Path = std::string(path);
  t.Scope = {Module::kProjectEvidence, fresh ? "tovrik declarations" : "retained module facts", evidence.Evidence,
             fresh ? "selected-source-metadata-walk" : "retained-report-only",
             fresh ? "bounded-manifest-reads" : "manifest-facts-only"};
  // Starts as unavailable and is replaced below once a fact has been found.
  t.Decision = {DecisionStatus::kUnavailable, none, "", "", ""};
  if (evidence.Declarations != nullptr) {
    if (base::Error err = addDeclarationFacts(t, *evidence.Declarations, path)) return err;
  }
  if (evidence.Focus != nullptr) addFocusFacts(t, *evidence.Focus, path);
  if (evidence.Availability != nullptr) addAvailabilityFacts(t, *evidence.Availability, path);
  // A fact from any section is enough, so a project missing from the declarations is still
  // reported if focus or availability mentions it.
  if (!t.Facts.empty()) {
    t.Decision = {DecisionStatus::kReported, fresh ? "fresh_project_evidence" : "retained_project_evidence", "", "",
                  ""};
    // The number is taken before ProjectReport merges equal facts, so it can exceed the number of
    // facts in the report.
    t.Steps.push_back({fresh ? "project-facts" : "retained-project-facts",
                       fresh ? "tovrik declarations" : "tovrik retained module reports", "reported",
                       std::to_string(t.Facts.size()) + " bounded facts"});
  } else {
    t.Omissions.push_back({none, 1});
  }
  return ProjectReport(t);
}

}  // namespace tovrik::explain

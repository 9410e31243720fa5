// The one builder of language-path documents.
#include <algorithm>

#include "explain/explain.h"
#include "explain/internal.h"

namespace tovrik::explain {

// Turns a language trace into a bounded explanation document, or returns the first error found.
// The single members are checked first; then overrides, steps and facts are each cut to their
// limit and checked, and a marker is recorded for what was cut. Entries beyond a limit are
// therefore counted but not validated. The omission list collects these markers and must be final
// before the status is derived from it, and the id is computed once source, query and scope are in
// the report.
base::Error validateOverride(const Override& o) {
  if (o.attribute.empty() || o.value.empty() || !validOptionalText(o.attribute) || !validOptionalText(o.value)) {
    return base::NewError("language explanation override is incomplete");
  }
  if (o.provenance == Provenance::kRetained) {
    if (!validPath(o.source) || o.line < 1) {
      return base::NewError("retained override provenance requires a source and line");
    }
    return base::Error();
  }
  if (!o.source.empty() || o.line != 0) {
    return base::NewError("unavailable override provenance must not invent a source or line");
  }
  return base::Error();
}

// Value and provenance take no part, so zero does not mean that two overrides are equal. Lines
// compare as numbers, which puts 9 before 10.
int compareOverride(const Override& a, const Override& b) {
  if (int c = a.attribute.compare(b.attribute); c != 0) return c < 0 ? -1 : 1;
  if (int c = a.source.compare(b.source); c != 0) return c < 0 ? -1 : 1;
  if (a.line != b.line) return a.line < b.line ? -1 : 1;
  return 0;
}

namespace {

// The conversion comes before the subtraction so that a short list gives a negative number instead
// of wrapping: 3 received against 16 gives -13, and 20 gives 4.
int64_t over(size_t received, int64_t limit) { return static_cast<int64_t>(received) - limit; }

}  // namespace

base::Result<Report> LanguageReport(const LanguageTrace& t) {
  if (!validPath(t.Path)) return base::NewError("explanation path must be normalized and root-relative");
  if (base::Error err = internal::checkSourceIdentity(t.Source, t.Scope.evidence)) return err;
  if (t.Source.consistency.empty() || !validOptionalText(t.Source.consistency)) {
    return base::NewError("explanation source consistency is required");
  }
  const Scope& sc = t.Scope;
  if (sc.module != Module::kLanguages || sc.engine.empty() || sc.inventory.empty() || sc.content.empty()) {
    return base::NewError("language explanation scope is incomplete");
  }
  if (!validOptionalText(sc.engine) || !validOptionalText(sc.inventory) || !validOptionalText(sc.content)) {
    return base::NewError("language explanation scope contains unsupported text");
  }
  const Extent& e = t.Extent;
  // Classified bytes may not exceed the bytes read, but file size is not compared with either.
  if (e.file_bytes < 0 || e.read_bytes < 0 || e.classified_bytes < 0 || e.read_bytes < e.classified_bytes) {
    return base::NewError("language explanation extent is inconsistent");
  }
  const Decision& d = t.Decision;
  // The reported status belongs to project documents; the other three pass here, and only the
  // included one needs a reported language.
  if (d.status == DecisionStatus::kReported || d.reason.empty()) {
    return base::NewError("language explanation decision is incomplete");
  }
  if (d.status == DecisionStatus::kIncluded && d.reported_language.empty()) {
    return base::NewError("included language explanation requires a reported language");
  }
  if (!validOptionalText(d.reason) || !validOptionalText(d.detected_language) ||
      !validOptionalText(d.reported_language) || !validOptionalText(d.strategy)) {
    return base::NewError("language explanation decision contains unsupported text");
  }

  std::vector<Override> overrides = internal::firstN(t.Overrides, kMaxOverrides);
  for (const Override& o : overrides) {
    if (base::Error err = validateOverride(o)) return err;
  }
  // Stable, so that of two overrides equal in attribute, source and line the one received first survives.
  std::stable_sort(overrides.begin(), overrides.end(),
                   [](const Override& a, const Override& b) { return compareOverride(a, b) < 0; });
  // Sorting has put equal attributes side by side, so this keeps the first row of each attribute,
  // even where the values differ. Rows dropped here are not counted as omissions.
  overrides.erase(std::unique(overrides.begin(), overrides.end(),
                              [](const Override& a, const Override& b) { return a.attribute == b.attribute; }),
                  overrides.end());

  // The received list is bounded before the builder's markers are added, so a marker can merge
  // only with a reason that survived the cut.
  std::vector<Omission> omissions = internal::boundReceivedOmissions(t.Omissions);
  if (over(t.Overrides.size(), kMaxOverrides) > 0) {
    internal::recordMarker(omissions, "override_limit", over(t.Overrides.size(), kMaxOverrides));
  }

  std::vector<Step> steps = internal::firstN(t.Steps, kMaxSteps);
  for (const Step& s : steps) {
    if (!internal::validStep(s)) return base::NewError("language explanation step is invalid");
  }
  if (over(t.Steps.size(), kMaxSteps) > 0)
    internal::recordMarker(omissions, "step_limit", over(t.Steps.size(), kMaxSteps));
  // An unavailable decision may stand without steps; any other needs at least one.
  if (steps.empty() && d.status != DecisionStatus::kUnavailable) {
    return base::NewError("language explanation has no decision steps");
  }

  const std::vector<Fact> received = internal::firstN(t.Facts, kMaxFacts);
  for (const Fact& f : received) {
    if (base::Error err = validateFact(f)) return err;
  }
  if (over(t.Facts.size(), kMaxFacts) > 0)
    internal::recordMarker(omissions, "fact_limit", over(t.Facts.size(), kMaxFacts));

  if (!internal::validOmissions(omissions)) return base::NewError("language explanation omission is invalid");
  // Up to three markers can follow 16 entries, making 19, and those past the sixteenth are
  // dropped. The list stays non-empty, so the status is still partial.
  if (omissions.size() > static_cast<size_t>(kMaxOmissions)) omissions.resize(kMaxOmissions);

  Report r;
  r.status = internal::statusOf(d, omissions);
  r.source = t.Source;
  r.query = {QueryKind::kLanguagePath, t.Path};
  r.scope = sc;
  r.extent = e;
  // The remaining limits keep their defaults, the same constants that cut the lists above.
  r.limits.classification_bytes = t.ClassificationLimit;
  r.overrides = std::move(overrides);
  r.facts = internal::keptFacts(received);
  r.steps = std::move(steps);
  r.decision = d;
  r.omissions = std::move(omissions);
  r.observation_id = observationID(r);
  return r;
}

}  // namespace tovrik::explain

// Answers from the sections one profile report retained: a saved report read back, or the report of a fresh
// declarations scan. Nothing here reads the recorded source directory or any evidence path.
#include "availability/report.h"
#include "base/quote.h"
#include "declarations/records.h"
#include "explain/explain.h"
#include "explain/internal.h"
#include "focus/focus.h"

namespace tovrik::explain {

namespace {

// Rule and provider of the single step retainedLanguageReport writes when file lists were
// retained: the same pair for a hit, a miss and a conflict, so only the step's outcome and
// evidence tell these apart.
constexpr std::string_view kRetainedFile = "retained-language-file";
constexpr std::string_view kSavedReport = "saved report";

// The gathering limit of the boundary readers: true while another fact may be appended; once 256 are held, the
// `remaining` records not yet examined are counted under "fact_limit".
bool room(LanguageTrace& t, size_t remaining) {
  if (t.Facts.size() < static_cast<size_t>(kMaxFacts)) return true;
  internal::recordMarker(t.Omissions, "fact_limit", static_cast<int64_t>(remaining));
  return false;
}

}  // namespace

// The members filled here are plain pointers and own nothing, so the report's sections must
// outlive `e`. A null one means the section is not there, which the readers below test before use.
// Source, digest and language lists are left as they were.
void SetRetainedSections(RetainedEvidence& e, const profile::Report& report) {
  e.Declarations = profile::SectionAs<declarations::Report>(report.declarations);
  e.Focus = profile::SectionAs<focus::Report>(report.focus);
  e.Availability = profile::SectionAs<availability::Report>(report.availability);
  e.Explanation = profile::SectionAs<Report>(report.explanation);
}

// Walks focus boundaries, LFS observations, gitlinks and sparse indications in that order and
// appends a fact for each record whose path equals `path` exactly. The order matters at the limit:
// records of an earlier group take the 256 places first.
void addPathBoundaryFacts(LanguageTrace& t, std::string_view path, const RetainedEvidence& evidence) {
  const std::string p(path);
  if (evidence.Focus != nullptr) {
    const std::vector<focus::Boundary>& boundaries = evidence.Focus->Boundaries;
    for (size_t i = 0; i < boundaries.size(); ++i) {
      // At the limit in the focus boundaries the availability records are neither read nor counted.
      if (!room(t, boundaries.size() - i)) return;
      // Room is asked for before the path is compared, so once 256 facts are held, records about
      // other paths are counted as unexamined too.
      const focus::Boundary& b = boundaries[i];
      if (b.Path != path) continue;
      t.Facts.push_back({"focus-boundary", "boundary", b.ProjectID, p, b.Evidence, "", b.Reason});
    }
  }
  if (evidence.Availability == nullptr) return;
  const availability::Report& a = *evidence.Availability;
  const size_t lfs = a.lfs.size(), gitlinks = a.gitlinks.size(), sparse = a.sparse.size();
  for (size_t i = 0; i < lfs; ++i) {
    // The count covers this group's rest and the groups still to come. With 200 facts held and 100
    // matching observations, the limit is met at i = 56; with 7 gitlinks and 3 sparse indications
    // behind them, 100 - 56 + 7 + 3 = 54 are counted.
    if (!room(t, lfs - i + gitlinks + sparse)) return;
    const availability::LFSObservation& o = a.lfs[i];
    if (o.path != path) continue;
    t.Facts.push_back({"availability-lfs:" + o.kind, o.lfs_attribute, "", p, p, "", o.reason});
  }
  for (size_t i = 0; i < gitlinks; ++i) {
    if (!room(t, gitlinks - i + sparse)) return;
    const availability::Gitlink& g = a.gitlinks[i];
    if (g.path != path) continue;
    t.Facts.push_back({"availability-gitlink", "boundary", "", p, p, "", g.commit});
  }
  for (size_t i = 0; i < sparse; ++i) {
    if (!room(t, sparse - i)) return;
    const availability::SparseIndication& s = a.sparse[i];
    if (s.path != path) continue;
    t.Facts.push_back({"availability-sparse", "indicated", "", p, s.evidence, "", s.kind});
  }
}

base::Result<Report> retainedLanguageReport(std::string_view path, const RetainedEvidence& evidence) {
  LanguageTrace t;
  t.Source = evidence.Source;
  t.Path = std::string(path);
  t.Scope = {Module::kLanguages, "retained tovrik report", Evidence::kRetained, "retained-report-only", "not-retained"};
  // Gathered before any decision, so that the boundary facts accompany every answer below,
  // including the unavailable ones.
  addPathBoundaryFacts(t, path, evidence);
  auto unavailable = [&t](std::string reason, std::string omission) {
    t.Decision = {DecisionStatus::kUnavailable, std::move(reason), "", "", ""};
    t.Omissions.push_back({std::move(omission), 1});
  };
  // Without this test a report saved without file lists would look like one whose lists lack the
  // path. No step is recorded, as no list was consulted.
  if (!evidence.FilesRetained) {
    unavailable("file_detail_not_retained", "file_detail_not_retained");
    return LanguageReport(t);
  }
  const LanguageEvidence* found = nullptr;
  bool conflict = false;
  for (const LanguageEvidence& row : evidence.Languages) {
    bool listed = false;
    for (const std::string& f : row.Files) {
      if (f == path) {
        listed = true;
        break;
      }
    }
    if (!listed) continue;
    // Names are compared, not rows: two rows both called "Go" that list the path agree, while "Go"
    // and "Markdown" conflict. One differing name settles it, so the walk stops there.
    if (found != nullptr && found->Name != row.Name) {
      conflict = true;
      break;
    }
    if (found == nullptr) found = &row;
  }
  const std::string p(path);
  if (conflict) {
    t.Steps.push_back({std::string(kRetainedFile), std::string(kSavedReport), "conflicting-language-membership", p});
    unavailable("conflicting_retained_language_evidence", "conflicting_retained_language_evidence");
  } else if (found != nullptr) {
    t.Steps.push_back({std::string(kRetainedFile), std::string(kSavedReport), found->Name, p});
    // The saved list gives only the language a file was reported under, so the detected language
    // and the strategy stay empty.
    t.Decision = {DecisionStatus::kIncluded, "retained_language_file", "", found->Name, ""};
  } else {
    // A saved file list records inclusions only: absence never establishes an exclusion.
    t.Steps.push_back({std::string(kRetainedFile), std::string(kSavedReport), "not-found-in-observed-inclusions",
                       "retained included-file lists cannot establish exclusion"});
    unavailable("language_inclusion_not_retained", "exclusion_reason_not_retained");
  }
  return LanguageReport(t);
}

// Reuses the embedded answer's decision, steps, facts and extent, and restates only where it was
// read from. The id is computed last because it has to match the replaced source and evidence
// mode.
Report retainedExplanation(const Report& embedded, const Source& source) {
  Report r = embedded;
  r.source = source;
  r.scope.evidence = Evidence::kRetained;
  r.observation_id = observationID(r);
  return r;
}

base::Result<Report> RetainedReport(std::string_view kind, std::string_view path, const RetainedEvidence& evidence) {
  const std::optional<QueryKind> query = base::ParseWord<QueryKind>(kind);
  if (!query) return base::NewError("unsupported explanation query " + base::Quote(kind));
  // Works on a copy, so the digest can be put into the source without touching the caller's
  // evidence. An empty digest leaves the source's own value in place.
  RetainedEvidence e = evidence;
  if (!e.ReportSHA256.empty()) e.Source.report_sha256 = e.ReportSHA256;
  // An embedded answer to another kind or path is passed over without being validated. Once kind
  // and path match, an invalid document or a different source is an error; there is no falling
  // back to the file lists.
  if (e.Explanation != nullptr && e.Explanation->query.kind == *query && e.Explanation->query.path == path) {
    if (base::Error err = ValidateReport(e.Explanation)) return base::Wrap(err, "embedded explanation is invalid");
    // Only mode and tree are compared. The consistency word may differ, as "selected_git_tree" of
    // a fresh scan does from "retained_selected_git_tree" of the saved report.
    if (e.Explanation->source.mode != e.Source.mode || e.Explanation->source.tree != e.Source.tree) {
      return base::NewError("embedded explanation source does not match retained report source");
    }
    return retainedExplanation(*e.Explanation, e.Source);
  }
  if (*query == QueryKind::kProject) return retainedProjectReport(path, e);
  return retainedLanguageReport(path, e);
}

}  // namespace tovrik::explain

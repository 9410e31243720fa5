#include "explain/scan.h"

#include "base/utf8.h"

namespace tovrik::explain {

namespace {

// Texts of the scan's record can carry repository content (an attribute's value as its file wrote it); the
// builder refuses what is not bounded text, and a repository must not be able to fail the run that way. Each
// byte that is not valid UTF-8, each NUL and each CR becomes U+FFFD, and the text is cut to its longest prefix of
// whole characters within the bound.
std::string Bounded(const std::string& s) {
  if (validOptionalText(s)) return s;
  std::string out;
  for (char c : base::utf8::ReplaceInvalid(s)) {
    if (c == '\0' || c == '\r') {
      base::utf8::AppendRune(&out, base::utf8::kRuneError);
    } else {
      out += c;
    }
  }
  out.resize(base::utf8::ValidPrefixLength(out, kStringBytes));
  return out;
}

// The enumerator the scanner's word names, or the refusal the builder gives that member.
template <base::Vocabulary E>
base::Result<E> Word(std::string_view word, std::string_view refusal) {
  const std::optional<E> e = base::ParseWord<E>(word);
  if (!e) return base::NewError(std::string(refusal));
  return *e;
}

}  // namespace

base::Result<LanguageTrace> FromScan(const scanner::LanguageTrace& s) {
  LanguageTrace t;
  t.Source = {s.Source.Mode, s.Source.Tree, s.Source.Consistency, ""};
  t.Path = s.Path;
  // An empty word is a member left unset, which the builder calls incomplete, as it does a foreign module.
  TOVRIK_ASSIGN_OR_RETURN(const Module module,
                          Word<Module>(s.Scope.Module, "language explanation scope is incomplete"));
  TOVRIK_ASSIGN_OR_RETURN(const Evidence evidence,
                          Word<Evidence>(s.Scope.Evidence, s.Scope.Evidence.empty()
                                                               ? "language explanation scope is incomplete"
                                                               : "language explanation evidence mode is invalid"));
  t.Scope = {module, Bounded(s.Scope.Engine), evidence, Bounded(s.Scope.Inventory), Bounded(s.Scope.Content)};
  t.Extent = {s.Extent.FileBytes, s.Extent.ReadBytes, s.Extent.ClassifiedBytes, s.Extent.ContentComplete};
  t.ClassificationLimit = s.ClassificationLimit;
  for (const scanner::Override& o : s.Overrides) {
    TOVRIK_ASSIGN_OR_RETURN(const Provenance provenance,
                            Word<Provenance>(o.Provenance, "language explanation override provenance is invalid"));
    Override row{Bounded(o.Attribute), Bounded(o.Value), o.Source, o.Line, provenance};
    // A source the document cannot name as a root-relative path is stated as unavailable, not invented.
    if (row.provenance == Provenance::kRetained && (!validPath(row.source) || row.line < 1)) {
      row.source.clear();
      row.line = 0;
      row.provenance = Provenance::kUnavailable;
    }
    t.Overrides.push_back(std::move(row));
  }
  for (const scanner::LanguageTraceFact& f : s.Facts) {
    t.Facts.push_back({f.Kind, f.State, f.Project, f.Target, f.Evidence, f.Condition, f.Detail});
  }
  for (const scanner::LanguageTraceStep& x : s.Steps) {
    t.Steps.push_back({Bounded(x.Rule), Bounded(x.Provider), Bounded(x.Outcome), Bounded(x.Evidence)});
  }
  const scanner::LanguageTraceDecision& d = s.Decision;
  TOVRIK_ASSIGN_OR_RETURN(const DecisionStatus status,
                          Word<DecisionStatus>(d.Status, "language explanation decision is incomplete"));
  t.Decision = {status, Bounded(d.Reason), Bounded(d.DetectedLanguage), Bounded(d.ReportedLanguage),
                Bounded(d.Strategy)};
  for (const scanner::LanguageTraceOmission& o : s.Omissions) t.Omissions.push_back({o.Reason, o.Count});
  return t;
}

base::Result<profile::SectionPtr> ScanSection(const scanner::LanguageTrace& trace) {
  TOVRIK_ASSIGN_OR_RETURN(const LanguageTrace t, FromScan(trace));
  auto doc = LanguageReport(t);
  if (!doc.ok()) return doc.error();
  return profile::SectionPtr(std::make_shared<Report>(std::move(doc).value()));
}

}  // namespace tovrik::explain

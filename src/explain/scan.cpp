#include "explain/scan.h"

namespace tovrik::explain {

LanguageTrace FromScan(const scanner::LanguageTrace& s) {
  LanguageTrace t;
  t.Source = {s.Source.Mode, s.Source.Tree, s.Source.Consistency, ""};
  t.Path = s.Path;
  t.Scope = {s.Scope.Module, s.Scope.Engine, s.Scope.Evidence, s.Scope.Inventory, s.Scope.Content};
  t.Extent = {s.Extent.FileBytes, s.Extent.ReadBytes, s.Extent.ClassifiedBytes, s.Extent.ContentComplete};
  t.ClassificationLimit = s.ClassificationLimit;
  for (const scanner::Override& o : s.Overrides) {
    t.Overrides.push_back({o.Attribute, o.Value, o.Source, o.Line, o.Provenance});
  }
  for (const scanner::LanguageTraceFact& f : s.Facts) {
    t.Facts.push_back({f.Kind, f.State, f.Project, f.Target, f.Evidence, f.Condition, f.Detail});
  }
  for (const scanner::LanguageTraceStep& x : s.Steps) t.Steps.push_back({x.Rule, x.Provider, x.Outcome, x.Evidence});
  const scanner::LanguageTraceDecision& d = s.Decision;
  t.Decision = {d.Status, d.Reason, d.DetectedLanguage, d.ReportedLanguage, d.Strategy};
  for (const scanner::LanguageTraceOmission& o : s.Omissions) t.Omissions.push_back({o.Reason, o.Count});
  return t;
}

base::Result<profile::SectionPtr> ScanSection(const scanner::LanguageTrace& trace) {
  auto doc = LanguageReport(FromScan(trace));
  if (!doc.ok()) return doc.error();
  return profile::SectionPtr(std::make_shared<Report>(std::move(doc).value()));
}

}  // namespace tovrik::explain

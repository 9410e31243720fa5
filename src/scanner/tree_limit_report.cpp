#include "scanner/tree_limit_report.h"

#include "base/context.h"
#include "codemetrics/metrics.h"
#include "scanner/explanation.h"

namespace tovrik::scanner {

base::Result<profile::Report> treeLimitReport(const base::Context& ctx, platform::FileSystem& root,
                                              const std::string& abs_root, const Options& o,
                                              const SectionReaders& readers, Accumulators& acc) {
  constexpr std::string_view kReason = "tree_size_limit";
  profile::Report r = profile::newReport(abs_root);
  CollectorSetup setup;
  setup.options = &o;
  setup.source.mode = std::string(kSourceDirectory);
  FinishContext fc{&ctx, &root, nullptr, &r};

  if (acc.lockfiles) acc.lockfiles->Skip(kReason, setup.source, r);
  if (acc.environments) acc.environments->Skip(kReason, setup.source, r);
  if (acc.registries) {
    TOVRIK_RETURN_IF_ERROR(acc.registries->Omit(kReason));
    TOVRIK_RETURN_IF_ERROR(acc.registries->finish(fc));
  }
  if (acc.rules) {
    TOVRIK_RETURN_IF_ERROR(acc.rules->Omit(kReason));
    TOVRIK_RETURN_IF_ERROR(acc.rules->finish(fc));
  }
  if (o.Formats) {
    if (auto census = readers.NewFormatCensus(setup)) {
      census->Skip(kReason);
      r.formats = census->Current();
    }
  }
  if (o.Discovery) {
    if (auto census = readers.NewDiscoveryCensus(setup)) {
      census->Skip(kReason);
      r.discovery = census->Finish();
    }
  }
  if (o.Projects) {
    if (auto projects = readers.NewProjects(setup)) {
      projects->Skip(kReason, "inventory omitted");
      r.projects = projects->Current();
    }
  }
  if (o.Structure) {
    if (auto structure = readers.NewStructure(setup)) {
      structure->Skip(kReason);
      r.structure = structure->finishStructure();
    }
  }
  if (o.Metrics) {
    r.metrics = codemetrics::newMetricsReport(*o.Metrics, std::nullopt);
    r.metrics->status = "skipped";
    r.metrics->skipped.push_back({std::string(kReason), std::nullopt});
  }
  r.warnings.push_back({".", std::string(kReason),
                        "directory has at least " + std::to_string(o.MaxTreeSize) + " entries; analysis omitted"});
  std::unique_ptr<DeclarationsCollector> declarations;
  if (o.Declarations) {
    declarations = readers.NewDeclarations(setup);
    if (declarations) {
      declarations->Skip(kReason, "The selected inventory was not analyzed.");
      r.declarations = declarations->Current();
    }
  }
  if (acc.availability) TOVRIK_RETURN_IF_ERROR(acc.availability->finish(fc));
  if (!o.ExplainPath.empty()) TOVRIK_RETURN_IF_ERROR(finishLanguageExplanation(nullptr, r, nullptr, false, o, readers));
  if (o.Assessment) {
    if (auto assessment = readers.NewAssessment(setup)) {
      assessment->Skip(kReason);
      auto section = assessment->Finish(r, nullptr, false);
      if (!section.ok()) return section.error();
      r.assessment = *section;
    }
  }
  r.schema_version = profile::SchemaVersionFor(r);
  return r;
}

}  // namespace tovrik::scanner

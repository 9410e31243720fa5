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

  // The skipped and omitting sections in the merge's order; availability reads the tree-size warning below.
  using OnTreeLimit = AccumulatorRow::OnTreeLimit;
  for (auto it = acc.rbegin(); it != acc.rend(); ++it) {
    if (it->row->onTreeLimit == OnTreeLimit::kSkip) it->accumulator->Skip(kReason, setup.source, r);
    if (it->row->onTreeLimit == OnTreeLimit::kOmitAndFinish) {
      TOVRIK_RETURN_IF_ERROR(it->accumulator->Omit(kReason));
      TOVRIK_RETURN_IF_ERROR(it->accumulator->Finish(fc));
    }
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
      r.structure = structure->Finish();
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
  for (HeldAccumulator& held : acc) {
    if (held.row->onTreeLimit == OnTreeLimit::kFinish) TOVRIK_RETURN_IF_ERROR(held.accumulator->Finish(fc));
  }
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

#include "scanner/tree_limit_report.h"

#include "base/context.h"
#include "codemetrics/metrics.h"
#include "scanner/explanation.h"

namespace tovrik::scanner {

base::Result<profile::Report> treeLimitReport(const base::Context& ctx, platform::FileSystem& root,
                                              const std::string& abs_root, const Options& o,
                                              const SectionReaders& readers, Accumulators& acc) {
  profile::Report r = profile::newReport(abs_root);
  FinishContext fc{&ctx, &root, nullptr, &r, 0};
  using Phase = AccumulatorRow::Phase;
  using TreeLimit = AccumulatorRow::TreeLimit;

  // The sections that need nothing of the others, in the merge's order; then the ones that read the tree-size
  // warning (or a section that does), in finish order, and the assessment after the explanation.
  for (HeldAccumulator* held : MergeOrder(acc)) {
    if (held->row->treeLimit == TreeLimit::kBeforeWarning)
      TOVRIK_RETURN_IF_ERROR(held->accumulator->FinishTreeLimit(fc));
  }
  if (o.Metrics) {
    r.metrics = codemetrics::newMetricsReport(*o.Metrics, std::nullopt);
    r.metrics->status = "skipped";
    r.metrics->skipped.push_back({std::string(kTreeSizeLimit), std::nullopt});
  }
  r.warnings.push_back({".", std::string(kTreeSizeLimit),
                        "directory has at least " + std::to_string(o.MaxTreeSize) + " entries; analysis omitted"});
  const auto after_warning = [&](bool last) {
    for (HeldAccumulator& held : acc) {
      if (held.row->treeLimit != TreeLimit::kAfterWarning || (held.row->phase() == Phase::kLast) != last) continue;
      TOVRIK_RETURN_IF_ERROR(held.accumulator->FinishTreeLimit(fc));
    }
    return base::Error();
  };
  TOVRIK_RETURN_IF_ERROR(after_warning(false));
  if (!o.ExplainPath.empty()) TOVRIK_RETURN_IF_ERROR(finishLanguageExplanation(nullptr, r, nullptr, false, o, readers));
  TOVRIK_RETURN_IF_ERROR(after_warning(true));
  r.schema_version = profile::SchemaVersionFor(r);
  return r;
}

}  // namespace tovrik::scanner

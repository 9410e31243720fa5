#include "cli/analyze_options.h"

#include "cli/profilers.h"
#include "profile/section.h"

namespace tovrik::cli {
namespace {

Sections SelectedBy(const Options& options, std::string_view profiler) {
  const Profiler* p = FindProfiler(profiler);
  return p == nullptr ? 0 : SelectedSections(*p, options);
}

}  // namespace

bool MetricsRequested(const Options& options, std::string_view profiler) {
  return (SelectedBy(options, profiler) & section::kMetrics) != 0;
}

bool StructureRequested(const Options& options, std::string_view profiler) {
  return (SelectedBy(options, profiler) & section::kStructure) != 0;
}

scanner::Options ScanOptionsFor(const Options& options, std::string_view profiler, const ScanInputs& inputs) {
  const Profiler* p = FindProfiler(profiler);
  Sections s = p == nullptr ? 0 : SelectedSections(*p, options);
  // --discovery exists only on the profilers of its flag group; elsewhere its bit keeps its default.
  if (options.selected.Has(profile::SectionId::kDiscovery)) s |= section::kDiscovery;
  // A package inventory is attributed to the projects it reads.
  if (inputs.packageInventory) s |= section::kProjects;
  const FlagGroups groups = p == nullptr ? 0 : p->flags;
  scanner::Options o;
  // The sections the scan collects; those of its payloads (focus, rules, structure) follow from the inputs.
  o.Sections = profile::SectionBits::Of(s & scanner::ScanSections() & ~scanner::kPayloadSections);
  o.NPMWorkspaceLocks = (groups & group::kNpmLocks) != 0 && options.npmWorkspaceLocks;
  if ((s & section::kFocus) != 0) o.Focus = inputs.focus;
  o.Exclusive = p == nullptr ? scanner::Only::kNone : p->only;
  o.Rules = inputs.rules;
  o.Source = options.source;
  o.Revision = options.revision;
  o.Tree = options.tree;
  o.ErrorPolicy = profile::ParseErrorPolicy(options.onError).value_or(profile::ErrorPolicy::kFail);
  o.MaxTreeSize = options.maxTreeSize < 1 ? 1 : options.maxTreeSize;
  o.Workers = options.workers;
  o.MaxFileBytes = options.maxFileBytes;
  o.IncludeFiles = options.breakdown || options.strategies;
  o.IncludeStrategies = options.strategies;
  o.Detectors = inputs.detectors;
  o.Metrics = inputs.metrics;
  o.Structure = inputs.structure;
  o.StructureFiles = options.metricsFiles;
  return o;
}

}  // namespace tovrik::cli

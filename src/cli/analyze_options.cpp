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
  const Sections s = p == nullptr ? 0 : SelectedSections(*p, options);
  const FlagGroups groups = p == nullptr ? 0 : p->flags;
  auto on = [s](Sections bit) { return (s & bit) != 0; };
  using S = profile::SectionId;
  scanner::Options o;
  o.Sections.Set(S::kAssessment, on(section::kAssessment));
  o.Sections.Set(S::kLockfiles, on(section::kLockfiles));
  o.NPMWorkspaceLocks = (groups & group::kNpmLocks) != 0 && options.npmWorkspaceLocks;
  o.Sections.Set(S::kEnvironments, on(section::kEnvironments));
  if (on(section::kFocus)) o.Focus = inputs.focus;
  o.Sections.Set(S::kAvailability, on(section::kAvailability));
  // --discovery exists only on rules, registries and all; elsewhere the field keeps its default.
  o.Sections.Set(S::kDiscovery, on(section::kDiscovery) || options.discovery);
  o.Sections.Set(S::kFormats, on(section::kFormats));
  o.Exclusive = p == nullptr ? scanner::Only::kNone : p->only;
  o.Rules = inputs.rules;
  o.Sections.Set(S::kRegistries, on(section::kRegistries));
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
  o.Sections.Set(S::kProjects, on(section::kProjects) || inputs.packageInventory);
  o.Sections.Set(S::kDeclarations, on(section::kDeclarations));
  o.Structure = inputs.structure;
  o.StructureFiles = options.metricsFiles;
  return o;
}

}  // namespace tovrik::cli

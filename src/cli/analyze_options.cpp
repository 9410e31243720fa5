#include "cli/analyze_options.h"

namespace tovrik::cli {

bool MetricsRequested(const Options& options, std::string_view profiler) {
  return profiler == "metrics" || ((profiler == "all" || profiler == "focus") && options.metrics);
}

bool StructureRequested(const Options& options, std::string_view profiler) {
  return profiler == "structure" || (profiler == "all" && options.structure);
}

scanner::Options ScanOptionsFor(const Options& options, std::string_view p, const ScanInputs& inputs) {
  const bool all = p == "all";
  scanner::Options o;
  o.Assessment = p == "assessment" || (all && options.assessment);
  o.Lockfiles = p == "lockfiles" || (all && options.lockfiles);
  o.NPMWorkspaceLocks = (p == "lockfiles" || all) && options.npmWorkspaceLocks;
  o.Environments = p == "environments" || (all && options.environments);
  if (p == "focus") o.Focus = inputs.focus;
  o.Availability = p == "availability" || (all && options.availability);
  o.AvailabilityOnly = p == "availability";
  // --discovery exists only on rules, registries and all; elsewhere the field keeps its default.
  o.Discovery = p == "discovery" || options.discovery;
  o.Formats = p == "formats" || (all && options.formats);
  o.FormatsOnly = p == "formats";
  o.DiscoveryOnly = p == "discovery";
  o.Rules = inputs.rules;
  o.RulesOnly = p == "rules";
  o.Registries = p == "registries" || (all && options.registries);
  o.RegistriesOnly = p == "registries";
  o.Source = options.source;
  o.Revision = options.revision;
  o.Tree = options.tree;
  o.ErrorPolicy = options.onError;
  o.MaxTreeSize = options.maxTreeSize < 1 ? 1 : options.maxTreeSize;
  o.Workers = options.workers;
  o.MaxFileBytes = options.maxFileBytes;
  o.IncludeFiles = options.breakdown || options.strategies;
  o.IncludeStrategies = options.strategies;
  o.Detectors = inputs.detectors;
  o.Metrics = inputs.metrics;
  o.Projects =
      p == "projects" || p == "graph" || inputs.packageInventory || (all && (options.projects || options.graph));
  o.Declarations = p == "declarations" || (all && options.declarations);
  o.DeclarationsOnly = p == "declarations" || p == "environments" || p == "lockfiles";
  o.Structure = inputs.structure;
  o.StructureFiles = options.metricsFiles;
  return o;
}

}  // namespace tovrik::cli

/*
 * Turns checked command-line flags into the inputs of a scan, and after the scan fills in the
 * report sections that are computed from the finished report. The loaders look at the profiler's
 * flag groups first, so an empty pointer means the profiler has no such input or was not given
 * one, while a bad flag combination is an error. CompleteReport reads sections the scan has
 * already stored, so it must run last.
 */
#include "cli/analyze_profilers.h"

#include <string>
#include <utility>

#include "assessment/enrichment.h"
#include "cli/packages_input.h"
#include "cli/rules_input.h"
#include "command/command.h"
#include "deployables/collector.h"
#include "detectors/detectors.h"
#include "focus/focus.h"
#include "projects/graph.h"
#include "structure/client.h"

namespace tovrik::cli {
namespace {

base::Error NotInBuild(std::string_view what) {
  return base::NewError(std::string(what) + " is not available in this build");
}

// "1.M.0" as its minor number (the profile schema only moves its minor version).
int SchemaMinor(const std::string& version) {
  // "1.M.0" has at least five characters; shorter text or another major version counts as 0 and so
  // ranks lowest.
  if (version.size() < 5 || version.compare(0, 2, "1.") != 0) return 0;
  int minor = 0;
  // Starts after "1." and stops at the next dot: "1.10.0" gives 1, then 1 * 10 + 0 = 10. Comparing
  // the strings instead would rank "1.10.0" below "1.8.0".
  for (size_t i = 2; i < version.size() && version[i] != '.'; ++i) {
    if (version[i] < '0' || version[i] > '9') return 0;
    minor = minor * 10 + (version[i] - '0');
  }
  return minor;
}

}  // namespace

base::Result<std::shared_ptr<const packageevidence::Report>> LoadPackageEvidence(const command::Command& cmd,
                                                                                 const Options& o, const Profiler& p) {
  using Inventory = std::shared_ptr<const packageevidence::Report>;
  if ((p.flags & group::kPackages) == 0) return Inventory();
  if (!o.syftReport.empty()) return LoadSyftReport(cmd, o);
  // Comes before the flag loop, so a profiler that needs the report names the missing report even
  // when another package flag was given too.
  if (p.needs == Need::kSyftReport) return base::NewError(std::string(p.name) + " analysis requires --syft-report");
  // The list includes "syft-report" itself to catch `--syft-report=` with an empty value. The
  // first changed flag in this order is reported, whatever the order on the command line.
  for (std::string_view flag :
       {"syft-report", "syft-root", "syft-report-max-bytes", "syft-report-sha256", "syft-source-tree"}) {
    if (cmd.Changed(flag)) return base::NewError("--" + std::string(flag) + " requires a nonempty --syft-report");
  }
  return Inventory();
}

base::Result<std::shared_ptr<const rules::Program>> LoadRules(const command::Command& cmd, const Options& o,
                                                              const Profiler& p) {
  if ((p.flags & group::kRulesFile) == 0) return std::shared_ptr<const rules::Program>();
  if (!o.rulesFile.empty()) return LoadRulesFile(cmd.Context(), o.rulesFile);
  // `all` without the flag passes through to the empty result, but an explicit `--rules-file=` is
  // an error there too.
  if (p.needs == Need::kRulesFile || cmd.Changed("rules-file")) {
    return base::NewError("rules analysis requires a nonempty --rules-file");
  }
  return std::shared_ptr<const rules::Program>();
}

base::Result<std::shared_ptr<scanner::StructureClient>> NewStructureClient(const Options& o) {
  structure::Options so;
  so.Worker = o.structuralWorker;
  so.Functions = o.structureFunctions;
  so.Hotspots = o.structureHotspots;
  so.MaxFileBytes = o.structuralMaxFileBytes;
  so.Timeout = o.structuralTimeout;
  auto client = structure::Client::New(so);
  if (!client.ok()) return client.error();
  return std::shared_ptr<scanner::StructureClient>(std::move(client).value());
}

base::Result<std::shared_ptr<const focus::Request>> FocusRequest(const command::Command& cmd, const Options& o) {
  // The two tests are equal when both flags are empty and also when both are set: "a" and "b" give
  // false == false, an error.
  if (o.focusProject.empty() == o.focusAffectedBy.empty()) {
    return base::NewError("focus requires exactly one of --project or --affected-by");
  }
  if (!o.focusAffectedBy.empty() && (!o.focusRelated.empty() || o.metrics)) {
    return base::NewError("--affected-by cannot be combined with --related-project or --metrics");
  }
  // Asks whether the flag was changed, not what its value is. With both given, --breakdown is the
  // one named.
  for (std::string_view flag : {"breakdown", "strategies"}) {
    if (cmd.Changed(flag)) {
      return base::NewError("--" + std::string(flag) +
                            " is not supported by focus; use --metrics --files for file counts");
    }
  }
  auto request = std::make_shared<focus::Request>();
  request->Project = o.focusProject;
  request->Related = o.focusRelated;
  request->AffectedBy = o.focusAffectedBy;
  return std::shared_ptr<const focus::Request>(std::move(request));
}

base::Result<std::vector<std::shared_ptr<profile::Detector>>> DefaultDetectors() { return detectors::Default(); }

base::Result<std::shared_ptr<profile::Detector>> NewDeploymentCollector() {
  return std::shared_ptr<profile::Detector>(deployables::NewCollector());
}

base::Error CheckSectionsAvailable(const Profiler& p) {
  // Language statistics, code metrics and the detector findings are built by the scan itself, the other sections
  // by the collectors the road hands to it; `all` adds a section per flag, each with a builder now (the rules,
  // package, structure and assessment flags were refused while their inputs were loaded).
  if ((p.traits & traits::kNotInBuild) != 0) return NotInBuild(std::string(p.name) + " analysis");
  return base::Error();
}

base::Error CompleteReport(const command::Command& cmd, profile::Report& report, const Options& o, const Profiler& p,
                           const ScanInputs& inputs) {
  // The graph is derived from the projects section, which is why the scan options replace a graph
  // request by a projects request.
  if ((SelectedSections(p, o) & section::kGraph) != 0) {
    report.graph = projects::AnalyzeGraph(profile::SectionAs<projects::Report>(report.projects));
  }
  if (inputs.packages) {
    auto section = AssociatePackages(*inputs.packages, profile::SectionAs<projects::Report>(report.projects), o);
    // Returning here leaves the report half completed: the graph may already be set.
    if (!section.ok()) return section.error();
    report.package_evidence = std::move(section).value();
  }
  TOVRIK_RETURN_IF_ERROR(assessment::CompleteAssessment(cmd.Context(), report, inputs.detectors));
  // The schema version must name the highest step among the sections present.
  const std::string needed = profile::SchemaVersionFor(report);
  // Only ever raises the version: a needed "1.8.0" replaces "1.3.0" as 8 > 3, but not the reverse.
  if (SchemaMinor(needed) > SchemaMinor(report.schema_version)) report.schema_version = needed;
  return base::Error();
}

}  // namespace tovrik::cli

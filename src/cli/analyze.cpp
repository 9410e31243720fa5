#include "cli/analyze.h"

#include <cassert>
#include <ostream>
#include <string>

#include "base/task_group.h"
#include "cli/analyze_json.h"
#include "cli/analyze_options.h"
#include "cli/analyze_profilers.h"
#include "cli/diagnostics.h"
#include "cli/inspect.h"
#include "cli/languages.h"
#include "cli/output.h"
#include "cli/profilers.h"
#include "cli/report_text.h"
#include "cli/section_readers.h"
#include "cli/tree.h"
#include "command/command.h"
#include "platform/system.h"
#include "profile/report.h"
#include "profile/section.h"
#include "scanner/scan.h"

namespace tovrik::cli {
namespace {

using command::Command;

constexpr int64_t kMaxMetricsFileBytes = 268435456;
constexpr int64_t kMaxStructuralFileBytes = 8388608;

// The metrics flags and the metrics request.
base::Result<std::optional<scanner::MetricsOptions>> MetricsRequest(const Command& cmd, const Options& o,
                                                                    const Profiler& p) {
  if ((SelectedSections(p, o) & section::kMetrics) == 0) {
    if ((p.flags & group::kMetrics) != 0) {
      for (std::string_view flag : {"files", "metrics-scope", "metrics-max-file-bytes"}) {
        if (!cmd.Changed(flag)) continue;
        if (flag == "files" && o.selected.Has(profile::SectionId::kStructure)) continue;
        return base::NewError("--" + std::string(flag) + " requires --metrics");
      }
    }
    return std::optional<scanner::MetricsOptions>();
  }
  TOVRIK_RETURN_IF_ERROR(MetricsScopeChoices().Check(o.metricsScope));
  if (o.metricsMaxFileBytes < 1 || o.metricsMaxFileBytes > kMaxMetricsFileBytes) {
    return base::NewError("--metrics-max-file-bytes must be between 1 and 268435456");
  }
  scanner::MetricsOptions m;
  m.Scope = o.metricsScope;
  m.MaxFileBytes = o.metricsMaxFileBytes;
  m.IncludeFiles = o.metricsFiles;
  return std::optional<scanner::MetricsOptions>(m);
}

// The structural analysis flags and its worker client.
base::Result<std::shared_ptr<scanner::StructureClient>> StructureRequest(const Command& cmd, const Options& o,
                                                                         const Profiler& p) {
  if ((SelectedSections(p, o) & section::kStructure) == 0) {
    if ((p.flags & group::kStructure) != 0) {
      for (std::string_view flag :
           {"hotspots", "functions", "structural-worker", "structural-max-file-bytes", "structural-timeout"}) {
        if (cmd.Changed(flag)) return base::NewError("--" + std::string(flag) + " requires --structure");
      }
    }
    return std::shared_ptr<scanner::StructureClient>();
  }
  if (o.structuralMaxFileBytes < 1 || o.structuralMaxFileBytes > kMaxStructuralFileBytes) {
    return base::NewError("--structural-max-file-bytes must be between 1 and " +
                          std::to_string(kMaxStructuralFileBytes));
  }
  if (o.structuralTimeout <= std::chrono::nanoseconds::zero()) {
    return base::NewError("--structural-timeout must be positive");
  }
  if (o.structuralWorker.empty()) {
    return base::NewError(
        "structure requires --structural-worker /path/to/tovrik-structural-worker; select a trusted matching "
        "worker explicitly");
  }
  return NewStructureClient(o);
}

}  // namespace

base::Error WriteReportWarnings(std::ostream& err, const profile::Report& report, const Options& o,
                                std::string_view profiler) {
  const Profiler* p = FindProfiler(profiler);
  const bool quiet_git =
      p != nullptr && (p->traits & traits::kQuietWithoutHead) != 0 && o.source == scanner::kSourceAuto;
  for (const profile::Warning& w : report.warnings) {
    if (quiet_git && (w.code == "git_head_not_found" || w.code == "git_no_commits_or_corrupt_gitdir")) continue;
    TOVRIK_RETURN_IF_ERROR(Put(err, WarningLine(w)));
  }
  return base::Error();
}

namespace {

// The selected output: the profiler's own JSON writer or the whole document, else its text.
base::Error WriteOutput(std::ostream& out, const profile::Report& report, const Options& o, const Profiler& p) {
  if (o.json) {
    if (p.json != nullptr) return p.json(out, report, o);
    return PutDocument(out, profile::MarshalReport(report, o.workers));
  }
  return WriteProfilerText(out, report, o, p.name);
}

}  // namespace

base::Error PutDocument(std::ostream& out, base::Result<std::string> doc) {
  if (!doc.ok()) return doc.error();
  return WriteWhole(out, *doc);
}

base::Error Run(Command& cmd, const std::vector<std::string>& args, Options& o, std::string_view profiler) {
  const Profiler* row = FindProfiler(profiler);
  assert(row != nullptr && "a profiler outside the table");
  const Profiler& p = *row;
  // Limits that cannot be negative.
  if (o.workers < 0) return base::NewError("--workers must be zero or greater");
  if (o.maxFileBytes < 0) return base::NewError("--max-file-bytes must be zero or greater");
  // The command's task group, on the processors the process may use (the analyze commands have no processor
  // setting): the scan's threads come from it, and what the scan frees is freed beside the caller while the
  // report is completed and written, by the time the command returns.
  const base::RunTasks tasks(0);

  // Optional inputs read before the scan.
  ScanInputs inputs;
  auto inventory = LoadPackageEvidence(cmd, o, p);
  if (!inventory.ok()) return inventory.error();
  inputs.packages = std::move(inventory).value();
  inputs.packageInventory = inputs.packages != nullptr;
  auto rules = LoadRules(cmd, o, p);
  if (!rules.ok()) return rules.error();
  inputs.rules = std::move(rules).value();

  // Metrics and structural analysis.
  auto metrics = MetricsRequest(cmd, o, p);
  if (!metrics.ok()) return metrics.error();
  inputs.metrics = *metrics;
  auto structure = StructureRequest(cmd, o, p);
  if (!structure.ok()) return structure.error();
  inputs.structure = std::move(structure).value();

  // The path and the value checks of the shared flags.
  const std::string path = args.empty() ? "." : args[0];
  TOVRIK_RETURN_IF_ERROR(SourceChoices().Check(o.source));
  if (cmd.Changed("tree") && o.tree.empty()) return base::NewError("--tree requires a full Git tree object ID");
  TOVRIK_RETURN_IF_ERROR(OnErrorChoices().Check(o.onError));

  // A path that exists and is not a directory: single-file inspection, for language statistics only. A
  // path that cannot be examined goes on to the scan, which reports it.
  const platform::PathLookup found = platform::LookupPath(path, true);
  if (found.err == 0 && !found.directory) {
    if (!o.tree.empty()) return base::NewError("--tree requires a directory path");
    if ((p.traits & traits::kSingleFile) == 0)
      return base::NewError(std::string(p.name) + " analysis requires a directory");
    if (cmd.Changed("rev") && o.source == scanner::kSourceDirectory) {
      return base::NewError("--rev requires a Git content source");
    }
    // A single file is inspected at the committed HEAD or on disk, never at an explicit revision.
    Options file_options = o;
    file_options.revision.clear();
    return RunFile(cmd, path, file_options);
  }

  // The revision rule: an explicit --rev selects Git; the default revision is left to the scan.
  if (cmd.Changed("rev") && o.source == scanner::kSourceDirectory) {
    return base::NewError("--rev requires a Git content source");
  }
  if (cmd.Changed("rev")) {
    if (o.source == scanner::kSourceAuto) o.source = scanner::kSourceGit;
  } else {
    o.revision.clear();
  }

  // The focus request.
  if (p.needs == Need::kFocus) {
    auto focus = FocusRequest(cmd, o);
    if (!focus.ok()) return focus.error();
    inputs.focus = std::move(focus).value();
  }

  // The detectors, and the deployment-declaration collector of the assessment.
  const Sections selected = SelectedSections(p, o);
  const std::string unavailable = std::string(p.name) + " analysis is not available in this build";
  if ((selected & section::kDetectors) != 0) {
    auto detectors = DefaultDetectors();
    if (!detectors.ok()) return base::WrapWithText(detectors.error(), unavailable);
    inputs.detectors = std::move(detectors).value();
  }
  if ((selected & section::kAssessment) != 0) {
    auto collector = NewDeploymentCollector();
    // The missing part is the assessment section, also when `all` asked for it.
    if (!collector.ok())
      return base::WrapWithText(collector.error(), "assessment analysis is not available in this build");
    if (*collector) inputs.detectors.push_back(std::move(collector).value());
  }

  // The scan. Sections whose builders are not part of this build are refused before anything is read.
  TOVRIK_RETURN_IF_ERROR(CheckSectionsAvailable(p));
  const scanner::Options scan_options = ScanOptionsFor(o, p.name, inputs);
  auto scanned = scanner::Scan(cmd.Context(), path, scan_options, AnalyzeSectionReaders());
  if (!scanned.ok()) return scanned.error();
  profile::Report report = std::move(scanned).value();

  // Completion of the report.
  TOVRIK_RETURN_IF_ERROR(CompleteReport(cmd, report, o, p, inputs));

  // Warnings, the strategy map, the output.
  TOVRIK_RETURN_IF_ERROR(WriteReportWarnings(cmd.ErrOrDiscard(), report, o, p.name));
  o.fileStrategies = report.strategies;
  // A run cancelled by now encodes nothing; one cancelled while its document is encoded stops at the first piece
  // of the write, which honours the context as every write to standard output does.
  TOVRIK_RETURN_IF_ERROR(cmd.Context().Err());
  return WriteOutput(cmd.OutOrDiscard(), report, o, p);
}

}  // namespace tovrik::cli

// The analyze road's links to the subsystems behind the optional profilers: loading their inputs, making their
// clients and detectors, completing the report after the scan. A subsystem that is not part of this build is
// refused with a handled error before anything is scanned; its flag checks that need no subsystem still apply.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/analyze_options.h"
#include "cli/options.h"
#include "cli/profilers.h"
#include "profile/detector.h"
#include "profile/report.h"

namespace tovrik::command {
class Command;
}

namespace tovrik::cli {

// The imported package inventory of a profiler with the package flags (packages, all and assessment) given
// --syft-report, or none; the flag errors of such a profiler without one.
base::Result<std::shared_ptr<const packageevidence::Report>> LoadPackageEvidence(const command::Command& cmd,
                                                                                 const Options& o,
                                                                                 const Profiler& profiler);

// The compiled rules program of a profiler with --rules-file (rules, and all given the flag), or none.
base::Result<std::shared_ptr<const rules::Program>> LoadRules(const command::Command& cmd, const Options& o,
                                                              const Profiler& profiler);

// The structural worker client of a structure request whose flags passed their checks.
base::Result<std::shared_ptr<scanner::StructureClient>> NewStructureClient(const Options& o);

// The focus flag checks, then the focus request.
base::Result<std::shared_ptr<const focus::Request>> FocusRequest(const command::Command& cmd, const Options& o);

// The built-in detector list (`manifests`, then `layout`).
base::Result<std::vector<std::shared_ptr<profile::Detector>>> DefaultDetectors();
// The deployment-declaration collector appended for the assessment, or none when the section reads none.
base::Result<std::shared_ptr<profile::Detector>> NewDeploymentCollector();

// Refuses a profiler whose report section has no builder in this build.
base::Error CheckSectionsAvailable(const Profiler& profiler);

// Completion of a scanned report: assessment entry points, the project graph, package associations, and
// `schema_version` raised to the highest step among the sections present.
base::Error CompleteReport(const command::Command& cmd, profile::Report& report, const Options& o,
                           const Profiler& profiler, const ScanInputs& inputs);

}  // namespace tovrik::cli

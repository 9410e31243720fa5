// The flag-to-scan-options table of the analyze road: which `scanner::Options` a profiler and the shared
// options record select.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "scanner/options.h"

namespace tovrik::packageevidence {
class Report;
}

namespace tovrik::cli {

// What the road has loaded or made before the scan and hands to it unchanged.
struct ScanInputs {
  std::shared_ptr<const rules::Program> rules;                // none: no rules program
  bool packageInventory = false;                              // a package inventory was loaded
  std::shared_ptr<const packageevidence::Report> packages;    // the imported inventory, when loaded
  std::shared_ptr<const focus::Request> focus;                // focus only
  std::optional<scanner::MetricsOptions> metrics;             // none: metrics not requested
  std::shared_ptr<scanner::StructureClient> structure;        // none: structure not requested
  std::vector<std::shared_ptr<profile::Detector>> detectors;  // the built-in list and any appended collector
};

// The scan options of `profiler`: every field the road fills from the options record (source and revision
// after the revision rule), the rest at their zero values. The tree-size limit is raised to 1 when below 1.
scanner::Options ScanOptionsFor(const Options& options, std::string_view profiler, const ScanInputs& inputs);

// Whether metrics are requested (the `metrics` profiler, or `all` / `focus` with --metrics), and structural
// analysis (the `structure` profiler, or `all` with --structure).
bool MetricsRequested(const Options& options, std::string_view profiler);
bool StructureRequested(const Options& options, std::string_view profiler);

}  // namespace tovrik::cli

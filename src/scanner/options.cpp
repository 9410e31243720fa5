#include "scanner/options.h"

#include <algorithm>
#include <limits>

#include "base/context.h"
#include "base/path.h"
#include "base/queue.h"
#include "base/quote.h"
#include "base/strings.h"
#include "platform/system.h"

namespace tovrik::scanner {
namespace {

base::Error Fail(const char* text) { return base::NewError(text); }

bool In(Only only, std::initializer_list<Only> set) { return std::find(set.begin(), set.end(), only) != set.end(); }

}  // namespace

bool validTargetPath(std::string_view p) {
  static constexpr base::path::RelativeRule kTargetPath{.controls =
                                                            base::path::RelativeRule::Controls::kNulAndLineBreaks};
  return base::path::IsRootRelative(p, kTargetPath);
}

base::Error validateTargetedOptions(const Options& o) {
  const bool explain = !o.ExplainPath.empty();
  const bool focus = o.Focus != nullptr;
  const bool rules = o.Rules != nullptr;
  const bool structure = o.Structure != nullptr;
  const bool detectors = !o.Detectors.empty();
  const bool metrics = o.Metrics.has_value();
  const Only only = o.Exclusive;
  if ((o.Environments || o.Lockfiles) && (focus || explain || !In(only, {Only::kNone, Only::kDeclarations}))) {
    return Fail("environments and lockfiles cannot run in another targeted or module-only scan");
  }
  if (focus && (o.Discovery || o.Formats || rules || o.Registries || o.Projects || structure || detectors ||
                o.Availability || explain || only != Only::kNone)) {
    return Fail("focus runs only its declaration prepass and explicitly requested metrics");
  }
  if (only == Only::kAvailability && (!o.Availability || o.Discovery || o.Formats || rules || o.Registries ||
                                      o.Projects || o.Declarations || metrics || structure || detectors || explain)) {
    return Fail("availability-only requires availability and cannot run other profilers");
  }
  if (o.Availability && !In(only, {Only::kNone, Only::kAvailability})) {
    return Fail("availability cannot run in another module-only scan");
  }
  if (explain && (focus || o.Availability || o.Discovery || o.Formats || rules || o.Registries || o.Projects ||
                  o.Declarations || metrics || structure || detectors)) {
    return Fail("a targeted language explanation cannot run other profilers");
  }
  if (explain && !validTargetPath(o.ExplainPath)) {
    return Fail("explanation path must be a clean root-relative file path");
  }
  return base::Error();
}

int ProcessorLimit() { return platform::ProcessorLimit(); }

base::Result<Options> CheckOptions(const base::Context& ctx, Options o, int processors) {
  TOVRIK_RETURN_IF_ERROR(validateTargetedOptions(o));
  o.languageTrace.reset();

  if (o.Assessment) {
    o.Discovery = true;
    o.Declarations = true;
    o.Lockfiles = true;
  }
  if (o.NPMWorkspaceLocks) o.Lockfiles = true;
  if (o.Focus || o.Environments || o.Lockfiles) o.Declarations = true;

  const bool rules = o.Rules != nullptr;
  const bool structure = o.Structure != nullptr;
  const bool detectors = !o.Detectors.empty();
  const bool metrics = o.Metrics.has_value();
  const Only only = o.Exclusive;
  if (only == Only::kFormats && (!o.Formats || o.Discovery || rules || o.Registries || o.Projects || o.Declarations ||
                                 metrics || structure || detectors)) {
    return Fail("formats-only requires formats and cannot run other profilers");
  }
  if (o.Formats && In(only, {Only::kDiscovery, Only::kDeclarations, Only::kRegistries, Only::kRules})) {
    return Fail("formats cannot run in another module-only scan");
  }
  if (only == Only::kDeclarations &&
      (!o.Declarations || o.Discovery || rules || o.Registries || o.Projects || metrics || structure || detectors)) {
    return Fail("declarations-only requires declarations and cannot run other profilers");
  }
  if (o.Declarations && In(only, {Only::kDiscovery, Only::kRegistries, Only::kRules})) {
    return Fail("declarations cannot run in a metadata-only or other module-only scan");
  }
  if (only == Only::kDiscovery && o.Registries) return Fail("discovery-only cannot run registries");
  if (only == Only::kRules && o.Registries) return Fail("rules-only cannot run registries");
  if (only == Only::kRegistries && (!o.Registries || rules || o.Projects || metrics || structure || detectors)) {
    return Fail(
        "registries-only requires registries and cannot run rules, discovery-only, detectors, projects, metrics, "
        "or structure");
  }
  if (only == Only::kDiscovery && rules) return Fail("discovery-only cannot run rules");
  if (only == Only::kDiscovery && (!o.Discovery || o.Projects || metrics || structure || detectors)) {
    return Fail("discovery-only requires discovery and cannot run detectors, projects, metrics, or structure");
  }
  if (only == Only::kRules && (!rules || o.Projects || metrics || structure || detectors)) {
    return Fail("rules-only requires rules and cannot run detectors, projects, metrics, structure, or discovery-only");
  }

  o.structureGate.reset();
  if (structure) {
    TOVRIK_RETURN_IF_ERROR(o.Structure->CheckCapabilities(ctx));
    o.structureGate = std::make_shared<base::BoundedQueue<char>>(1);
  }

  if (metrics) {
    auto normalised = codemetrics::normalizeMetricsOptions(*o.Metrics);
    if (!normalised.ok()) return normalised.error();
    o.Metrics = *normalised;
  }

  if (o.Workers < 0 || o.MaxFileBytes < 0 || o.MaxTreeSize < 0) {
    return Fail("workers, max file bytes, and max tree size must not be negative");
  }
  if (o.Workers > kMaxWorkers) return Fail("workers must not exceed 1024");
  if (o.Workers == 0) o.Workers = std::min(std::max(processors, 1), kAutoWorkerCap);
  if (o.MaxTreeSize == 0) o.MaxTreeSize = kDefaultMaxTreeSize;
  if (o.Source.empty()) o.Source = std::string(kSourceAuto);
  if (o.Source != kSourceAuto && o.Source != kSourceGit && o.Source != kSourceDirectory) {
    return base::NewError("unknown source " + base::Quote(o.Source));
  }
  if (!o.Revision.empty() && !o.Tree.empty()) return Fail("revision and tree are mutually exclusive");
  if (base::ContainsByte(o.Revision, ':')) return Fail("revision must select a commit, not a rev:path expression");
  if (o.Source == kSourceDirectory && (!o.Revision.empty() || !o.Tree.empty())) {
    return Fail("revision and tree require Git source");
  }
  if (o.MaxFileBytes == std::numeric_limits<int64_t>::max()) return Fail("max file bytes must be less than MaxInt64");
  for (const auto& d : o.Detectors) {
    if (d == nullptr) return Fail("detectors must not be nil");
  }
  if (ctx.Done()) return ctx.Err();
  return o;
}

}  // namespace tovrik::scanner

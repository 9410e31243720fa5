#include "scanner/analyze.h"

#include <algorithm>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "codemetrics/metrics.h"
#include "scanner/bounded_read.h"
#include "vexalang/lookups.h"

namespace tovrik::scanner {
namespace {

bool IsTestPath(std::string_view path) {
  const std::string lowered = "/" + base::ToLowerASCII(path);
  if (base::Contains(lowered, "/test/") || base::Contains(lowered, "/tests/") || base::Contains(lowered, "/src/test/")) {
    return true;
  }
  const std::string name = base::ToLowerASCII(base::path::Base(path));
  return base::HasSuffix(name, "_test.go") || base::HasSuffix(name, "test.java") ||
         base::HasSuffix(name, "tests.cs") || base::HasSuffix(name, "spec.cs");
}

// The read of the whole file for the line counter: through the job's read, or a bounded read below the root.
JobRead ReadAgain(const AnalysisEnv& env, const job& j) {
  if (j.read) return j.read;
  auto root = env.root;
  std::string path = j.path;
  return [root, path](int64_t n) -> base::Result<ReadResult> {
    auto r = readBoundedSize(*root, path, n);
    if (!r.ok()) return r.error();
    ReadResult out{std::move(r->content), r->size};
    if (static_cast<int64_t>(out.data.size()) > n) out.data.resize(static_cast<size_t>(n));
    return out;
  };
}

void TooLarge(result& res, int64_t limit) {
  res.skipped = true;
  if (res.metrics) res.metrics->reason = std::string(codemetrics::kReasonFileTooLarge);
  res.warnings.push_back({res.path, "file_too_large", "file exceeds " + std::to_string(limit) + " byte limit"});
}

}  // namespace

bool isCIHookPath(std::string_view path) {
  const std::string_view name = base::path::Base(path);
  if (name == "Jenkinsfile") return !vexalang::IsVendor(base::path::Join({base::path::Dir(path), "probe.go"}));
  const std::string dir = base::path::Dir(path);
  if (base::path::Base(dir) != "workflows") return false;
  const std::string github = base::path::Dir(dir);
  if (base::path::Base(github) != ".github" || github == "." || dir == ".") return false;
  const std::string_view ext = base::path::Ext(name);
  if (ext != ".yml" && ext != ".yaml") return false;
  return !vexalang::IsVendor(base::path::Join({base::path::Dir(github), "probe.go"}));
}

std::string contentRole(const SectionReaders& readers, std::string_view path, std::string_view language,
                        bool vendored, bool generated, bool documentation) {
  if (vendored) return "vendored";
  if (generated) return "generated";
  if (readers.IsProjectManifest(path)) return "configuration";
  if (documentation) return "documentation";
  if (language.empty()) return "unknown";
  switch (vexalang::GetLanguageType(language)) {
    case vexalang::data::kTypeData: return "data";
    case vexalang::data::kTypeProse: return "documentation";
    case vexalang::data::kTypeProgramming:
    case vexalang::data::kTypeMarkup: return IsTestPath(path) ? "test" : "source";
    default: return "unknown";
  }
}

Analysis analyzeFileBase(const base::Context& ctx, const AnalysisEnv& env, const job& j) {
  const Options& o = *env.options;
  Analysis a;
  result& res = a.res;
  res.path = j.path;
  if (o.Structure) res.size = j.size;
  if (o.Projects) {
    res.inventoried = true;
    res.inventorySize = j.size;
    res.role = "unknown";
  }
  if (o.Metrics) res.metrics = codemetrics::NewFileMetricsRow(j.path);

  // Vendored status: the attribute decides when set, else the path rules.
  const bool fallback = j.vendorPath ? *j.vendorPath : vexalang::IsVendor(j.path);
  const bool vendored = j.attrs.vendored.value_or(fallback);
  if (o.Projects && vendored) res.role = "vendored";
  const bool text_metrics = o.Metrics && o.Metrics->Scope == "text";
  if (vendored && (j.attrs.vendored.has_value() || !isCIHookPath(j.path))) {
    res.skipped = true;
    if (!text_metrics) return a;
  }

  if (o.MaxFileBytes > 0 && j.size > o.MaxFileBytes) {
    TooLarge(res, o.MaxFileBytes);
    return a;
  }

  int64_t limit = o.Detectors.empty() ? kContentReadLimit : kDetectorReadLimit;
  if (o.Projects && env.readers->IsProjectManifest(j.path)) limit = kManifestLimit;
  if (o.MaxFileBytes > 0) limit = std::min(limit, o.MaxFileBytes);

  std::string content;
  int64_t size = 0;
  bool too_large = false;
  if (j.read) {
    auto r = j.read(limit);
    if (!r.ok()) {
      a.err = recoverable(r.error());
      return a;
    }
    content = std::move(r->data);
    size = r->size;
    if (static_cast<int64_t>(content.size()) > limit) content.resize(static_cast<size_t>(limit));
    too_large = o.MaxFileBytes > 0 && size > o.MaxFileBytes;
  } else {
    auto r = readBoundedSize(*env.root, j.path, limit);
    if (!r.ok()) {
      a.err = recoverable(r.error());
      return a;
    }
    size = r->size;
    too_large = o.MaxFileBytes > 0 && (size > o.MaxFileBytes || (limit == o.MaxFileBytes && r->truncated));
    content = std::move(r->content);
    if (static_cast<int64_t>(content.size()) > limit) content.resize(static_cast<size_t>(limit));
  }
  if (o.RunCounters) {
    o.RunCounters->FilesContentRead.fetch_add(1, std::memory_order_relaxed);
    o.RunCounters->BytesRequested.fetch_add(size, std::memory_order_relaxed);
  }
  if (o.Projects) res.inventorySize = size;
  if (too_large) {
    TooLarge(res, o.MaxFileBytes);
    return a;
  }
  if (ctx.Done()) return Analysis{result(), ctx.Err()};

  const std::string_view window =
      std::string_view(content).substr(0, static_cast<size_t>(std::min<int64_t>(content.size(), kClassificationWindow)));
  const bool binary = isBinaryContent(window);
  if (o.Projects && binary) res.role = "binary";
  const bool language_attr = j.attrs.languageSet;
  if (binary && !(language_attr && !j.attrs.language.empty())) {
    res.skipped = true;
    if (res.metrics) res.metrics->reason = std::string(codemetrics::kReasonBinary);
    return a;
  }

  auto [detected, detected_strategy] = DetectLanguage(base::path::Base(j.path), window);
  std::string language = detected;
  std::string strategy = detected_strategy;
  if (language_attr) {
    language = j.attrs.language;
    strategy = (detected_strategy.empty() ? std::string("Unknown") : detected_strategy) + " (" +
               (detected == j.attrs.language ? "confirmed" : "overridden") + " by .gitattributes)";
  }
  res.strategy = strategy;

  const bool generated = j.attrs.generated.value_or(vexalang::IsGenerated(j.path, window));
  const bool documentation = j.attrs.documentation.value_or(vexalang::IsDocumentation(j.path));
  const bool lfs_pointer = j.attrs.lfsTracked && isLFSPointer(window);
  const vexalang::data::Type type = vexalang::GetLanguageType(language);
  const bool type_detectable = type == vexalang::data::kTypeProgramming || type == vexalang::data::kTypeMarkup;
  const bool detectable = j.attrs.detectable.value_or(type_detectable);
  const bool included = !vendored && !generated && !documentation && !lfs_pointer && detectable;

  res.size = size;
  if (o.Projects) res.role = contentRole(*env.readers, j.path, language, vendored, generated, documentation);
  if (included) {
    const std::string_view group = vexalang::GetLanguageGroup(language);
    res.language = group.empty() ? language : std::string(group);
  }
  const bool counts = !language.empty() && included;

  if (o.Metrics) {
    codemetrics::FileInput input;
    input.path = j.path;
    input.language = language;
    input.content = content;
    input.size = size;
    input.counts_toward_language_stats = counts;
    input.lfs_pointer = lfs_pointer;
    input.read_again = ReadAgain(env, j);
    base::Error err = codemetrics::countFileMetrics(ctx, *o.Metrics, input, *res.metrics);
    if (err) return Analysis{result(), err};
  }

  if (res.skipped) return a;
  for (const auto& detector : o.Detectors) {
    if (ctx.Done()) return Analysis{result(), ctx.Err()};
    profile::File file{j.path, size, content, language, counts};
    std::vector<profile::Finding> found;
    base::Error err = detector->Detect(ctx, file, found);
    const std::string name = detector->Name();
    for (profile::Finding& f : found) {
      f.detector = name;
      res.findings.push_back(std::move(f));
    }
    if (err) res.warnings.push_back({j.path, "detector_error", name + ": " + err.message()});
  }
  return a;
}

}  // namespace tovrik::scanner

/*
 * Analyzes one file: decides whether it is vendored, too large, binary, generated, documentation
 * or an LFS pointer, finds its language, and then feeds it to the line counter, the structure
 * counter and the detectors. analyzeFileBase runs these steps cheapest first and returns early
 * with what the result holds so far. Content is read once up to a limit and shared as a view by
 * the later steps. When a language trace is requested, the same steps also record their evidence
 * in it, without influencing the outcome. Cancellation and counter errors replace the result with
 * an empty one, while a detector's error only adds a warning.
 */
#include "scanner/analyze.h"

#include <algorithm>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "codemetrics/metrics.h"
#include "scanner/bounded_read.h"
#include "scanner/heads.h"
#include "scanner/language_trace.h"
#include "vexalang/lookups.h"

namespace tovrik::scanner {
namespace {

bool IsTestPath(std::string_view path) {
  // The added slash lets a top-level directory match: "Test/a.go" becomes "/test/a.go", which
  // contains "/test/".
  const std::string lowered = "/" + base::ToLowerASCII(path);
  if (base::Contains(lowered, "/test/") || base::Contains(lowered, "/tests/") ||
      base::Contains(lowered, "/src/test/")) {
    return true;
  }
  const std::string name = base::ToLowerASCII(base::path::Base(path));
  return base::HasSuffix(name, "_test.go") || base::HasSuffix(name, "test.java") || base::HasSuffix(name, "tests.cs") ||
         base::HasSuffix(name, "spec.cs");
}

// The line counter's read of the whole file: through the job's read, or into the worker's second buffer (the
// first still holds the prefix it compares). Both refer to the job rather than copy it: the counter calls them
// before analysis returns, and a function that copies nothing makes no allocation for a file that needs no read.
void SetReadAgain(const AnalysisEnv& env, const job& j, codemetrics::FileInput& input) {
  if (j.read) {
    input.read_again = [&j](int64_t n) { return j.read(n); };
    return;
  }
  input.read_again_view = [&env, &j](int64_t n) -> base::Result<codemetrics::ReadView> {
    // The returned view points into this buffer, which the next call on the same thread reuses, so
    // a caller must finish with one view before asking for another.
    thread_local ReadBuffer again;
    auto r = readJobFileInto(*env.root, j.path, j.listedRegular, n, again);
    if (!r.ok()) return r.error();
    // The view is cut to n bytes, a negative n counting as zero, while r->size is passed on uncut.
    return codemetrics::ReadView{r->content.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0))), r->size};
  };
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// The provider of an attribute-decided step: the attribute's source when it applies, else the built-in rules.
std::string Provider(const LanguageTrace& trace, bool attribute_applies, std::string_view attribute,
                     const char* rules) {
  return attribute_applies ? languageTraceOverrideProvider(trace, attribute) : std::string(rules);
}

// Records the size exclusion in the trace only; TooLarge makes the matching change to the result.
void TraceTooLarge(LanguageTrace* trace, const std::string& evidence) {
  addLanguageTraceStep(trace, "file-read-limit", "scanner", "excluded", evidence);
  setLanguageTraceDecision(trace, "excluded", "file_too_large");
}

// Marks the result skipped, gives the metrics row its reason if there is one, and adds a warning,
// so the file does not drop out silently.
void TooLarge(result& res, int64_t limit) {
  res.skipped = true;
  if (res.metrics) res.metrics->reason = std::string(codemetrics::kReasonFileTooLarge);
  res.warnings.push_back({res.path, "file_too_large", "file exceeds " + std::to_string(limit) + " byte limit"});
}

// What per-file analysis decided about a file's language, for its explanation steps 9 to 14.
struct LanguageOutcome {
  // These views borrow strings owned by analyzeFileBase, so the struct must not outlive that call.
  // It is filled by position there, so reordering fields here means reordering that initializer
  // too.
  std::string_view detected, detected_strategy, language, strategy, reported;
  bool vendored, generated, generated_fallback, documentation, documentation_fallback, lfs_pointer, type_detectable,
      detectable, included;
};

// Adds the steps in a fixed order and then sets the final decision. Steps for a language override
// and an LFS pointer appear only when the matching attribute is present.
void TraceLanguageDecision(LanguageTrace& trace, const overrides& attrs, const LanguageOutcome& d) {
  auto or_unknown = [](std::string_view s) { return s.empty() ? std::string("unknown") : std::string(s); };
  addLanguageTraceStep(&trace, "language-detection", "vexalang default strategies", or_unknown(d.detected),
                       d.detected_strategy);
  if (attrs.languageSet) {
    addLanguageTraceStep(&trace, "language-override", languageTraceOverrideProvider(trace, "linguist-language"),
                         or_unknown(d.language), d.strategy);
  }
  addLanguageTraceStep(&trace, "generated",
                       Provider(trace, attrs.generated.has_value(), "linguist-generated", "vexalang generated rules"),
                       Bool(d.generated), std::string("fallback=") + Bool(d.generated_fallback));
  addLanguageTraceStep(&trace, "documentation",
                       Provider(trace, attrs.documentation.has_value(), "linguist-documentation",
                                "vexalang documentation rules"),
                       Bool(d.documentation), std::string("fallback=") + Bool(d.documentation_fallback));
  if (attrs.lfsTracked) {
    addLanguageTraceStep(&trace, "git-lfs-pointer",
                         languageTraceOverrideProvider(trace, "filter") + " and pointer syntax", Bool(d.lfs_pointer),
                         "filter=lfs");
  }
  std::string evidence = std::string("type_detectable=") + Bool(d.type_detectable);
  // The four exclusion flags are spelled out only when at least one of them is set; otherwise the
  // type alone explains the outcome.
  if (d.vendored || d.generated || d.documentation || d.lfs_pointer) {
    evidence += std::string(" vendored=") + Bool(d.vendored) + " generated=" + Bool(d.generated) +
                " documentation=" + Bool(d.documentation) + " lfs_pointer=" + Bool(d.lfs_pointer);
  }
  addLanguageTraceStep(&trace, "detectable",
                       Provider(trace, attrs.detectable.has_value(), "linguist-detectable", "Linguist language type"),
                       Bool(d.included), evidence);

  LanguageTraceDecision& decision = trace.Decision;
  auto decide = [&decision](const char* status, const char* reason) {
    decision.Status = status;
    decision.Reason = reason;
  };
  // The first matching reason wins, so a file both vendored and generated is reported as
  // "vendored". The order matches the order of the role checks for the first two, and changing it
  // changes the reported reason.
  if (d.vendored) {
    decide("excluded", "vendored");
  } else if (d.generated) {
    decide("excluded", "generated");
  } else if (d.documentation) {
    decide("excluded", "documentation");
  } else if (d.lfs_pointer) {
    decide("excluded", "lfs_pointer");
  } else if (d.detectable && !d.language.empty()) {
    decide("included", "included");
  } else if (d.detectable) {
    // Reached when an attribute makes a file detectable although no language is known for it.
    decide("excluded", "language_unknown");
  } else {
    decide("excluded", "not_detectable");
  }
  decision.DetectedLanguage = std::string(d.detected);
  decision.ReportedLanguage = std::string(d.reported);
  decision.Strategy = std::string(d.strategy);
}

}  // namespace

bool isCIHookPath(std::string_view path) {
  const std::string_view name = base::path::Base(path);
  // The vendor rules are asked about a made-up sibling, so the answer depends on the directory and
  // not on the file's own name.
  if (name == "Jenkinsfile") return !vexalang::IsVendor(base::path::Join({base::path::Dir(path), "probe.go"}));
  // Only a YAML file can be a workflow: every other path is decided here, before anything is cleaned.
  const std::string_view ext = base::path::Ext(name);
  if (ext != ".yml" && ext != ".yaml") return false;
  const std::string dir = base::path::Dir(path);
  if (base::path::Base(dir) != "workflows") return false;
  const std::string github = base::path::Dir(dir);
  // Both directory names must really be there. For "a/.github/workflows/ci.yml" the probe below is
  // "a/probe.go", which leaves the .github part itself out of the vendor check.
  if (base::path::Base(github) != ".github" || github == "." || dir == ".") return false;
  return !vexalang::IsVendor(base::path::Join({base::path::Dir(github), "probe.go"}));
}

// Picks one role by precedence: vendored and generated beat everything, and a file the projects
// section reads is "configuration" even if it also counts as documentation. The language type is
// consulted last, and only programming and markup files are split into "test" and "source".
std::string contentRole(const SectionReaders& readers, std::string_view path, std::string_view language, bool vendored,
                        bool generated, bool documentation) {
  if (vendored) return "vendored";
  if (generated) return "generated";
  if (readers.Reads(SectionId::kProjects, path)) return "configuration";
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

// Returns the result together with an error slot. A failed read keeps the partly filled result and
// sets a.err, whereas cancellation or a counter error hands back a blank result so that no
// half-counted row is used.
Analysis analyzeFileBase(const base::Context& ctx, const AnalysisEnv& env, const job& j) {
  const Options& o = *env.options;
  Analysis a;
  result& res = a.res;
  res.path = j.path;
  if (o.Structure) res.size = j.size;
  if (o.Sections.Has(SectionId::kProjects)) {
    res.inventoried = true;
    res.inventorySize = j.size;
    // A provisional role, replaced as more becomes known; an early return leaves the last one set.
    res.role = "unknown";
  }
  if (o.Metrics) res.metrics = codemetrics::NewFileMetricsRow(j.path);
  // Only the explained file carries a trace; every step below records itself there and decides nothing.
  LanguageTrace* const trace = o.languageTrace.get();
  addLanguageTraceStep(trace, "selected-file", "scanner", "regular-file",
                       trace ? std::to_string(j.size) + " bytes in selected source" : std::string());

  // Vendored status: the attribute decides when set, else the path rules.
  const bool fallback = j.vendorPath ? *j.vendorPath : vexalang::IsVendor(j.path);
  // An attribute set to false also decides: it keeps a file whose path matches the vendor rules.
  const bool vendored = j.attrs.vendored.value_or(fallback);
  if (o.Sections.Has(SectionId::kProjects) && vendored) res.role = "vendored";
  const bool text_metrics = o.Metrics && o.Metrics->Scope == "text";
  // A CI file that only the path rules call vendored goes on, so detectors can still see it; an
  // explicit attribute skips it regardless. It stays vendored either way and so is kept out of the
  // language statistics.
  const bool vendored_skip = vendored && (j.attrs.vendored.has_value() || !isCIHookPath(j.path));
  if (trace) {
    const bool ci_hook_evidence = vendored && !vendored_skip;
    addLanguageTraceStep(trace, "vendored",
                         Provider(*trace, j.attrs.vendored.has_value(), "linguist-vendored", "vexalang path rules"),
                         ci_hook_evidence ? "continue-for-ci-hook-evidence" : Bool(vendored),
                         std::string("fallback=") + Bool(fallback));
  }
  if (vendored_skip) {
    res.skipped = true;
    // With the "text" metrics scope a vendored file is still read and counted. Its skipped flag
    // stays set, which keeps it from the detectors further down.
    if (!text_metrics) {
      setLanguageTraceDecision(trace, "excluded", "vendored");
      return a;
    }
  }

  // Uses the listed size to refuse a file before opening it. The size can differ once the content
  // is read, so it is tested again after the read. A MaxFileBytes of zero or less means no limit.
  if (o.MaxFileBytes > 0 && j.size > o.MaxFileBytes) {
    if (trace) {
      TraceTooLarge(trace, std::to_string(j.size) + " bytes exceeds " + std::to_string(o.MaxFileBytes) + "-byte limit");
    }
    TooLarge(res, o.MaxFileBytes);
    return a;
  }

  int64_t limit = o.Detectors.empty() ? kContentReadLimit : kDetectorReadLimit;
  if (o.Sections.Has(SectionId::kProjects) && env.readers->Reads(SectionId::kProjects, j.path)) limit = kManifestLimit;
  // Applied last so that the configured maximum also caps the larger limits chosen above.
  if (o.MaxFileBytes > 0) limit = std::min(limit, o.MaxFileBytes);

  // A job's view of content its source holds in memory is looked at in place; its own read gives a string; a
  // file below the root is read into the worker's buffer.
  std::shared_ptr<const void> held;
  // Declared outside the branches because content is a view into held, owned or the thread's
  // buffer, and it is used until the function ends.
  std::string owned;
  std::string_view content;
  int64_t size = 0;
  bool too_large = false;
  auto read_failed = [&](const base::Error& err) {
    addLanguageTraceStep(trace, "content-read", "selected source", "unavailable", "read failed");
    setLanguageTraceDecision(trace, "unavailable", "read_error");
    a.err = recoverable(err);
  };
  if (j.readView) {
    auto r = j.readView->view(limit);
    if (!r.ok()) {
      read_failed(r.error());
      return a;
    }
    held = std::move(r->keep);
    size = r->size;
    content = r->data.substr(0, static_cast<size_t>(std::max<int64_t>(limit, 0)));
    too_large = o.MaxFileBytes > 0 && size > o.MaxFileBytes;
  } else if (j.read) {
    auto r = j.read(limit);
    if (!r.ok()) {
      read_failed(r.error());
      return a;
    }
    owned = std::move(r->data);
    size = r->size;
    // Must come before content is taken, since resizing afterwards would leave the view with the
    // old length.
    if (static_cast<int64_t>(owned.size()) > limit) owned.resize(static_cast<size_t>(limit));
    content = owned;
    too_large = o.MaxFileBytes > 0 && size > o.MaxFileBytes;
  } else {
    // Reused by the next file this thread analyzes, so nothing that outlives this call may keep a
    // view of content.
    thread_local ReadBuffer buffer;
    auto r = readJobFileInto(*env.root, j.path, j.listedRegular, limit, buffer);
    if (!r.ok()) {
      read_failed(r.error());
      return a;
    }
    size = r->size;
    // When the read limit is the configured maximum, a truncated read proves there was more than
    // allowed, even if the reported size does not exceed it.
    too_large = o.MaxFileBytes > 0 && (size > o.MaxFileBytes || (limit == o.MaxFileBytes && r->truncated));
    content = r->content.substr(0, static_cast<size_t>(std::max<int64_t>(limit, 0)));
  }
  // Runs ahead of the size, cancellation and binary exits, so files that leave through those are
  // offered here too.
  takeHeads(env, j, content, size, res);
  if (o.RunCounters) {
    // Relaxed order is enough because these are plain totals that order no other data between
    // threads.
    o.RunCounters->FilesContentRead.fetch_add(1, std::memory_order_relaxed);
    o.RunCounters->BytesRequested.fetch_add(size, std::memory_order_relaxed);
  }
  if (o.Sections.Has(SectionId::kProjects)) res.inventorySize = size;
  if (trace) {
    const int64_t got = static_cast<int64_t>(content.size());
    addLanguageTraceStep(trace, "content-read", "selected source", "bounded",
                         "read " + std::to_string(got) + " of " + std::to_string(size) + " bytes");
    trace->Extent.FileBytes = size;
    trace->Extent.ReadBytes = got;
    // False when the read limit cut the file short, so the explanation shows that later steps saw
    // only a prefix.
    trace->Extent.ContentComplete = got == size;
  }
  if (too_large) {
    if (trace) {
      TraceTooLarge(trace, "selected source reports " + std::to_string(size) + " bytes above " +
                               std::to_string(o.MaxFileBytes) + "-byte limit");
    }
    TooLarge(res, o.MaxFileBytes);
    return a;
  }
  // Checked after the read, which may have taken a while, and before the classification work
  // starts.
  if (ctx.Done()) {
    if (trace) {
      addLanguageTraceStep(trace, "cancellation", "context", "unavailable", ctx.Err().message());
      setLanguageTraceDecision(trace, "unavailable", "cancelled");
    }
    return Analysis{result(), ctx.Err()};
  }

  // Binary, language, generated and LFS checks look only at this prefix; the counters and
  // detectors receive the whole of content.
  const std::string_view window =
      content.substr(0, static_cast<size_t>(std::min<int64_t>(content.size(), kClassificationWindow)));
  const bool binary = isBinaryContent(window);
  if (o.Sections.Has(SectionId::kProjects) && binary) res.role = "binary";
  const bool language_attr = j.attrs.languageSet;
  // Only an attribute that names a language overrides the binary check. One that is set but empty
  // does not, so such a file is still skipped.
  const bool binary_skip = binary && !(language_attr && !j.attrs.language.empty());
  if (trace) {
    const std::string checked = std::to_string(window.size());
    trace->Extent.ClassifiedBytes = static_cast<int64_t>(window.size());
    addLanguageTraceStep(trace, "binary-preflight", "tovrik Linguist-compatible binary preflight",
                         !binary ? "text" : (binary_skip ? "excluded" : "bypassed-by-language-override"),
                         !binary ? "checked " + checked + " bytes" : "NUL/signature check over " + checked + " bytes");
  }
  if (binary_skip) {
    res.skipped = true;
    if (res.metrics) res.metrics->reason = std::string(codemetrics::kReasonBinary);
    setLanguageTraceDecision(trace, "excluded", "binary");
    return a;
  }

  auto [detected, detected_strategy] = DetectLanguage(base::path::Base(j.path), window);
  std::string language = detected;
  std::string strategy = detected_strategy;
  // The attribute replaces the detected language even when it is empty, which leaves the file with
  // no language. Detecting "C" under an attribute of "C++" adds "(overridden by .gitattributes)"
  // to the strategy; an attribute of "C" adds "confirmed" instead.
  if (language_attr) {
    language = j.attrs.language;
    strategy = (detected_strategy.empty() ? std::string("Unknown") : detected_strategy) + " (" +
               (detected == j.attrs.language ? "confirmed" : "overridden") + " by .gitattributes)";
  }
  res.strategy = strategy;

  // The path and content rules are asked even when an attribute decides, so the explanation can show them.
  const bool generated_fallback = vexalang::IsGenerated(j.path, window);
  const bool documentation_fallback = vexalang::IsDocumentation(j.path);
  const bool generated = j.attrs.generated.value_or(generated_fallback);
  const bool documentation = j.attrs.documentation.value_or(documentation_fallback);
  // Both conditions are needed: pointer-shaped text in a file not tracked by LFS is treated as
  // ordinary content.
  const bool lfs_pointer = j.attrs.lfsTracked && isLFSPointer(window);
  // Looks up the language after any override, so an attribute that changes the language can also
  // change whether the file is detectable.
  const vexalang::data::Type type = vexalang::GetLanguageType(language);
  const bool type_detectable = type == vexalang::data::kTypeProgramming || type == vexalang::data::kTypeMarkup;
  const bool detectable = j.attrs.detectable.value_or(type_detectable);
  const bool included = !vendored && !generated && !documentation && !lfs_pointer && detectable;

  res.size = size;
  if (o.Sections.Has(SectionId::kProjects)) {
    res.role = contentRole(*env.readers, j.path, language, vendored, generated, documentation);
  }
  // The result reports the language's group when it has one, while the counters and detectors
  // below get the specific language. An excluded file leaves res.language unset.
  if (included) {
    const std::string_view group = vexalang::GetLanguageGroup(language);
    res.language = group.empty() ? language : std::string(group);
  }
  if (trace) {
    TraceLanguageDecision(*trace, j.attrs,
                          {detected, detected_strategy, language, strategy, res.language, vendored, generated,
                           generated_fallback, documentation, documentation_fallback, lfs_pointer, type_detectable,
                           detectable, included});
  }
  // A detectable attribute can make included true for a file with no language; the extra test
  // keeps that file out of the statistics.
  const bool counts = !language.empty() && included;

  if (o.Metrics) {
    codemetrics::FileInput input;
    input.path = j.path;
    input.language = language;
    input.content = content;
    input.size = size;
    input.counts_toward_language_stats = counts;
    input.lfs_pointer = lfs_pointer;
    SetReadAgain(env, j, input);
    // The metrics row exists here because it was created above under the same o.Metrics condition.
    base::Error err = codemetrics::countFileMetrics(ctx, *o.Metrics, input, *res.metrics);
    if (err) return Analysis{result(), err};
  }

  if (o.Structure) {
    base::Error err = countStructure(ctx, env, res, language, content, j, size, counts);
    if (err) return Analysis{result(), err};
  }

  // A vendored file kept for text metrics ends here, with its counts but without findings.
  if (res.skipped) return a;
  for (const auto& detector : o.Detectors) {
    // Tested before each detector, so a cancelled run stops between detectors and drops the
    // findings gathered so far.
    if (ctx.Done()) return Analysis{result(), ctx.Err()};
    profile::File file{j.path, size, content, language, counts};
    std::vector<profile::Finding> found;
    base::Error err = detector->Detect(ctx, file, found);
    const std::string name = detector->Name();
    // Findings are stamped with the detector's name and kept even if that detector also returned
    // an error; the error becomes a warning and the next detector still runs.
    for (profile::Finding& f : found) {
      f.detector = name;
      res.findings.push_back(std::move(f));
    }
    if (err) res.warnings.push_back({j.path, "detector_error", name + ": " + err.message()});
  }
  return a;
}

}  // namespace tovrik::scanner

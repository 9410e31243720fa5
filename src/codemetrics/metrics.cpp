/*
 * Checks the metrics options, starts a report and gathers the per-file results into it. add must
 * run for each result before finish: it updates the totals, the status and the optional file list
 * in the report at once, but keeps the sums by language, by directory and by skip reason in maps.
 * finish then copies those maps into the report's lists and puts the file rows in path order.
 */
#include "codemetrics/metrics.h"

#include <algorithm>

#include "base/path.h"

namespace tovrik::codemetrics {
namespace {

// The directory of a clean relative path as base::path::Dir gives it, as a view of the path itself: "." for a
// top-level file. Any other form of path takes base::path::Dir's answer.
std::string_view DirectoryOf(std::string_view path, std::string& other) {
  // "a/b/f.c" gives a view of "a/b" without a copy, while "a/./f.c" takes the slower way. There
  // the view points into `other`, which the caller must keep alive as long as the result.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    if (!path.empty() && path != "." && path != "..") return ".";
  } else if (slash > 0 && slash + 1 < path.size() && path.front() != '/' && path.find("//") == std::string_view::npos &&
             path.find("./") == std::string_view::npos && path.find("/.") == std::string_view::npos) {
    return path.substr(0, slash);
  }
  other = base::path::Dir(path);
  return other;
}

}  // namespace

Counts& Counts::operator+=(const Counts& o) {
  files += o.files;
  bytes += o.bytes;
  lines += o.lines;
  code += o.code;
  comment += o.comment;
  blank += o.blank;
  complexity += o.complexity;
  return *this;
}

base::Result<MetricsOptions> normalizeMetricsOptions(const MetricsOptions& options) {
  MetricsOptions out = options;
  if (out.Scope.empty()) out.Scope = kScopeSource;
  if (out.Scope != kScopeSource && out.Scope != kScopeText) {
    return base::NewError("metrics scope must be source or text");
  }
  // Zero is replaced before the range check, so it means the default, while a negative value is
  // refused.
  if (out.MaxFileBytes == 0) out.MaxFileBytes = kDefaultMetricsMaxFileBytes;
  if (out.MaxFileBytes < 1 || out.MaxFileBytes > kMaxMetricsMaxFileBytes) {
    return base::NewError("metrics max file bytes must be between 1 and " + std::to_string(kMaxMetricsMaxFileBytes));
  }
  return out;
}

MetricsReport newMetricsReport(const MetricsOptions& options, std::optional<std::string_view> git_tree) {
  MetricsReport report;
  report.engine = "ucx";
  report.engine_version = "4.1.0";
  report.status = "complete";
  report.scope = options.Scope;
  report.max_file_bytes = options.MaxFileBytes;
  if (git_tree.has_value()) {
    report.source = "git";
    report.tree = std::string(*git_tree);
  } else {
    report.source = "directory";
  }
  // An empty list that is present asks add to keep the rows; without it they are only summed.
  if (options.IncludeFiles) report.files.emplace();
  return report;
}

FileMetrics NewFileMetricsRow(std::string_view path) {
  FileMetrics row;
  row.path = std::string(path);
  // Starts as a skip, so a row that is never counted still reads correctly.
  row.status = kFileSkipped;
  row.reason = std::string(kReasonOutsideScope);
  return row;
}

void metricsAccumulator::skip(std::string_view reason) {
  // Looks up by view first, so a key string is made only for a reason's first file.
  auto it = skips_.find(reason);
  if (it == skips_.end()) it = skips_.emplace(std::string(reason), 0).first;
  ++it->second;
  // These three reasons leave the status alone; another reason makes a complete report partial,
  // but never softens "skipped".
  if (reason == kReasonBinary || reason == kReasonOutsideScope || reason == kReasonNonRegularFile) return;
  if (report_->status != "skipped") report_->status = "partial";
}

void metricsAccumulator::add(const MetricsResult& result) {
  for (std::string_view code : result.warning_codes) {
    if (code != kReasonTreeSizeLimit) continue;
    report_->status = "skipped";
    // The entry only makes the reason show up in the report; finish drops its number. try_emplace
    // leaves an existing entry as it is.
    skips_.try_emplace(std::string(kReasonTreeSizeLimit), 0);
  }
  // A result without a path carries warnings only.
  if (result.path.empty()) return;

  // Declared outside the branch because `row` may point to it until the end of the method.
  FileMetrics made;
  const FileMetrics* row = result.row;
  if (row == nullptr) {
    made.path = std::string(result.path);
    made.status = kFileSkipped;
    made.reason = result.omission.empty() ? std::string(kReasonNonRegularFile) : std::string(result.omission);
    row = &made;
  }
  if (report_->files.has_value()) report_->files->push_back(*row);

  if (row->status == kFileCounted && row->counts.has_value()) {
    const Counts& counts = *row->counts;
    report_->totals += counts;
    auto lang = languages_.find(std::pair<std::string_view, std::string_view>(row->language, row->grammar));
    if (lang == languages_.end()) {
      lang =
          languages_
              .emplace(std::pair(row->language, row->grammar), LanguageMetrics{row->language, row->grammar, Counts()})
              .first;
    }
    lang->second.counts += counts;
    std::string other;
    // Only the file's own directory gets the counts: "a/b/f.c" adds to "a/b" and not to "a".
    const std::string_view dir = DirectoryOf(row->path, other);
    auto d = directories_.find(dir);
    if (d == directories_.end()) {
      d = directories_.emplace(std::string(dir), DirectoryMetrics{std::string(dir), Counts()}).first;
    }
    d->second.counts += counts;
    return;
  }
  skip(row->reason);
}

void metricsAccumulator::finish() {
  // The lists are cleared and refilled from maps that stay unchanged, so a second call does not
  // double the entries.
  report_->languages.clear();
  for (auto& [key, row] : languages_) report_->languages.push_back(row);
  std::sort(report_->languages.begin(), report_->languages.end(),
            [](const LanguageMetrics& a, const LanguageMetrics& b) {
              if (a.language != b.language) return a.language < b.language;
              return a.grammar < b.grammar;
            });
  report_->directories.clear();
  for (auto& [path, row] : directories_) report_->directories.push_back(row);  // the map keeps path order
  report_->skipped.clear();
  for (const auto& [reason, files] : skips_) {
    MetricSkip row{reason, files};
    // No number of files is known for this reason, so the field is left unset instead of showing
    // 0.
    if (reason == kReasonTreeSizeLimit) row.files.reset();
    report_->skipped.push_back(std::move(row));
  }
  if (report_->files.has_value()) {
    // The stable sort keeps rows with equal paths in the order they were added.
    std::stable_sort(report_->files->begin(), report_->files->end(),
                     [](const FileMetrics& a, const FileMetrics& b) { return a.path < b.path; });
  }
}

}  // namespace tovrik::codemetrics

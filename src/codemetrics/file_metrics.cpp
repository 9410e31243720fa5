/*
 * Decides whether one file is counted or skipped, and fills its row. Tests on facts already known
 * come first, then a second read if only a prefix is at hand, then the count. A skip is a normal
 * result without an error; errors are left for failed reads and failed counts. The row must arrive
 * as NewFileMetricsRow makes it, because the skip paths set only the reason, not the status.
 */
#include <string>

#include "codemetrics/metrics.h"
#include "codemetrics/ucxprocessor/count.h"

namespace tovrik::codemetrics {

base::Error countFileMetrics(const base::Context& ctx, const MetricsOptions& options, const FileInput& file,
                             FileMetrics& row) {
  row.language = std::string(file.language);
  // The reason preset in the row, outside scope, already fits.
  if (options.Scope == kScopeSource && !file.counts_toward_language_stats) return base::Error();
  if (file.lfs_pointer) {
    row.reason = std::string(kReasonLFSPointer);
    return base::Error();
  }
  const auto [grammar, found] = ucxprocessor::Grammar(file.language);
  if (!found) {
    row.reason = std::string(kReasonUnsupportedLanguage);
    return base::Error();
  }
  // Set before the size test, so a file that is too large still reports its grammar.
  row.grammar = std::string(grammar);
  const std::int64_t limit = options.MaxFileBytes;
  if (file.size > limit) {
    row.reason = std::string(kReasonFileTooLarge);
    return base::Error();
  }

  std::string_view content = file.content;
  // Declared out here because content may point into it until Count is done.
  ReadResult owned;
  if (static_cast<std::int64_t>(file.content.size()) != file.size) {
    // The engine read only a prefix: read the whole file, one byte past the limit to see it grow.
    ReadView again;
    if (file.read_again_view) {
      auto read = file.read_again_view(limit + 1);
      if (!read.ok()) return read.error();
      again = *read;
    } else {
      if (!file.read_again) return base::NewError("read " + std::string(file.path) + " again: no read function");
      auto read = file.read_again(limit + 1);
      if (!read.ok()) return read.error();
      owned = std::move(read).value();
      again = ReadView{owned.data, owned.size};
    }
    const auto length = static_cast<std::int64_t>(again.data.size());
    if (again.size > limit || length > limit) {
      row.reason = std::string(kReasonFileTooLarge);
      return base::Error();
    }
    // For a prefix "int" of a 13-byte file, the new read must report 13, hold 13 bytes and begin
    // with "int".
    if (again.size != file.size || length != again.size || again.data.substr(0, file.content.size()) != file.content) {
      row.reason = std::string(kReasonInputChanged);
      return base::Error();
    }
    content = again.data;
  }

  auto counted = ucxprocessor::Count(ctx, file.path, file.language, content);
  if (!counted.ok()) {
    const base::Error err = counted.error();
    if (base::Is(err, ucxprocessor::ErrNoGrammar)) {
      row.reason = std::string(kReasonUnsupportedLanguage);
      return base::Error();
    }
    if (base::Is(err, ucxprocessor::ErrBinaryContent)) {
      row.reason = std::string(kReasonBinary);
      return base::Error();
    }
    if (base::Is(err, ucxprocessor::ErrNonUTF8Content)) {
      row.reason = std::string(kReasonUnsupportedEncoding);
      return base::Error();
    }
    // Wrapping adds the path and keeps the cause, so callers can still test for cancellation.
    return base::WrapWithText(err, "count " + std::string(file.path) + ": " + err.message());
  }
  // Reached only after a successful count; the preset skip status and reason must both go.
  row.status = kFileCounted;
  row.reason.clear();
  Counts counts;
  counts.files = 1;
  counts.bytes = static_cast<std::int64_t>(content.size());
  counts.lines = counted->lines;
  counts.code = counted->code;
  counts.comment = counted->comment;
  counts.blank = counted->blank;
  counts.complexity = counted->complexity;
  row.counts = counts;
  return base::Error();
}

}  // namespace tovrik::codemetrics

/*
 * Renders a finished metrics section as text: an engine line, an aligned table, the skip reasons
 * and, on request, the files. Values are printed as the report holds them; no total is recomputed.
 * Output passes through `Put`, so a failed stream ends the writer with one shared error.
 */
#include "codemetrics/metrics_text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "base/tabwriter.h"

namespace tovrik::codemetrics {
namespace {

// The sentinel is made on first use and then shared, so failed writes return the same error.
const base::Error& WriteFailed() {
  static const base::Error err = base::NewSentinel("write metrics text: output stream failed");
  return err;
}

base::Error Put(std::ostream& out, std::string_view text) { return base::Put(out, text, WriteFailed()); }

// Appends the cells after a row's label, a tab before each, in the order of the header's columns;
// changing one means changing the other. A label "C" with 2 files and 70 bytes begins "C\t2\t70".
void AppendCounts(std::string& line, const Counts& c) {
  for (std::int64_t v : {c.files, c.bytes, c.lines, c.code, c.comment, c.blank, c.complexity}) {
    line += '\t';
    line += std::to_string(v);
  }
  line += '\n';
}

}  // namespace

base::Error writeMetrics(std::ostream& out, const MetricsReport* report, bool files) {
  if (report == nullptr) return base::Error();
  const MetricsReport& r = *report;
  TOVRIK_RETURN_IF_ERROR(Put(out, base::TerminalValue(r.engine) + " " + base::TerminalValue(r.engine_version) +
                                      "; scope: " + base::TerminalValue(r.scope) +
                                      "; status: " + base::TerminalValue(r.status) + "\n"));

  std::string table;
  base::TabWriter tw(&table);
  tw.Write("Language\tFiles\tBytes\tLines\tCode\tComment\tBlank\tComplexity\n");
  for (const LanguageMetrics& l : r.languages) {
    std::string line = base::TerminalValue(l.language);
    AppendCounts(line, l.counts);
    tw.Write(line);
  }
  std::string total = "Total";
  AppendCounts(total, r.totals);
  tw.Write(total);
  // The flush must come before `table` is written out, so that the last rows are in it.
  tw.Flush();
  TOVRIK_RETURN_IF_ERROR(Put(out, table));

  for (const MetricSkip& s : r.skipped) {
    const std::string count = s.files.has_value() ? std::to_string(*s.files) : "unknown";
    TOVRIK_RETURN_IF_ERROR(Put(out, "Skipped: " + count + " (" + base::TerminalValue(s.reason) + ")\n"));
  }

  if (!files || !r.files.has_value()) return base::Error();
  for (const FileMetrics& f : *r.files) {
    // Quoting turns a tab or newline in a path into an escape, so it can't be taken for a field or
    // line end.
    std::string line = base::Quote(f.path);
    // The presence of counts picks the form, not the status word.
    if (f.counts.has_value()) {
      const Counts& c = *f.counts;
      line += "\t" + base::TerminalValue(f.language) + "\t" + std::to_string(c.lines) + " lines\t" +
              std::to_string(c.code) + " code\t" + std::to_string(c.comment) + " comment\t" + std::to_string(c.blank) +
              " blank\t" + std::to_string(c.complexity) + " complexity\n";
    } else {
      line += "\tskipped (" + base::TerminalValue(f.reason) + ")\n";
    }
    TOVRIK_RETURN_IF_ERROR(Put(out, line));
  }
  return base::Error();
}

}  // namespace tovrik::codemetrics

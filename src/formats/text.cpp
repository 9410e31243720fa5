/*
 * Renders a formats report as plain text on a stream. The header lines, each observation, each
 * omission and the closing caveat go out through Put, which attaches one shared error to a failed
 * write. TOVRIK_RETURN_IF_ERROR passes that error up at once, so nothing after a failure is
 * attempted.
 */
#include "formats/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"

namespace tovrik::formats {
namespace {

// The function-local static is built on the first call and lives until the program ends, so the
// returned reference stays valid and each failed write reports the same sentinel.
const base::Error& WriteFailed() {
  static const base::Error err = base::NewSentinel("write formats text: output stream failed");
  return err;
}

base::Error Put(std::ostream& out, std::string_view text) { return base::Put(out, text, WriteFailed()); }

}  // namespace

base::Error writeFormats(std::ostream& out, const Report* report) {
  if (report == nullptr) return base::Error();
  const Report& r = *report;
  const Coverage& c = r.coverage;
  TOVRIK_RETURN_IF_ERROR(Put(out, "Format evidence; source: " + base::TerminalValue(r.source.mode) +
                                      "; status: " + base::TerminalValue(r.status) + "\nInspected " +
                                      std::to_string(c.inspected_files) + " of " + std::to_string(c.selected_files) +
                                      " selected files; read " + std::to_string(c.inspected_bytes) + " bytes; " +
                                      std::to_string(c.complete_reads) + " complete reads and " +
                                      std::to_string(c.prefix_reads) + " prefixes.\n"));
  for (const Observation& o : r.observations) {
    // An observation is gathered in one string and written by a single Put, so the writer checks
    // for failure between observations and not between their lines.
    std::string block = base::Quote(o.path) + ": " + std::to_string(o.bytes) + " bytes; inspected " +
                        std::to_string(o.bytes_read) + " (" + base::TerminalValue(o.read_scope) + ")\n";
    for (const Evidence& e : o.evidence) {
      block += "  " + base::TerminalValue(e.format) + ": " + base::TerminalValue(e.basis);
      // Without a validation the line ends after the basis, with no empty parentheses.
      if (!e.validation.empty()) block += " (" + base::TerminalValue(e.validation) + ")";
      block += "\n";
    }
    for (const std::string& d : o.diagnostics) block += "  Diagnostic: " + base::TerminalValue(d) + "\n";
    TOVRIK_RETURN_IF_ERROR(Put(out, block));
  }
  for (const auto& [key, count] : r.omissions) {
    TOVRIK_RETURN_IF_ERROR(
        Put(out, "Format coverage omitted: " + std::to_string(count) + " (" + base::TerminalValue(key) + ")\n"));
  }
  return Put(out, "Prefixes and signatures do not validate whole files or establish their purpose.\n");
}

}  // namespace tovrik::formats

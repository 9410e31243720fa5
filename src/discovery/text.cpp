/*
 * Renders a discovery report as plain text lines. Put is the one way to the stream here and
 * supplies the error for a failed write, while the macro around each call makes writeDiscovery
 * return at once on failure. Values taken from the report pass through TerminalValue or Quote
 * before they are printed; numbers are added directly.
 */
#include "discovery/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"

namespace tovrik::discovery {
namespace {

// Built on the first call and then shared, so every failed write in this file refers to the same
// sentinel.
const base::Error& WriteFailed() {
  static const base::Error err = base::NewSentinel("write discovery text: output stream failed");
  return err;
}

base::Error Put(std::ostream& out, std::string_view text) { return base::Put(out, text, WriteFailed()); }

}  // namespace

base::Error writeDiscovery(std::ostream& out, const Report* report) {
  if (report == nullptr) return base::Error();
  const Report& r = *report;
  TOVRIK_RETURN_IF_ERROR(
      Put(out, "Metadata discovery; source: " + base::TerminalValue(r.source.mode) +
                   "; status: " + base::TerminalValue(r.status) + "\n" + std::to_string(r.inventory.files) +
                   " regular files, " + std::to_string(r.inventory.bytes) +
                   " bytes; content inspection: " + base::TerminalValue(r.scope.content_inspection) + "\n"));
  // A group with 3 files and 120 bytes gives "name: 3 files, 120 bytes (basis)". Roles and
  // candidate counts have no lines in this form.
  for (const Group& g : r.categories) {
    TOVRIK_RETURN_IF_ERROR(Put(out, base::TerminalValue(g.name) + ": " + std::to_string(g.files) + " files, " +
                                        std::to_string(g.bytes) + " bytes (" + base::TerminalValue(g.basis) + ")\n"));
  }
  for (const Candidate& c : r.candidates) {
    TOVRIK_RETURN_IF_ERROR(Put(out, base::TerminalValue(c.kind) + ": " + base::Quote(c.path) + " (" +
                                        base::TerminalValue(c.format) + "; " + base::TerminalValue(c.basis) + ")\n"));
  }
  for (const auto& [key, count] : r.omitted_candidates) {
    TOVRIK_RETURN_IF_ERROR(
        Put(out, "Omitted candidates: " + std::to_string(count) + " (" + base::TerminalValue(key) + ")\n"));
  }
  for (const auto& [key, count] : r.omissions) {
    TOVRIK_RETURN_IF_ERROR(
        Put(out, "Omitted inputs: " + std::to_string(count) + " (" + base::TerminalValue(key) + ")\n"));
  }
  return base::Error();
}

}  // namespace tovrik::discovery

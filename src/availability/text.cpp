/*
 * Turns a report into plain text lines through one local `put`, returning at the first failed
 * write so that no later section is started. The summary lines are written unconditionally; each
 * list after them adds one line per entry and nothing when it is empty. Paths and reference
 * targets go through base::Quote, the report's other strings through base::TerminalValue, while
 * numbers and flags are formatted directly.
 */
#include "availability/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"

namespace tovrik::availability {
namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

// A null report counts as success: the caller gets the same nil error as after a complete write.
base::Error writeAvailability(std::ostream& out, const Report* r) {
  if (r == nullptr) return base::Error();
  auto put = [&](const std::string& s) { return base::Put(out, s); };
  TOVRIK_RETURN_IF_ERROR(
      put("Source availability: " + base::TerminalValue(r->status) + " (" + base::TerminalValue(r->source.consistency) +
          ")\nLFS pointers: " + std::to_string(r->counts.valid_pointers) + "; pointer-like files: " +
          std::to_string(r->counts.pointer_like_files) + "; Gitlinks: " + std::to_string(r->counts.gitlinks) +
          "\nInspected prefixes: " + std::to_string(r->coverage.pointer_inspections) +
          "; content bytes read: " + std::to_string(r->coverage.content_bytes_read) + "\n"));
  // The explicit std::string starts the chain because Bool returns a const char*, and two char
  // pointers cannot be added.
  TOVRIK_RETURN_IF_ERROR(put(std::string("Inventory complete: ") + Bool(r->coverage.selected_inventory_complete) +
                             "; checkout metadata inspected: " + Bool(r->coverage.checkout_metadata_inspected) +
                             ", complete: " + Bool(r->coverage.checkout_metadata_complete) + "\n"));
  // Entries come out in the container's own iteration order; nothing is sorted here.
  for (const auto& [code, n] : r->omissions) {
    TOVRIK_RETURN_IF_ERROR(put("Omitted: " + base::TerminalValue(code) + " (" + std::to_string(n) + ")\n"));
  }
  for (const Diagnostic& d : r->diagnostics) {
    TOVRIK_RETURN_IF_ERROR(put("Diagnostic: " + base::Quote(d.Path) + ": " + base::TerminalValue(d.Message) + " (" +
                               base::TerminalValue(d.Code) + ")\n"));
  }
  for (const LFSObservation& l : r->lfs) {
    TOVRIK_RETURN_IF_ERROR(put(base::Quote(l.path) + ": " + base::TerminalValue(l.kind) + " (" +
                               base::TerminalValue(l.lfs_attribute) + ")\n"));
  }
  for (const Gitlink& g : r->gitlinks) {
    TOVRIK_RETURN_IF_ERROR(put(base::Quote(g.path) + ": gitlink " + base::TerminalValue(g.commit) + "\n"));
  }
  for (const ReferenceCorrelation& c : r->references) {
    TOVRIK_RETURN_IF_ERROR(
        put("Reference " + base::Quote(c.target) + ": " + base::TerminalValue(c.qualification) + "\n"));
  }
  return base::Error();
}

}  // namespace tovrik::availability

// The text form of the lockfiles section: the status, one line per context with its checks and boundaries, and
// the diagnostics by path and code.
#include "lockfiles/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "lockfiles/lockfiles.h"

namespace tovrik::lockfiles {

// A null report is a success that prints nothing. Each write is checked and the first failure is
// returned at once, so the stream may then hold a partial text. Paths go through Quote, which
// keeps an empty path visible as a pair of quotes, and states, names and codes go through
// TerminalValue.
base::Error writeLockfiles(std::ostream& out, const lockfiles::Report* report) {
  if (report == nullptr) return base::Error();
  const lockfiles::Report& r = *report;
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, "Lockfile observations: " + base::TerminalValue(r.Status) +
                         "\nChecks compare named declarations; resolved graphs and restore success are "
                         "not verified.\n"));
  for (const lockfiles::Context& c : r.Contexts) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(c.ManifestPath) + ": " + base::TerminalValue(c.Ecosystem) +
                                              ", lockfile " + base::Quote(c.LockfilePath) + " (" +
                                              base::TerminalValue(c.AssociationState) + ")\n"));
    // Only the number of compared names is printed; the missing, mismatched and unexpected names
    // are left out of the text form.
    for (const lockfiles::Check& k : c.Checks) {
      TOVRIK_RETURN_IF_ERROR(base::Put(out, "  " + base::TerminalValue(k.Name) + ": " + base::TerminalValue(k.Status) +
                                                " (" + std::to_string(k.Compared) + " compared)\n"));
    }
    for (const lockfiles::Boundary& b : c.Boundaries) {
      TOVRIK_RETURN_IF_ERROR(
          base::Put(out, "  Boundary " + base::Quote(b.Path) + ": " + base::TerminalValue(b.Reason) + "\n"));
    }
  }
  // Diagnostics are printed in the order the report holds them, with the path and code but without
  // the message.
  for (const lockfiles::Diagnostic& d : r.Diagnostics) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, "Diagnostic " + base::Quote(d.Path) + ": " + base::TerminalValue(d.Code) + "\n"));
  }
  return base::Error();
}

}  // namespace tovrik::lockfiles

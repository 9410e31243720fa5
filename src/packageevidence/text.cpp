// The text form of the package evidence section: the provider and totals, one line per package, the location
// counts by base::TerminalValue(association) and the diagnostics.
#include "packageevidence/text.h"

#include <map>
#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "packageevidence/packageevidence.h"

namespace tovrik::packageevidence {

// Writes in a fixed order and stops at the first failed write, returning its error, so a failure
// can leave partial text in the stream. Report values pass through TerminalValue or Quote rather
// than being written raw.
base::Error writePackageEvidence(std::ostream& out, const packageevidence::Report* report) {
  if (report == nullptr) return base::Error();
  const packageevidence::Report& r = *report;
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, "Package evidence: " + base::TerminalValue(r.provider.name) + " " +
                         base::TerminalValue(r.provider.version) + "; status: " + base::TerminalValue(r.status) +
                         "; source match: " + base::TerminalValue(r.source.match) + "\n" +
                         std::to_string(r.packages.size()) + " packages; " + std::to_string(r.relationships.size()) +
                         " relationships; report SHA-256: " + base::TerminalValue(r.report_sha256) + "\n"));
  // Counts locations over all packages by association. The map is ordered, so these lines come out
  // sorted whatever the package order: matched, matched, external, matched gives external: 1, then
  // matched: 3.
  std::map<std::string, int64_t> associations;
  for (const packageevidence::Package& p : r.packages) {
    // Name and version are quoted, so an empty one still shows as "" and keeps its place in the
    // line.
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(p.name) + " " + base::Quote(p.version) + " (" +
                                              base::TerminalValue(p.type) + "; " + base::TerminalValue(p.basis) +
                                              ")\n"));
    for (const packageevidence::Location& l : p.locations) ++associations[l.association];
  }
  for (const auto& [association, count] : associations) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, "Package locations, " + base::TerminalValue(association) + ": " + std::to_string(count) + "\n"));
  }
  // Diagnostics keep the order they have in the report; they are not sorted as the associations
  // are.
  for (const packageevidence::Diagnostic& d : r.diagnostics) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::TerminalValue(d.code) + ": " + std::to_string(d.count) + "\n"));
  }
  return base::Error();
}

}  // namespace tovrik::packageevidence

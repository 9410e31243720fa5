/*
 * Prints a declarations report as plain text in a single pass. Each line is assembled in a string
 * and written with one Put, so a failed write returns at once and leaves the later lines
 * unwritten.
 */
#include "declarations/text.h"

#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "projects/text.h"

namespace tovrik::declarations {

using base::Quote;

base::Error writeProjectDeclarations(std::ostream& out, const declarations::Report* r) {
  // A null report is a success with no output; a report without projects still gets its heading
  // and coverage lines.
  if (!r) return base::Error();
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Project declarations; source: " + base::TerminalValue(r->Source) +
                                            "; status: " + base::TerminalValue(r->Status) + "\n"));
  for (const declarations::Project& p : r->Projects) {
    std::string head = Quote(p.ID) + ": " + base::TerminalValue(p.Kind);
    if (!p.Name.empty()) head += "; name: " + Quote(p.Name);
    if (!p.Version.empty()) head += "; version: " + Quote(p.Version);
    // The project's heading must go out before writeDeclarations, which writes to the same stream
    // itself.
    TOVRIK_RETURN_IF_ERROR(base::Put(out, head + "\n"));
    TOVRIK_RETURN_IF_ERROR(projects::writeDeclarations(out, p.ID, p.Requirements, p.References));
    for (const declarations::Interface& i : p.Interfaces) {
      // With every optional part present the line reads: kind, name, (state), -> target, ;
      // condition: text. An empty target or condition drops its separator too.
      std::string line =
          "  " + base::TerminalValue(i.Kind) + " " + Quote(i.Name) + " (" + base::TerminalValue(i.State) + ")";
      if (!i.Target.empty()) line += " -> " + Quote(i.Target);
      if (!i.Condition.empty()) line += "; condition: " + Quote(i.Condition);
      TOVRIK_RETURN_IF_ERROR(base::Put(out, line + "\n"));
    }
  }
  for (const declarations::Diagnostic& d : r->Diagnostics) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, Quote(d.Path) + ": " + base::TerminalValue(d.Message) + " (" +
                                              base::TerminalValue(d.Code) + ")\n"));
  }
  // The result of this last write is the result of the function.
  return base::Put(out, "Parsed " + std::to_string(r->Coverage.ParsedManifests) + " of " +
                            std::to_string(r->Coverage.ManifestCandidates) + " manifest candidates; retained " +
                            std::to_string(r->Coverage.RetainedObservations) +
                            " observations. Declarations do not establish build success.\n");
}

}  // namespace tovrik::declarations

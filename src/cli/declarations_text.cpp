/*
 * Renders a declarations report as plain text: a line for source and status, then each project
 * with its declarations and interfaces, then the diagnostics and a closing coverage line. Each
 * write is checked, and the first error ends the output and is returned, by which time part of the
 * text may already be written.
 */
#include "cli/declarations_text.h"

#include <string>

#include "base/quote.h"
#include "cli/projects_text.h"
#include "cli/report_text.h"

namespace tovrik::cli {

using base::Quote;
using base::TerminalValue;

// A null report counts as nothing to show: no text is written and the result is no error.
base::Error writeProjectDeclarations(std::ostream& out, const declarations::Report* r) {
  if (!r) return base::Error();
  TOVRIK_RETURN_IF_ERROR(Put(out, "Project declarations; source: " + TerminalValue(r->Source) +
                                      "; status: " + TerminalValue(r->Status) + "\n"));
  for (const declarations::Project& p : r->Projects) {
    // Name and version appear only when non-empty, so a project with neither is just its quoted id
    // and kind.
    std::string head = Quote(p.ID) + ": " + TerminalValue(p.Kind);
    if (!p.Name.empty()) head += "; name: " + Quote(p.Name);
    if (!p.Version.empty()) head += "; version: " + Quote(p.Version);
    TOVRIK_RETURN_IF_ERROR(Put(out, head + "\n"));
    TOVRIK_RETURN_IF_ERROR(writeDeclarations(out, p.ID, p.Requirements, p.References));
    for (const declarations::Interface& i : p.Interfaces) {
      std::string line = "  " + TerminalValue(i.Kind) + " " + Quote(i.Name) + " (" + TerminalValue(i.State) + ")";
      if (!i.Target.empty()) line += " -> " + Quote(i.Target);
      if (!i.Condition.empty()) line += "; condition: " + Quote(i.Condition);
      TOVRIK_RETURN_IF_ERROR(Put(out, line + "\n"));
    }
  }
  for (const declarations::Diagnostic& d : r->Diagnostics) {
    TOVRIK_RETURN_IF_ERROR(
        Put(out, Quote(d.Path) + ": " + TerminalValue(d.Message) + " (" + TerminalValue(d.Code) + ")\n"));
  }
  return Put(out, "Parsed " + std::to_string(r->Coverage.ParsedManifests) + " of " +
                      std::to_string(r->Coverage.ManifestCandidates) + " manifest candidates; retained " +
                      std::to_string(r->Coverage.RetainedObservations) +
                      " observations. Declarations do not establish build success.\n");
}

}  // namespace tovrik::cli

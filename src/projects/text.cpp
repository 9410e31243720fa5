/*
 * Renders the project inventory and the project graph as lines of text on a stream. Each report
 * goes out from its heading down to its diagnostics, and the first failed write ends the work,
 * leaving what was already written in the stream. Strings taken from a report pass through Quote
 * or base::TerminalValue on the way, and a new field should do the same.
 */
#include "projects/text.h"

#include <ostream>

#include "base/quote.h"
#include "base/stream.h"
#include "base/tabwriter.h"

namespace tovrik::projects {

using base::Quote;

// Requirements come before references, each in the order given. Leaving aside what quoting adds,
// owner a, kind k, value v, state s and condition c give "a: k = v (s; condition: c)". Two empty
// lists write nothing.
base::Error writeDeclarations(std::ostream& out, const std::string& owner,
                              const std::vector<projects::Requirement>& requirements,
                              const std::vector<projects::Reference>& references) {
  for (const projects::Requirement& r : requirements) {
    std::string line = Quote(owner) + ": " + base::TerminalValue(r.Kind) + " = " + Quote(r.Value) + " (" +
                       base::TerminalValue(r.State);
    // The parenthesis opened after the value is still open here, so the optional condition lands
    // inside it.
    if (!r.Condition.empty()) line += "; condition: " + Quote(r.Condition);
    line += ")\n";
    TOVRIK_RETURN_IF_ERROR(base::Put(out, line));
  }
  for (const projects::Reference& r : references) {
    std::string line = Quote(owner) + ": " + base::TerminalValue(r.Kind) + " -> " + Quote(r.Value) + " (" +
                       base::TerminalValue(r.State) + "; target: " + base::TerminalValue(r.TargetStatus);
    // The target follows its status after a space, not a semicolon: status t and target p read
    // "target: t p". With no target the status stands alone.
    if (!r.Target.empty()) line += " " + Quote(r.Target);
    if (!r.Condition.empty()) line += "; condition: " + Quote(r.Condition);
    line += ")\n";
    TOVRIK_RETURN_IF_ERROR(base::Put(out, line));
  }
  return base::Error();
}

namespace {

base::Error WriteDiagnostics(std::ostream& out, const std::vector<projects::Diagnostic>& diagnostics) {
  for (const projects::Diagnostic& d : diagnostics) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, Quote(d.Path) + ": " + base::TerminalValue(d.Message) + " (" +
                                              base::TerminalValue(d.Code) + ")\n"));
  }
  return base::Error();
}

}  // namespace

base::Error writeProjects(std::ostream& out, const projects::Report* r) {
  if (!r) return base::Error();
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Project inventory; source: " + base::TerminalValue(r->Source) +
                                            "; status: " + base::TerminalValue(r->Status) + "\n"));
  // The table is built in a string first, so that it reaches the stream through base::Put, whose
  // failure can be returned.
  std::string table;
  base::TabWriter tw(&table);
  // The tabs separate the columns, so each row below must have the same four cells. With no
  // projects the heading row still appears.
  tw.Write("Project\tKind\tFiles\tBytes\n");
  for (const projects::Project& p : r->Projects) {
    tw.Write(Quote(p.ID) + "\t" + base::TerminalValue(p.Kind) + "\t" + std::to_string(p.Files) + "\t" +
             std::to_string(p.Bytes) + "\n");
  }
  // Flush has to come before `table` is written, since the tab writer may still hold rows back to
  // align them.
  tw.Flush();
  TOVRIK_RETURN_IF_ERROR(base::Put(out, table));
  for (const projects::Project& p : r->Projects) {
    TOVRIK_RETURN_IF_ERROR(writeDeclarations(out, p.ID, p.Requirements, p.References));
  }
  // A configuration gets its summary line even when it declares nothing; "declarations" there
  // counts its requirements alone.
  for (const projects::Configuration& c : r->Configurations) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Configuration: " + Quote(c.Path) + " (" +
                                              std::to_string(c.Requirements.size()) + " declarations, " +
                                              std::to_string(c.References.size()) + " references)\n"));
    TOVRIK_RETURN_IF_ERROR(writeDeclarations(out, c.Path, c.Requirements, c.References));
  }
  for (const projects::Role& role : r->Composition) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::TerminalValue(role.Name) + ": " + std::to_string(role.Count.Files) +
                                              " files, " + std::to_string(role.Count.Bytes) + " bytes (" +
                                              base::TerminalValue(role.Basis) + ")\n"));
  }
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Unassigned: " + std::to_string(r->Unassigned.Files) +
                                            " files; ambiguous ownership: " + std::to_string(r->Ambiguous.Files) +
                                            " files\n"));
  return WriteDiagnostics(out, r->Diagnostics);
}

base::Error writeGraph(std::ostream& out, const projects::GraphReport* g) {
  if (!g) return base::Error();
  // The edge count is taken from Coverage, not from the size of Edges, which can also hold edges
  // that are not included.
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, "Project graph: " + base::TerminalValue(g->Kind) + "; source: " + base::TerminalValue(g->Source) +
                         "; status: " + base::TerminalValue(g->Status) + "\n" + std::to_string(g->Nodes.size()) +
                         " projects, " + std::to_string(g->Coverage.unique_edges) + " included edges, " +
                         std::to_string(g->Components.size()) + " components, " + std::to_string(g->Cycles.size()) +
                         " cyclic components\n"));
  TOVRIK_RETURN_IF_ERROR(base::Put(out, base::TerminalValue(g->EdgeRule) + "\n"));
  for (const projects::GraphNode& n : g->Nodes) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, Quote(n.id) + ": fan-in " + std::to_string(n.fan_in) + "; fan-out " +
                                              std::to_string(n.fan_out) + "; cyclic " + (n.cyclic ? "true" : "false") +
                                              "\n"));
  }
  for (const projects::GraphEdge& e : g->Edges) {
    // Included edges get no line of their own: of three edges with one included, two are listed.
    if (e.included) continue;
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Excluded edge: " + Quote(e.source) + " -> " + Quote(e.value) + " (" +
                                              base::TerminalValue(e.certainty) + "; " +
                                              base::TerminalValue(e.resolution) + ")\n"));
  }
  return WriteDiagnostics(out, g->Diagnostics);
}

}  // namespace tovrik::projects

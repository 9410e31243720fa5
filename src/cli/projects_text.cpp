/*
 * Turns a project inventory and a project graph into lines of text on a stream. Both writers
 * succeed without output for a null section, print a summary first and end with the diagnostics.
 * The inventory sends the declarations of its projects and of its configurations through one
 * helper, so both read alike. Text goes out through Put, and the first failed write returns at
 * once, so the output may stop partway.
 */
#include "cli/projects_text.h"

#include <ostream>

#include "base/quote.h"
#include "base/tabwriter.h"
#include "cli/report_text.h"

namespace tovrik::cli {

using base::Quote;
using base::TerminalValue;

// Starts every line with the quoted owner, a project's ID or a configuration's path, so that a
// line can be read by itself. A requirement of kind sdk with value 8 and state declared becomes
// owner: sdk = 8 (declared), with the owner and the value quoted.
base::Error writeDeclarations(std::ostream& out, const std::string& owner,
                              const std::vector<projects::Requirement>& requirements,
                              const std::vector<projects::Reference>& references) {
  for (const projects::Requirement& r : requirements) {
    std::string line =
        Quote(owner) + ": " + TerminalValue(r.Kind) + " = " + Quote(r.Value) + " (" + TerminalValue(r.State);
    // The parenthesis is still open here, so a condition joins the state inside it.
    if (!r.Condition.empty()) line += "; condition: " + Quote(r.Condition);
    line += ")\n";
    TOVRIK_RETURN_IF_ERROR(Put(out, line));
  }
  for (const projects::Reference& r : references) {
    std::string line = Quote(owner) + ": " + TerminalValue(r.Kind) + " -> " + Quote(r.Value) + " (" +
                       TerminalValue(r.State) + "; target: " + TerminalValue(r.TargetStatus);
    // The target status is printed in any case, but the target only when there is one, so that no
    // empty pair of quotes appears.
    if (!r.Target.empty()) line += " " + Quote(r.Target);
    if (!r.Condition.empty()) line += "; condition: " + Quote(r.Condition);
    line += ")\n";
    TOVRIK_RETURN_IF_ERROR(Put(out, line));
  }
  return base::Error();
}

namespace {

// The last step of both the inventory and the graph; an empty list writes nothing, not even a
// heading.
base::Error WriteDiagnostics(std::ostream& out, const std::vector<projects::Diagnostic>& diagnostics) {
  for (const projects::Diagnostic& d : diagnostics) {
    TOVRIK_RETURN_IF_ERROR(
        Put(out, Quote(d.Path) + ": " + TerminalValue(d.Message) + " (" + TerminalValue(d.Code) + ")\n"));
  }
  return base::Error();
}

}  // namespace

base::Error writeProjects(std::ostream& out, const projects::Report* r) {
  if (!r) return base::Error();
  TOVRIK_RETURN_IF_ERROR(Put(out, "Project inventory; source: " + TerminalValue(r->Source) +
                                      "; status: " + TerminalValue(r->Status) + "\n"));
  // The table is built in memory, because column widths depend on all its rows, and reaches the
  // stream in one Put after the flush.
  std::string table;
  base::TabWriter tw(&table);
  tw.Write("Project\tKind\tFiles\tBytes\n");
  for (const projects::Project& p : r->Projects) {
    tw.Write(Quote(p.ID) + "\t" + TerminalValue(p.Kind) + "\t" + std::to_string(p.Files) + "\t" +
             std::to_string(p.Bytes) + "\n");
  }
  tw.Flush();
  TOVRIK_RETURN_IF_ERROR(Put(out, table));
  // A second pass over the projects keeps their declarations below the finished table instead of
  // between its rows.
  for (const projects::Project& p : r->Projects) {
    TOVRIK_RETURN_IF_ERROR(writeDeclarations(out, p.ID, p.Requirements, p.References));
  }
  // Configurations have no row in the table; the line with the two counts introduces their
  // declarations and is written even when both are zero.
  for (const projects::Configuration& c : r->Configurations) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "Configuration: " + Quote(c.Path) + " (" + std::to_string(c.Requirements.size()) +
                                        " declarations, " + std::to_string(c.References.size()) + " references)\n"));
    TOVRIK_RETURN_IF_ERROR(writeDeclarations(out, c.Path, c.Requirements, c.References));
  }
  for (const projects::Role& role : r->Composition) {
    TOVRIK_RETURN_IF_ERROR(Put(out, TerminalValue(role.Name) + ": " + std::to_string(role.Count.Files) + " files, " +
                                        std::to_string(role.Count.Bytes) + " bytes (" + TerminalValue(role.Basis) +
                                        ")\n"));
  }
  TOVRIK_RETURN_IF_ERROR(Put(out, "Unassigned: " + std::to_string(r->Unassigned.Files) +
                                      " files; ambiguous ownership: " + std::to_string(r->Ambiguous.Files) +
                                      " files\n"));
  return WriteDiagnostics(out, r->Diagnostics);
}

base::Error writeGraph(std::ostream& out, const projects::GraphReport* g) {
  if (!g) return base::Error();
  // The edge count is taken from the coverage and the cyclic count from the Cycles list; neither
  // is recounted from the edges or from the nodes' cyclic flags.
  TOVRIK_RETURN_IF_ERROR(Put(out, "Project graph: " + TerminalValue(g->Kind) + "; source: " + TerminalValue(g->Source) +
                                      "; status: " + TerminalValue(g->Status) + "\n" + std::to_string(g->Nodes.size()) +
                                      " projects, " + std::to_string(g->Coverage.unique_edges) + " included edges, " +
                                      std::to_string(g->Components.size()) + " components, " +
                                      std::to_string(g->Cycles.size()) + " cyclic components\n"));
  TOVRIK_RETURN_IF_ERROR(Put(out, TerminalValue(g->EdgeRule) + "\n"));
  for (const projects::GraphNode& n : g->Nodes) {
    TOVRIK_RETURN_IF_ERROR(Put(out, Quote(n.id) + ": fan-in " + std::to_string(n.fan_in) + "; fan-out " +
                                        std::to_string(n.fan_out) + "; cyclic " + (n.cyclic ? "true" : "false") +
                                        "\n"));
  }
  for (const projects::GraphEdge& e : g->Edges) {
    // Included edges are covered by the count in the summary; only the excluded ones get a line,
    // with their certainty and resolution.
    if (e.included) continue;
    TOVRIK_RETURN_IF_ERROR(Put(out, "Excluded edge: " + Quote(e.source) + " -> " + Quote(e.value) + " (" +
                                        TerminalValue(e.certainty) + "; " + TerminalValue(e.resolution) + ")\n"));
  }
  return WriteDiagnostics(out, g->Diagnostics);
}

}  // namespace tovrik::cli

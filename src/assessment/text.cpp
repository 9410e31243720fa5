/*
 * Prints a report to a stream as lines of text. writeAssessment goes from the inventory through
 * projects, relationships and candidate groups to the structure, hands each lockfile ecosystem to
 * writeLockfileRow, and ends with a fixed note. Each line is built as one string and passed to
 * base::Put, and the first error ends the walk, so a failed stream may already hold part of the
 * report. Text taken from the report passes through TerminalValue, while numbers and fixed wording
 * are added directly.
 */
#include "assessment/text.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"

namespace tovrik::assessment {
namespace {

using base::TerminalValue;

// The number becomes text before it reaches the stream, so the stream's locale and formatting
// flags cannot change how it looks.
std::string N(int64_t n) { return std::to_string(n); }

// A count with its completeness: "12 (complete)".
std::string Counted(const Metric& m) { return N(m.count) + " (" + TerminalValue(m.completeness) + ")"; }

// The argument is taken by value and edited as a copy, so the report keeps its stored spelling.
// For example, not_applicable becomes "not applicable".
std::string spaced(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// Writes one ecosystem's block: a summary line, then indented lines for the details that are
// present. The completeness at the end of the summary belongs to the projects count; the other six
// counts are printed without theirs.
base::Error writeLockfileRow(std::ostream& out, const LockfileEcosystem& e) {
  TOVRIK_RETURN_IF_ERROR(base::Put(out, TerminalValue(e.ecosystem) + " lockfile associations: " + N(e.projects.count) +
                                            " projects; " + N(e.eligible.count) + " eligible; " + N(e.covered.count) +
                                            " covered; " + N(e.missing.count) + " missing; " +
                                            N(e.not_applicable.count) + " not applicable; " + N(e.unsupported.count) +
                                            " unsupported; " + N(e.unknown.count) + " unknown (" +
                                            TerminalValue(e.projects.completeness) + ")\n"));
  // Only the state has its underscores replaced. The reason is printed as the code it is, in the
  // stored order.
  for (const OutcomeReason& o : e.outcome_reasons) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "  " + spaced(TerminalValue(o.state)) + ": " + TerminalValue(o.reason) + " " +
                                              N(o.count) + "\n"));
  }
  // Check results describe covered projects, so with none covered the line is left out even if
  // checks are present. The presence test comes first because the dereference below needs a value.
  if (e.checks && e.covered.count > 0) {
    const LockfileChecks& c = *e.checks;
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "  covered checks: " + N(c.match) + " match; " + N(c.different) +
                                              " different; " + N(c.indeterminate) + " indeterminate; " +
                                              N(c.not_applicable) + " not applicable\n"));
    // The reasons are optional separately from the checks, so the line above can appear without
    // any detail under it.
    if (c.indeterminate_reasons) {
      for (const ReasonCount& rc : *c.indeterminate_reasons) {
        TOVRIK_RETURN_IF_ERROR(
            base::Put(out, "    indeterminate: " + TerminalValue(rc.reason) + " " + N(rc.count) + "\n"));
      }
    }
  }
  // This does not depend on coverage: when the presence data is there, it is printed even if all
  // three counts are zero.
  if (e.nuget_presence) {
    const LockfilePresence& p = *e.nuget_presence;
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "  lockfile presence: " + N(p.observed) + " observed; " + N(p.not_observed) +
                                              " not observed; " + N(p.unknown) + " unknown\n"));
  }
  for (size_t i = 0; i < e.causes.size() && i < 5; ++i) {
    const LockfileCause& c = e.causes[i];
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "  cause: " + TerminalValue(c.reason) + " " + TerminalValue(c.path) + " (" +
                                              N(c.count) + " projects)\n"));
  }
  // The remainder joins the causes held here but not printed with those already dropped from the
  // list. With 8 stored and 4 omitted, 8 + 4 - 5 gives 7 more. The cast keeps the arithmetic
  // signed.
  if (e.causes.size() > 5) {
    const int64_t more = static_cast<int64_t>(e.causes.size()) + e.omitted_causes - 5;
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "  " + N(more) + " more cause(s) in --json\n"));
  }
  return base::Error();
}

}  // namespace

// The result starts with a space so that a caller can append it straight after a count. Rows of
// primary 3 and test 2 give " [primary 3, test 2]". A single row is dropped only when its role is
// primary; a lone test row is still shown.
std::string roleSummary(const std::vector<RoleCount>& rows) {
  if (rows.empty() || (rows.size() == 1 && rows.front().role == "primary")) return "";
  std::string out = " [";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ", ";
    out += TerminalValue(rows[i].role) + " " + N(rows[i].count);
  }
  return out + "]";
}

base::Error writeAssessment(std::ostream& out, const Report* report) {
  // Returning success here lets a caller pass a missing section without testing for it, and it
  // must happen before the reference below is bound.
  if (report == nullptr) return base::Error();
  const Report& r = *report;
  const InventoryMetrics& inv = r.inventory;
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Repository measurements; source: " + TerminalValue(r.source.mode) + "\n"));
  // The vendored figures are a part of the selected totals, not an addition to them, and their
  // completeness is not printed.
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Selected regular files: " + Counted(inv.files) + "; logical bytes: " +
                                            Counted(inv.bytes) + "; Linguist-vendored: " + N(inv.vendored_files.count) +
                                            " files, " + N(inv.vendored_bytes.count) + " bytes\n"));
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Declared projects: " + Counted(r.projects) + roleSummary(r.projects_by_role) +
                                            "; distinct project roots: " + Counted(r.project_roots) +
                                            roleSummary(r.project_roots_by_role) + "\n"));
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Workspace memberships: " + Counted(r.workspace_membership) +
                                            "; local dependency references: " + Counted(r.local_dependencies) + "\n"));
  TOVRIK_RETURN_IF_ERROR(base::Put(out, "Manifest filename candidates: " + Counted(r.manifest_candidate_population) +
                                            "; unparsed documents: " + Counted(r.unparsed_manifest_candidates) + "\n"));
  // There is no cap in this loop. ValidateReport limits how many groups a valid report may hold.
  for (const CandidateCount& g : r.manifest_candidates) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "  " + TerminalValue(g.filename) + " [" + TerminalValue(g.ecosystem) + " " +
                                              TerminalValue(g.kind) + "]: " + N(g.files) + " files; " + N(g.bytes) +
                                              " logical bytes\n"));
  }
  // A valid legacy report has no structure, so this whole block is skipped for it.
  if (const StructureReport* s = r.structure.get()) {
    const StructureDependencies& d = s->dependencies;
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Declared groups: " + N(s->workspace_group_count) +
                                              " workspace/module groups; " + N(s->solution_group_count) +
                                              " solution groups\n"));
    // Edges and connected groups each print their own completeness because the two can differ. The
    // qualified reference count is a plain number and has none.
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Observed dependencies: " + N(d.definite_edges.count) +
                                              " definite local edges (" + TerminalValue(d.definite_edges.completeness) +
                                              "); " + N(d.connected_groups.count) + " connected project groups (" +
                                              TerminalValue(d.connected_groups.completeness) + "); " +
                                              N(d.qualified_reference_count) + " qualified references\n"));
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, "Groups with qualified links: " + Counted(d.connected_groups_with_qualified) + "\n"));
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Static entry-point observations: " + N(s->entry_point_count) +
                                              " declarations; " + N(s->entry_point_row_count) + " rows; " +
                                              N(s->entry_point_association_count) +
                                              " project associations; structural scope and uncertainty are in "
                                              "--json\n"));
  }
  for (const LockfileEcosystem& e : r.lockfiles) TOVRIK_RETURN_IF_ERROR(writeLockfileRow(out, e));
  // The result of the last write is returned directly, so a stream that fails only here is still
  // reported.
  return base::Put(out,
                   "Counts describe selected evidence only. Use --json for scopes, definitions, roles, evidence, and "
                   "omissions.\n");
}

}  // namespace tovrik::assessment

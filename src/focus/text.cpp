/*
 * Prints the focus section and then the focused metrics as text, one write after another, and
 * stops at the first that fails. Paths and project ids pass through base::Quote and other report
 * strings through base::TerminalValue; a new line should keep to that split. Metrics are reached
 * only when a focus section is present.
 */
#include "focus/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "codemetrics/metrics_text.h"
#include "focus/accumulator.h"
#include "focus/focus.h"

namespace tovrik::focus {
namespace {

// Gives every direct write in this file the same error message.
base::Error Put(std::ostream& out, std::string_view text) {
  return base::Put(out, text, base::NewError("write focus text: output stream failed"));
}

// The null test comes before the look at files, so a missing report can be passed on.
base::Error writeMetricsOf(std::ostream& out, const codemetrics::MetricsReport* m) {
  return codemetrics::writeMetrics(out, m, m != nullptr && m->files.has_value());
}

}  // namespace

base::Error writeFocus(std::ostream& out, const profile::Report& report) {
  const Report* r = profile::SectionAs<Report>(report.focus);
  // An absent section is a success that writes nothing.
  if (r == nullptr) return base::Error();
  TOVRIK_RETURN_IF_ERROR(Put(out, "Focus: " + base::TerminalValue(r->Scope.Role) + " (" +
                                      base::TerminalValue(r->Status) + ")\nScope: " + base::TerminalValue(r->Scope.ID) +
                                      "\n"));
  if (r->PrimaryProject) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "Primary: " + base::Quote(r->PrimaryProject->ID) +
                                        "\nPopulation: " + std::to_string(r->Coverage.PrimaryFiles) + " files, " +
                                        std::to_string(r->Coverage.PrimaryBytes) + " bytes\n"));
  }
  for (const Context& c : r->Context) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "Context: " + base::Quote(c.Path) + " for " + base::Quote(c.ProjectID) + " (" +
                                        base::TerminalValue(c.Basis) + "; " + base::TerminalValue(c.Applicability) +
                                        ")\n"));
  }
  if (r->AffectedProjects) {
    for (const ProjectImpact& p : r->AffectedProjects->Projects) {
      TOVRIK_RETURN_IF_ERROR(Put(out, "Candidate project: " + base::Quote(p.ProjectID) + " (" +
                                          base::TerminalValue(p.Basis) + "; " + base::TerminalValue(p.Applicability) +
                                          ")\n"));
    }
  }
  for (const Omission& o : r->Omissions) {
    TOVRIK_RETURN_IF_ERROR(
        Put(out, "Omitted: " + base::TerminalValue(o.Reason) + " (" + std::to_string(o.Count) + ")\n"));
  }
  const FocusedMetrics* m = profile::SectionAs<FocusedMetrics>(report.focused_metrics);
  // Without focused metrics the output ends here, with no metrics heading.
  if (m == nullptr) return base::Error();
  TOVRIK_RETURN_IF_ERROR(Put(out, "Primary metrics:\n"));
  // The heading above is written even when there is no primary report; a null pointer is then
  // passed on, and nothing follows the heading.
  TOVRIK_RETURN_IF_ERROR(writeMetricsOf(out, m->Primary ? &*m->Primary : nullptr));
  for (const FocusedProjectMetrics& rel : m->Related) {
    TOVRIK_RETURN_IF_ERROR(Put(out, "Related metrics: " + base::Quote(rel.Project) + "\n"));
    TOVRIK_RETURN_IF_ERROR(writeMetricsOf(out, &rel.Metrics));
  }
  return base::Error();
}

}  // namespace tovrik::focus

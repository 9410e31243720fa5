// The text form of the environments section: the heading, then requirements, SDK selections, toolchain
// declarations, conflicts, boundaries and diagnostics, each in the order the report holds them. Paths,
// identifiers and declared values are quoted; codes, states and counts are printed as they are.
#include "environments/text.h"

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "environments/environments.h"

namespace tovrik::environments {
namespace {

// Elements are separated by a space, not a comma: {"a", "b"} gives ["a" "b"], and an empty list
// gives []. The quotes keep an element that contains spaces apart from its neighbours.
std::string quotedList(const std::vector<std::string>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ' ';
    out += base::Quote(list[i]);
  }
  return out + "]";
}

}  // namespace

// A null report counts as success. The first failed write returns its error at once, so the stream
// may then hold only the beginning of the text.
base::Error writeEnvironments(std::ostream& out, const environments::Report* report) {
  if (report == nullptr) return base::Error();
  const environments::Report& r = *report;
  // The context count comes from the recorded coverage, while the requirement count is the size of
  // the list held, which the loop below prints in full.
  TOVRIK_RETURN_IF_ERROR(
      base::Put(out, "Declared environments: " + base::TerminalValue(r.status) +
                         "\nProject contexts: " + std::to_string(r.coverage.contexts) +
                         "; retained requirements: " + std::to_string(r.requirements.size()) +
                         "\nSelection starts are modeled from project roots; installed tools and build "
                         "success are not checked.\n"));
  // A line reads like "p": python-requires-python ">=3.8" (declared; ...), evidence "p#>=3.8".
  for (const environments::Requirement& q : r.requirements) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, base::Quote(q.project_id) + ": " + base::TerminalValue(q.kind) + " " +
                                              base::Quote(q.value) + " (" + base::TerminalValue(q.state) + "; " +
                                              base::TerminalValue(q.applicability) + "), evidence " +
                                              base::Quote(q.evidence) + "\n"));
  }
  // An empty field still prints as a pair of quotes, so each line keeps the same shape.
  for (const environments::Selection& s : r.selections) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "SDK context " + base::Quote(s.project_id) + ": global.json " +
                                              base::Quote(s.global_json) + ", version " + base::Quote(s.sdk_version) +
                                              ", roll-forward " + base::Quote(s.roll_forward) + " (" +
                                              base::TerminalValue(s.state) + ")\n"));
  }
  // Tool and kind are joined by a slash, and a declaration with several values stays on one line
  // with all of them in the brackets.
  for (const environments::ToolchainDeclaration& d : r.toolchain_declarations) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Toolchain " + base::Quote(d.source_path) + ": " +
                                              base::TerminalValue(d.tool) + "/" + base::TerminalValue(d.kind) + " " +
                                              quotedList(d.values) + " (" + base::TerminalValue(d.state) + "; scope " +
                                              base::Quote(d.scope_directory) + "; " +
                                              base::TerminalValue(d.applicability) + ")\n"));
  }
  // Values keep the order the detection gave them; for a Python conflict that puts the lower bound
  // first, as in [">=3.10" "<3.9"].
  for (const environments::Conflict& c : r.conflicts) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Conflict " + base::Quote(c.context_id) + ": " +
                                              base::TerminalValue(c.dimension) + " " + quotedList(c.values) + " (" +
                                              base::TerminalValue(c.explanation) + ")\n"));
  }
  // Only the reason code is printed; a boundary's detail stays out of the text form.
  for (const environments::Boundary& b : r.boundaries) {
    TOVRIK_RETURN_IF_ERROR(base::Put(out, "Unresolved " + base::Quote(b.project_id.empty() ? b.path : b.project_id) +
                                              ": " + base::TerminalValue(b.reason) + "\n"));
  }
  // As with boundaries, just a path and a code are shown.
  for (const environments::Diagnostic& d : r.diagnostics) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(out, "Diagnostic " + base::Quote(d.Path) + ": " + base::TerminalValue(d.Code) + "\n"));
  }
  return base::Error();
}

}  // namespace tovrik::environments

// The `plan` command: an inert follow-up plan from one saved profile report, and the checks it shares with
// `capabilities`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "base/error.h"
#include "capabilities/capabilities.h"
#include "command/command.h"
#include "planning/planning.h"

namespace tovrik::cli {

// The first of the nine scan flags given on the command line (in their fixed order) fails with "--%s does not
// apply to %s; set scan options when creating a report with %s analyze discovery --json /checkout" (the flag,
// the command's own name, the program name of the run); nil when none was given.
base::Error RejectPlanningAnalysisFlags(const command::Command& cmd);

// The selection of `plan` checked before the saved report is touched, each failure one precise message that
// begins with the planner's own error text (see planning.h) and names the value only after DiagnosticValue.
base::Error ValidatePlanningSelectionForCLI(const std::string& program, const std::vector<std::string>& questions,
                                            const std::vector<std::string>& modules,
                                            const std::vector<std::string>& projects,
                                            const std::vector<std::string>& inputs,
                                            const capabilities::Descriptor& descriptor);

// The text rendering of a plan; the first write error.
base::Error WritePlan(std::ostream& out, const planning::Report& plan);

}  // namespace tovrik::cli

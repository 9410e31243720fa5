// The `capabilities` command: what the program offers, without scanning anything, probing any tool or touching
// the network. Exactly one view is printed: the planner modules (no view flag), the command-line contract
// (--cli), the automation guide (--guide), the accuracy cards (--accuracy) or one exported schema (--schema NAME).
//
// The JSON forms of the contract and the guide describe a fresh tree built under "tovrik", so they are the same
// bytes whatever name the program runs under; the text forms describe the running tree and name the program as
// invoked.
#pragma once

#include <iosfwd>
#include <memory>

#include "atlas/atlas.h"
#include "base/error.h"
#include "capabilities/capabilities.h"
#include "cli/cli_contract.h"
#include "cli/options.h"
#include "command/command.h"

namespace tovrik::cli {

// The planner's module vocabulary, from the capability registry.
PlannerVocabulary BuiltinPlannerVocabulary();

// "Planner capabilities: <provider_version> (<schema_version>)", then "  <id>: <question> [<inspection>]" per module.
base::Error WriteCapabilities(std::ostream& out, const capabilities::Descriptor& d);

// "Accuracy cards: <schema_version> (evaluated repos: <n>)", the scope note, then one line per kind in bytewise
// order of the kind names.
base::Error WriteAccuracyCards(std::ostream& out, const atlas::AccuracyCards& cards);

}  // namespace tovrik::cli

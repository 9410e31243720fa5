// The command-line contract (`capabilities --cli`): every visible command of a live command tree with its
// flags, examples, restrictions and output contracts, plus the fixed tables of exit codes, source selection,
// environment, output shapes, exportable schemas and behavioural promises. Automation reads it instead of
// parsing help text, so every flag, default and usage text is taken from the parser's own records.
//
//   CLIContract c = DescribeCLI(root);                 // adds the default help command and flags, as Execute does
//   std::string json = CLIContractJSON(c);             // compact, one line, final newline
//   WriteCLIContract(out, "tovk", c);                  // the text form, naming the program as invoked
//
// Building never fails; only the writers return errors (write failures).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "command/command.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::cli {

struct CLIFlagContract {
  std::string name;  // without dashes
  std::string shorthand;
  std::string type;          // the parser's value-type name
  std::string default_text;  // written as "default"
  std::string description;
  bool inherited = false;
  std::vector<std::string> allowed_values;
};

struct CLICommandContract {
  std::vector<std::string> path;  // first the program name
  std::string usage;
  std::string summary;
  std::string description;
  std::vector<std::string> examples;
  std::vector<CLIFlagContract> flags;
  std::vector<std::string> rejected_inherited_flags;
  std::vector<std::string> restrictions;
  std::vector<std::string> output_contracts;
};

struct CLIExitCode {
  int code = 0;
  std::string meaning;
};

struct CLIEnvironment {
  std::string name;
  std::string scope;
  std::string effect;
};

struct CLIOutputContract {
  std::string id;
  std::string shape;
  std::string schema;  // a built-in schema name, or empty
  std::string schema_scope;
  std::string qualification;
};

struct CLISchemaResource {
  std::string name;
  std::string scope;
  std::string profile_pointer;
  std::vector<std::string> export_argv;
};

struct CLIContract {
  std::string schema_version = "1.0.0";
  std::string kind = "tovrik-cli-capabilities";
  std::string provider_version;
  std::vector<CLICommandContract> commands;
  std::vector<CLIExitCode> exit_codes;
  std::vector<std::string> source_selection;
  std::vector<CLIEnvironment> environment;
  std::vector<CLIOutputContract> output_contracts;
  std::vector<CLISchemaResource> schema_resources;
  std::vector<std::string> behavior;
};

// The planner's vocabulary that `plan`'s flags accept: module ids, their questions and their required inputs.
struct PlannerVocabulary {
  std::vector<std::string> modules;
  std::vector<std::string> questions;
  std::vector<std::string> inputs;  // every required input of every module, as listed
};

// Walks `root` (adding the parser's default help command, version flag and help flags first) and returns its
// contract. `planner` supplies the allowed values of `plan --module`, `--question` and `--input`.
CLIContract DescribeCLI(command::Command& root, const PlannerVocabulary& planner);

// The per-command rules, on the command's canonical path (the root's name replaced by "tovrik").
std::string CanonicalCommandPath(const command::Command& cmd);
std::vector<std::string> FlagAllowedValues(const command::Command& cmd, std::string_view flag,
                                           const PlannerVocabulary& planner);
std::vector<std::string> CommandOutputContracts(const command::Command& cmd);
std::vector<std::string> CommandRestrictions(const command::Command& cmd);
// Whether `cmd` refuses the inherited flag `flag` whenever it is given: the scan flags of the saved-input
// commands, and --breakdown and --strategies on the commands that write no language rows (map, analyze focus,
// analyze explain). Such a flag is left out of the command's flags and its help and listed as rejected.
bool InheritedFlagRefused(const command::Command& cmd, std::string_view flag);
// Gives every command below `root` that refuses an inherited flag and keeps the parser's help layout a help
// text without the flags it refuses.
void HideRefusedFlagsInHelp(command::Command& root);

void WriteJson(json::Writer& w, const CLIContract& c);
// The contract as compact JSON followed by one newline.
std::string CLIContractJSON(const CLIContract& c);
// "CLI capabilities: <name> <version> (contract <schema_version>)", the hint line, then "  <path>: <summary>"
// per command.
base::Error WriteCLIContract(std::ostream& out, std::string_view program_name, const CLIContract& c);

}  // namespace tovrik::cli

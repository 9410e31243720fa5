// Commands: a tree of named commands with persistent (inherited) and local flags, help and version output.
//
// A command's name is the first word of its usage line (`use`). Its command path is the names from the root
// down to it joined by single spaces. Flags defined with `PersistentFlags()` are inherited by every command
// below; flags defined with `Flags()` belong to the command alone. A local flag shadows an inherited flag of
// the same name.
//
// Running a command line (`Execute` on the root):
//   1. the command is found by walking the first non-flag words of the arguments down the tree (`Find`);
//   2. its flags (own and inherited, plus `--help`/`-h`, and on the root `--version`/`-v` when a version is
//      set) are parsed, positional arguments and flags interspersed; a parse error goes through the nearest
//      flag-error hook (`SetFlagErrorFunc`) and becomes the result;
//   3. `--help` prints the command's help; `--version` on the root prints the version text; a command
//      without a run function prints its help;
//   4. the positional arguments are checked by the command's argument rule (none: any arguments pass);
//   5. mutually exclusive flag groups are checked;
//   6. the run function runs.
// Nothing is printed except help and version text, to the command's output writer. Errors are returned.
// The root alone gets a `help [command]` subcommand, when it has subcommands.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "command/flag.h"

namespace tovrik::command {

class Command;

// The parser's usage lines of a flag set: one line per visible flag, sorted by name, usage texts aligned in one
// column, each line ending in a newline.
std::string FlagUsages(const FlagSet& flags);

using Args = std::vector<std::string>;
using RunFunc = std::function<base::Error(Command& cmd, const Args& args)>;
using ArgsFunc = std::function<base::Error(Command& cmd, const Args& args)>;
using FlagErrorFunc = std::function<base::Error(Command& cmd, const base::Error& err)>;
using HelpFunc = std::function<base::Error(Command& cmd, std::ostream& out)>;

class Command {
 public:
  Command() = default;
  explicit Command(std::string use) : use(std::move(use)) {}
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // --- description -------------------------------------------------------------------------------------
  std::string use;         // usage line: name first, e.g. "metrics [path]"
  std::string short_help;  // one line, shown in the parent's command list
  std::string long_help;   // shown at the top of this command's help
  std::string example;     // shown under "Examples:", as given
  std::string version;     // root only: enables --version
  bool hidden = false;     // left out of command lists and suggestions
  ArgsFunc args;           // positional-argument rule; empty: any arguments
  RunFunc run;             // empty: the command only prints its help

  std::string Name() const;
  std::string CommandPath() const;
  std::string UseLine() const;

  // --- tree --------------------------------------------------------------------------------------------
  Command& AddCommand(std::unique_ptr<Command> child);
  Command* Parent() const { return parent_; }
  Command& Root();
  const Command& Root() const;
  // Subcommands in the order they were added.
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  // Subcommands sorted by name.
  std::vector<Command*> SortedCommands() const;
  Command* FindChild(std::string_view name) const;
  bool HasAvailableSubCommands() const;

  // The command that a command line selects and the arguments left after removing the command names.
  // A first non-flag word that names no subcommand ends the walk and stays among the arguments.
  std::pair<Command*, Args> Find(const Args& arguments);

  // --- flags -------------------------------------------------------------------------------------------
  FlagSet& Flags() { return local_; }                 // defines local flags
  FlagSet& PersistentFlags() { return persistent_; }  // defines inherited flags
  // Every flag the command accepts: local, own persistent, then ancestors' persistent, the nearest first.
  FlagSet AllFlags() const;
  // The ancestors' persistent flags that the command does not shadow.
  FlagSet InheritedFlags() const;
  // Local and own persistent flags.
  FlagSet LocalFlags() const;
  // Whether the flag was given on the command line (own or inherited).
  bool Changed(std::string_view name) const;
  // At most one flag of the group may be given. Applies to this command and every command below it.
  void MarkFlagsMutuallyExclusive(std::vector<std::string> names);
  // Adds the help flag (and on the root the version flag) when they are not defined yet.
  void InitDefaultFlags();
  // Adds the root's `help [command]` subcommand as `Execute` does (once, and only when there are subcommands),
  // for callers that describe a tree without running it.
  void InitDefaultHelpCommand() { InitHelpCommand(); }

  // --- hooks and writers -------------------------------------------------------------------------------
  void SetFlagErrorFunc(FlagErrorFunc f) { flag_error_ = std::move(f); }
  // Replaces the help output of this command and of every command below that sets none of its own.
  void SetHelpFunc(HelpFunc f) { help_ = std::move(f); }
  // The version output of the root: "{{.Name}}" and "{{.Version}}" are replaced. Default "{{.Name}} version
  // {{.Version}}\n".
  void SetVersionTemplate(std::string t) { version_template_ = std::move(t); }
  void SetOut(std::ostream* out) { out_ = out; }
  void SetErr(std::ostream* err) { err_ = err; }
  // The nearest writer set on this command or an ancestor; a sink that discards everything when none is.
  std::ostream& OutOrDiscard() const;
  std::ostream& ErrOrDiscard() const;

  // --- run context -------------------------------------------------------------------------------------
  // The run's context (cancellation and values), set on the root before `Execute`.
  void SetContext(base::Context ctx) {
    context_ = std::move(ctx);
    has_context_ = true;
  }
  // The context of this command or its nearest ancestor that has one; the background context when none does.
  const base::Context& Context() const;

  // --- running -----------------------------------------------------------------------------------------
  struct Outcome {
    base::Error err;
    Command* command = nullptr;  // the command that ran, or that was selected before the failure
  };
  // Runs one command line on this (root) command. `arguments` is all there is: the process's own
  // arguments are never read.
  Outcome Execute(const Args& arguments);

  // How many positional arguments of the last parse came before "--" (-1: no "--").
  int ArgsLenAtDash() const { return args_len_at_dash_; }

  // Writes the help text (or the help function's output) to the output writer.
  base::Error Help();
  // The parser's own help layout, used when no help function is set.
  std::string DefaultHelpText() const;

 private:
  const FlagErrorFunc* NearestFlagErrorFunc() const;
  const HelpFunc* NearestHelpFunc() const;
  base::Error ValidateFlagGroups() const;
  void InitHelpCommand();
  base::Error WriteVersion();

  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  FlagSet local_;
  FlagSet persistent_;
  std::vector<std::vector<std::string>> exclusive_groups_;
  FlagErrorFunc flag_error_;
  HelpFunc help_;
  std::string version_template_;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  base::Context context_;
  bool has_context_ = false;
  Args parsed_args_;
  int args_len_at_dash_ = -1;
  bool help_flag_value_ = false;
  bool version_flag_value_ = false;
  bool help_command_added_ = false;
};

}  // namespace tovrik::command

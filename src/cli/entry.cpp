#include <csignal>
#include <iostream>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/diagnostics.h"
#include "cli/entry.h"
#include "cli/output.h"
#include "cli/signals.h"
#include "cli/tree.h"
#include "command/command.h"
#include "vexalang/strategies.h"

namespace tovrik::cli {

base::Error ExecuteAs(const base::Context& ctx, std::string_view name, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err) {
  std::string program(name == kShortName ? kShortName : kFullName);
  std::unique_ptr<command::Command> root = NewRootCommand(program, out, err);
  root->SetContext(base::Context::WithValue(ctx, kNameContextKey, program));
  return RunTree(*root, args);
}

base::Error RunTree(command::Command& root, const std::vector<std::string>& args) {
  command::Command::Outcome outcome = root.Execute(args);
  base::Error result = SafeCLIError(outcome.err);
  if (!result) return result;
  const command::Command* selected = outcome.command;
  if (base::As<ComparisonExit>(result) == nullptr && selected != nullptr && selected->Name() == "compare" &&
      selected->Parent() != nullptr && selected->Parent()->Name() == "map") {
    auto [cmd, rest] = root.Find(args);
    if (cmd != nullptr && MapCompareExitCodesSelected(*cmd, rest)) return NewComparisonErrorExit(result);
  }
  return result;
}

int Main(std::string_view name, int argc, char** argv) {
  // There is no garbage collector to tune here; the run's memory limits are applied by the commands.
  std::signal(SIGPIPE, SIG_IGN);

  // The language tables are built once, before the command line is read; every command and worker reads them.
  vexalang::Initialize();

  std::string program(name);
  if (program.empty()) program = DetectNameForOS(argc > 0 && argv[0] != nullptr ? argv[0] : "", "windows");

  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  SignalWatcher signals([ctx] { ctx.Cancel(); });

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::ostream& out = StdoutStream();
  base::Error err = ExecuteAs(ctx, program, args, out, std::cerr);
  out.flush();
  if (!err && !out) err = base::NewError("write standard output: failed");

  ExitStatus status = ExitStatusFor(err);
  if (status.print) {
    std::cerr << "Error: " << err.message() << '\n';
    std::cerr.flush();
  }
  signals.Release();
  return status.code;
}

}  // namespace tovrik::cli

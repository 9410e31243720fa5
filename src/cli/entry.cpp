#include <iostream>
#include <optional>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/diagnostics.h"
#include "cli/entry.h"
#include "cli/output.h"
#include "cli/tree.h"
#include "command/command.h"
#include "platform/signals.h"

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
  // A command that went on after its output failed may return an error of its own making ("the output stream
  // failed"): the first failed write to standard output is the cause, the context's error when a cancellation
  // stopped it.
  if (outcome.err) {
    if (base::Error failed = StdoutWriteFailure()) outcome.err = failed;
  }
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
  platform::IgnoreBrokenPipe();

  std::ostream& out = StdoutStream();
  std::optional<SignalWatcher> signals;
  // Nothing the run lets out ends the process without its one error line: an exhausted allocation, the value of a
  // failed result or a task that could not start is reported as any other error, with status 1.
  base::Error err = base::CatchAll([&] {
    // Nothing is built ahead of the command: the language tables, patterns and model are built on their first
    // use, so a command that needs none of them (--version, help, a saved-document reader) pays for none.
    std::string program(name);
    if (program.empty()) program = DetectNameForOS(argc > 0 && argv[0] != nullptr ? argv[0] : "", "windows");

    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    BindStdoutContext(ctx);
    signals.emplace([ctx] { ctx.Cancel(); });

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    base::Error result = ExecuteAs(ctx, program, args, out, std::cerr);
    // A run cancelled by the time its command returns is no success, even when the command had passed its last
    // check: what it still holds buffered is not written (the flush honours the context too).
    if (!result && ctx.Done()) result = ctx.Err();
    return result;
  });
  return FinishRun(err, out, std::cerr, signals ? &*signals : nullptr);
}

int FinishRun(base::Error err, std::ostream& out, std::ostream& errout, SignalWatcher* signals) {
  base::Error flushed = base::CatchAll([&] {
    out.flush();
    return base::Error();
  });
  if (!err) err = flushed;
  if (!err && !out) err = OutputFailure(out);

  ExitStatus status = ExitStatusFor(err);
  if (status.print) {
    errout << "Error: " << TerminalValue(err.message()) << '\n';
    errout.flush();
  }
  if (signals != nullptr) signals->Release();
  return status.code;
}

}  // namespace tovrik::cli

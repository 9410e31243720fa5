// The program name from the program path and the exit-code probe.
#include <memory>

#include "base/strings.h"
#include "cli/entry.h"
#include "command/command.h"

namespace tovrik::cli {
namespace {

// IgnoredFlagValue: stands for a flag in the exit-code probe; accepts anything and stores nothing.
class IgnoredFlagValue : public command::Value {
 public:
  IgnoredFlagValue(std::string kind, bool no_opt) : kind_(std::move(kind)), no_opt_(no_opt) {}
  std::string String() const override { return ""; }
  base::Error Set(std::string_view) override { return base::Error(); }
  std::string Type() const override { return kind_; }
  bool IsBoolFlag() const override { return no_opt_; }

 private:
  std::string kind_;
  bool no_opt_;
};

}  // namespace

std::string DetectNameForOS(std::string_view program_path, std::string_view os) {
  std::string_view path = program_path;
  // `C:tovk.exe` has no separator after the colon, so the search below would leave the prefix in
  // the name and the match would fail.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  size_t sep = path.find_last_of("/\\");
  std::string_view element = sep == std::string_view::npos ? path : path.substr(sep + 1);
  // One suffix is dropped, not a run of them: `tovk.exe.exe` leaves `tovk.exe`, which is not the
  // short name and so gives the full one.
  if (element.size() >= 4 && base::EqualFoldASCII(element.substr(element.size() - 4), ".exe")) {
    element.remove_suffix(4);
  }
  bool is_short = os == "windows" ? base::EqualFoldASCII(element, kShortName) : element == kShortName;
  return std::string(is_short ? kShortName : kFullName);
}

bool MapCompareExitCodesSelected(command::Command& cmd, const std::vector<std::string>& args) {
  command::FlagSet probe;  // "map compare exit-code probe": silent, interspersed, unknown flags skipped
  bool exit_code = false;
  cmd.InitDefaultFlags();
  const command::FlagSet all = cmd.AllFlags();
  for (const auto& flag : all.InOrder()) {
    if (flag->name == "exit-code") {
      // Bound to a local, so the probe leaves the command's own variable as it was. The copied
      // no_opt_default lets a bare `--exit-code` stand without a value.
      probe.Bool(&exit_code, flag->name, flag->shorthand, false, flag->usage).no_opt_default = flag->no_opt_default;
      continue;
    }
    // A copy keeps the name, the shorthand and the need for a value, so in `--format --exit-code`
    // the second word is taken as the format and the probe answers false.
    command::Flag& copy =
        probe.Var(std::make_unique<IgnoredFlagValue>(flag->value->Type(), !flag->no_opt_default.empty()), flag->name,
                  flag->shorthand, flag->usage);
    copy.no_opt_default = flag->no_opt_default;
  }
  command::ParseOptions options;
  options.interspersed = true;
  options.skip_unknown = true;
  base::Error err = probe.Parse(args, options);
  // The final value counts: `--exit-code --exit-code=false` has changed the flag but leaves it
  // false.
  if (probe.Changed("exit-code") && exit_code) return true;
  return err && err.message().find("--exit-code") != std::string::npos;
}

}  // namespace tovrik::cli

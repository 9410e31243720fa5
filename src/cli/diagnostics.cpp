/*
 * Prepares caller-supplied text for display and builds one-line errors that point to the flag,
 * profiler or command probably meant. Rewritten errors keep the original as their cause, so checks
 * on the cause still work after the text has changed. Suggestions share one path: names are
 * collected from the command tree, NearbyName picks one or returns an empty string, and an empty
 * result drops the hint.
 */
#include "cli/diagnostics.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "base/quote.h"
#include "cli/program_name.h"
#include "command/command.h"
#include "command/suggest.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "profile/report.h"

namespace tovrik::cli {
namespace {

using base::Error;
using command::Command;
using command::NearbyName;

constexpr std::array<std::string_view, 6> kSavedInputCommands = {"capabilities", "plan",  "compare",
                                                                 "locate",       "route", "settings"};

// The command path of `cmd` with the program name of the run as the root's name.
std::string DisplayPath(const Command& cmd) {
  // The root's name comes from CommandName, so messages follow the name the program runs under;
  // each level below adds its own, as in tovrik analyze metrics.
  if (cmd.Parent() == nullptr) return CommandName(cmd);
  return DisplayPath(*cmd.Parent()) + " " + cmd.Name();
}

// A lookup of `path` that does not follow a final link: 0 when it exists, else the errno.
int LstatErrno(const std::string& path) { return platform::LookupPath(path, false).err; }

// Leaves out hidden flags and those the command refuses, since suggesting a flag that then fails
// would mislead: compare --sourc gets no hint, while the root offers --source.
std::vector<std::string> FlagNames(const command::FlagSet& set, const Command& cmd) {
  std::vector<std::string> names;
  for (const auto& f : set.Sorted()) {
    if (f->hidden || SavedReportFlagRejected(cmd, f->name)) continue;
    names.push_back(f->name);
  }
  return names;
}

}  // namespace

std::string TerminalValue(std::string_view text) { return base::TerminalValue(text); }

std::string WarningLine(const profile::Warning& w) {
  return "warning: " + TerminalValue(w.path) + ": " + TerminalValue(w.message) + " (" + w.code + ")\n";
}

std::string DiagnosticValue(std::string_view text) { return base::DiagnosticValue(text); }

base::Error NewDiagnosticError(std::string message, const base::Error& cause) {
  return base::WithDetail(std::move(message), std::make_shared<const DiagnosticError>(), cause);
}

base::Error SafeCLIError(const base::Error& err) {
  if (!err) return Error();
  std::string safe = TerminalValue(err.message());
  // An unchanged text returns the same error object, so its identity and detail are kept; only a
  // text that needed escaping is wrapped.
  if (safe == err.message()) return err;
  return NewDiagnosticError(std::move(safe), err);
}

base::Error FlagErrorWithHint(Command& cmd, const base::Error& err) {
  const std::string see = "; see: " + DisplayPath(cmd) + " --help";
  const command::ParseError* pe = command::AsParseError(err);
  std::string text;
  // An error that is not a ParseError gets the general syntax message, and the null test must come
  // first because the later branches read pe.
  if (pe == nullptr || pe->kind == command::ParseErrorKind::kSyntax) {
    text = "invalid flag syntax; use --name=value or --name value" + see;
  } else if (pe->kind == command::ParseErrorKind::kUnknownShorthand) {
    text = "unknown shorthand flag: " + base::Quote(DiagnosticValue(pe->name)) + see;
  } else if (pe->kind == command::ParseErrorKind::kUnknownFlag) {
    std::vector<std::string> candidates = FlagNames(cmd.AllFlags(), cmd);
    // Names may occur in both lists and are not deduplicated. NearbyName sees the repeats, which
    // can turn a single best match into a tie and so drop the hint: --strategi is corrected at the
    // root but not below analyze metrics.
    std::vector<std::string> inherited = FlagNames(cmd.InheritedFlags(), cmd);
    candidates.insert(candidates.end(), inherited.begin(), inherited.end());
    text = "unknown flag: --" + DiagnosticValue(pe->name);
    std::string near = NearbyName(pe->name, candidates);
    if (!near.empty()) text += "; did you mean --" + near + "?";
    text += see;
  } else if (pe->kind == command::ParseErrorKind::kInvalidValue) {
    text = "invalid value for --" + pe->name + "; expected " + pe->type + see;
  } else {
    text = "--" + pe->name + " requires a " + pe->type + " value" + see;
  }
  return NewDiagnosticError(std::move(text), err);
}

bool SavedReportFlagRejected(const Command& cmd, std::string_view flag) {
  const std::string name = cmd.Name();
  return std::find(kSavedInputCommands.begin(), kSavedInputCommands.end(), name) != kSavedInputCommands.end() &&
         std::find(kRefusedScanFlags.begin(), kRefusedScanFlags.end(), flag) != kRefusedScanFlags.end();
}

base::Error AnalysisSelectionError(Command& cmd, const std::vector<std::string>& args) {
  const std::string name = CommandName(cmd);
  if (!args.empty()) {
    std::vector<std::string> candidates;
    for (const Command* c : cmd.SortedCommands()) {
      if (c->Name() != "help") candidates.push_back(c->Name());
    }
    // Only the first argument is matched, against the profilers without help. When nothing is
    // near, the general advice below is returned even though an argument was given.
    std::string near = NearbyName(args[0], candidates);
    if (!near.empty()) {
      return base::NewError("unknown analysis " + base::Quote(DiagnosticValue(args[0])) + "; did you mean: " + name +
                            " analyze " + near + " --json /path/to/source");
    }
  }
  return base::NewError("choose an analysis; for a metadata inventory use: " + name +
                        " analyze discovery --json /path/to/source; for language statistics use: " + name +
                        " analyze languages --json /path/to/source; list profilers with: " + name + " analyze --help");
}

base::Error MissingPathCommandHint(Command& cmd, const std::vector<std::string>& args, const base::Error& err) {
  // The count is checked before args[0] is read, and the disk is asked last. A value other than -1
  // from ArgsLenAtDash means -- was given, so the word is taken as a path and gets no hint.
  if (!err || !IsNotExist(err) || args.size() != 1 || cmd.ArgsLenAtDash() != -1 || !IsTypoCandidate(args[0]) ||
      LstatErrno(args[0]) != ENOENT) {
    return err;
  }
  const std::string& arg = args[0];
  // A profiler must match exactly, as the word is then a real name in the wrong place; top-level
  // commands are matched by nearness. So metrics leads to analyze metrics, and analyz to analyze.
  if (const Command* analyze = cmd.FindChild("analyze"); analyze != nullptr && analyze->FindChild(arg) != nullptr) {
    return base::WrapWithText(err, err.message() + "; if you intended the profiler, use: " + CommandName(cmd) +
                                       " analyze " + arg + " --json /path/to/source");
  }
  std::string path = NearbySubcommandPath(cmd, arg);
  if (!path.empty()) {
    return base::WrapWithText(err, err.message() + "; if you intended the command, use: " + path + " --help");
  }
  return err;
}

bool IsTypoCandidate(std::string_view text) {
  if (text.empty() || text.size() > command::kMaxSuggestionInput || text[0] == '-') return false;
  if (text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos) return false;
  return TerminalValue(text) == text;
}

std::string NearbySubcommandPath(const Command& cmd, std::string_view input) {
  std::vector<std::string> candidates;
  for (const Command* c : cmd.SortedCommands()) {
    if (!c->hidden) candidates.push_back(c->Name());
  }
  std::string near = NearbyName(input, candidates);
  if (near.empty()) return "";
  const Command* child = cmd.FindChild(near);
  return child == nullptr ? "" : DisplayPath(*child);
}

std::string SubcommandTypoSuffix(const Command& cmd, std::string_view first_arg) {
  // Only an existing entry blocks the suggestion here; another lookup error, such as denied
  // access, still allows it, unlike in MissingPathCommandHint, which needs ENOENT.
  if (!IsTypoCandidate(first_arg) || LstatErrno(std::string(first_arg)) == 0) return "";
  std::string path = NearbySubcommandPath(cmd, first_arg);
  if (path.empty()) return "";
  return "; did you mean `" + path + "`?";
}

bool IsNotExist(const base::Error& err) { return base::Is(err, platform::ErrNotExist); }

}  // namespace tovrik::cli

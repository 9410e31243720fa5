#include "cli/diagnostics.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "base/quote.h"
#include "cli/program_name.h"
#include "command/command.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "profile/report.h"

namespace tovrik::cli {
namespace {

using base::Error;
using command::Command;

constexpr std::array<std::string_view, 6> kSavedInputCommands = {"capabilities", "plan",  "compare",
                                                                 "locate",       "route", "settings"};

// The command path of `cmd` with the program name of the run as the root's name.
std::string DisplayPath(const Command& cmd) {
  if (cmd.Parent() == nullptr) return CommandName(cmd);
  return DisplayPath(*cmd.Parent()) + " " + cmd.Name();
}

// A lookup of `path` that does not follow a final link: 0 when it exists, else the errno.
int LstatErrno(const std::string& path) { return platform::LookupPath(path, false).err; }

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
  if (safe == err.message()) return err;
  return NewDiagnosticError(std::move(safe), err);
}

bool OneEdit(std::string_view a, std::string_view b) {
  std::string_view shorter = a.size() <= b.size() ? a : b;
  std::string_view longer = a.size() <= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) return false;
  size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  if (shorter.size() != longer.size()) return shorter.substr(i) == longer.substr(i + 1);
  if (i == shorter.size()) return false;                           // identical
  if (shorter.substr(i + 1) == longer.substr(i + 1)) return true;  // replacement
  return i + 1 < shorter.size() && shorter[i] == longer[i + 1] && shorter[i + 1] == longer[i] &&
         shorter.substr(i + 2) == longer.substr(i + 2);  // swap
}

size_t BoundedEditDistance(std::string_view a, std::string_view b, size_t bound) {
  size_t diff = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (diff > bound) return bound + 1;
  const size_t width = b.size() + 1;
  constexpr size_t kInline = 4;  // a second text of up to 3 bytes needs no allocation
  std::array<size_t, kInline> inline_prev{}, inline_cur{};
  std::vector<size_t> heap_prev, heap_cur;
  size_t* prev = inline_prev.data();
  size_t* cur = inline_cur.data();
  if (width > kInline) {
    heap_prev.resize(width);
    heap_cur.resize(width);
    prev = heap_prev.data();
    cur = heap_cur.data();
  }
  for (size_t j = 0; j < width; ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    size_t row_min = cur[0];
    for (size_t j = 1; j < width; ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      row_min = std::min(row_min, cur[j]);
    }
    if (row_min > bound) return bound + 1;
    std::swap(prev, cur);
  }
  return prev[width - 1];
}

std::string NearbyName(std::string_view input, const std::vector<std::string>& candidates) {
  if (input.empty() || input.size() > kMaxSuggestionInput) return "";
  const std::string* remembered = nullptr;
  for (const std::string& c : candidates) {
    if (c == input) return c;
    if (OneEdit(input, c)) {
      if (remembered != nullptr && *remembered != c) return "";
      remembered = &c;
    }
  }
  if (remembered != nullptr) return *remembered;
  constexpr size_t kMinLength = 6;
  constexpr size_t kMaxDistance = 2;
  if (input.size() < kMinLength) return "";
  const std::string* best = nullptr;
  size_t best_distance = 0;
  bool tie = false;
  for (const std::string& c : candidates) {
    if (c.size() < kMinLength) continue;
    size_t d = BoundedEditDistance(input, c, kMaxDistance);
    if (d > kMaxDistance) continue;
    if (best == nullptr || d < best_distance) {
      best = &c;
      best_distance = d;
      tie = false;
    } else if (d == best_distance) {
      tie = true;
    }
  }
  return best != nullptr && !tie ? *best : "";
}

base::Error EnumValueError(std::string_view flag, std::string_view words, std::string_view value,
                           const std::vector<std::string>& allowed) {
  std::string text = std::string(flag) + " must be " + std::string(words);
  std::string near = NearbyName(value, allowed);
  if (!near.empty() && near != value) text += "; did you mean " + near + "?";
  return base::NewError(std::move(text));
}

base::Error FlagErrorWithHint(Command& cmd, const base::Error& err) {
  const std::string see = "; see: " + DisplayPath(cmd) + " --help";
  const command::ParseError* pe = command::AsParseError(err);
  std::string text;
  if (pe == nullptr || pe->kind == command::ParseErrorKind::kSyntax) {
    text = "invalid flag syntax; use --name=value or --name value" + see;
  } else if (pe->kind == command::ParseErrorKind::kUnknownShorthand) {
    text = "unknown shorthand flag: " + base::Quote(DiagnosticValue(pe->name)) + see;
  } else if (pe->kind == command::ParseErrorKind::kUnknownFlag) {
    std::vector<std::string> candidates = FlagNames(cmd.AllFlags(), cmd);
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
  if (!err || !IsNotExist(err) || args.size() != 1 || cmd.ArgsLenAtDash() != -1 || !IsTypoCandidate(args[0]) ||
      LstatErrno(args[0]) != ENOENT) {
    return err;
  }
  const std::string& arg = args[0];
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
  if (text.empty() || text.size() > kMaxSuggestionInput || text[0] == '-') return false;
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
  if (!IsTypoCandidate(first_arg) || LstatErrno(std::string(first_arg)) == 0) return "";
  std::string path = NearbySubcommandPath(cmd, first_arg);
  if (path.empty()) return "";
  return "; did you mean `" + path + "`?";
}

bool IsNotExist(const base::Error& err) { return base::Is(err, platform::ErrNotExist); }

}  // namespace tovrik::cli

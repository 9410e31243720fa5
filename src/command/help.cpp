// The parser's own help layout.
#include <algorithm>
#include <string>

#include "command/command.h"

namespace tovrik::command {
namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// Builds the rows first and prints them second, because the column width is known only once the
// longest left part has been seen. Each row ends in a newline, and an empty result means there was
// no visible flag.
std::string FlagUsages(const FlagSet& flags) {
  std::vector<std::pair<std::string, std::string>> rows;
  size_t width = 0;
  for (const auto& f : flags.Sorted()) {
    if (f->hidden) continue;
    // Six spaces stand in for "  -j, ", so long names line up with or without a shorthand.
    std::string left = f->shorthand.empty() ? "      --" + f->name : "  -" + f->shorthand + ", --" + f->name;
    const std::string type = f->value->Type();
    if (type != "bool") {
      // A list that splits its values at commas shows as "strings", as the usual flag libraries print it.
      left += " " + (type == "stringSlice" ? std::string("strings") : type);
      if (!f->no_opt_default.empty()) left += "[=" + f->no_opt_default + "]";
    } else if (f->no_opt_default != "true") {
      left += "[=" + f->no_opt_default + "]";
    }
    std::string right = f->usage;
    if (!IsZeroDefault(*f)) {
      right += type == "string" ? " (default \"" + f->default_text + "\")" : " (default " + f->default_text + ")";
    }
    width = std::max(width, left.size());
    rows.emplace_back(std::move(left), std::move(right));
  }
  std::string out;
  for (const auto& [left, right] : rows) {
    out += left;
    // width is at least left.size() for each row, so the unsigned subtraction cannot wrap. With a
    // width of 20, a left part of 12 gets 11 spaces.
    out.append(width - left.size() + 3, ' ');
    out += right;
    out += '\n';
  }
  return out;
}

std::string Command::DefaultHelpText() const {
  std::string out;
  std::string description = TrimRight(long_help.empty() ? short_help : long_help);
  if (!description.empty()) out += description + "\n\n";
  // A command that neither runs nor has available subcommands shows its description alone, or
  // nothing at all.
  if (!run && !HasAvailableSubCommands()) return out.empty() ? out : TrimRight(out) + "\n";

  out += "Usage:";
  if (run) out += "\n  " + UseLine();
  if (HasAvailableSubCommands()) out += "\n  " + CommandPath() + " [command]";

  if (!example.empty()) out += "\n\nExamples:\n" + example;

  // Hidden commands are dropped before the width is measured, so a long hidden name does not widen
  // the column.
  std::vector<Command*> listed;
  for (Command* c : SortedCommands()) {
    if (!c->hidden) listed.push_back(c);
  }
  if (HasAvailableSubCommands()) {
    size_t width = 0;
    for (const Command* c : listed) width = std::max(width, c->Name().size());
    out += "\n\nAvailable Commands:";
    for (const Command* c : listed) {
      std::string name = c->Name();
      out += "\n  " + name + std::string(width - name.size() + 3, ' ') + c->short_help;
    }
  }
  std::string local = FlagUsages(LocalFlags());
  // Each section brings its own leading blank line, so the newline that ends the flag rows is
  // trimmed; the final return adds the single closing one.
  if (!local.empty()) out += "\n\nFlags:\n" + TrimRight(local);
  std::string inherited = FlagUsages(InheritedFlags());
  if (!inherited.empty()) out += "\n\nGlobal Flags:\n" + TrimRight(inherited);
  if (HasAvailableSubCommands()) {
    out += "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

}  // namespace tovrik::command

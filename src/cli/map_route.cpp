/*
 * Loads one saved map, has it routed into plans, and writes the plans either as JSON or as
 * tab-separated lines. The factory at the end installs an argument check and a run callback; the
 * callback takes its file name from the first argument, which the check has already shown to be
 * there. In the text form each field is escaped before the raw tabs and line feed are added, so
 * those bytes appear as separators alone.
 */
#include "cli/map_route.h"

#include <memory>
#include <string>
#include <vector>

#include "base/quote.h"
#include "base/stream.h"
#include "base/utf8.h"
#include "cli/analyze_json.h"
#include "cli/output.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/saved_map.h"
#include "cli/tree.h"
#include "providerjoin/providerjoin.h"
#include "providerjoin/route.h"

namespace tovrik::cli {
namespace {

base::Error runMapRoute(command::Command& cmd, const command::Args& args, const Options& options) {
  // Refused flags are reported before the file is opened, so a bad flag wins over a missing file.
  TOVRIK_RETURN_IF_ERROR(RejectMapSavedInputFlags(cmd));
  const base::Context& ctx = cmd.Context();
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document map, loadMapDocument(ctx, args[0], "map document", CommandName(cmd)));
  const std::vector<providerjoin::Plan> plans = providerjoin::Route(providerjoin::InputOf(map, false));
  // Routing hands back plans without an error, so a cancellation during it is noticed here, before
  // output starts.
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (options.json) return WriteJSON(cmd.OutOrDiscard(), plans);
  std::string text;
  for (const providerjoin::Plan& p : plans) {
    // Lines are gathered first and written after the loop, so a cancellation here leaves no
    // partial output.
    if (ctx.Done()) return ctx.Err();
    text +=
        tsvField(p.tool) + "\t" + tsvField(p.scope) + "\t" + tsvField(p.report_kind) + "\t" + tsvField(p.reason) + "\n";
  }
  if (text.empty()) return base::Error();
  return WriteWhole(cmd.OutOrDiscard(), text);
}

}  // namespace

std::string tsvField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(text.substr(i));
    const std::string_view rune = text.substr(i, static_cast<size_t>(d.width));
    i += static_cast<size_t>(d.width);
    // A multi-byte character is mapped to '\0', which matches no case and falls to the check
    // below. Each `continue` moves on to the next character of the outer loop.
    switch (rune.size() == 1 ? rune[0] : '\0') {
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (base::IsTerminalSafe(rune)) {
      out += rune;
    } else {
      // The ASCII escape of this one character, without the quotes around it.
      const std::string quoted = base::QuoteToASCII(rune);
      // For the byte 0x1b the quoted form is six characters long, "\x1b" with its quotes; starting
      // at 1 and taking 6 - 2 = 4 leaves \x1b.
      out.append(quoted, 1, quoted.size() - 2);
    }
  }
  return out;
}

std::unique_ptr<command::Command> NewMapRouteCommand(Options& options) {
  auto cmd = std::make_unique<command::Command>("route <map.json>");
  const std::string& name = options.displayName;
  cmd->short_help = "Create inert analyzer follow-up plans from a saved map";
  cmd->long_help = "Read a saved " + name +
                   " map and emit deterministic, non-executable routing plans. Plans contain placeholders and "
                   "declared prerequisites; " +
                   name + " does not inspect PATH, download tools, or execute any plan.";
  cmd->example = "  " + name + " map --json /checkout > map.json\n  " + name + " map route map.json --json";
  cmd->args = [](command::Command& c, const command::Args& args) -> base::Error {
    if (args.size() == 1) return base::Error();
    return base::NewError("map route requires one saved map file; see: " + CommandName(c) + " map route --help");
  };
  // The options are captured by reference, so they must outlive the command; `json` is read when
  // the command runs.
  cmd->run = [&options](command::Command& c, const command::Args& args) { return runMapRoute(c, args, options); };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli

// `map compare`: two saved map documents compared entity by entity, written as JSON, Markdown or text, with an
// optional exit status for automation (0 unchanged, 1 changed, 2 uncertain, 3 handled error).
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/vocabulary.h"
#include "cli/diagnostics.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/saved_map.h"
#include "cli/tree.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli {
namespace {

// --on-uncertain: what an uncertain comparison exits with under --exit-code.
enum class OnUncertain : uint8_t {
  kFail,   // exit 2, "uncertain"
  kAllow,  // the exit of its observed status
};
// The words stand in enumerator order, "fail" for kFail and "allow" for kAllow, so a new
// enumerator needs its word at the matching place.
constexpr std::string_view kOnUncertainWords[] = {"fail", "allow"};
constexpr std::span<const std::string_view> WordsOf(OnUncertain) { return kOnUncertainWords; }

// --format: the text form of a comparison that --json does not supersede.
enum class Format : uint8_t { kText, kMarkdown };
// Same order as Format. The default spelled for the flag, the check of the typed value and its
// parsing all draw on this one list.
constexpr std::string_view kFormatWords[] = {"text", "markdown"};
constexpr std::span<const std::string_view> WordsOf(Format) { return kFormatWords; }

const command::Choices& FormatChoices() {
  // Built once on first use and never deleted, so the reference handed to the flag registration
  // stays valid up to process exit, whatever the order of static destruction.
  static const auto* choices = new command::Choices("format", command::ChoicesOf<Format>(),
                                                    {.refusal = command::Refusal::kUnsupported, .listed = false});
  return *choices;
}

const command::Choices& OnUncertainChoices() {
  // This refusal style cuts a long value in its message: 300 typed characters come back as the
  // first 256 followed by "...". The choices are shared by registration and by the check in the
  // run.
  static const auto* choices = new command::Choices("on-uncertain", command::ChoicesOf<OnUncertain>(),
                                                    {.refusal = command::Refusal::kUnsupportedCut});
  return *choices;
}

// The command owns its flags, which live as long as the tree.
class MapCompareCommand : public command::Command {
 public:
  using Command::Command;
  // Both words are kept as typed and turned into enum values only in runMapCompare, after the
  // checks there have accepted them.
  std::string format;
  bool exit_code = false;
  std::string on_uncertain;
};

// The report is rendered whole and written, flushed included, before any outcome is chosen: a failed write is a
// handled error, never hidden behind an exit status that says "changed" or "uncertain".
base::Error writeComparison(const base::Context& ctx, std::ostream& out, const mapdiff::Report& r, bool json,
                            Format format) {
  // Rendering goes to memory first, so a renderer that fails halfway leaves nothing on the real
  // output.
  std::ostringstream text;
  if (json) {
    // The JSON text comes without a final newline, so it is added here; the Markdown and text
    // writers below end their own output.
    text << mapdiff::ToJSON(r) << '\n';
  } else if (format == Format::kMarkdown) {
    TOVRIK_RETURN_IF_ERROR(mapdiff::WriteMarkdown(text, r));
  } else {
    TOVRIK_RETURN_IF_ERROR(mapdiff::writeMapComparison(text, r));
  }
  // A run cancelled during rendering stops here, with nothing written yet.
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  return WriteWhole(out, text.view());
}

// Flag checks come first, then base, head, comparison and output, and the exit status is chosen
// last. Every failure before that last step returns as an ordinary error and never as a comparison
// outcome.
base::Error runMapCompare(command::Command& cmd, const command::Args& args, const MapCompareCommand& flags,
                          const Options& options) {
  TOVRIK_RETURN_IF_ERROR(RejectMapSavedInputFlags(cmd));
  // The two checks must precede the ParseWord calls below, which dereference their result without
  // testing it.
  TOVRIK_RETURN_IF_ERROR(FormatChoices().Check(flags.format));
  TOVRIK_RETURN_IF_ERROR(OnUncertainChoices().Check(flags.on_uncertain));
  // Asks whether the flag was given, not what it holds, because the default is already "fail".
  // Even an explicit --on-uncertain fail is refused without --exit-code.
  if (cmd.Changed("on-uncertain") && !flags.exit_code) return base::NewError("--on-uncertain requires --exit-code");
  const Format format = *base::ParseWord<Format>(flags.format);
  const OnUncertain on_uncertain = *base::ParseWord<OnUncertain>(flags.on_uncertain);

  const std::string name = CommandName(cmd);
  const base::Context& ctx = cmd.Context();
  // Base is loaded before head, so when both inputs are bad the error names the base map.
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document base, loadMapDocument(ctx, args[0], "base map", name));
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document head, loadMapDocument(ctx, args[1], "head map", name));
  TOVRIK_ASSIGN_OR_RETURN(mapdiff::Report report, mapdiff::Compare(ctx, base, head));
  // The report reaches the output before the exit is decided, so "changed" and "uncertain" runs
  // still deliver it in full.
  TOVRIK_RETURN_IF_ERROR(writeComparison(ctx, cmd.OutOrDiscard(), report, options.json, format));

  // Without --exit-code a finished comparison succeeds, whatever it found.
  if (!flags.exit_code) return base::Error();
  // Under "allow" an uncertain comparison takes the exit of its observed status.
  if (on_uncertain == OnUncertain::kFail && mapdiff::Uncertain(base, head, report))
    return NewComparisonExit(2, "uncertain");
  // Reached when the comparison is certain or uncertainty is allowed. A changed but uncertain pair
  // thus exits 2 under "fail" and 1 under "allow"; an unchanged uncertain pair exits 2 and 0.
  if (report.status == mapdiff::ComparisonStatus::kChanged) return NewComparisonExit(1, "changed");
  return base::Error();
}

}  // namespace

// The run callback keeps a reference to `options`, so the caller's object must outlive the
// returned command.
std::unique_ptr<command::Command> NewMapCompareCommand(Options& options) {
  auto cmd = std::make_unique<MapCompareCommand>("compare <base-map.json> <head-map.json>");
  // The name is copied into the help texts now, so a later change of displayName does not reach
  // them. Errors raised at run time ask CommandName instead.
  const std::string& name = options.displayName;
  cmd->short_help = "Compare two saved directory maps";
  cmd->long_help =
      "Compare two map documents saved by " + name +
      " map --json. Nodes and relationships are matched by their stable ids and neither source tree is opened. "
      "Material observations are reported apart from evidence and coverage changes, and no deletion is claimed "
      "while the head map's coverage is incomplete.\n"
      "\n"
      "--format text (the default) writes a plain summary; --format markdown writes Markdown for a CI job summary "
      "or a pull-request comment. --json supersedes --format and writes the full comparison document.\n"
      "\n"
      "By default, a valid comparison exits 0 regardless of changes. With --exit-code, unchanged exits 0, changed "
      "exits 1, and uncertain exits 2. Uncertainty includes indeterminate removals, incomplete source binding, "
      "decreased question coverage, or differing observer identities. --on-uncertain allow explicitly permits an "
      "uncertain result to use its observed changed/unchanged exit; the report still retains its uncertainty. "
      "Handled errors, including input and output failures, exit 3 and print a diagnostic. Comparison reports are "
      "written before an outcome exit.";
  cmd->example = "  " + name + " map --json /checkout > before.json\n  " + name +
                 " map --json /checkout > after.json\n  " + name + " map compare --json before.json after.json\n  " +
                 name + " map compare --format markdown before.json after.json >> \"$GITHUB_STEP_SUMMARY\"";
  // Exactly two paths are accepted, which is what lets runMapCompare index args[0] and args[1]
  // without a check.
  cmd->args = [](command::Command& c, const command::Args& args) -> base::Error {
    if (args.size() == 2) return base::Error();
    return base::NewError("map compare requires base and head map files; see: " + CommandName(c) +
                          " map compare --help");
  };
  auto& f = cmd->Flags();
  f.Choice(&cmd->format, FormatChoices(), "", std::string(base::Spell(Format::kText)),
           "Output format: text (default) or markdown");
  f.Bool(&cmd->exit_code, "exit-code", "", false,
         "Exit 1 for changed, 2 for uncertain, or 3 for handled errors; unchanged exits 0");
  f.Choice(&cmd->on_uncertain, OnUncertainChoices(), "", std::string(base::Spell(OnUncertain::kFail)),
           "With --exit-code, uncertainty: fail (exit 2) or allow the observed changed/unchanged exit");
  // Refers to the heap object itself, so it stays valid when the owning pointer is moved to the
  // caller. The flag values are read through it at run time, after parsing has filled them in.
  const MapCompareCommand& flags = *cmd;
  cmd->run = [&flags, &options](command::Command& c, const command::Args& args) {
    return runMapCompare(c, args, flags, options);
  };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli

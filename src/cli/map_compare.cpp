#include "cli/map_compare.h"

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/vocabulary.h"
#include "cli/diagnostics.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/tree.h"

namespace tovrik::cli {
namespace {

// --format: the text form of a comparison that --json does not supersede.
enum class Format : uint8_t { kText, kMarkdown };
constexpr std::string_view kFormatWords[] = {"text", "markdown"};
constexpr std::span<const std::string_view> WordsOf(Format) { return kFormatWords; }

const command::Choices& FormatChoices() {
  static const auto* choices = new command::Choices("format", command::ChoicesOf<Format>(),
                                                    {.refusal = command::Refusal::kUnsupported, .listed = false});
  return *choices;
}

const command::Choices& OnUncertainChoices() {
  static const auto* choices = new command::Choices("on-uncertain", command::ChoicesOf<OnUncertain>(),
                                                    {.refusal = command::Refusal::kUnsupportedCut});
  return *choices;
}

// The command owns its flags, which live as long as the tree.
class MapCompareCommand : public command::Command {
 public:
  using Command::Command;
  std::string format;
  bool exit_code = false;
  std::string on_uncertain;
};

// The status of the map's own source binding, none when it states none.
std::optional<mapdoc::CoverageStatus> bindingStatus(const mapdoc::Document& d) {
  for (const mapdoc::QuestionCoverage& q : d.coverage) {
    if (q.question == "source_binding" && q.scope == ".") return q.coverage.status;
  }
  return std::nullopt;
}

int coverageRank(mapdoc::CoverageStatus status) {
  switch (status) {
    case mapdoc::CoverageStatus::kComplete: return 3;
    case mapdoc::CoverageStatus::kPartial: return 2;
    case mapdoc::CoverageStatus::kUnknown: return 1;
  }
  return 0;
}

// The report is rendered whole and written, flushed included, before any outcome is chosen: a failed write is a
// handled error, never hidden behind an exit status that says "changed" or "uncertain".
base::Error writeComparison(std::ostream& out, const mapdiff::Report& r, bool json, Format format) {
  std::ostringstream text;
  if (json) {
    text << mapdiff::ToJSON(r) << '\n';
  } else if (format == Format::kMarkdown) {
    TOVRIK_RETURN_IF_ERROR(mapdiff::WriteMarkdown(text, r));
  } else {
    TOVRIK_RETURN_IF_ERROR(mapdiff::writeMapComparison(text, r));
  }
  return WriteWhole(out, text.view());
}

base::Error runMapCompare(command::Command& cmd, const command::Args& args, const MapCompareCommand& flags,
                          const Options& options) {
  TOVRIK_RETURN_IF_ERROR(RejectMapSavedInputFlags(cmd));
  TOVRIK_RETURN_IF_ERROR(FormatChoices().Check(flags.format));
  TOVRIK_RETURN_IF_ERROR(OnUncertainChoices().Check(flags.on_uncertain));
  if (cmd.Changed("on-uncertain") && !flags.exit_code) return base::NewError("--on-uncertain requires --exit-code");
  const Format format = *base::ParseWord<Format>(flags.format);
  const OnUncertain on_uncertain = *base::ParseWord<OnUncertain>(flags.on_uncertain);

  const std::string name = CommandName(cmd);
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document base, loadMapDocument(args[0], "base map", name));
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document head, loadMapDocument(args[1], "head map", name));
  TOVRIK_ASSIGN_OR_RETURN(mapdiff::Report report, mapdiff::Compare(base, head));
  TOVRIK_RETURN_IF_ERROR(writeComparison(cmd.OutOrDiscard(), report, options.json, format));

  if (!flags.exit_code) return base::Error();
  if (on_uncertain == OnUncertain::kFail && (bindingStatus(base) != mapdoc::CoverageStatus::kComplete ||
                                             bindingStatus(head) != mapdoc::CoverageStatus::kComplete)) {
    return NewComparisonExit(2, "uncertain");
  }
  return comparisonOutcome(on_uncertain, report);
}

}  // namespace

bool comparisonCoverageDecreased(const mapdiff::Report& r) {
  for (const mapdiff::CoverageChange& c : r.coverage_changes) {
    if (!c.base.present) continue;
    if (!c.head.present) return true;
    if (coverageRank(*c.head.status) < coverageRank(*c.base.status)) return true;
  }
  return false;
}

base::Error comparisonOutcome(OnUncertain on_uncertain, const mapdiff::Report& r) {
  const bool uncertain = r.status == mapdiff::ComparisonStatus::kIndeterminate || r.counts.indeterminate_removal > 0 ||
                         r.source_binding == "unknown" ||
                         (r.base.mode == mapdoc::SourceMode::kDirectory && !r.base.digest) ||
                         (r.head.mode == mapdoc::SourceMode::kDirectory && !r.head.digest) ||
                         r.observer_compatibility == "different" || comparisonCoverageDecreased(r);
  if (uncertain && on_uncertain == OnUncertain::kFail) return NewComparisonExit(2, "uncertain");
  if (r.status == mapdiff::ComparisonStatus::kChanged) return NewComparisonExit(1, "changed");
  return base::Error();
}

std::unique_ptr<command::Command> NewMapCompareCommand(Options& options) {
  auto cmd = std::make_unique<MapCompareCommand>("compare <base-map.json> <head-map.json>");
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
  const MapCompareCommand& flags = *cmd;
  cmd->run = [&flags, &options](command::Command& c, const command::Args& args) {
    return runMapCompare(c, args, flags, options);
  };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli

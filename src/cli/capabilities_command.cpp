/*
 * Implements the capabilities command, which prints one of several views: planner modules by
 * default, or the CLI contract, the automation guide, the accuracy cards or a bundled schema. Flag
 * parsing fills the fields of the command object, and RunCapabilities rejects conflicting
 * selectors before it picks a writer. Most views have a JSON and a text form chosen by the
 * tree-wide json option, while a schema is written the same way in either case. The planner
 * vocabulary built here also feeds the CLI contract.
 */
#include "cli/capabilities_command.h"

#include <fmt/format.h>

#include <ostream>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "base/strings.h"
#include "capabilities/capabilities.h"
#include "cli/automation_guide.h"
#include "cli/diagnostics.h"
#include "cli/output.h"
#include "cli/plan_command.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/tree.h"
#include "json/writer.h"
#include "schemas/schemas.h"

namespace tovrik::cli {
namespace {

using command::Command;

constexpr std::string_view kChooseOneView =
    "choose exactly one capabilities view: --cli, --guide, --accuracy, or --schema NAME; omit all for planner "
    "modules";
constexpr std::string_view kSelectorsRequireTrue =
    "capabilities view selectors require true; omit --cli, --guide, or --accuracy for planner modules";

// The command owns its view flags, which live as long as the tree.
class CapabilitiesCommand : public Command {
 public:
  using Command::Command;
  // The flags registered in NewCapabilitiesCommand write straight into these fields through
  // pointers.
  bool cli = false;
  bool guide = false;
  bool accuracy = false;
  std::string schema;
};

std::string ExampleLines(std::string_view name) {
  std::string out;
  for (std::string_view e : {" capabilities --json", " capabilities --cli --json", " capabilities --guide",
                             " capabilities --accuracy --json", " capabilities --schema profile --json"}) {
    // The newline goes between lines, so the result ends without one. Each suffix begins with a
    // space, which separates it from the program name.
    if (!out.empty()) out += '\n';
    out.append("  ").append(name).append(e);
  }
  return out;
}

// The planner modules view: the registry's descriptor, checked before it is shown.
base::Error WritePlannerCapabilities(std::ostream& out, bool json) {
  capabilities::Descriptor d = capabilities::Tovrik(capabilities::kProviderVersion);
  // An invalid descriptor returns its error before anything has been written to the stream.
  TOVRIK_RETURN_IF_ERROR(capabilities::Validate(d));
  if (json) {
    json::Writer w(json::Style::kCompact);
    w.Write(d);
    TOVRIK_ASSIGN_OR_RETURN(std::string text, w.Document());
    return WriteWhole(out, text);
  }
  return WriteCapabilities(out, d);
}

// --schema: the bundled schemas by name, checked when the view is chosen.
const command::Choices& SchemaChoices() {
  // Built on first use and never destroyed, so the returned reference stays valid until the
  // process ends. The flag registration and WriteSchema share this object and therefore the same
  // list of names.
  static const auto* choices =
      new command::Choices("schema", schemas::Names(),
                           {.wording = command::Wording::kCommas, .refusal = command::Refusal::kUnknown});
  return *choices;
}

base::Error WriteSchema(Command& cmd, const std::string& name) {
  TOVRIK_RETURN_IF_ERROR(SchemaChoices().Check(name));
  TOVRIK_ASSIGN_OR_RETURN(std::string text, schemas::Export(name));
  // The context is checked again after the export, so a run that was cancelled meanwhile writes
  // nothing.
  TOVRIK_RETURN_IF_ERROR(cmd.Context().Err());
  return WriteWhole(cmd.OutOrDiscard(), text);
}

base::Error WriteAccuracy(Command& cmd, bool json) {
  if (json) {
    // The JSON form passes the embedded text through without parsing it and only makes sure that
    // it ends in a newline: "{}" gains one, "{}\n" stays as it is. The text form below has to load
    // the cards and can fail on that.
    std::string text(atlas::CardText());
    if (!base::HasSuffix(text, "\n")) text += '\n';
    return WriteWhole(cmd.OutOrDiscard(), text);
  }
  TOVRIK_ASSIGN_OR_RETURN(atlas::AccuracyCards cards, atlas::Load());
  return WriteAccuracyCards(cmd.OutOrDiscard(), cards);
}

base::Error RunCapabilities(CapabilitiesCommand& cmd) {
  TOVRIK_RETURN_IF_ERROR(RejectPlanningAnalysisFlags(cmd));
  TOVRIK_RETURN_IF_ERROR(cmd.Context().Err());
  int views = 0;
  // Counts the selectors that were given, whatever their value. "--cli=false --guide" therefore
  // counts two and gets the choose-one message, while "--cli=false" alone counts one and is
  // refused by the next check.
  for (std::string_view flag : {"cli", "guide", "schema", "accuracy"}) views += cmd.Changed(flag) ? 1 : 0;
  if (views > 1) return base::NewError(std::string(kChooseOneView));
  // Without this check an explicit false would fall through to the planner modules as if no
  // selector had been given.
  if ((cmd.Changed("cli") && !cmd.cli) || (cmd.Changed("guide") && !cmd.guide) ||
      (cmd.Changed("accuracy") && !cmd.accuracy)) {
    return base::NewError(std::string(kSelectorsRequireTrue));
  }
  const Options& options = TreeOptions(cmd);
  const bool json = options.json;
  std::ostream& out = cmd.OutOrDiscard();

  if (cmd.cli || cmd.guide) {
    // The JSON forms describe a fresh tree under the full name, so they do not depend on the name the program
    // runs under; nothing is written to that tree's streams.
    std::ostream discard(nullptr);
    // Declared after the discarding stream, so the fresh tree is destroyed before the stream it
    // was given. It stays empty for text output, which describes the running tree.
    std::unique_ptr<Command> fresh;
    Command* root = &cmd.Root();
    if (json) {
      fresh = NewRootCommand("tovrik", discard, discard);
      root = fresh.get();
    }
    const std::string name = CommandName(cmd);
    if (cmd.cli) {
      CLIContract contract = DescribeCLI(*root, BuiltinPlannerVocabulary());
      return json ? WriteWhole(out, CLIContractJSON(contract)) : WriteCLIContract(out, name, contract);
    }
    CLIGuide guide = AutomationGuide(*root);
    return json ? WriteWhole(out, AutomationGuideJSON(guide)) : WriteAutomationGuide(out, guide, name);
  }
  if (cmd.accuracy) return WriteAccuracy(cmd, json);
  // Tests whether the flag was given, not whether the name is non-empty, so an empty name reaches
  // the schema check and does not select the default view.
  if (cmd.Changed("schema")) return WriteSchema(cmd, cmd.schema);
  return WritePlannerCapabilities(out, json);
}

}  // namespace

PlannerVocabulary BuiltinPlannerVocabulary() {
  PlannerVocabulary v;
  for (const capabilities::Module& m : capabilities::Tovrik(capabilities::kProviderVersion).modules) {
    // Modules and questions stay parallel, one entry each per module. Inputs form one flat list
    // without removing repeats: modules requiring {x} and {x, y} contribute x, x, y.
    v.modules.push_back(m.id);
    v.questions.push_back(m.question);
    v.inputs.insert(v.inputs.end(), m.required_inputs.begin(), m.required_inputs.end());
  }
  return v;
}

base::Error WriteCapabilities(std::ostream& out, const capabilities::Descriptor& d) {
  std::string text = "Planner capabilities: " + d.provider_version + " (" + d.schema_version + ")\n";
  for (const capabilities::Module& m : d.modules) {
    text += "  " + m.id + ": " + m.question + " [" + m.cost.inspection + "]\n";
  }
  return base::Put(out, text);
}

base::Error WriteAccuracyCards(std::ostream& out, const atlas::AccuracyCards& cards) {
  std::string text = fmt::format("Accuracy cards: {} (evaluated repos: {})\n{}\n", cards.schema_version,
                                 cards.evaluated_repos, cards.scope_note);
  for (const auto& [kind, score] : cards.overall) {
    // A missing bound prints as N/A; a bound of 0.8312 prints as 0.83.
    const std::string lower = score.ci_lower ? fmt::format("{:.2f}", *score.ci_lower) : "N/A";
    // The stored sufficiency value decides, not a comparison with the count, and the 30 is only
    // part of the message. A score so marked with 12 labels shows "12 < 30 labels".
    const std::string suffix =
        score.sufficiency == "insufficient_labels"
            ? fmt::format(" [INSUFFICIENT: {} < 30 labels; results directional only]", score.label_count)
            : "";
    // For a kind k with 18 of 24 correct, a lower bound of 0.55 and 3 repos the line reads "k:
    // 18/24 correct (95% CI lower=0.55), 3 repos, path-scoped". An absent repo count prints as 0.
    text += fmt::format("  {}: {}/{} correct (95% CI lower={}), {} repos, path-scoped{}\n", kind, score.tp,
                        score.label_count, lower, score.repo_count.value_or(0), suffix);
  }
  return base::Put(out, text);
}

std::unique_ptr<Command> NewCapabilitiesCommand(Options& options) {
  auto cmd = std::make_unique<CapabilitiesCommand>("capabilities");
  cmd->short_help = "Describe modules supported by saved-report planning";
  cmd->long_help =
      "Describe planner-supported modules by default. Explicit --cli, --guide, --accuracy, and --schema views "
      "expose CLI contracts, workflow guidance, embedded accuracy cards, and offline schemas. These mutually "
      "exclusive views never scan directories, probe tools, or access the network. --cli=false, --guide=false, and "
      "--accuracy=false are rejected; omit the selector for planner modules.";
  cmd->example = ExampleLines(options.displayName);
  // The command takes no positional arguments. With several, only the first is named in the error.
  cmd->args = [](Command& c, const command::Args& args) -> base::Error {
    if (args.empty()) return base::Error();
    return base::NewError("unknown command " + base::Quote(DiagnosticValue(args[0])) + " for " +
                          base::Quote(c.CommandPath()));
  };
  auto& f = cmd->Flags();
  // The flags keep addresses inside the command object. Moving the unique_ptr out at the end
  // leaves the object where it is on the heap, so those addresses stay valid.
  f.Bool(&cmd->cli, "cli", "", false, "Describe the actual CLI grammar and automation contracts");
  f.Bool(&cmd->guide, "guide", "", false, "Print the automation guide without scanning or executing examples");
  f.Bool(&cmd->accuracy, "accuracy", "", false, "Print embedded accuracy cards derived from hand-labeled ground truth");
  f.Choice(&cmd->schema, SchemaChoices(), "", "", "Export a bundled JSON Schema by exact name; always emits JSON");
  // The callback needs the derived type for the view fields. A plain pointer is enough, as the
  // callback is stored in the very object it points to.
  CapabilitiesCommand* self = cmd.get();
  cmd->run = [self](Command&, const command::Args&) { return RunCapabilities(*self); };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli

/*
 * Builds the plan command, which reads a saved report and prints follow-up steps without running
 * them. Flag parsing fills a Selection; RunPlan then refuses scan flags, validates the selection
 * against the capabilities descriptor, loads the report, and hands everything to planning::Build.
 * The result goes out as JSON or as the text from WritePlan. Validation comes before the report is
 * opened, so a mistyped name is reported without reading any file. The help text and the
 * validation use the same descriptor, so the names listed are the names accepted.
 */
#include "cli/plan_command.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/quote.h"
#include "base/stream.h"
#include "base/strings.h"
#include "cli/diagnostics.h"
#include "cli/input_file.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/tree.h"
#include "command/suggest.h"
#include "json/writer.h"
#include "platform/fs.h"
#include "profile/sections.h"
#include "savedreport/savedreport.h"

namespace tovrik::cli {
namespace {

using command::Command;
using command::NearbyName;

// Counted in bytes, not characters, and inclusive: a value of 256 bytes passes and one of 257 is
// refused.
constexpr size_t kMaxSelectionBytes = 256;

// A repeatable list flag whose every use may also hold several values separated by commas. A value may be put in
// double quotes to hold a comma, with "" standing for one quote inside it; a use that is the empty text adds
// nothing.
class StringSliceValue : public command::Value {
 public:
  // The list is borrowed and must outlive the parsing; NewPlanCommand keeps it in the Selection
  // that the run function shares.
  explicit StringSliceValue(std::vector<std::string>* target) : target_(target) {}
  std::string String() const override { return "[" + base::Join(*target_, ",") + "]"; }
  // The text is split before the list is touched, so a malformed use changes nothing. The first
  // good use replaces what the list held and later ones append: `--module a,b --module c` gives a,
  // b, c.
  base::Error Set(std::string_view text) override {
    std::vector<std::string> values;
    if (!text.empty()) {
      TOVRIK_ASSIGN_OR_RETURN(values, Split(text));
    }
    if (!set_) target_->clear();
    set_ = true;
    target_->insert(target_->end(), values.begin(), values.end());
    return base::Error();
  }
  std::string Type() const override { return "stringSlice"; }

 private:
  // Splits one use into its values, keeping blanks as they are. For example `a,"b,c"` gives the
  // two values `a` and `b,c`, while `a"b` is an error.
  static base::Result<std::vector<std::string>> Split(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= text.size()) return base::NewError("extraneous or missing \" in quoted-field");
          if (text[i] == '"') {
            // A doubled quote adds one quote and stays inside the field, so `"a""b"` gives `a"b`;
            // a single one closes the field.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
        // After the closing quote only a comma or the end may follow, so `"a"b` is refused.
        if (i < text.size() && text[i] != ',') return base::NewError("extraneous or missing \" in quoted-field");
      } else {
        const size_t comma = text.find(',', i);
        const std::string_view raw =
            text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
        if (raw.find('"') != std::string_view::npos) return base::NewError("bare \" in non-quoted-field");
        field = std::string(raw);
        // Moves to the comma or to the end of the text, which is where the quoted branch also
        // stops, so the code below serves both.
        i += raw.size();
      }
      out.push_back(std::move(field));
      if (i >= text.size()) return out;
      ++i;  // the comma
      // A trailing comma stands for one more, empty value: `a,` gives `a` and "". The selection
      // check refuses empty values later.
      if (i == text.size()) {
        out.emplace_back();
        return out;
      }
    }
  }

  std::vector<std::string>* target_;
  bool set_ = false;
};

// Written by the flag values during parsing and read by RunPlan afterwards.
struct Selection {
  std::vector<std::string> questions;
  std::vector<std::string> modules;
  std::vector<std::string> projects;
  std::vector<std::string> inputs;
};

// Puts the kind's message in front of the detail, so the output starts with the planner's own
// wording for that kind of error.
base::Error PlannerError(const base::Error& kind, const std::string& detail) {
  return base::NewError(kind.message() + ": " + detail);
}

std::string Joined(const std::vector<std::string>& list, std::string_view sep) { return base::Join(list, sep); }

// The long text with the module and question lines that only the help shows.
std::string HelpDescription(const Command& c) {
  // Taken from the descriptor that RunPlan also uses, so a new module shows up in the help without
  // a change here.
  const capabilities::Descriptor d = capabilities::Tovrik(capabilities::kProviderVersion);
  std::vector<std::string> ids, questions;
  for (const capabilities::Module& m : d.modules) {
    ids.push_back(m.id);
    questions.push_back(m.question);
  }
  const std::string text =
      c.long_help + "\n\nModules: " + Joined(ids, ", ") + ".\nQuestions: " + Joined(questions, ", ") + ".";
  return std::string(base::TrimRight(text, " \t\r\n"));
}

// Opens and reads the report, and returns its snapshot together with its digest. An open failure
// carries advice on how to make a report, and the underlying error goes along as the cause.
base::Result<savedreport::Evidence> LoadSavedReport(const std::string& path, const std::string& program) {
  const std::string label = "saved report";
  auto file = openInputFile(path, label);
  if (!file.ok()) {
    return NewDiagnosticError("cannot open " + label +
                                  "; supply a readable regular aggregate JSON report, for example one saved by: " +
                                  program + " analyze discovery --json /checkout",
                              file.error());
  }
  auto evidence = savedreport::ReadFileEvidence(**file);
  if (!evidence.ok()) {
    // An oversized file is reported as the saved-report limit error in place of the platform's
    // error.
    if (base::Is(evidence.error(), platform::ErrFileTooLarge)) return base::Wrap(savedreport::kErrLimits, label);
    return base::Wrap(evidence.error(), label);
  }
  return evidence;
}

// The cheap checks run first and each failure returns at once. args[0] is there because the
// command's argument check has accepted exactly one argument.
base::Error RunPlan(Command& cmd, const command::Args& args, const Options& options, const Selection& sel) {
  TOVRIK_RETURN_IF_ERROR(RejectPlanningAnalysisFlags(cmd));
  const std::string program = CommandName(cmd);
  const capabilities::Descriptor descriptor = capabilities::Tovrik(capabilities::kProviderVersion);
  TOVRIK_RETURN_IF_ERROR(
      ValidatePlanningSelectionForCLI(program, sel.questions, sel.modules, sel.projects, sel.inputs, descriptor));
  TOVRIK_ASSIGN_OR_RETURN(savedreport::Evidence saved, LoadSavedReport(args[0], program));
  planning::PlanInput in;
  // Points into `saved`, which must therefore stay alive until Build has returned.
  in.Saved = &saved.snapshot;
  in.ReportSHA256 = saved.digest;
  in.Descriptor = descriptor;
  in.Questions = sel.questions;
  in.Modules = sel.modules;
  in.Projects = sel.projects;
  in.Inputs = sel.inputs;
  TOVRIK_ASSIGN_OR_RETURN(planning::Report plan, planning::Build(cmd.Context(), in));
  if (!options.json) return WritePlan(cmd.OutOrDiscard(), plan);
  TOVRIK_ASSIGN_OR_RETURN(std::string text, planning::Marshal(plan));
  return base::Put(cmd.OutOrDiscard(), text + "\n");
}

}  // namespace

// Reports the first given flag in the order of kRefusedScanFlags, not in command-line order. The
// message takes the command's name from `cmd`, so it is not tied to plan.
base::Error RejectPlanningAnalysisFlags(const Command& cmd) {
  for (std::string_view flag : kRefusedScanFlags) {
    if (!cmd.Changed(flag)) continue;
    return base::NewError("--" + std::string(flag) + " does not apply to " + cmd.Name() +
                          "; set scan options when creating a report with " + CommandName(cmd) +
                          " analyze discovery --json /checkout");
  }
  return base::Error();
}

// Returns the first problem found, going from counts to value sizes, then names, then the rules
// between flags. The order matters: later steps look up modules by names that earlier steps have
// shown to exist.
base::Error ValidatePlanningSelectionForCLI(const std::string& program, const std::vector<std::string>& questions,
                                            const std::vector<std::string>& modules,
                                            const std::vector<std::string>& projects,
                                            const std::vector<std::string>& inputs,
                                            const capabilities::Descriptor& descriptor) {
  using planning::kErrInvalidInput;
  using planning::kErrLimit;
  if (modules.empty() && questions.empty()) {
    return PlannerError(kErrInvalidInput, "select at least one --module or --question; use: " + program +
                                              " plan report.json --module declarations --json; list choices with: " +
                                              program + " capabilities --json");
  }
  // Modules and questions share one limit, and repeated values count each time. Inputs have a
  // limit of their own.
  if (modules.size() + questions.size() > static_cast<size_t>(planning::kMaxRequests) ||
      inputs.size() > planning::kMaxInputs) {
    return PlannerError(kErrLimit, "select at most " + std::to_string(planning::kMaxRequests) +
                                       " module/question requests and " + std::to_string(planning::kMaxInputs) +
                                       " inputs");
  }
  if (projects.size() > static_cast<size_t>(planning::kMaxProjects)) {
    return PlannerError(kErrLimit, "--project accepts one primary project");
  }
  // The order of the lists decides which is examined first, though the message names no flag.
  for (const auto* list : {&modules, &questions, &inputs, &projects}) {
    for (const std::string& v : *list) {
      if (v.empty() || v.size() > kMaxSelectionBytes) {
        return PlannerError(kErrLimit,
                            "selection values must contain 1.." + std::to_string(kMaxSelectionBytes) + " bytes");
      }
    }
  }
  // Filled side by side, so the same index in both lists means the same module; the question
  // lookup below depends on it.
  std::vector<std::string> ids, known_questions;
  for (const capabilities::Module& m : descriptor.modules) {
    ids.push_back(m.id);
    known_questions.push_back(m.question);
  }
  // Builds the error for a name not in `known`, adding a "did you mean" part when a near name is
  // found.
  auto unknown = [&](std::string_view flag, const std::string& value, const std::vector<std::string>& known) {
    const std::string near = NearbyName(value, known);
    const std::string suggestion = near.empty() ? "" : "; did you mean --" + std::string(flag) + " " + near + "?";
    return PlannerError(kErrInvalidInput, "unknown --" + std::string(flag) + " " + base::Quote(DiagnosticValue(value)) +
                                              suggestion + "; list choices with: " + program + " capabilities --json");
  };
  // Holds the ids of modules chosen by name or through a question. Duplicates do no harm, as it is
  // searched for membership only.
  std::vector<std::string> selected = modules;
  for (const std::string& m : modules) {
    if (std::find(ids.begin(), ids.end(), m) == ids.end()) return unknown("module", m, ids);
  }
  for (const std::string& q : questions) {
    auto it = std::find(known_questions.begin(), known_questions.end(), q);
    if (it == known_questions.end()) return unknown("question", q, known_questions);
    // Turns the question into its module by position: a match at index 2 of the questions selects
    // ids[2].
    selected.push_back(ids[static_cast<size_t>(it - known_questions.begin())]);
  }
  auto is_selected = [&](std::string_view id) {
    return std::find(selected.begin(), selected.end(), id) != selected.end();
  };
  // Tested on the combined selection, so focus may come from either flag. `--module declarations
  // --project app/app.csproj` is refused here.
  if (!projects.empty() && !is_selected("focus")) {
    return PlannerError(kErrInvalidInput, "--project requires --module focus or --question project-scope");
  }
  for (const std::string& p : projects) {
    if (!planning::ConfinedProject(p)) {
      return PlannerError(kErrInvalidInput,
                          "--project requires a confined root-relative manifest path, such as app/app.csproj");
    }
  }
  // Collects, once each, the inputs that the selected modules require. "source" and "project" are
  // left out, so naming either with --input is refused as unsupported.
  std::vector<std::string> allowed;
  for (const capabilities::Module& m : descriptor.modules) {
    if (!is_selected(m.id)) continue;
    for (const std::string& r : m.required_inputs) {
      if (r != "source" && r != "project" && std::find(allowed.begin(), allowed.end(), r) == allowed.end()) {
        allowed.push_back(r);
      }
    }
  }
  for (const std::string& input : inputs) {
    if (std::find(allowed.begin(), allowed.end(), input) != allowed.end()) continue;
    std::string hint;
    // This hint applies while structure is not selected; otherwise the nearest allowed name is
    // tried, and then the general advice.
    if (input == "structural-worker" && !is_selected("structure")) {
      hint = "--input structural-worker applies only when structure is selected";
    } else if (const std::string near = NearbyName(input, allowed); !near.empty()) {
      hint = "did you mean --input " + near + "?";
    } else {
      hint = "remove --input for modules without caller-supplied prerequisites";
    }
    return PlannerError(kErrInvalidInput, "unsupported --input " + base::Quote(DiagnosticValue(input)) + "; " + hint +
                                              "; list prerequisites with: " + program + " capabilities --json");
  }
  return base::Error();
}

// Gathers the whole text before writing it, so a failure while encoding an argv leaves the output
// untouched.
base::Error WritePlan(std::ostream& out, const planning::Report& plan) {
  std::string text = "Follow-up plan: " + std::string(planning::Spell(plan.status)) +
                     "\nSaved report: " + plan.identity.report_sha256 +
                     "\nDeclared root is evidence only; every command requires caller revalidation.\n";
  for (const planning::Decision& d : plan.decisions) {
    text += "  " + d.module + ": " + std::string(planning::Spell(d.applicability));
    if (!d.reasons.empty()) text += " \u2014 " + Joined(d.reasons, "; ");
    text += "\n";
  }
  for (const planning::Step& s : plan.steps) {
    // Shown as a JSON array, so the borders between arguments stay visible even when an argument
    // holds blanks.
    json::Writer argv;
    argv.Write(s.command.argv);
    TOVRIK_ASSIGN_OR_RETURN(std::string argv_json, argv.Text());
    text += "\nStep: " + TerminalValue(s.module) + "\n";
    text += "  Inspection: " + TerminalValue(s.cost.inspection) +
            "; external process: " + (s.cost.external_process ? "true" : "false") + "\n";
    text += "  Candidate evidence: " + std::to_string(s.cost.candidate_files) + " files, " +
            std::to_string(s.cost.candidate_bytes) + " bytes\n";
    text += "  Qualification: " + TerminalValue(s.cost.qualification) + "\n";
    text += "  Unresolved inputs: " + TerminalValue(Joined(s.unresolved_inputs, ", ")) + "\n";
    text += "  Inert argv (not executable): " + planning::EscapeInvisible(argv_json) + "\n";
    text += "  Revalidation required: " + TerminalValue(Joined(s.command.revalidation_required, ", ")) + "\n";
  }
  return base::Put(out, text);
}

// The run function keeps a reference to `options`, so the record must outlive the command. The
// display name is read now for the examples and must already be set.
std::unique_ptr<Command> NewPlanCommand(Options& options) {
  auto cmd = std::make_unique<Command>("plan <report.json>");
  const std::string& name = options.displayName;
  cmd->short_help = "Plan selected follow-up analysis from a saved profile";
  cmd->long_help =
      "Read a saved aggregate profile and plan only the requested follow-ups. Never scans its declared root, probes "
      "tools, or executes planned commands. Revalidate source identity, boundary, and freshness before replacing "
      "any argv placeholder.";
  cmd->example = "  " + name + " analyze discovery --json /checkout > first-pass.json\n  " + name +
                 " plan first-pass.json --module declarations --json\n  " + name + " plan first-pass.json --question " +
                 std::string(profile::Row(profile::SectionId::kFormats).capability->question) + " --json\n  " + name +
                 " plan first-pass.json --module structure --input structural-worker --json";
  // Shared ownership keeps the lists alive after this function returns: the flag values hold plain
  // pointers into them, and the copy captured by the run function keeps them valid.
  auto sel = std::make_shared<Selection>();
  auto& f = cmd->Flags();
  f.Var(std::make_unique<StringSliceValue>(&sel->modules), "module", "",
        "Planner-supported module to consider (repeatable)");
  f.Var(std::make_unique<StringSliceValue>(&sel->questions), "question", "",
        "Follow-up question to consider (repeatable)");
  f.StringArray(&sel->projects, "project", "", {}, "Root-relative project selector for focus planning");
  f.Var(std::make_unique<StringSliceValue>(&sel->inputs), "input", "",
        "Caller-supplied prerequisite name, such as structural-worker (repeatable)");
  // Requires exactly one argument, which RunPlan relies on when it reads args[0].
  cmd->args = [](Command& c, const command::Args& args) -> base::Error {
    if (args.size() == 1) return base::Error();
    const std::string program = CommandName(c);
    return base::NewError("plan requires one saved aggregate report; use: " + program +
                          " plan report.json --module declarations --json");
  };
  cmd->run = [&options, sel](Command& c, const command::Args& args) { return RunPlan(c, args, options, *sel); };
  // Replaces the help so that the module and question lists are built when help is asked for,
  // while long_help stays the short text.
  cmd->SetHelpFunc([](Command& c, std::ostream& out) -> base::Error {
    return base::Put(out, HelpDescription(c) + "\n\n" + SavedReportUsage(c));
  });
  return cmd;
}

}  // namespace tovrik::cli

/*
 * Explains one file's language decision or one project's declarations, from a fresh scan or from a
 * saved report. RunExplain checks the request, sends it down one of the two roads and gets back a
 * report whose explanation section it prints as JSON or text. Both roads can end in
 * explainProfileEvidence, which first makes sure that the report's sections agree on their source
 * and then explains the retained evidence. A fresh file query differs: the scanner receives the
 * path and its report is used as returned. The context is checked before the work and again before
 * output.
 */
#include "cli/explain_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/stream.h"
#include "cli/analyze.h"
#include "cli/diagnostics.h"
#include "cli/input_file.h"
#include "cli/section_readers.h"
#include "cli/tree.h"
#include "platform/fs.h"
#include "profile/sections.h"
#include "savedreport/savedreport.h"
#include "scanner/scan.h"
#include "sections/catalog.h"

namespace tovrik::cli {
namespace {

using command::Command;

// The command owns its flags, which live as long as the tree.
class ExplainCommand : public Command {
 public:
  using Command::Command;
  // An empty text means the flag was not given; RunExplain relies on that for all three. The other
  // settings come from the shared Options.
  std::string file;
  std::string project;
  std::string report;
};

// The mode and tree one section states; `whole` is the explanation's own source record, taken as it is.
struct Identity {
  std::string mode;
  std::string tree;
  // Points into the report's explanation section, so it is valid only while that report is alive.
  const explain::Source* whole = nullptr;
};

// The sourced sections of a report, in the order the catalog says they are consulted; the line counter among them.
std::vector<Identity> SectionIdentities(const profile::Report& r) {
  std::vector<std::pair<int, Identity>> ordered;
  // The metrics section is added by hand, with its own order number, and sorted in among the
  // catalog's rows below.
  if (r.metrics) ordered.push_back({sections::kExplainMetricsOrder, {r.metrics->source, r.metrics->tree, nullptr}});
  for (const sections::SectionFunctions& row : sections::Catalog()) {
    // Zero marks a section that is not consulted for explanations.
    if (row.source_use.explain == 0) continue;
    const std::optional<profile::StatedSource> stated = row.source(r);
    if (!stated) continue;
    const auto* x =
        row.id == profile::SectionId::kExplanation ? profile::SectionAs<explain::Report>(r.explanation) : nullptr;
    ordered.push_back(
        {row.source_use.explain, {std::string(stated->mode), std::string(stated->tree), x ? &x->source : nullptr}});
  }
  // Only the order numbers are compared. Being stable, the sort keeps rows with equal numbers in
  // the order they were added, metrics first.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Identity> out;
  for (auto& [order, identity] : ordered) out.push_back(std::move(identity));
  return out;
}

// "--<flag> does not apply to <what>" for the first of `flags` given on the command line.
base::Error RefuseFlags(const Command& cmd, std::initializer_list<std::string_view> flags, std::string_view what) {
  // The list decides which flag is named, not the command line: `--tree x --workers 2` with a
  // saved report is refused for `--workers`. A flag given with its default value is refused as
  // well, since Changed looks at its use.
  for (std::string_view flag : flags) {
    if (cmd.Changed(flag)) return base::NewError("--" + std::string(flag) + " does not apply to " + std::string(what));
  }
  return base::Error();
}

// The saved-report road: the report read back under its bounds and explained from what it retained.
base::Result<profile::Report> ExplainSaved(const Command& cmd, const ExplainCommand& flags, const command::Args& args,
                                           std::string_view kind, std::string_view path) {
  // The saved report is the whole source here, so a directory beside it would have no effect and
  // is refused.
  if (!args.empty()) return base::NewError("--report cannot be combined with a source directory");
  TOVRIK_RETURN_IF_ERROR(RefuseFlags(cmd,
                                     {"workers", "max-file-bytes", "source", "rev", "tree", "on-error", "tree-size"},
                                     "saved-report explanations"));
  auto file = openInputFile(flags.report, "saved report");
  if (!file.ok()) return NewDiagnosticError("cannot open saved report", file.error());
  auto loaded = savedreport::ReadFileEvidence(**file);
  if (!loaded.ok()) {
    // Exceeding the size limit is reported as the shared limits error; other read failures keep
    // their cause under a "saved report" prefix.
    if (base::Is(loaded.error(), platform::ErrFileTooLarge)) return savedreport::kErrLimits;
    return base::Wrap(loaded.error(), "saved report");
  }
  TOVRIK_ASSIGN_OR_RETURN(explain::Report doc,
                          explainProfileEvidence(loaded->snapshot.profile, kind, path, "retained", loaded->digest));
  // A new report that takes over just the root, so the saved report's other sections do not appear
  // in the output as if this run had made them.
  profile::Report out = profile::newReport(loaded->snapshot.profile.root);
  out.schema_version = "1.6.0";
  out.explanation = std::make_shared<explain::Report>(std::move(doc));
  return out;
}

// The fresh road: a targeted scan of the directory or Git revision, explained from what it saw.
base::Result<profile::Report> ExplainFresh(const Command& cmd, const ExplainCommand& flags, const command::Args& args,
                                           const Options& o, std::string_view kind) {
  if (o.workers < 0 || o.maxFileBytes < 0) return base::NewError("workers and max-file-bytes must not be negative");
  const std::string dir = args.empty() ? "." : args[0];
  TOVRIK_RETURN_IF_ERROR(SourceChoices().Check(o.source));
  // Catches an explicit `--tree ""`, which would otherwise look the same as a flag that was not
  // given.
  if (cmd.Changed("tree") && o.tree.empty()) return base::NewError("--tree requires a full Git tree object ID");
  TOVRIK_RETURN_IF_ERROR(OnErrorChoices().Check(o.onError));
  // An exact tree names Git content: a directory source would scan the current files and still claim the tree.
  if (cmd.Changed("tree") && o.source == scanner::kSourceDirectory) {
    return base::NewError("--tree requires a Git content source");
  }

  scanner::Options so;
  so.Source = o.source;
  // A given `--rev` selects the Git source even if `--source` was left alone. Without the flag the
  // option's revision is not passed on, so the scan keeps its own setting.
  if (cmd.Changed("rev")) {
    if (o.source == scanner::kSourceDirectory) return base::NewError("--rev requires a Git content source");
    so.Source = scanner::kSourceGit;
    so.Revision = o.revision;
  }
  so.Tree = o.tree;
  so.ErrorPolicy = *profile::ParseErrorPolicy(o.onError);  // checked above
  // The scan gets at least 1: a limit of 0 or -5 becomes 1.
  so.MaxTreeSize = std::max(o.maxTreeSize, 1);
  so.Workers = o.workers;
  so.MaxFileBytes = o.maxFileBytes;
  const bool project = kind == "project";
  if (project) {
    // A project query needs the declarations alone; they are collected here and explained after
    // the scan. A file query hands its path to the scanner instead.
    so.Sections.Add(profile::SectionId::kDeclarations);
    so.Exclusive = scanner::Only::kDeclarations;
  } else {
    so.ExplainPath = flags.file;
  }
  TOVRIK_ASSIGN_OR_RETURN(profile::Report report, scanner::Scan(cmd.Context(), dir, so, AnalyzeSectionReaders()));
  // The digest stays empty because there is no saved report behind fresh evidence.
  if (project) {
    TOVRIK_ASSIGN_OR_RETURN(explain::Report doc, explainProfileEvidence(report, kind, flags.project, "fresh", ""));
    report.explanation = std::make_shared<explain::Report>(std::move(doc));
    report.schema_version = "1.6.0";
  }
  return report;
}

base::Error RunExplain(Command& cmd, const command::Args& args, const ExplainCommand& flags, const Options& o) {
  // Equal emptiness covers both mistakes: neither flag given, or both.
  if (flags.file.empty() == flags.project.empty()) {
    return base::NewError("explain requires exactly one of --file or --project");
  }
  TOVRIK_RETURN_IF_ERROR(RefuseFlags(cmd, {"breakdown", "strategies"}, "explanations"));
  TOVRIK_RETURN_IF_ERROR(cmd.Context().Err());
  const bool project = !flags.project.empty();
  const std::string_view kind = project ? "project" : "language-path";
  const std::string_view path = project ? flags.project : flags.file;

  // Either road returns a result of the same type, so the checks and the output below serve both.
  auto report =
      flags.report.empty() ? ExplainFresh(cmd, flags, args, o, kind) : ExplainSaved(cmd, flags, args, kind, path);
  if (!report.ok()) return report.error();
  // A run cancelled during the scan or read stops here, before warnings or a document are written.
  TOVRIK_RETURN_IF_ERROR(cmd.Context().Err());

  // Every warning, in order (no profiler of the table is named, so none is left out).
  TOVRIK_RETURN_IF_ERROR(WriteReportWarnings(cmd.ErrOrDiscard(), *report, o, "explain"));
  // JSON carries the whole report with its explanation section, while the text form shows the
  // explanation alone.
  if (o.json) {
    auto doc = profile::MarshalReport(*report, o.workers);
    if (!doc.ok()) return doc.error();
    return base::Put(cmd.OutOrDiscard(), *doc);
  }
  TOVRIK_ASSIGN_OR_RETURN(std::string text, explain::Text(profile::SectionAs<explain::Report>(report->explanation)));
  return base::Put(cmd.OutOrDiscard(), text);
}

}  // namespace

// The sections must name one source before anything is explained: one stating Git tree A and
// another Git tree B make the call fail, since evidence from both cannot be joined. Sections with
// an unknown mode take no part in the comparison. The evidence word is parsed at the start but
// judged after this check.
base::Result<explain::Report> explainProfileEvidence(const profile::Report& report, std::string_view kind,
                                                     std::string_view path, std::string_view evidence,
                                                     std::string_view report_sha256) {
  const std::optional<explain::Evidence> mode = base::ParseWord<explain::Evidence>(evidence);
  // Stands when no section states a known source.
  explain::Source current{"unknown", "", "not_retained", ""};
  for (const Identity& id : SectionIdentities(report)) {
    if (id.mode == "unknown") continue;
    if (current.mode != "unknown" && (id.mode != current.mode || id.tree != current.tree)) {
      return base::NewError("saved evidence has conflicting source identities");
    }
    // Each agreeing section sets `current` again, so the last one in consulting order decides the
    // consistency word. An explanation's own record is copied whole and keeps the word it already
    // had.
    if (id.whole != nullptr) {
      current = *id.whole;
    } else {
      current = {id.mode, id.tree, id.mode == "git" ? "selected_git_tree" : "live_directory", ""};
    }
  }
  if (mode == explain::Evidence::kRetained) {
    if (current.mode == "unknown") {
      current.consistency = "unknown_source_in_saved_report";
    } else if (current.consistency.rfind("retained_", 0) != 0) {
      // `live_directory` becomes `retained_live_directory`. The test above keeps a record that
      // already has the prefix from getting it twice.
      current.consistency = "retained_" + current.consistency;
    }
  }
  // A conflict of source identities is the first refusal a report gets, whatever the mode.
  if (!mode) return base::NewError("explanation evidence mode must be fresh or retained");
  explain::RetainedEvidence e;
  e.Source = current;
  e.Evidence = *mode;
  e.ReportSHA256 = std::string(report_sha256);
  explain::SetRetainedSections(e, report);
  for (const profile::Language& l : report.languages) {
    e.Languages.push_back({l.name, l.files});
    // A listed row retains file lists even when its list is empty; a scanned row holds one only when it lists files.
    if (l.files_listed || !l.files.empty()) e.FilesRetained = true;
  }
  return explain::RetainedReport(kind, path, e);
}

// The command keeps a reference to `options`, which must outlive it. The example text is built
// now, so displayName has to be set before this call.
std::unique_ptr<Command> NewExplainCommand(Options& options) {
  auto cmd = std::make_unique<ExplainCommand>("explain [path]");
  cmd->short_help = "Explain one file decision or retained project relationship";
  cmd->long_help =
      "Inspect one language decision in its original source context, or explain retained evidence from an "
      "explicitly supplied aggregate report. Fresh file inspection traverses selected-source metadata for attribute "
      "context. Saved-report queries never open the recorded source directory or evidence paths.";
  const std::string& name = options.displayName;
  cmd->example = "  " + name + " analyze explain --file src/main.go --json /checkout\n  " + name +
                 " analyze explain --report profile.json --project app/app.csproj --json";
  cmd->args = PathArgs;
  auto& f = cmd->Flags();
  f.String(&cmd->file, "file", "", "",
           "Root-relative file whose language decision or retained evidence should be explained");
  f.String(&cmd->project, "project", "", "",
           "Root-relative project manifest whose recorded declarations should be explained");
  f.String(&cmd->report, "report", "", "", "Read a saved aggregate report instead of inspecting a directory");
  // Taken before the command is handed over: moving the unique_ptr leaves the object at its
  // address, so the pointer in `run` stays good for as long as the command exists.
  ExplainCommand* self = cmd.get();
  cmd->run = [self, &options](Command& c, const command::Args& args) { return RunExplain(c, args, *self, options); };
  return cmd;
}

}  // namespace tovrik::cli

/*
 * Builds the automation guide as a list of titled sections and renders it as compact JSON or as
 * plain text. The advice sections come first, mostly literal text with the program name and some
 * profiler names spliced in; the reference sections are then read from the command tree the caller
 * passes. Both renderers work from the finished CLIGuide and consult neither the tree nor the
 * section catalog, so the name in titles and examples is settled while the guide is built. Section
 * order is part of the result: nothing sorts or merges sections afterwards.
 */
#include "cli/automation_guide.h"

#include <ostream>
#include <span>

#include "base/stream.h"
#include "base/strings.h"
#include "json/writer.h"
#include "profile/sections.h"
#include "sections/catalog.h"

namespace tovrik::cli {
namespace {

using Example = std::vector<std::string>;
using S = profile::SectionId;

// The profilers that read bounded manifest, configuration and signature evidence, in the order the guide names
// them.
constexpr S kBoundedEvidence[] = {S::kDeclarations, S::kEnvironments, S::kRegistries,
                                  S::kLockfiles,    S::kAvailability, S::kFormats};

// The id must belong to a section that has a profiler, because the pointer is followed without a
// check. Taking the name from the registration means a renamed profiler carries through to the
// guide's text.
std::string_view ProfilerName(S id) { return sections::Functions(id).profiler->name; }

// "a, b and c".
std::string NameList(std::span<const S> ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) {
    // The separator goes in front of every item but the first, and i + 1 == size marks the last
    // one. For three names i = 1 gives ", " and i = 2 gives " and ", hence "a, b and c". Two names
    // give "a and b", one name stands alone and an empty span yields an empty string.
    if (i > 0) out += i + 1 == ids.size() ? " and " : ", ";
    out += ProfilerName(ids[i]);
  }
  return out;
}

// The profilers that report the passive dependency context, in id order: each one's sentence, and the flags
// that add them to `all`.
struct DependencyContext {
  std::string sentences;
  // Parallel to the sentences: both grow in the same loop pass, so each flag has its sentence and
  // the order is the same.
  std::vector<std::string> flags;
};

// Two profilers x and y with the texts "reads p" and "reads q" give the sentences "x reads p; y
// reads q" and the flags --x and --y.
DependencyContext DependencyProfilers() {
  DependencyContext c;
  for (const sections::SectionFunctions& f : sections::Catalog()) {
    // A section may have no profiler, so the null test has to come before the second test, which
    // follows the pointer. A profiler with an empty dependency_context is left out altogether: it
    // gets neither a sentence nor a flag.
    if (f.profiler == nullptr || f.profiler->dependency_context.empty()) continue;
    if (!c.sentences.empty()) c.sentences += "; ";
    c.sentences += std::string(f.profiler->name) + " " + std::string(f.profiler->dependency_context);
    // The flag is the profiler's name behind two dashes, so the example built from it relies on
    // "analyze all" registering the flag under exactly that name.
    c.flags.push_back("--" + std::string(f.profiler->name));
  }
  return c;
}

// The fixed sections. `n` is the program name: every example starts with it, and two texts name it.
std::vector<GuideSection> FixedSections(const std::string& n) {
  // The push order is the order of the guide. The tests compare the titles in order and look up
  // texts by position (3 for the output contracts, 12 for the SARIF text), so inserting, moving or
  // renaming a section needs a matching change there.
  std::vector<GuideSection> s;
  s.push_back(
      {"Map a directory",
       "map answers content populations, components, deployables, declared interfaces and capabilities in one run. "
       "JSON is the default when standard output is redirected; --summary gives a compact view for people. Every "
       "fact carries its evidence and every question its own coverage. Reaching a budget still exits 0 with partial "
       "coverage, so read the document's status and the coverage of each question before acting on anything that "
       "is absent. Inspected content is never executed.",
       {{n, "map", "--json", "/checkout"},
        {n, "map", "--summary", "/content"},
        {n, "capabilities", "--schema", "map"}}});
  s.push_back(
      {"Choose the source",
       "At a Git repository root the committed HEAD is read by default, straight from the object storage. --source "
       "directory reads the current files instead, and --source git requires a Git repository. With no path the "
       "current directory is read. A path that is spelt like a command is written as ./name or after --.",
       {{n, "--json", "/checkout"}, {n, "--source", "directory", "--json", "/content"}}});
  // The --declarations flag is spelt out by hand here, unlike the flags of the dependency section,
  // so a rename of that flag has to be carried over to this example.
  s.push_back(
      {"Start with the evidence you need",
       "analyze discovery inventories file metadata without classifying file contents. Follow-up modules are "
       "selected explicitly, and analyze all keeps the heavier ones opt-in behind their own flags. None of these "
       "examples runs a build script or anything else found in the source.",
       {{n, "analyze", "discovery", "--json", "/checkout"},
        {n, "analyze", "all", "--declarations", "--json", "/checkout"}}});
  // The name is spliced in twice. The second place makes the phrase "tovrik ignores the
  // broken-pipe signal and exits 141", which a test searches for across the join, so the space at
  // the start of the following literal matters.
  s.push_back(
      {"Read output contracts",
       "The legacy directory JSON of " + n +
           " --json is an object keyed by language name, while analyze all and most analyzers return a versioned "
           "profile; single-file JSON is a separate legacy layout without a schema. Success exits 0 and handled "
           "errors exit 1, except that errors of map compare --exit-code exit 3. A reader that closes the pipe early "
           "may end the run with exit 141: " +
           n +
           " ignores the broken-pipe signal and exits 141 itself when writing to standard output finds the pipe "
           "closed, the status the default handling of that signal would give. Warnings go to standard error. "
           "Inspect status, coverage, omissions and schema_version: success does not mean the evidence is complete, "
           "and empty language statistics do not prove that a directory has no content.",
       {{n, "capabilities", "--cli", "--json"}, {n, "capabilities", "--schema", "profile", "--json"}}});
  // The braces in "{source}" reach the reader as they stand, because the text is a plain string
  // and never passes through a formatter. Turning it into a format string would require escaping
  // them.
  s.push_back(
      {"Plan from a saved aggregate report",
       "Save an analyzer's JSON output, for example as first-pass.json, and plan from it by module or by question. "
       "plan reads only that report. The commands it plans are inert argument lists with a \"{source}\" "
       "placeholder: revalidate the source's identity, boundary and the report's freshness before filling a "
       "placeholder as an argument value, and never put report content into a shell. Candidate quantities are "
       "evidence of size, not predictions of run time or memory.",
       {{n, "capabilities", "--json"},
        {n, "plan", "first-pass.json", "--module", "declarations", "--json"},
        {n, "plan", "first-pass.json", "--module", "structure", "--input", "structural-worker", "--json"}}});
  s.push_back(
      {"Compare retained evidence",
       "compare reads two saved aggregate reports and compares them module by module without scanning again. "
       "Differences are a result, not a failure, and still exit 0. Module compatibility and coverage limit what a "
       "comparison can conclude; the caller chooses which two reports form a pair.",
       {{n, "compare", "base.json", "head.json", "--json"}}});
  s.push_back(
      {"Select a trusted structural worker",
       "analyze structure needs an explicitly supplied structural worker executable that speaks its protocol. The "
       "worker is run as given and is no sandbox, so supply only one you trust. Nothing downloads a worker, "
       "searches the search path for one or runs repository builds.",
       {{n, "analyze", "structure", "--structural-worker", "/tools/tovrik-structural-worker", "--json", "/checkout"}}});
  s.push_back(
      {"Measure repository populations",
       "analyze assessment combines languages, file metadata, manifest and project populations, workspace and local "
       "relationships and lockfile associations; each measurement states its own scope and completeness. It needs "
       "neither Git nor Syft, never calls a repository large and imposes no policy. Package evidence imported from "
       "Syft stays in its own section.",
       {{n, "analyze", "assessment", "--source", "directory", "--json", "/content"},
        {n, "analyze", "all", "--assessment", "--json", "/checkout"},
        {n, "capabilities", "--schema", "assessment"}}});
  // One call supplies both the guidance and the example below, so the command shown selects just
  // the profilers that the text describes.
  const DependencyContext context = DependencyProfilers();
  Example context_run = {n, "analyze", "all"};
  // The number of flags depends on the catalog, so this example is assembled at run time. With --x
  // and --y it becomes: tovrik analyze all --x --y --source directory --json /checkout.
  context_run.insert(context_run.end(), context.flags.begin(), context.flags.end());
  context_run.insert(context_run.end(), {"--source", "directory", "--json", "/checkout"});
  // The joined sentences have no final full stop, which is why the literal after them begins with
  // one.
  s.push_back({"Inspect passive dependency context",
               context.sentences +
                   ". None of them runs a package manager or reads the host's configuration, and a matching check "
                   "does not establish that a restore would be consistent.",
               {context_run, {n, "capabilities", "--schema", "lockfiles", "--json"}}});
  // The six names come out with four commas and one "and". They are the subject of the plural verb
  // "read", so the list needs at least two entries for the sentence to stay grammatical.
  s.push_back(
      {"Choose detail and understand cost",
       "discovery reads only metadata; " + NameList(kBoundedEvidence) +
           " read bounded manifest, configuration and signature evidence; languages inspects bounded content. Language "
           "classification reads bounded prefixes, while metrics count whole files. Structural analysis parses bounded "
           "whole files in a separate worker process. focus keeps the whole-root inventory, so it is no promise to "
           "avoid traversal. Each module counts its own population, so totals of different modules are not "
           "comparable.",
       {{n, "analyze", "metrics", "--files", "--metrics-scope", "text", "--json", "/content"},
        {n, "analyze", "structure", "--functions", "--hotspots", "--structural-worker",
         "/tools/tovrik-structural-worker", "--json", "/checkout"}}});
  // The limits in this text are literals, not values read from the code that applies them, so a
  // changed default or range has to be edited here too. The examples agree with the prose:
  // 16777216 bytes is 16 MiB, and 33554432 bytes is 32 MiB, which lies above the stated 16 MiB
  // metrics default and below the 256 MiB ceiling.
  s.push_back(
      {"Bound resources explicitly",
       "--workers 0 (the default) uses the smaller of the processor count and 16; explicit worker counts are 1 to "
       "1024. --max-file-bytes skips larger files with warnings, and 0 (the default) disables that bound. "
       "--tree-size defaults to 100000; reaching it returns empty legacy statistics with a warning and success. "
       "--on-error fail is the default; continue keeps explicit omissions for recoverable per-file reads and for "
       "per-file worker time-outs or crashes, never for protocol violations or errors that are not about one file. "
       "Language classification reads a bounded 128 KiB prefix. Metrics skip files above 16 MiB by default, raised "
       "with --metrics-max-file-bytes up to 256 MiB. Structural input is at most 8 MiB a file and "
       "--structural-timeout bounds each worker call. map --memory-limit is a cooperative target, not a hard cap, "
       "so outside process or container limits may still be needed.",
       {{n, "analyze", "all", "--workers", "4", "--max-file-bytes", "16777216", "--on-error", "continue", "--json",
         "/checkout"},
        {n, "analyze", "metrics", "--metrics-max-file-bytes", "33554432", "--json", "/checkout"}}});
  s.push_back(
      {"Recover from common mistakes",
       "Recent edits missing: choose --source directory. Empty language totals: run discovery, check the warnings, "
       "the tree-size limit, .gitattributes and the excluded populations. An unknown flag: take the suggestion in "
       "the message; a guess is never run. A missing structural worker: supply it with --structural-worker. A "
       "saved-report command given the wrong input: it needs aggregate JSON, its selectors come from "
       "capabilities, and source options belong to the run that produced the report. After a nonzero exit, read "
       "standard error before using standard output.",
       {{n, "analyze", "discovery", "--source", "directory", "--json", "/checkout"},
        {n, "capabilities", "--schema", "languages", "--json"},
        {n, "help", "analyze", "focus"}}});
  s.push_back(
      {"Annotate SARIF locations with map ownership",
       n + " map locate adds the tovrik.map ownership property to every result location of a SARIF 2.1.0 log. The "
           "log is treated as data and its unknown properties pass through unchanged. --source-uri relativises "
           "absolute or file: URIs written inside containers or CI, --uri-base NAME=URI defines a base id the log "
           "does not declare, and --source-digest binds the log to a directory snapshot. A binding mismatch is "
           "reported per run and results are never attributed across snapshots. --summary gives counts per node "
           "instead of the log.",
       {{n, "map", "locate", "--source-uri", "/checkout", "map.json", "results.sarif"},
        {n, "map", "locate", "--summary", "map.json", "results.sarif"}}});
  // This section has to stay last: its text speaks of "the sections that follow", and
  // AutomationGuide appends the reference sections directly behind it. The schema name comes from
  // the profile table, so it follows a change there.
  s.push_back(
      {"Profiler reference",
       "The sections that follow are taken from the installed command registrations. Every profiler supports --json, "
       "and its --help gives the exact options and defaults. Optional functionality stays explicit. Component "
       "schemas such as " +
           std::string(profile::Row(S::kFormats).schema) +
           " describe parts of the aggregate profile; the profile schema covers the whole analyzer response.",
       {{n, "analyze", "--help"}, {n, "capabilities", "--cli", "--json"}}});
  return s;
}

}  // namespace

// The keys appear in the order of the Field calls. An empty examples list is still written, as [],
// so a reader finds the same three keys in reference sections as in the fixed ones.
void WriteJson(json::Writer& w, const GuideSection& s) {
  json::ObjectWriter o(w);
  o.Field("title", s.title).Field("guidance", s.guidance).Field("examples", s.examples);
}

// Appends the reference sections to the fixed ones by walking two levels of the tree: the groups
// under the root, then their direct children. Deeper subcommands get no section of their own. A
// tree without an analyze or map group still yields the fixed sections, since a group that is
// absent simply never matches.
CLIGuide AutomationGuide(const command::Command& root) {
  const std::string n = root.Name();
  CLIGuide g;
  g.sections = FixedSections(n);
  for (const command::Command* group : root.SortedCommands()) {
    if (group->Name() != "analyze" && group->Name() != "map") continue;
    // The sorted view makes the guide independent of the order in which subcommands were
    // registered.
    for (const command::Command* cmd : group->SortedCommands()) {
      if (cmd->hidden) continue;
      GuideSection s;
      s.title = n + " " + group->Name() + " " + cmd->Name();
      // The long help replaces the short one and is not added to it; the short text appears only
      // when there is no long one.
      s.guidance = cmd->long_help.empty() ? cmd->short_help : cmd->long_help;
      // A command's example is free text, not an argument list, so it is appended to the guidance
      // and the section's examples stay empty. Long help "long b" with an example line becomes
      // "long b", then "Examples:", then that line, with its own indentation kept.
      if (!cmd->example.empty()) s.guidance += "\nExamples:\n" + cmd->example;
      g.sections.push_back(std::move(s));
    }
  }
  return g;
}

void WriteJson(json::Writer& w, const CLIGuide& g) {
  json::ObjectWriter o(w);
  o.Field("schema_version", g.schema_version).Field("kind", g.kind).Field("sections", g.sections);
}

// The signature has no room for an error, so a document that failed would reach the caller as an
// empty string.
std::string AutomationGuideJSON(const CLIGuide& g) {
  json::Writer w(json::Style::kCompact);
  WriteJson(w, g);
  auto doc = w.Document();
  // Strings and lists of strings only: the writer cannot refuse any of them.
  return doc.ok() ? *doc : std::string();
}

base::Error WriteAutomationGuide(std::ostream& out, const CLIGuide& g, std::string_view program_name) {
  std::string name(program_name);
  // The guard keeps an empty name from being indexed. Only the heading is capitalised: "tovk"
  // gives "Tovk automation guide", while the examples keep the spelling stored in the guide.
  if (!name.empty()) name[0] = base::ToUpperASCII(name[0]);
  std::string text = name + " automation guide\nExamples use caller-supplied paths and are never executed.\n";
  for (const GuideSection& s : g.sections) {
    text += "\n" + s.title + "\n" + s.guidance + "\n";
    // Arguments are joined by single spaces without quoting, so this form is for reading; the JSON
    // form keeps the boundaries between arguments.
    for (const auto& example : s.examples) text += "  " + base::Join(example, " ") + "\n";
  }
  // The whole text is assembled first and handed over in one call, which leaves a single write
  // result to return.
  return base::Put(out, text);
}

}  // namespace tovrik::cli

/*
 * Runs the comparison of two saved reports: both files are read and parsed, the snapshots are
 * compared, and the result is written as text or JSON. Loading, key decoding and text rendering
 * are separate functions that runCompare and writeComparison call in turn. Output is built
 * completely in memory and handed over in one write, so a failure while loading or comparing
 * leaves no partial report. Cancellation is checked between the longer steps through the command's
 * context.
 */
#include "cli/compare_command.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "base/stream.h"
#include "base/strings.h"
#include "cli/diagnostics.h"
#include "cli/input_file.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/program_name.h"
#include "cli/saved_input.h"
#include "cli/tree.h"
#include "command/command.h"
#include "platform/named_file.h"

namespace tovrik::cli {
namespace {

// An id that holds a name before its key (`prefix`, the name, `after_name`, the key), shown as
// `<prefix> "<name>" <after_name> (<components>)` with the colons of the two texts dropped. A name may itself hold
// `after_name`: the id is shown decoded only when exactly one of its occurrences is followed by a key, and is
// otherwise quoted whole.
std::string namedKeyID(std::string_view id, const comparison::TextKey& k) {
  // Strips colons at both ends only, so ":a:b:" becomes "a:b".
  auto bare = [](std::string_view s) {
    while (s.starts_with(':')) s.remove_prefix(1);
    while (s.ends_with(':')) s.remove_suffix(1);
    return std::string(s);
  };
  // Relies on the caller having checked that id starts with k.prefix.
  const std::string_view rest = id.substr(k.prefix.size());
  int decoded = 0;
  std::string display;
  // Moves on by one character instead of the length of the match, so overlapping occurrences are
  // tried too.
  for (size_t at = rest.find(k.after_name); at != std::string_view::npos; at = rest.find(k.after_name, at + 1)) {
    // With prefix "p:", after_name ":k:" and one component, "p:a:k:b:k:1:x" has two candidates.
    // After the first comes "b:k:1:x", which is no key because "b" is not a length; after the
    // second comes "1:x", which decodes to "x". The name is therefore "a:k:b".
    auto parts = decodeComparisonKey(rest.substr(at + k.after_name.size()), k.components);
    if (!parts) continue;
    ++decoded;
    display = bare(k.prefix) + " " + base::Quote(rest.substr(0, at)) + " " + bare(k.after_name) + " " +
              formatComparisonComponents(*parts);
  }
  // display holds the last reading that decoded, so it is used only when there was just one. With
  // two valid readings the name cannot be told from the key.
  return decoded == 1 ? display : base::Quote(id);
}

// Returns an empty string when the change lists no fields, and the caller then prints "[]".
std::string joinedFields(const reportdiff::Change& c) {
  std::string out;
  for (const reportdiff::FieldChange& f : c.fields) {
    if (!out.empty()) out += ", ";
    out += TerminalValue(f.field);
  }
  return out;
}

// Turns a reason such as "a_b_c" into "a b c" for reading; the JSON output does not pass through
// here.
std::string spaced(std::string_view reason) {
  std::string out(reason);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// Indexes args[0] and args[1] without a check, which holds because the command's args rule accepts
// exactly two.
base::Error runCompare(command::Command& cmd, const command::Args& args, const Options& options) {
  const std::string name = CommandName(cmd);
  for (std::string_view flag : kRefusedScanFlags) {
    // Only a flag that was actually given is refused, not one that merely has a default. This
    // happens before either file is opened, so a wrong flag is reported ahead of a wrong path.
    if (cmd.Changed(flag)) {
      return base::NewError("--" + std::string(flag) +
                            " does not apply to saved-report comparison; set scan options when creating a report "
                            "with " +
                            name + " analyze discovery --json /checkout");
    }
  }
  const base::Context& ctx = cmd.Context();
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  TOVRIK_ASSIGN_OR_RETURN(savedreport::Snapshot base, loadComparisonFile(ctx, args[0], "base", name));
  TOVRIK_ASSIGN_OR_RETURN(savedreport::Snapshot head, loadComparisonFile(ctx, args[1], "head", name));
  TOVRIK_ASSIGN_OR_RETURN(reportdiff::Report report, reportdiff::Compare(ctx, base, head));
  if (!options.json) return writeComparison(cmd.OutOrDiscard(), report);
  TOVRIK_ASSIGN_OR_RETURN(std::string text, reportdiff::ToJSON(report));
  // Checked again after rendering, so a run cancelled meanwhile returns that error and writes
  // nothing.
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  return WriteWhole(cmd.OutOrDiscard(), text + "\n");
}

}  // namespace

// Reads one side of the comparison. side is "base" or "head" and becomes part of each error made
// here, so the user can tell which file failed; name is the program name used in the suggested
// commands.
base::Result<savedreport::Snapshot> loadComparisonFile(const base::Context& ctx, const std::string& path,
                                                       const std::string& side, const std::string& name) {
  const std::string label = side + " report";
  auto file = openInputFile(path, label);
  if (!file.ok()) {
    return NewDiagnosticError("cannot open " + label +
                                  "; supply a readable regular aggregate JSON report, for example one saved by: " +
                                  name + " analyze discovery --json /checkout",
                              file.error());
  }
  auto bytes = platform::ReadNamedFile(ctx, **file, savedreport::kMaxInputBytes, label);
  // Comes before the look at bytes, so a cancelled read is returned as the cancellation itself and
  // not wrapped as a read failure.
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (!bytes.ok()) {
    // An oversized file is reported with the loader's own limit error, so callers can test for one
    // error whether the size or the content broke a limit.
    if (base::Is(bytes.error(), platform::ErrFileTooLarge)) return base::Wrap(savedreport::kErrLimits, label);
    return base::Wrap(bytes.error(), "read " + label);
  }
  // Must come before LoadBytes, which takes the bytes over by move. It also lets a map document
  // get a pointer to the right command instead of a general parse error.
  if (documentKind(*bytes) == "map") {
    return base::NewError(label + " is a map document (kind: \"map\"); use: " + name + " map compare");
  }
  auto snapshot = savedreport::LoadBytes(std::move(*bytes), ctx);
  TOVRIK_RETURN_IF_ERROR(ctx.Err());
  if (!snapshot.ok()) return base::Wrap(snapshot.error(), label);
  return snapshot;
}

// Reads exactly n components, each written as a decimal byte length, a colon and that many bytes.
// The length makes colons inside a component harmless: "3:a:b2:cd" with n = 2 gives "a:b" and
// "cd". Any deviation returns nullopt, never a partial list.
std::optional<std::vector<std::string>> decodeComparisonKey(std::string_view text, size_t n) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < n; ++i) {
    const size_t colon = text.find(':');
    // A colon in first place means that the length has no digits.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    uint64_t length = 0;
    for (char c : text.substr(0, colon)) {
      if (c < '0' || c > '9') return std::nullopt;
      // Stops before the next step could overflow: a length that passes still fits in 64 bits
      // after multiplying by ten and adding nine.
      if (length > (UINT64_MAX - 9) / 10) return std::nullopt;
      length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    text.remove_prefix(colon + 1);
    if (length > text.size()) return std::nullopt;
    parts.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  // Leftover bytes mean that the text holds more than n components, so it is not this kind of key.
  if (!text.empty()) return std::nullopt;
  return parts;
}

std::string formatComparisonComponents(const std::vector<std::string>& components) {
  std::string out = "(";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += ", ";
    out += base::Quote(components[i]);
  }
  return out + ")";
}

// The first key whose prefix matches decides how the id is shown; later ones are not tried even
// when decoding fails. Where one prefix begins with another, the order of the module's keys
// therefore matters. An id that fits no key is quoted whole.
std::string comparisonTextID(std::string_view module, std::string_view id) {
  for (const comparison::TextKey& k : reportdiff::ComparisonTextKeys(module)) {
    if (!id.starts_with(k.prefix)) continue;
    if (!k.after_name.empty()) return namedKeyID(id, k);
    auto parts = decodeComparisonKey(id.substr(k.prefix.size()), k.components);
    if (!parts) return base::Quote(id);
    return std::string(k.prefix) + formatComparisonComponents(*parts);
  }
  return base::Quote(id);
}

base::Error writeComparison(std::ostream& out, const reportdiff::Report& r) {
  std::string text = "Saved-report comparison: " + std::string(reportdiff::Spell(r.status)) +
                     "\nBase: " + r.base.report_sha256 + "\nHead: " + r.head.report_sha256 +
                     "\nSource pairing is caller-selected; repository identity is not verified.\n";
  // Counts across all modules, so the limit applies to the whole text and not to each module.
  int written = 0;
  bool cut = false;
  for (const reportdiff::Module& m : r.modules) {
    // A module missing from both reports has nothing to say and is left out. All three conditions
    // are needed: one present on just one side is still listed.
    if (m.base_status == reportdiff::kAbsentModule && m.head_status == reportdiff::kAbsentModule &&
        m.compatibility == reportdiff::Compatibility::kUnavailable) {
      continue;
    }
    const reportdiff::Counts& c = m.counts;
    text += "\n" + m.name + ": " + std::string(reportdiff::Spell(m.status)) + " (" +
            std::string(reportdiff::Spell(m.compatibility)) + ") \u2014 " + std::to_string(c.added) + " added, " +
            std::to_string(c.removed) + " removed, " + std::to_string(c.changed) + " changed, " +
            std::to_string(c.unchanged) + " unchanged, " + std::to_string(c.unavailable) + " unavailable";
    if (c.omitted_changes > 0) text += ", " + std::to_string(c.omitted_changes) + " omitted changes";
    text += "\n";
    for (const std::string& reason : m.reasons) text += "  " + TerminalValue(spaced(reason)) + "\n";
    for (const reportdiff::FieldChange& f : m.metadata) text += "  metadata changed: " + TerminalValue(f.field) + "\n";
    for (const reportdiff::Change& change : m.changes) {
      if (written >= kComparisonTextChanges) {
        cut = true;
        // Goes on instead of leaving the loops, so later modules still print their heading, counts
        // and reasons after the limit is reached.
        continue;
      }
      ++written;
      text += "  " + std::string(reportdiff::Spell(change.status)) + " " + comparisonTextID(m.name, change.id) + " [" +
              joinedFields(change) + "]\n";
    }
  }
  // Set only when a change was really dropped, so a report with exactly the limit gets no notice.
  // The number in the sentence is plain text and has to be kept in step with
  // kComparisonTextChanges by hand.
  if (cut) {
    text += "\nText output shows at most 200 observations; use --json for the bounded structured comparison.\n";
  }
  return WriteWhole(out, text);
}

// The run callback keeps a reference to options, so options must outlive the command. This also
// lets it see the value of --json set by parsing, while the help texts copy the display name now.
std::unique_ptr<command::Command> NewCompareCommand(Options& options) {
  auto cmd = std::make_unique<command::Command>("compare <base.json> <head.json>");
  const std::string& name = options.displayName;
  cmd->short_help = "Compare two saved profiles without rescanning their sources";
  cmd->long_help = "Compare explicitly selected aggregate " + name +
                   " JSON reports. Compatibility is checked per module; missing provenance and partial coverage "
                   "limit conclusions. Evidence paths are never opened. Successful comparisons return zero even "
                   "when observations differ.";
  cmd->example = "  " + name + " compare base.json head.json --json\n  " + name +
                 " analyze discovery --json /checkout > profile.json";
  cmd->args = [](command::Command& c, const command::Args& args) -> base::Error {
    if (args.size() == 2) return base::Error();
    return base::NewError("compare requires two saved aggregate reports; use: " + CommandName(c) +
                          " compare base.json head.json --json");
  };
  cmd->run = [&options](command::Command& c, const command::Args& args) { return runCompare(c, args, options); };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli

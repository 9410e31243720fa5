// Echoing caller-supplied text safely, and the suggestions that turn a mistyped flag, profiler, command or path
// into a one-line error with a "did you mean" hint (the suggestion itself, and the refusal of a flag value, are
// the command-line framework's: command/suggest.h). Nothing here prints; everything returns a value.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::command {
class Command;
}

namespace tovrik::profile {
struct Warning;
}

namespace tovrik::cli {

// The nine scan flags, in the fixed order in which the scan-free commands look for them to refuse them.
inline constexpr std::array<std::string_view, 9> kRefusedScanFlags = {"breakdown",      "strategies", "workers",
                                                                      "max-file-bytes", "source",     "rev",
                                                                      "tree",           "tree-size",  "on-error"};

// TerminalValue: the text unchanged when it is valid UTF-8 without control (Cc) or format (Cf) characters;
// otherwise its escaped ASCII form without surrounding quotes.
std::string TerminalValue(std::string_view text);

// WarningLine: the line a scan warning is shown as, "warning: <path>: <message> (<code>)" and a newline, path and
// message terminal-safe.
std::string WarningLine(const profile::Warning& w);

// DiagnosticValue: a caller-supplied text cut to its longest valid-UTF-8 prefix of at most 256 bytes (with
// "..." appended when cut), then made terminal-safe.
std::string DiagnosticValue(std::string_view text);

// DiagnosticError: an error whose text is `message` (terminal-safe) and whose cause is the error it stands for.
struct DiagnosticError : base::ErrorDetail {};
base::Error NewDiagnosticError(std::string message, const base::Error& cause);

// SafeCLIError: nil for nil; the error itself when its text is terminal-safe; else a diagnosticError with the
// escaped text, caused by the error.
base::Error SafeCLIError(const base::Error& err);

// FlagErrorWithHint: the parser's error on `cmd`'s flags rewritten as one diagnosticError line ending in
// "; see: <command path> --help".
base::Error FlagErrorWithHint(command::Command& cmd, const base::Error& err);

// SavedReportFlagRejected: whether the saved-input command `cmd` refuses the scan flag `flag`.
bool SavedReportFlagRejected(const command::Command& cmd, std::string_view flag);

// AnalysisSelectionError: the error of `analyze` given without a known profiler.
base::Error AnalysisSelectionError(command::Command& cmd, const std::vector<std::string>& args);

// MissingPathCommandHint: `err` unchanged, or, when the single path argument does not exist and looks like a
// mistyped command, wrapped with a hint naming the profiler or command meant.
base::Error MissingPathCommandHint(command::Command& cmd, const std::vector<std::string>& args, const base::Error& err);

// IsTypoCandidate: non-empty, at most 64 bytes, no leading "-", no slash or backslash, terminal-safe.
bool IsTypoCandidate(std::string_view text);

// NearbySubcommandPath: the command path of the visible subcommand of `cmd` suggested for `input`, or "".
std::string NearbySubcommandPath(const command::Command& cmd, std::string_view input);

// SubcommandTypoSuffix: "; did you mean `<command path>`?" when the argument looks like a mistyped subcommand
// and names nothing on disk; else "".
std::string SubcommandTypoSuffix(const command::Command& cmd, std::string_view first_arg);

// Whether `err` is, or wraps, the file system's not-found condition.
bool IsNotExist(const base::Error& err);

}  // namespace tovrik::cli

// The exit statuses of a command line: the two outcomes of `map compare --exit-code` that end the process with
// a status of their own, and the mapping of any outcome to its status. The process entry applies them; the
// commands that end that way make them.
#pragma once

#include <string>
#include <utility>

#include "base/error.h"

namespace tovrik::cli {

// ComparisonExit: the outcome of `map compare --exit-code` when the maps differ (1) or the result is uncertain
// (2). Its text is "map comparison: " followed by the status. The entry exits with `code`, printing nothing.
struct ComparisonExit : base::ErrorDetail {
  int code;
  std::string status;
  ComparisonExit(int c, std::string s) : code(c), status(std::move(s)) {}
};
base::Error NewComparisonExit(int code, std::string status);

// ComparisonErrorExit: marks a handled error of `map compare --exit-code` (exit status 3). Its text is the
// cause's text and it unwraps to the cause.
struct ComparisonErrorExit : base::ErrorDetail {};
base::Error NewComparisonErrorExit(const base::Error& cause);

// The exit status for the outcome of a command line, and whether the entry prints "Error: <text>".
struct ExitStatus {
  int code;
  bool print;
};
ExitStatus ExitStatusFor(const base::Error& err);

}  // namespace tovrik::cli

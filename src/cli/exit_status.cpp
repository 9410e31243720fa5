/*
 * Makes the marked errors of a map comparison and finds an outcome's status by looking for those
 * marks.
 */
#include "cli/exit_status.h"

#include <memory>

namespace tovrik::cli {

base::Error NewComparisonExit(int code, std::string status) {
  // Built first, because the return moves `status` away.
  std::string text = "map comparison: " + status;
  return base::WithDetail(std::move(text), std::make_shared<const ComparisonExit>(code, std::move(status)));
}

base::Error NewComparisonErrorExit(const base::Error& cause) {
  return base::WithDetail(cause.message(), std::make_shared<const ComparisonErrorExit>(), cause);
}

ExitStatus ExitStatusFor(const base::Error& err) {
  if (!err) return {0, false};
  // Tested before ComparisonExit, so an error carrying both marks gives 3.
  if (base::As<ComparisonErrorExit>(err) != nullptr) return {3, true};
  if (const auto* exit = base::As<ComparisonExit>(err)) return {exit->code, false};
  return {1, true};
}

}  // namespace tovrik::cli

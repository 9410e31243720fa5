// `map compare`: two saved map documents compared entity by entity, written as JSON, Markdown or text, with an
// optional exit status for automation (0 unchanged, 1 changed, 2 uncertain, 3 handled error).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "cli/saved_map.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::cli {

// Whether a question covered in the base map is missing from the head map or covered there at a lower rank
// (complete > partial > unknown > anything else).
bool comparisonCoverageDecreased(const mapdiff::Report& r);

// --on-uncertain: what an uncertain comparison exits with under --exit-code.
enum class OnUncertain : uint8_t {
  kFail,   // exit 2, "uncertain"
  kAllow,  // the exit of its observed status
};
inline constexpr std::string_view kOnUncertainWords[] = {"fail", "allow"};
constexpr std::span<const std::string_view> WordsOf(OnUncertain) { return kOnUncertainWords; }

// The outcome of a comparison under --exit-code: nil for exit 0, else a ComparisonExit (1 "changed", 2
// "uncertain").
base::Error comparisonOutcome(OnUncertain on_uncertain, const mapdiff::Report& r);

}  // namespace tovrik::cli

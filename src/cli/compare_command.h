// `compare`: two saved aggregate profile reports compared module by module without rescanning their sources,
// written as compact JSON or as a plain-text summary of at most kComparisonTextChanges change lines. A successful
// comparison exits 0 however much differs.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "reportdiff/reportdiff.h"
#include "savedreport/savedreport.h"

namespace tovrik::cli {

inline constexpr int kComparisonTextChanges = 200;

// The saved report at `path` for `side` ("base" or "head"): opened with openInputFile, at most
// savedreport::kMaxInputBytes by its size and by the bytes read, refused with a pointer to `<name> map compare`
// when it is a saved map, then loaded and validated by the saved-report loader. The context is looked at between
// the reads and after the loading; once it is cancelled the outcome is its error, unwrapped.
base::Result<savedreport::Snapshot> loadComparisonFile(const base::Context& ctx, const std::string& path,
                                                       const std::string& side, const std::string& name);

// The text summary: a header, then per listed module its counts, reasons, changed metadata and change lines
// (kComparisonTextChanges in all, then a closing note naming --json). The first write error is returned.
base::Error writeComparison(std::ostream& out, const reportdiff::Report& r);

// A change id as the text shows it: composite keys of the modules that use them decoded into their quoted
// components, anything else quoted whole.
std::string comparisonTextID(std::string_view module, std::string_view id);

// Each component quoted, joined by ", ", in parentheses.
std::string formatComparisonComponents(const std::vector<std::string>& components);

// The `n` components of a composite key (each its decimal byte length, ":" and its bytes), or none when `text` is
// not exactly such a key.
std::optional<std::vector<std::string>> decodeComparisonKey(std::string_view text, size_t n);

}  // namespace tovrik::cli

/*
 * Rebuilds the text left to right, copying the stretch before each match and then the function's
 * result.
 */
#include "base/regex_replace.h"

namespace tovrik::base {

std::string ReplaceAllFunc(const Regex& re, std::string_view text,
                           const std::function<std::string(const RegexMatch&)>& replace) {
  RegexInput input(text);
  std::string out;
  // First original byte not yet copied; matches do not overlap, so whole.begin is never below it.
  size_t kept = 0;
  for (const std::vector<Span>& groups : re.FindAllSubmatch(input)) {
    const Span& whole = groups[0];
    out.append(text.substr(kept, static_cast<size_t>(whole.begin) - kept));
    out.append(replace(RegexMatch{text, &groups}));
    kept = static_cast<size_t>(whole.end);
  }
  out.append(text.substr(kept));
  return out;
}

}  // namespace tovrik::base

// Replacing regular-expression matches through a function: base::Regex finds matches, this rewrites them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"

namespace tovrik::base {

// The text of one match handed to a replacement function: the whole text and the spans of the match (groups[0])
// and of its groups, as FindAllSubmatch gives them.
struct RegexMatch {
  std::string_view text;
  const std::vector<Span>* groups = nullptr;

  std::string_view Group(size_t i) const { return (*groups)[i].In(text); }
};

// Every successive non-overlapping match of `re` in `text` (the matches FindAllSubmatch finds) replaced by what
// `replace` returns for it; the text between matches is kept as it is. Replacements are not searched again.
std::string ReplaceAllFunc(const Regex& re, std::string_view text,
                           const std::function<std::string(const RegexMatch&)>& replace);

}  // namespace tovrik::base
